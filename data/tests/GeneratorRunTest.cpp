// The generator itself: two runs make the same bytes, and the packaging step
// ships the definitions folder as an archive (with one member scrambled)
// whose content CFile reads back exactly as the makers wrote it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "data/tests/DataFolder.h"
#include "testing/TempGameFolder.h"
#include "toveSDK/frame/File.h"

namespace tove_data_test {
namespace {

namespace stdfs = std::filesystem;

std::string Slurp(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the generator (bounded in time); its exit status, its output in `log`.
int RunGenerator(const std::string& output, const std::string& makers, std::string& log) {
  const std::string logFile = output + ".log";
  const std::string command = "timeout 120 '" + GeneratorProgram() + "' '" + output + "' '" + DataSourceDir() +
                              "' " + makers + " >'" + logFile + "' 2>&1";
  const int rc = std::system(command.c_str());
  log = Slurp(logFile);
  stdfs::remove(logFile);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Every regular file under root/data: relative path -> bytes.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  const stdfs::path data = stdfs::path(root) / "data";
  if (!stdfs::exists(data)) return files;
  for (const auto& entry : stdfs::recursive_directory_iterator(data)) {
    if (entry.is_regular_file()) files[stdfs::relative(entry.path(), root).string()] = Slurp(entry.path());
  }
  return files;
}

// The build's own run (build/gamedata, made by the same program from the
// same sources) and a fresh one here.
TEST(GeneratorRun, TwoRunsMakeTheSameBytes) {
  tove_testing::TempGameFolder second("tove-datatest");
  std::string log;
  ASSERT_EQ(RunGenerator(second.Path(), "", log), 0) << log;
  const auto a = Snapshot(GameDataRoot());
  const auto b = Snapshot(second.Path());
  ASSERT_GT(a.size(), 10u);
  std::set<std::string> names;
  for (const auto& [name, bytes] : a) names.insert(name);
  for (const auto& [name, bytes] : b) names.insert(name);
  for (const std::string& name : names) {
    const auto ia = a.find(name), ib = b.find(name);
    if (ia == a.end() || ib == b.end()) {
      ADD_FAILURE() << name << " is made by only one of the two runs";
    } else if (ia->second != ib->second) {
      std::size_t at = 0;
      while (at < ia->second.size() && at < ib->second.size() && ia->second[at] == ib->second[at]) ++at;
      ADD_FAILURE() << name << " differs between the runs from byte " << at;
    }
  }
}

// The makers' names in run order, without the packaging step.
std::string MakersBeforePackaging(const std::string& scratch) {
  std::string log;
  const std::string command = "'" + GeneratorProgram() + "' --list >'" + scratch + ".list' 2>&1";
  if (std::system(command.c_str()) != 0) return "";
  std::istringstream in(Slurp(scratch + ".list"));
  stdfs::remove(scratch + ".list");
  std::string makers;
  int order = 0;
  for (std::string name; in >> order >> name;) {
    if (name != "MakePackage") makers += " " + name;
  }
  return makers;
}

TEST(GeneratorRun, PackagedDefinitionsReadBackThroughCFile) {
  tove_testing::TempGameFolder root("tove-datatest");
  const std::string makers = MakersBeforePackaging(root.Path());
  ASSERT_NE(makers.find("MakeDefinitions"), std::string::npos) << makers;
  std::string log;
  ASSERT_EQ(RunGenerator(root.Path(), makers, log), 0) << log;

  // What the makers wrote into data/define, before packaging.
  const stdfs::path define = stdfs::path(root.Path()) / "data" / "define";
  std::map<std::string, std::string> written;
  for (const auto& entry : stdfs::directory_iterator(define)) written[entry.path().filename().string()] = Slurp(entry.path());
  ASSERT_TRUE(written.count("class.txt"));
  ASSERT_TRUE(written.count("item1.txt"));

  ASSERT_EQ(RunGenerator(root.Path(), "MakePackage", log), 0) << log;
  EXPECT_FALSE(stdfs::exists(define)) << "the archive stands for the folder only when the folder is gone";
  const std::string archive = Slurp(stdfs::path(root.Path()) / "data" / "define.dat");
  ASSERT_GE(archive.size(), static_cast<std::size_t>(tove_pack::kHeaderSize));
  EXPECT_EQ(archive.substr(0, 8), "tovepkEx");

  // The archive's own table: one member per written file, class.txt stored
  // with the tag, at least one member LZSS-packed.
  const BYTE* bytes = reinterpret_cast<const BYTE*>(archive.data());
  const DWORD count = tove_pack::ReadLE32(bytes + 8);
  ASSERT_EQ(count, written.size());
  ASSERT_LE(tove_pack::kHeaderSize + count * tove_pack::kEntrySizePacked, archive.size());
  int packed = 0;
  for (DWORD i = 0; i < count; ++i) {
    const tove_pack::Entry e = tove_pack::ParseEntry(bytes + tove_pack::kHeaderSize + i * tove_pack::kEntrySizePacked, 2);
    ASSERT_TRUE(written.count(ToUtf8(e.name))) << ToUtf8(e.name);
    ASSERT_LE(static_cast<std::size_t>(e.offset) + e.stored, archive.size());
    if (e.stored != e.size) ++packed;
    if (e.name == "class.txt") {
      EXPECT_EQ(e.size, written["class.txt"].size() + 4);
      if (e.stored == e.size) {
        EXPECT_EQ(archive.substr(e.offset, 4), "TPK1");
      }
    }
  }
  EXPECT_GT(packed, 0);

  // Through CFile, as the game reads them: the very bytes the makers wrote.
  GameFolder folder(root.Path());
  for (const auto& [name, content] : written) {
    std::string read;
    bool fromArchive = false, tagged = false;
    ASSERT_TRUE(ReadGameFile("data/define/" + ToGame(name), read, &fromArchive, &tagged)) << name;
    EXPECT_TRUE(fromArchive) << name;
    EXPECT_EQ(tagged, name == "class.txt") << name;
    EXPECT_TRUE(read == content) << name << " reads back differently";
  }
}

}  // namespace
}  // namespace tove_data_test
