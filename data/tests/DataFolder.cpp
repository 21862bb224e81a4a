/*
 * Gives the data checks their common ground: paths fixed at build time, game files read through
 * CFile, and parsers for picture headers and name lists. CFile's current folder is shared state,
 * so a GameFolder has to be alive while relative game names are read. The name lists and manifests
 * bypass CFile and are opened by native path. Parsing faults go back to the caller as text in
 * `problems`, so one bad line does not hide the rest.
 */
#include "data/tests/DataFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fs/Codepage.h"
#include "platform/fs/Path.h"
#include "toveSDK/frame/File.h"

namespace tove_data_test {

std::string GameDataRoot() { return TOVE_GAMEDATA_DIR; }
std::string DataSourceDir() { return TOVE_DATA_SOURCE_DIR; }
std::string GeneratorProgram() { return TOVEDATA_PROGRAM; }

// The old folder is saved in the initializer, before the body replaces it. Nested objects must end
// in reverse order, or the wrong folder is restored.
GameFolder::GameFolder(const std::string& nativeRoot) : m_saved(CFile::GetCurrentFolder()) {
  CFile::SetCurrentFolder(platform::fs::FromNativePath(nativeRoot));
}

GameFolder::~GameFolder() { CFile::SetCurrentFolder(m_saved); }

bool ReadGameFile(const std::string& sjisName, std::string& bytes, bool* fromArchive, bool* tagged) {
  CFile file;
  // A read that succeeds but yields no memory also counts as failure. On failure neither `bytes`
  // nor the flags are touched.
  if (file.Read(sjisName) != 0 || file.GetMemory() == nullptr) return false;
  bytes.assign(static_cast<const char*>(file.GetMemory()), file.GetSize());
  if (fromArchive != nullptr) *fromArchive = file.IsFromArchive();
  if (tagged != nullptr) *tagged = file.IsTagged();
  return true;
}

namespace {

// Little-endian read without a bounds check, so callers check the size first. Two bytes stay
// unsigned; four are taken as signed, so 10 FF FF FF gives -240, as a top-down BMP height needs.
long Le(const std::string& b, std::size_t at, int n) {
  unsigned long v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  if (n == 2) return static_cast<long>(v);
  return static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(v)));
}

}  // namespace

bool BmpSize(const std::string& bytes, int& width, int& height) {
  // 26 bytes reach the end of the last field read, the 4-byte height at offset 22.
  if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  const long header = Le(bytes, 14, 4);
  if (header == 12) {  // the old core header: 16-bit sizes
    width = static_cast<int>(Le(bytes, 18, 2));
    height = static_cast<int>(Le(bytes, 20, 2));
  } else if (header >= 40 && bytes.size() >= 26) {
    width = static_cast<int>(Le(bytes, 18, 4));
    height = static_cast<int>(Le(bytes, 22, 4));
    if (height < 0) height = -height;  // top-down rows
  } else {
    return false;
  }
  return width > 0 && height > 0;
}

std::string ToGame(const std::string& utf8) { return platform::fs::Utf8ToCp932(utf8); }
std::string ToUtf8(const std::string& sjis) { return platform::fs::Cp932ToUtf8(sjis); }

// The result has at least one part: "a,,b" gives "a", "", "b", empty text gives one empty part,
// and a trailing separator adds an empty part at the end.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

// The unsigned casts matter: with a signed char, Japanese lead and trail bytes above 0x7F would
// compare as negative and be cut off. Carriage returns go too, so CRLF lists read the same.
std::string Trim(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
  return text.substr(begin, end - begin);
}

namespace {

// "320", ">=320": false for anything else.
bool ParseSize(const std::string& word, int& value, bool& atLeast) {
  std::string digits = word;
  atLeast = digits.compare(0, 2, ">=") == 0;
  if (atLeast) digits.erase(0, 2);
  // The empty check is needed because all_of accepts an empty range, as left by a bare ">=". Five
  // digits at most keep atoi within int.
  if (digits.empty() || digits.size() > 5 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  value = std::atoi(digits.c_str());
  return value > 0;
}

}  // namespace

std::vector<ExpectedFile> ReadNameList(const std::string& nativePath, const std::string& label,
                                       std::vector<std::string>& problems) {
  std::vector<ExpectedFile> files;
  std::ifstream in(nativePath, std::ios::binary);
  if (!in) {
    problems.push_back(label + ": cannot be read");
    return files;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before comments and blank lines are skipped, so `origin` matches the line in the
    // file.
    ++number;
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::vector<std::string> parts;
    for (std::string w; words >> w;) parts.push_back(w);
    ExpectedFile file;
    // The trimmed line is not empty, so there is at least one word.
    file.name = parts[0];
    file.origin = label + ":" + std::to_string(number);
    const bool sized = parts.size() == 3 && ParseSize(parts[1], file.width, file.widthAtLeast) &&
                       ParseSize(parts[2], file.height, file.heightAtLeast);
    // One word or three are accepted: "data/a.bmp >=320 240" passes, "data/a.bmp 320" is reported
    // and left out.
    if ((parts.size() != 1 && !sized) || file.name.compare(0, 5, "data/") != 0) {
      problems.push_back(file.origin + ": not \"data/... [width height]\": " + line);
      continue;
    }
    files.push_back(file);
  }
  return files;
}

std::vector<std::string> ManifestPaths() {
  std::vector<std::string> paths;
  const std::filesystem::path folder = std::filesystem::path(DataSourceDir()) / "tests";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // More than 13 characters means at least one between "manifest-" (9) and ".txt" (4).
    if (entry.is_regular_file() && name.compare(0, 9, "manifest-") == 0 && name.size() > 13 &&
        name.compare(name.size() - 4, 4, ".txt") == 0) {
      paths.push_back(entry.path().string());
    }
  }
  // Directory iteration has no specified order.
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::set<std::string> KnownMissing() {
  std::vector<std::string> problems;
  std::set<std::string> names;
  // `problems` is dropped here, so an unreadable list simply yields an empty set.
  for (const ExpectedFile& f : ReadNameList(DataSourceDir() + "/tests/known-missing.txt", "known-missing.txt", problems)) {
    names.insert(f.name);
  }
  return names;
}

bool IsKnownMissing(const std::string& name) {
  // Read once per process; later edits to the list go unseen.
  static const std::set<std::string> names = KnownMissing();
  return names.count(name) != 0 || names.count(ToUtf8(name)) != 0;
}

}  // namespace tove_data_test
