// Every file the game names (fixed-names.txt) and every file an area says it
// makes (manifest-*.txt) is in the generated folder, readable as the game
// reads it, and a picture has the size its list gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "data/tests/DataFolder.h"
#include "game/rules/DataFileList.h"

namespace tove_data_test {
namespace {

struct Lists {
  std::vector<ExpectedFile> files;
  std::vector<std::string> problems;
};

Lists AllLists() {
  Lists lists;
  for (const ExpectedFile& f :
       ReadNameList(DataSourceDir() + "/tests/fixed-names.txt", "fixed-names.txt", lists.problems)) {
    lists.files.push_back(f);
  }
  for (const std::string& path : ManifestPaths()) {
    const std::string label = path.substr(path.find_last_of('/') + 1);
    for (const ExpectedFile& f : ReadNameList(path, label, lists.problems)) lists.files.push_back(f);
  }
  return lists;
}

bool IsPicture(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0;
}

TEST(NamedFiles, ListsAreWellFormedAndAgree) {
  const Lists lists = AllLists();
  for (const std::string& p : lists.problems) ADD_FAILURE() << p;
  EXPECT_GE(lists.files.size(), 120u);  // the fixed names alone are more
  // Two exact sizes for one name must agree; a size on a file that is no
  // picture is a slip of the list.
  std::map<std::string, const ExpectedFile*> exact;
  for (const ExpectedFile& f : lists.files) {
    if (f.width > 0 && !IsPicture(f.name)) ADD_FAILURE() << f.origin << ": a size for a file that is no .bmp";
    if (f.width == 0 || f.widthAtLeast || f.heightAtLeast) continue;
    auto [it, fresh] = exact.emplace(f.name, &f);
    if (!fresh) {
      EXPECT_TRUE(it->second->width == f.width && it->second->height == f.height)
          << f.name << ": " << it->second->origin << " and " << f.origin << " give different sizes";
    }
  }
}

TEST(NamedFiles, EveryListedFileIsGeneratedWithItsSize) {
  const Lists lists = AllLists();
  const std::set<std::string> missingOk = KnownMissing();
  GameFolder folder(GameDataRoot());
  int checked = 0;
  for (const ExpectedFile& f : lists.files) {
    if (missingOk.count(f.name)) continue;
    std::string bytes;
    if (!ReadGameFile(ToGame(f.name), bytes)) {
      ADD_FAILURE() << f.name << " (" << f.origin << ") is not in " << GameDataRoot() << "/data";
      continue;
    }
    ++checked;
    if (!IsPicture(f.name)) {
      EXPECT_FALSE(bytes.empty()) << f.name << " is empty";
      continue;
    }
    int w = 0, h = 0;
    if (!BmpSize(bytes, w, h)) {
      ADD_FAILURE() << f.name << " (" << f.origin << ") is not a BMP picture";
      continue;
    }
    if (f.width == 0) continue;
    if (f.widthAtLeast) {
      EXPECT_GE(w, f.width) << f.name << " (" << f.origin << ") is too narrow";
    } else {
      EXPECT_EQ(w, f.width) << f.name << " (" << f.origin << ") width";
    }
    if (f.heightAtLeast) {
      EXPECT_GE(h, f.height) << f.name << " (" << f.origin << ") is too low";
    } else {
      EXPECT_EQ(h, f.height) << f.name << " (" << f.origin << ") height";
    }
  }
  EXPECT_GT(checked, 0);
}

// The other way round: every file the generator made is listed by the area
// that made it (or by the fixed names), so the lists stay complete.
TEST(NamedFiles, EveryGeneratedFileIsListed) {
  const Lists lists = AllLists();
  std::set<std::string> listed;
  for (const ExpectedFile& f : lists.files) listed.insert(f.name);
  const std::filesystem::path root = GameDataRoot();
  int made = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "data")) {
    if (!entry.is_regular_file()) continue;
    ++made;
    const std::string name = std::filesystem::relative(entry.path(), root).generic_string();
    EXPECT_TRUE(listed.count(name)) << name << " is made but listed in no manifest-<area>.txt";
  }
  EXPECT_GT(made, 0);
}

// The folder's list of its files (what the game checks at start) names
// every other file the generator left in it, each once, in the order of
// their names' bytes, and nothing else: a file it lacked would go
// unchecked, and one it names that is not made would stop every game.
TEST(NamedFiles, TheFolderListsEveryOtherFileItHolds) {
  const std::filesystem::path root = GameDataRoot();
  std::string list;
  {
    std::ifstream in(root / ToUtf8(kDataFileList), std::ios::binary);
    ASSERT_TRUE(in) << kDataFileList << " is not in " << root;
    list.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> lines = Split(list, '\n');
  EXPECT_EQ(lines.back(), "") << "the list ends without a line break";
  lines.pop_back();
  std::vector<std::string> listed;
  for (std::string& line : lines) {
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << "a line without CR LF: " << ToUtf8(line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    listed.push_back(ToUtf8(line));
  }
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "data")) {
    if (!entry.is_regular_file()) continue;
    const std::string name = std::filesystem::relative(entry.path(), root).generic_string();
    if (name != ToUtf8(kDataFileList)) made.push_back(name);
  }
  std::vector<std::string> sorted = made;
  std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) { return ToGame(a) < ToGame(b); });
  EXPECT_GT(made.size(), 100u);
  EXPECT_EQ(listed, sorted);
}

// A known-missing name that has appeared since is reported (not failed:
// another area's maker landing must not turn these checks red) so that it
// can leave the list. With the list empty there is nothing to look for, and
// the run says so instead of passing over nothing.
TEST(NamedFiles, KnownMissingNamesThatAppearedAreReported) {
  const std::set<std::string> missing = KnownMissing();
  if (missing.empty()) GTEST_SKIP() << "known-missing.txt is empty: every named file is made";
  GameFolder folder(GameDataRoot());
  std::string appeared;
  for (const std::string& name : missing) {
    std::string bytes;
    if (ReadGameFile(ToGame(name), bytes)) appeared += " " + name;
  }
  if (!appeared.empty()) {
    std::printf("made now, to be taken off known-missing.txt:%s\n", appeared.c_str());
    RecordProperty("appeared", appeared);
  }
}

}  // namespace
}  // namespace tove_data_test
