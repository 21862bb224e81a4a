// A fresh folder for one test: made empty under the temporary folder
// ($TMPDIR, else /tmp), removed with everything in it when the object goes,
// by the process that made it (a forked child that inherits the object
// leaves the folder to its maker).
// Enter() makes it the current folder of the process and of the game's file
// layer (CFile reads relative data names such as "data\\define\\x.def" from
// there) until Leave() or the end of the object.
//
//   tove_testing::TempGameFolder game("tove-rules");
//   game.Write("data/define/item.def", text);
//   game.Enter();   // now CFile finds "data\\define\\item.def"
//
// Failures to make, enter or write throw std::runtime_error, which a test
// reports as a failure of the test (and a benchmark as its end).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tove_testing {

class TempGameFolder {
 public:
  // prefix: a short word naming the test in the folder's name ("tove-sound").
  explicit TempGameFolder(std::string_view prefix = "tove");
  ~TempGameFolder();
  TempGameFolder(const TempGameFolder&) = delete;
  TempGameFolder& operator=(const TempGameFolder&) = delete;

  // The folder's absolute Linux path (UTF-8, no trailing '/').
  const std::string& Path() const { return m_path; }
  // The Linux path of a file or folder below it ("a/b.bmp").
  std::string operator/(std::string_view relative) const;
  // The folder in the program's own form ("Z:\\tmp\\tove-XXXXXX").
  std::string GamePath() const;

  // Writes a file below the folder, making the folders on its way; gives
  // the file's Linux path.
  std::string Write(std::string_view relative, std::string_view bytes) const;
  std::string Write(std::string_view relative, const std::vector<std::uint8_t>& bytes) const;
  // The bytes of a file below the folder; empty when it cannot be read.
  std::string Read(std::string_view relative) const;
  // Makes a folder (and its parents) below the folder; gives its Linux path.
  std::string MakeFolder(std::string_view relative) const;

  // Makes the folder current (process and CFile); the ones current before
  // come back with Leave(). Entering twice is one entry.
  void Enter();
  void Leave();

 private:
  friend void RemoveFoldersOfThisProcess();

  std::string m_path;
  pid_t m_maker;  // the process that made the folder and removes it
  bool m_entered = false;
  std::string m_previousNative;  // the process's folder before Enter
  std::string m_previousGame;    // CFile's folder before Enter
};

// The Linux path of a name in the temporary folder ($TMPDIR, else /tmp),
// for the tests that make a file or folder there themselves: a name for
// mkstemp or mkdtemp ("tove-midi-XXXXXX"), or a path that is never made.
std::string TemporaryPath(std::string_view name);

// Removes every folder this process made that is still there, for a process
// that ends without its exit path, where no destructor runs (a fresh
// process, testing/FreshProcess.h: its fixture's folders are made again in
// it). Folders a forked child inherited stay: they are their maker's.
void RemoveFoldersOfThisProcess();

}  // namespace tove_testing
