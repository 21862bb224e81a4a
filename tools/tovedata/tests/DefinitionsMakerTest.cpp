// The definitions maker and the packaging step, run as the build runs them
// on small source folders of their own: the Shift-JIS text checked against
// iconv, the refusals (a character without a Shift-JIS form, a gap in the
// item files, a folder the archive cannot hold), and the archive's members.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fs/Path.h"
#include "toveSDK/frame/File.h"
#include "testing/TempGameFolder.h"

namespace {

namespace stdfs = std::filesystem;

// Sources are UTF-8, while a narrow literal in this tree is Shift-JIS.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::string Slurp(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DefinitionsMaker : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.MakeFolder("src/define");
    Source("class.txt", U8(u8"// 注釈\nクラス名=BERSERK\nボーナス=1,2,3,4,5,6\n"));
    Source("item1.txt", U8(u8"name=スティレット\nkind=短剣\npow=3,0,1,0,0,0\nria=40\n"));
    Source("itemshop.txt", U8(u8"スティレット\n"));
  }

  void Source(const std::string& name, const std::string& utf8) {
    std::ofstream(root_ / "src" / "define" / name, std::ios::binary) << utf8;
  }
  // Runs the generator's named makers into root/out; exit status, output in log_.
  int Run(const std::string& makers) {
    const std::string command = "timeout 60 '" + std::string(TOVEDATA_PROGRAM) + "' '" + (root_ / "out").string() +
                                "' '" + (root_ / "src").string() + "' " + makers + " >'" +
                                (root_ / "log").string() + "' 2>&1";
    const int rc = std::system(command.c_str());
    log_ = Slurp(root_ / "log");
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  stdfs::path Out(const std::string& relative) const { return root_ / "out" / "data" / relative; }

  tove_testing::TempGameFolder folder_{"tove-defsmaker"};
  const stdfs::path root_ = folder_.Path();
  std::string log_;
};

TEST_F(DefinitionsMaker, WritesShiftJisWithCrLfAsIconvDoes) {
  // A source saved with CR LF must not gain a second CR.
  Source("item2.txt", U8(u8"name=布服\r\nkind=服\r\npow=0,1,0,0,0,0\r\nria=10\r\n"));
  ASSERT_EQ(Run("MakeDefinitions"), 0) << log_;
  for (const char* name : {"class.txt", "item1.txt", "item2.txt", "itemshop.txt"}) {
    const stdfs::path source = root_ / "src" / "define" / name;
    const stdfs::path expected = root_ / (std::string(name) + ".iconv");
    // The independent conversion: LF to CR LF, then iconv's CP932.
    const std::string command = "sed 's/\\r$//; s/$/\\r/' '" + source.string() + "' | iconv -f UTF-8 -t CP932 >'" +
                                expected.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(Slurp(Out(std::string("define/") + name)), Slurp(expected)) << name;
  }
  EXPECT_FALSE(stdfs::exists(Out("define/item3.txt")));
}

TEST_F(DefinitionsMaker, RefusesTextWithoutShiftJisForm) {
  // U+301C has only a one-way mapping; U+1F600 none at all.
  Source("class.txt", U8(u8"クラス名=BERSERK\nボーナス=1,2,3,4,5,6\n// 〜\n"));
  EXPECT_EQ(Run("MakeDefinitions"), 1);
  EXPECT_NE(log_.find("define/class.txt line 3"), std::string::npos) << log_;
  Source("class.txt", U8(u8"クラス名=BERSERK\n"));
  Source("itemshop.txt", U8(u8"\xF0\x9F\x98\x80\n"));
  EXPECT_EQ(Run("MakeDefinitions"), 1);
  EXPECT_NE(log_.find("define/itemshop.txt line 1"), std::string::npos) << log_;
}

TEST_F(DefinitionsMaker, RefusesGapsAndMissingFiles) {
  Source("item3.txt", U8(u8"name=x\n"));  // item2.txt is missing: the game would never read item3.txt
  EXPECT_EQ(Run("MakeDefinitions"), 1);
  EXPECT_NE(log_.find("item3.txt follows a gap"), std::string::npos) << log_;
  stdfs::remove(root_ / "src" / "define" / "item3.txt");
  stdfs::remove(root_ / "src" / "define" / "item1.txt");
  EXPECT_EQ(Run("MakeDefinitions"), 1);
  EXPECT_NE(log_.find("item1.txt is missing"), std::string::npos) << log_;
}

TEST_F(DefinitionsMaker, PackagingShipsTheFolderAsItsArchive) {
  ASSERT_EQ(Run("MakeDefinitions"), 0) << log_;
  const std::string classText = Slurp(Out("define/class.txt"));
  ASSERT_EQ(Run("MakePackage"), 0) << log_;
  EXPECT_FALSE(stdfs::exists(Out("define")));
  const std::string archive = Slurp(Out("define.dat"));
  ASSERT_GE(archive.size(), 12u);
  EXPECT_EQ(archive.substr(0, 8), "tovepkEx");
  const BYTE* bytes = reinterpret_cast<const BYTE*>(archive.data());
  ASSERT_EQ(tove_pack::ReadLE32(bytes + 8), 3u);  // class.txt, item1.txt, itemshop.txt in name order
  const char* names[] = {"class.txt", "item1.txt", "itemshop.txt"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tove_pack::ParseEntry(bytes + 12 + 44 * i, 2).name, names[i]);
  }
  // The class file is the scrambled member: read back through CFile it is
  // the text the maker wrote, tag hidden.
  const std::string saved = CFile::GetCurrentFolder();
  CFile::SetCurrentFolder(platform::fs::FromNativePath((root_ / "out").string()));
  CFile file;
  ASSERT_EQ(file.Read("data/define/class.txt"), 0);
  EXPECT_TRUE(file.IsFromArchive());
  EXPECT_TRUE(file.IsTagged());
  EXPECT_EQ(std::string(static_cast<const char*>(file.GetMemory()), file.GetSize()), classText);
  file.Close();
  CFile::SetCurrentFolder(saved);

  // Nothing left to pack: the step fails rather than ship nothing.
  EXPECT_EQ(Run("MakePackage"), 1);
}

TEST_F(DefinitionsMaker, PackagingRefusesWhatAnArchiveCannotHold) {
  ASSERT_EQ(Run("MakeDefinitions"), 0) << log_;
  stdfs::create_directories(Out("define/sub"));
  EXPECT_EQ(Run("MakePackage"), 1);
  EXPECT_NE(log_.find("is a folder"), std::string::npos) << log_;
  stdfs::remove(Out("define/sub"));
  stdfs::remove(Out("define/class.txt"));
  EXPECT_EQ(Run("MakePackage"), 1);
  EXPECT_NE(log_.find("scrambling tag"), std::string::npos) << log_;
}

}  // namespace
