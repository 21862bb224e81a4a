// Shared helpers of the checks over the generated data folder: where it is,
// reading its files as the game does (CFile: plain file, else the archive
// standing for the folder, descrambled), picture sizes, and the name lists
// (fixed-names.txt, the areas' manifest-*.txt, known-missing.txt).
#pragma once

#include <set>
#include <string>
#include <vector>

namespace tove_data_test {

// The generated root (holding "data/") that the build's gamedata step made.
std::string GameDataRoot();
// The repository's data/ folder (sources, manifests, name lists).
std::string DataSourceDir();
// The generator program.
std::string GeneratorProgram();

// While it lives, CFile resolves relative names against `nativeRoot`.
class GameFolder {
 public:
  explicit GameFolder(const std::string& nativeRoot);
  ~GameFolder();
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

 private:
  std::string m_saved;
};

// Reads a game file by its Shift-JIS name through CFile; false when CFile
// cannot read it. `fromArchive` / `tagged` tell how it was found.
bool ReadGameFile(const std::string& sjisName, std::string& bytes, bool* fromArchive = nullptr,
                  bool* tagged = nullptr);

// Width and height of a BMP (core or info header); false for anything else.
bool BmpSize(const std::string& bytes, int& width, int& height);

// One expected file: its name (UTF-8, as listed), the picture size when
// given (0 when not), whether the size is a minimum, and the list it came from.
struct ExpectedFile {
  std::string name;
  int width = 0;
  int height = 0;
  bool widthAtLeast = false;
  bool heightAtLeast = false;
  std::string origin;  // "fixed-names.txt:12", "manifest-screens.txt:3", ...
};

// Reads a name list: "name [width height]" lines ('#' comments and empty
// lines skipped; ">=" before a number makes it a minimum). A malformed line
// is reported in `problems`.
std::vector<ExpectedFile> ReadNameList(const std::string& nativePath, const std::string& label,
                                       std::vector<std::string>& problems);
// Every data/tests/manifest-*.txt, in name order.
std::vector<std::string> ManifestPaths();
// The names of known-missing.txt.
std::set<std::string> KnownMissing();
// Whether a name (UTF-8 or the game's Shift-JIS) is on known-missing.txt.
bool IsKnownMissing(const std::string& name);

// UTF-8 <-> the game's Shift-JIS text.
std::string ToGame(const std::string& utf8);
std::string ToUtf8(const std::string& sjis);

// Splits at a byte, keeping empty parts.
std::vector<std::string> Split(const std::string& text, char separator);
// Without the bytes up to 0x20 at both ends.
std::string Trim(const std::string& text);

}  // namespace tove_data_test
