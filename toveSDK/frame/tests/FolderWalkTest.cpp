// Walking folders and the archives that stand for them; wildcard matching.
#include "toveSDK/frame/FolderWalk.h"

#include "platform/core/Process.h"
#include "platform/fs/Path.h"
#include "toveSDK/frame/File.h"
#include "testing/TempGameFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>  // also brings std::chrono's clocks (<chrono> does not build with CP932 literals)
#include <cstring>
#include <filesystem>
#include <fstream>

namespace stdfs = std::filesystem;

namespace {

std::string ArchiveBytes(bool extended, const std::vector<std::string>& names) {
  const size_t entry = extended ? 44 : 40;
  std::string out(12 + entry * names.size(), '\0');
  std::memcpy(out.data(), extended ? "tovepkEx" : "tovepack", 8);
  tove_pack::WriteLE32(reinterpret_cast<BYTE*>(&out[8]), static_cast<DWORD>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    BYTE* e = reinterpret_cast<BYTE*>(&out[12 + entry * i]);
    std::memcpy(e, names[i].data(), names[i].size());
    tove_pack::WriteLE32(e + 32, static_cast<DWORD>(out.size()));
    tove_pack::WriteLE32(e + 36, 1);
    if (extended) tove_pack::WriteLE32(e + 40, 1);
  }
  return out + std::string(names.size(), 'x');
}

class WalkFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    Put("data/a.txt", "a");
    Put("data/b.bmp", "b");
    Put("data/sub/c.txt", "c");
    Put("data/etc.dat", ArchiveBytes(true, {"x.txt", "a2.txt", "pic.bmp"}));
    data_ = platform::fs::FromNativePath((root_ / "data").string());
  }
  void Put(const std::string& rel, const std::string& bytes) {
    stdfs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel, std::ios::binary) << bytes;
  }
  std::vector<std::string> Walk(const std::string& folder, const std::string& pattern) {
    CDir dir;
    dir.SetPattern(pattern);
    dir.SetFolder(folder);
    std::vector<std::string> paths;
    std::string p;
    while (dir.FindNext(p) == 0) {
      paths.push_back(p);
      if (paths.size() > 100) break;
    }
    return paths;
  }
  tove_testing::TempGameFolder folder_{"tove-walk"};
  const stdfs::path root_ = folder_.Path();
  std::string data_;
};

}  // namespace

TEST_F(WalkFolder, ArchiveMembersComeWhereTheArchiveIsListed) {
  std::vector<std::string> expected = {data_ + "\\a.txt", data_ + "\\etc\\x.txt", data_ + "\\etc\\a2.txt",
                                       data_ + "\\sub\\c.txt"};
  EXPECT_EQ(Walk(data_, "*.txt"), expected);
  EXPECT_EQ(Walk(data_ + "\\", "*.txt"), expected);  // a trailing separator changes nothing
}

TEST_F(WalkFolder, PlainFileHidesTheMember) {
  // The folder etc sorts before etc.dat: its plain x.txt comes first, and
  // the archive's x.txt is not returned again.
  Put("data/etc/x.txt", "plain");
  std::vector<std::string> expected = {data_ + "\\a.txt", data_ + "\\etc\\x.txt", data_ + "\\etc\\a2.txt",
                                       data_ + "\\sub\\c.txt"};
  EXPECT_EQ(Walk(data_, "*.txt"), expected);
}

TEST_F(WalkFolder, AllFilesNeverFoldersOrOpenedArchives) {
  Put("data/bad.dat", "not an archive");
  Put("data/old.dat", ArchiveBytes(false, {"m1.bin"}));
  Put("data/cut.dat", ArchiveBytes(true, {"ok.bin", "lost.bin"}).substr(0, 12 + 44 + 10));
  std::vector<std::string> expected = {
      data_ + "\\a.txt",        data_ + "\\b.bmp",        data_ + "\\bad.dat",     data_ + "\\cut\\ok.bin",
      data_ + "\\etc\\x.txt",   data_ + "\\etc\\a2.txt",  data_ + "\\etc\\pic.bmp", data_ + "\\old\\m1.bin",
      data_ + "\\sub\\c.txt",
  };
  EXPECT_EQ(Walk(data_, "*.*"), expected);
}

// An archive whose count is raised, by one or past its end, lists the
// entries CFile reads from it: in file order up to the first member's
// bytes, and never those bytes read as further entries (here x.txt's bytes
// look like an entry that fits the archive).
TEST_F(WalkFolder, ARaisedCountListsTheEntriesCFileReads) {
  std::string ghost(44, '\0');
  std::memcpy(ghost.data(), "ghost.txt", 9);
  tove_pack::WriteLE32(reinterpret_cast<BYTE*>(&ghost[32]), 12);
  tove_pack::WriteLE32(reinterpret_cast<BYTE*>(&ghost[36]), 1);
  tove_pack::WriteLE32(reinterpret_cast<BYTE*>(&ghost[40]), 1);
  std::string archive(12 + 2 * 44, '\0');
  std::memcpy(archive.data(), "tovepkEx", 8);
  const struct {
    const char* name;
    DWORD offset, size;
  } members[] = {{"x.txt", 100, 44}, {"a2.txt", 144, 1}};
  for (int i = 0; i < 2; ++i) {
    BYTE* e = reinterpret_cast<BYTE*>(&archive[12 + 44 * i]);
    std::memcpy(e, members[i].name, std::strlen(members[i].name));
    tove_pack::WriteLE32(e + 32, members[i].offset);
    tove_pack::WriteLE32(e + 36, members[i].size);
    tove_pack::WriteLE32(e + 40, members[i].size);
  }
  const std::vector<std::string> expected = {data_ + "\\a.txt", data_ + "\\etc\\x.txt", data_ + "\\etc\\a2.txt",
                                             data_ + "\\sub\\c.txt"};
  for (DWORD count : {3u, 1000u}) {
    SCOPED_TRACE("count " + std::to_string(count));
    tove_pack::WriteLE32(reinterpret_cast<BYTE*>(&archive[8]), count);
    Put("data/etc.dat", archive + ghost + "a");
    EXPECT_EQ(Walk(data_, "*.txt"), expected);
    for (const std::string& path : expected) {
      CFile f;
      EXPECT_EQ(f.Read(path), 0) << path;
    }
    CFile f;
    EXPECT_EQ(f.Read(data_ + "\\etc\\ghost.txt"), 1);
    EXPECT_TRUE(f.IsReadMissing());
  }
}

TEST_F(WalkFolder, RestartsAfterTheEndAndFailsOnMissingFolder) {
  CDir dir;
  dir.SetPattern("*.bmp");
  dir.SetFolder(data_);
  std::string p;
  ASSERT_EQ(dir.FindNext(p), 0);
  std::string first = p;
  while (dir.FindNext(p) == 0) {
  }
  ASSERT_EQ(dir.FindNext(p), 0);
  EXPECT_EQ(p, first);
  EXPECT_TRUE(Walk(data_ + "\\nothing", "*.*").empty());
  EXPECT_TRUE(CDir::FileExists(data_ + "\\A.TXT"));
  EXPECT_FALSE(CDir::FileExists(data_ + "\\sub"));
}

// Links to folders are followed (a game's data folder may be one), but each
// folder is entered once: a link back up the tree, two links to one folder,
// or a fan of links into each other (2^depth paths without the rule) give
// every file once, at the place it is first met.
TEST_F(WalkFolder, EveryFolderIsEnteredOnceHoweverManyLinksLeadThere) {
  stdfs::create_directory_symlink(root_ / "data", root_ / "data/sub/up");   // back to the top
  stdfs::create_directory_symlink(root_ / "data/sub", root_ / "data/twin");  // a second way into sub
  stdfs::create_directories(root_ / "fan");
  for (const char* name : {"a", "b"}) stdfs::create_directory_symlink(root_ / "fan", root_ / "fan" / name);
  Put("fan/f.txt", "f");
  stdfs::create_directory_symlink(root_ / "fan", root_ / "data/zfan");
  std::vector<std::string> expected = {data_ + "\\a.txt", data_ + "\\etc\\x.txt", data_ + "\\etc\\a2.txt",
                                       data_ + "\\sub\\c.txt", data_ + "\\zfan\\f.txt"};
  EXPECT_EQ(Walk(data_, "*.txt"), expected);
  // Walked again: the same (the folders entered are the walk's own).
  EXPECT_EQ(Walk(data_, "*.txt"), expected);
  // A walk that starts inside the loop goes round it once too.
  const std::string fan = platform::fs::FromNativePath((root_ / "fan").string());
  EXPECT_EQ(Walk(fan, "*.txt"), std::vector<std::string>{fan + "\\f.txt"});
}

// However deep a tree is, the walk goes down a bounded number of levels.
TEST_F(WalkFolder, TheWalkGoesNoDeeperThanItsBound) {
  stdfs::path deep = root_ / "deep";
  for (int level = 1; level <= CDir::kMaxFolderDepth + 2; ++level) {
    deep /= "d";
    stdfs::create_directories(deep);
    std::ofstream(deep / ("level" + std::to_string(level) + ".txt")) << level;
  }
  const std::vector<std::string> found = Walk(platform::fs::FromNativePath((root_ / "deep").string()), "*.txt");
  ASSERT_EQ(found.size(), static_cast<size_t>(CDir::kMaxFolderDepth));
  // The deepest first (its folder "d" sorts before the level's file).
  EXPECT_NE(found.front().find("level" + std::to_string(CDir::kMaxFolderDepth) + ".txt"), std::string::npos);
}

// A pipe whose name looks like an archive is no archive: the walk does not
// open it (that would wait for a writer for ever) and lists it by name.
TEST_F(WalkFolder, APipeNamedLikeAnArchiveIsNotOpened) {
  ASSERT_EQ(::mkfifo((root_ / "data/pipe.dat").c_str(), 0600), 0);
  const std::vector<std::string> found = Walk(data_, "*.dat");
  EXPECT_EQ(found, std::vector<std::string>{data_ + "\\pipe.dat"});
}

// A termination signal ends a running walk at its next step, as if the
// tree were over; a program stuck where nothing asks ends by the signal
// within a second all the same.
TEST_F(WalkFolder, ATerminationSignalEndsTheWalkAndTheProgram) {
  for (int i = 0; i < 20; ++i) Put("data/many/f" + std::to_string(i) + ".txt", "x");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstallTerminationHandler();
    CDir dir;
    dir.SetPattern("*.txt");
    dir.SetFolder(data_);
    std::string p;
    if (dir.FindNext(p) != 0) ::_exit(3);
    ::kill(::getpid(), SIGTERM);
    if (dir.FindNext(p) != 1) ::_exit(4);  // the walk gave up at once
    for (;;) ::pause();  // stuck: nothing here takes the request up
  }
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_LT(ms, 1000);
}

TEST(Wildcard, TableOfCases) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"ABC.TXT", "*.txt", true}, {"abc", "a?c", true},  {"abc", "abc*", true}, {"ab", "ab?", false},
      {"abc", "??", false},       {"abc", "*", true},    {"", "*", true},       {"", "?", false},
      {"*.txt", "a.txt", true},   {"a.bmp", "*.txt", false}, {"a.b.txt", "*.txt", true},
      {"x", "*.*", false},        {"etc.dat", "*.dat", true}, {"abc", "a*c*", true}, {"abd", "a*c", false},
  };
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.text, c.pattern), c.match) << c.text << " " << c.pattern;
}
