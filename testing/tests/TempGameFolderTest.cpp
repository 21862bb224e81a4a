// The temporary game folder: a fresh folder per object, gone with it, and
// while entered the folder CFile and the process read relative names from.
#include "testing/TempGameFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
