// The temporary game folder: a fresh folder per object, gone with it, and
// while entered the folder CFile and the process read relative names from.
#include "testing/TempGameFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "testing/FreshProcess.h"
#include "testing/ProcessExit.h"
#include "toveSDK/frame/File.h"

namespace {

namespace stdfs = std::filesystem;

std::string Cwd() { return stdfs::current_path().string(); }

TEST(TempGameFolder, FreshEmptyAndRemovedWithItsContents) {
  std::string kept;
  {
    tove_testing::TempGameFolder a("tove-kit"), b("tove-kit");
    EXPECT_NE(a.Path(), b.Path());
    ASSERT_TRUE(stdfs::is_directory(a.Path()));
    EXPECT_TRUE(stdfs::is_empty(a.Path()));
    EXPECT_EQ(stdfs::path(a.Path()).filename().string().rfind("tove-kit-", 0), 0u) << a.Path();
    // Files land below it, their folders made on the way; reads give the bytes back.
    const std::string written = a.Write("data/define/x.txt", std::string("a\0b", 3));
    EXPECT_EQ(written, a / "data/define/x.txt");
    EXPECT_EQ(a.Read("data/define/x.txt"), std::string("a\0b", 3));
    EXPECT_EQ(a.Read("missing.txt"), "");
    a.MakeFolder("empty/inner");
    EXPECT_TRUE(stdfs::is_directory(a / "empty/inner"));
    kept = a.Path();
  }
  EXPECT_FALSE(stdfs::exists(kept));
}

TEST(TempGameFolder, EnteredItIsWhereRelativeNamesAreFound) {
  const std::string cwdBefore = Cwd();
  const std::string gameBefore = CFile::GetCurrentFolder();
  {
    tove_testing::TempGameFolder game("tove-kit");
    game.Write("data/define/item1.txt", "name=x\n");
    game.Enter();
    game.Enter();  // one entry, not two to undo
    EXPECT_EQ(Cwd(), stdfs::canonical(game.Path()).string());
    CFile file;
    ASSERT_EQ(file.Read("data\\define\\item1.txt"), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(file.GetMemory()), file.GetSize()), "name=x\n");
    game.Leave();
    EXPECT_EQ(Cwd(), cwdBefore);
    EXPECT_EQ(CFile::GetCurrentFolder(), gameBefore);
    EXPECT_NE(CFile().Read("data\\define\\item1.txt"), 0);
    game.Enter();  // left by the end of the object this time
  }
  EXPECT_EQ(Cwd(), cwdBefore);
  EXPECT_EQ(CFile::GetCurrentFolder(), gameBefore);
}

// A forked child that ends its copy of the object, or ends as a fresh
// process does, leaves the folder to the parent that made it and still
// works in it.
TEST(TempGameFolder, AForkedChildLeavesItsParentsFolder) {
  std::optional<tove_testing::TempGameFolder> folder(std::in_place, "tove-kit");
  folder->Write("kept.txt", "k");
  const std::string path = folder->Path();
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    tove_testing::RemoveFoldersOfThisProcess();
    folder.reset();
    tove_testing::ExitProcessNow(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(folder->Read("kept.txt"), "k");
  folder.reset();
  EXPECT_FALSE(stdfs::exists(path));
}

// A fresh process runs the test again up to its body, its fixture's folder
// made anew there, and ends without the fixture's end: that folder goes as
// the body ends, the test's own one stays until the test's end.
class FreshProcessFolder : public ::testing::Test {
 protected:
  tove_testing::TempGameFolder folder_{"tove-kit"};
};

TEST_F(FreshProcessFolder, IsRemovedAsTheBodyEnds) {
  if (std::getenv("TOVE_FRESH_INLINE") != nullptr) GTEST_SKIP() << "the body runs in the test's own process";
  // Set by the test's process only: the fresh one finds it set already.
  setenv("TOVE_KIT_CHILD_FOLDER", (folder_ / "child.txt").c_str(), 0);
  const std::string report = std::getenv("TOVE_KIT_CHILD_FOLDER");
  IN_FRESH_PROCESS({
    folder_.Write("made.txt", "m");
    FILE* out = std::fopen(report.c_str(), "w");
    ASSERT_NE(out, nullptr) << report;
    std::fputs(folder_.Path().c_str(), out);
    std::fclose(out);
  });
  unsetenv("TOVE_KIT_CHILD_FOLDER");
  const std::string childFolder = folder_.Read("child.txt");
  ASSERT_FALSE(childFolder.empty()) << "the fresh process named no folder";
  EXPECT_NE(childFolder, folder_.Path());
  EXPECT_FALSE(stdfs::exists(childFolder)) << "the fresh process left " << childFolder;
  EXPECT_TRUE(stdfs::is_directory(folder_.Path()));
}

}  // namespace
