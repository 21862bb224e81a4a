// The output folder the generator is given: it empties only a folder it made
// itself (the mark file), a new one or an empty one; anything else is left
// untouched unless --force says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "testing/TempGameFolder.h"
#include "tools/tovedata/tests/GeneratorTestKit.h"

namespace {

namespace fs = std::filesystem;
using tove_generator_test::DataSource;
using tove_generator_test::Program;
using tove_generator_test::Slurp;
using tove_testing::TempGameFolder;

int RunGenerator(const std::string& args, const std::string& log) {
  const std::string command = "timeout 120 '" + Program() + "' " + args + " >'" + log + "' 2>&1";
  const int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

void Put(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

enum class Folder { kMissing, kEmpty, kSomebodysFolder, kMadeBefore, kAFile };

struct Case {
  const char* what;
  Folder folder;
  bool force;
  bool allMakers;  // a full run, which removes OUTPUT/data first
  int exitCode;
};
// Cases are named by what they hold (CTest names the tests after them).
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class OutputFolder : public ::testing::TestWithParam<Case> {};

TEST_P(OutputFolder, OnlyAFolderOfItsOwnIsEmptied) {
  const Case c = GetParam();
  TempGameFolder temp("toveout");
  const fs::path out = fs::path(temp.Path()) / "out";
  switch (c.folder) {
    case Folder::kMissing:
      break;
    case Folder::kEmpty:
      fs::create_directories(out);
      break;
    case Folder::kSomebodysFolder:
      Put(out / "data" / "thesis.txt", "years of work");
      Put(out / "notes.txt", "more work");
      break;
    case Folder::kMadeBefore:
      ASSERT_EQ(RunGenerator("'" + out.string() + "' '" + DataSource() + "' MakeDefinitions", temp.Path() + "/first.log"), 0);
      Put(out / "data" / "stale.txt", "left by an older run");
      break;
    case Folder::kAFile:
      Put(out, "a file");
      break;
  }
  const std::string args = std::string(c.force ? "--force " : "") + "'" + out.string() + "' '" + DataSource() + "'" +
                           (c.allMakers ? "" : " MakeDefinitions");
  const std::string log = temp.Path() + "/run.log";
  EXPECT_EQ(RunGenerator(args, log), c.exitCode) << Slurp(log);
  if (c.exitCode == 0) {
    EXPECT_TRUE(fs::exists(out / ".tovedata"));  // marked for the next run
    EXPECT_TRUE(fs::exists(out / "data" / "define" / "class.txt") || fs::exists(out / "data" / "define.dat"));
    // A full run leaves no stale file; a run of named makers removes nothing.
    EXPECT_EQ(fs::exists(out / "data" / "stale.txt"), c.folder == Folder::kMadeBefore && !c.allMakers);
    EXPECT_EQ(fs::exists(out / "data" / "thesis.txt"), c.folder == Folder::kSomebodysFolder && !c.allMakers);
    EXPECT_EQ(fs::exists(out / "notes.txt"), c.folder == Folder::kSomebodysFolder);  // never the folder's other files
  } else {
    EXPECT_NE(Slurp(log).find(c.folder == Folder::kAFile ? "not a folder" : "--force"), std::string::npos)
        << Slurp(log);
    if (c.folder == Folder::kSomebodysFolder) {
      EXPECT_EQ(Slurp(out / "data" / "thesis.txt"), "years of work");
      EXPECT_FALSE(fs::exists(out / ".tovedata"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Generator, OutputFolder,
    ::testing::Values(Case{"new folder", Folder::kMissing, false, false, 0},
                      Case{"empty folder", Folder::kEmpty, false, false, 0},
                      Case{"somebody's folder, full run", Folder::kSomebodysFolder, false, true, 2},
                      Case{"somebody's folder, named makers", Folder::kSomebodysFolder, false, false, 2},
                      Case{"somebody's folder, forced", Folder::kSomebodysFolder, true, false, 0},
                      Case{"made before, full run", Folder::kMadeBefore, false, true, 0},
                      Case{"made before, named makers", Folder::kMadeBefore, false, false, 0},
                      Case{"a file", Folder::kAFile, true, false, 2}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name = info.param.what;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

}  // namespace

namespace {

// The depfile the build reads: the target, then every source file the named
// makers read and every source folder they listed, escaped as make reads them.
TEST(Depfile, NamesEverySourceReadAndFolderListed) {
  TempGameFolder temp("tove dep ");  // a space in every path
  const fs::path source = fs::path(temp.Path()) / "src";
  fs::create_directories(source);
  fs::copy(DataSource() + "/define", source / "define", fs::copy_options::recursive);
  const std::string log = temp.Path() + "/run.log";
  const std::string depfile = temp.Path() + "/data.d";
  ASSERT_EQ(RunGenerator("--depfile '" + depfile + "' 'the stamp' '" + temp.Path() + "/out' '" + source.string() +
                             "' MakeDefinitions",
                         log),
            0)
      << Slurp(log);
  const std::string text = Slurp(depfile);
  auto escaped = [](std::string path) {
    std::string out;
    for (char c : path) out += c == ' ' ? std::string("\\ ") : std::string(1, c);
    return out;
  };
  EXPECT_EQ(text.rfind("the\\ stamp: \\\n", 0), 0u) << text;
  for (const char* name : {"define/class.txt", "define/item1.txt", "define/item2.txt", "define/item3.txt",
                           "define/itemshop.txt"}) {
    const std::string line = "  " + escaped((source / name).string());
    const std::size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << name << "\n" << text;
    const std::string after = text.substr(at + line.size(), 3);
    EXPECT_TRUE(after == " \\\n" || after == "\n") << name << "\n" << text;  // the whole name, then the next line
  }
  // Nothing but what was used: the enemy roster is another maker's.
  EXPECT_EQ(text.find("enemy.txt"), std::string::npos) << text;
  EXPECT_EQ(text.back(), '\n');
}

}  // namespace
