// The data-folder generator: every picture, sound, song and definition file
// the game reads is made here, from the text sources under data/ and from
// code, so the build ships a complete original set and nothing binary is
// committed. Output is byte-for-byte the same on every run.
//
// Makers register themselves with TOVE_DATA_MAKER; the program runs them in
// (order, name) order. Paths given to Output are the game's own names:
// Shift-JIS bytes with '/' separators, relative to the output root, e.g.
// "data/battle/Cockpit.bmp" (a narrow literal in this tree is already
// Shift-JIS). They become UTF-8 file names on disk, as the game maps them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tove_data {

class Output {
public:
  Output(std::string outputRoot, std::string sourceRoot);

  // Writes bytes (creating folders). A failure is recorded and reported.
  bool Write(const std::string& sjisPath, const void* data, std::size_t size);
  bool Write(const std::string& sjisPath, const std::vector<std::uint8_t>& bytes);
  // Writes UTF-8 text converted to Shift-JIS; with crlf, LF becomes CR LF.
  bool WriteText(const std::string& sjisPath, const std::string& utf8, bool crlf);

  // Reads a source file under data/ (path relative to data/, UTF-8 name).
  // False with a recorded failure when it is missing.
  bool ReadSource(const std::string& relative, std::string& bytes);
  // Lists the regular files of a source folder under data/ (names sorted).
  std::vector<std::string> ListSources(const std::string& relativeFolder) const;

  // Reads back a file already written (Shift-JIS name); false when absent.
  bool ReadOutput(const std::string& sjisPath, std::vector<std::uint8_t>& bytes) const;
  // Removes a written file (used when a folder is shipped as its archive).
  bool RemoveOutput(const std::string& sjisPath);
  // Native (UTF-8) path of an output file.
  std::string NativePath(const std::string& sjisPath) const;

  // Records a failure (printf-style, UTF-8 text); the run then exits 1.
  void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int Failures() const { return m_failures; }
  const std::string& OutputRoot() const { return m_outputRoot; }
  const std::string& SourceRoot() const { return m_sourceRoot; }

  // Every file written so far, in write order (Shift-JIS names).
  const std::vector<std::string>& Written() const { return m_written; }
  // Every source file read and source folder listed so far (native paths):
  // what the build must watch to know when to run the generator again.
  const std::vector<std::string>& SourcesUsed() const { return m_sourcesUsed; }

private:
  std::string m_outputRoot;
  std::string m_sourceRoot;
  std::vector<std::string> m_written;
  mutable std::vector<std::string> m_sourcesUsed;
  int m_failures = 0;
};

// A small, fixed random generator for noise and variation: the same seed
// gives the same numbers on every machine (no C library rand).
class Random {
public:
  explicit Random(std::uint32_t seed) : m_state(seed ? seed : 0x9E3779B9u) {}
  std::uint32_t Next() {  // xorshift32
    std::uint32_t x = m_state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return m_state = x;
  }
  // Uniform in [low, high] (inclusive).
  int Range(int low, int high) {
    if (high <= low) return low;
    return low + static_cast<int>(Next() % static_cast<std::uint32_t>(high - low + 1));
  }
  // Uniform in [0, 1).
  double Unit() { return (Next() >> 8) * (1.0 / 16777216.0); }

private:
  std::uint32_t m_state;
};

using MakerFunction = void (*)(Output&);
bool RegisterMaker(const char* name, int order, MakerFunction function);

// Order bands: 100 definitions and text, 200 pictures, 300 sounds and music,
// 400 floors, 900 packaging (archives, scrambling) which needs the rest.
#define TOVE_DATA_MAKER(ident, order)                                                   \
  static void ident(::tove_data::Output& out);                                          \
  [[maybe_unused]] static const bool ident##_registered =                              \
      ::tove_data::RegisterMaker(#ident, order, ident);                                 \
  static void ident(::tove_data::Output& out)

}  // namespace tove_data
