// Replacing whole files: modes kept, targets that are no writable file left
// alone, no temporary left behind, write-protection respected for an
// ordinary user and for root, leftovers of killed writers swept without
// being opened. (The power cut itself: game/save/tests/PowerCutTest.cpp.)
#include "platform/fs/Replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "testing/FileSizeLimit.h"
#include "testing/ProcessExit.h"
#include "testing/TempGameFolder.h"
#include "testing/Watchdog.h"

namespace {

namespace fs = std::filesystem;
using platform::fs::ReplaceFile;
using platform::fs::ReplaceResult;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned Mode(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class Replace : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = tove_testing::TemporaryPath("tove-replace-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  std::string Path(const char* name) const { return dir + "/" + name; }
  // Only the named files are in the folder: no temporary is left.
  void ExpectOnly(std::initializer_list<const char*> names) const {
    std::set<std::string> want(names.begin(), names.end()), got;
    for (const auto& e : fs::directory_iterator(dir)) got.insert(e.path().filename().string());
    EXPECT_EQ(got, want);
  }
  std::string dir;
};

TEST_F(Replace, NewFilesFollowTheUmaskAndOldFilesKeepTheirMode) {
  struct Case {
    const char* what;
    int oldMode;  // 0: no old file
    unsigned umaskBits;
    unsigned want;
  };
  const Case cases[] = {
      {"new, umask 022", 0, 022, 0644},
      {"new, umask 077", 0, 077, 0600},
      {"old 0600", 0600, 022, 0600},
      {"old 0755", 0755, 077, 0755},
      {"old 0640", 0640, 0, 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = Path("file.dat");
    fs::remove(target);
    if (c.oldMode != 0) {
      std::ofstream(target) << "old";
      ASSERT_EQ(chmod(target.c_str(), static_cast<mode_t>(c.oldMode)), 0);
    }
    const mode_t before = umask(c.umaskBits);
    const ReplaceResult r = ReplaceFile(target, "new", 3);
    umask(before);
    EXPECT_EQ(r, ReplaceResult::kReplaced);
    EXPECT_EQ(Bytes(target), "new");
    EXPECT_EQ(Mode(target), c.want);
    ExpectOnly({"file.dat"});
  }
}

TEST_F(Replace, TargetsThatAreNoFileAreLeftAlone) {
  fs::create_directory(Path("folder"));
  std::ofstream(Path("folder/keep")) << "x";
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0666), 0);
  int err = 0;
  // A FIFO without a reader must not block the writer.
  EXPECT_EQ(ReplaceFile(Path("pipe"), "new", 3, &err), ReplaceResult::kNotWritable);
  EXPECT_TRUE(fs::is_fifo(Path("pipe")));
  EXPECT_EQ(ReplaceFile(Path("folder"), "new", 3, &err), ReplaceResult::kNotWritable);
  EXPECT_EQ(err, EISDIR);
  EXPECT_TRUE(fs::exists(Path("folder/keep")));
  ExpectOnly({"folder", "pipe"});
}

TEST_F(Replace, AWriteThatFailsKeepsTheOldFileAndLeavesNoTemporary) {
  const std::string target = Path("save.dat");
  std::ofstream(target) << "old";
  const std::string big(100, 'n');
  int err = 0;
  ReplaceResult r;
  {
    tove_testing::FileSizeLimit full(10);
    r = ReplaceFile(target, big.data(), big.size(), &err);
  }
  EXPECT_EQ(r, ReplaceResult::kWriteFailed);
  EXPECT_EQ(err, EFBIG);
  EXPECT_EQ(Bytes(target), "old");
  ExpectOnly({"save.dat"});
}

TEST_F(Replace, TemporariesAreNamedForTheirTargetAndNeverShared) {
  std::string a, b;
  const int fa = platform::fs::OpenTemporaryBeside(Path("x.ini"), a);
  const int fb = platform::fs::OpenTemporaryBeside(Path("x.ini"), b);
  ASSERT_GE(fa, 0);
  ASSERT_GE(fb, 0);
  EXPECT_NE(a, b);
  const std::string prefix = dir + "/.x.ini" + platform::fs::kReplaceTemporaryMark;
  EXPECT_EQ(a.substr(0, prefix.size()), prefix);
  EXPECT_EQ(a.size(), prefix.size() + 6);
  EXPECT_EQ(platform::fs::CommitReplacement(fa, a, Path("x.ini")), ReplaceResult::kReplaced);
  EXPECT_EQ(platform::fs::CommitReplacement(fb, b, Path("sub/none/x.ini")), ReplaceResult::kRenameFailed);
  ExpectOnly({"x.ini"});
}

// Only the named target's own leftovers go, and only regular files: a pipe
// of such a name is neither opened (that would hang) nor removed.
TEST_F(Replace, LeftTemporariesOfATargetAreSweptWithoutBeingOpened) {
  struct Case {
    const char* name;
    char kind;  // 'f' file, 'p' pipe, 'd' folder, 'l' link to a file outside
    bool temporaryName, removed;
  };
  const Case cases[] = {
      {".save0.dat.tove-part-Ab12Cd", 'f', true, true},
      {".save0.dat.tove-part-000000", 'f', true, true},
      {".save0.dat.tove-part-zzzzzz", 'p', true, false},
      {".save0.dat.tove-part-folder", 'd', true, false},
      {".save0.dat.tove-part-linked", 'l', true, false},
      {".save1.dat.tove-part-Ab12Cd", 'f', true, false},    // another target's
      {".save0.dat.tove-part-Ab12C", 'f', false, false},    // five letters
      {".save0.dat.tove-part-Ab1_Cd", 'f', false, false},   // not a letter or digit
      {"save0.dat.tove-part-Ab12Cd", 'f', false, false},    // not hidden
      {".save0.dat.tove-part-Ab12Cde", 'f', false, false},  // seven
      {"save0.dat.tmp", 'f', false, false},                 // no name of this routine
  };
  const std::string outside = dir + "-outside";
  std::ofstream(outside) << "keep";
  for (const Case& c : cases) {
    const std::string path = Path(c.name);
    switch (c.kind) {
      case 'f': std::ofstream(path) << "x"; break;
      case 'p': ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); break;
      case 'd': ASSERT_TRUE(fs::create_directory(path)); break;
      case 'l': fs::create_symlink(outside, path); break;
    }
  }
  std::ofstream(Path("save0.dat")) << "old";
  {
    tove_testing::Watchdog guard(std::chrono::seconds(10), "sweeping beside a pipe");
    EXPECT_EQ(platform::fs::RemoveTemporariesOf(Path("save0.dat")), 2);
    // A replacement leaves none of its own.
    EXPECT_EQ(ReplaceFile(Path("save0.dat"), "new", 3), ReplaceResult::kReplaced);
  }
  for (const Case& c : cases) {
    EXPECT_EQ(fs::exists(fs::symlink_status(Path(c.name))), !c.removed) << c.name;
    EXPECT_EQ(platform::fs::IsReplaceTemporaryName(c.name), c.temporaryName) << c.name;
  }
  EXPECT_EQ(Bytes(outside), "keep");
  EXPECT_EQ(Bytes(Path("save0.dat")), "new");
  fs::remove(outside);
}

// Which files count as write-protected, in the calling process: a mode
// without any write bit stops root too; an ordinary user is stopped by the
// bits that apply to it. Asked for, a write-protected file is replaced.
// 0 when every case went as expected, else the number of the first that
// did not.
int CheckWriteProtection(const std::string& dir, bool root) {
  struct Case {
    unsigned mode;
    bool replacedByRoot, replacedByUser;
  };
  const Case cases[] = {
      {0444, false, false},
      {0400, false, false},
      {0000, false, false},
      {0466, true, false},  // the owner may not write, others may
      {0644, true, true},
      {0200, true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    ++n;
    const std::string target = dir + "/save" + std::to_string(n) + ".dat";
    std::ofstream(target) << "old";
    if (chmod(target.c_str(), c.mode) != 0) return 100 + n;
    const bool want = root ? c.replacedByRoot : c.replacedByUser;
    int err = 0;
    const ReplaceResult r = ReplaceFile(target, "new", 3, &err);
    if (r != (want ? ReplaceResult::kReplaced : ReplaceResult::kNotWritable)) return n;
    if (!want && err != EACCES) return 20 + n;
    const bool readable = root || (c.mode & 0400) != 0;
    if (readable && Bytes(target) != (want ? "new" : "old")) return 40 + n;
    if (Mode(target) != c.mode) return 60 + n;
    if (!want && ReplaceFile(target, "new", 3, &err, true) != ReplaceResult::kReplaced) return 80 + n;
    if ((readable && Bytes(target) != "new") || Mode(target) != c.mode) return 90 + n;
  }
  return 0;
}

// As whoever runs the test, and as an ordinary user (nobody, in a child)
// when that is root.
TEST_F(Replace, WriteProtectedFilesStayUnlessAskedFor) {
  const bool root = geteuid() == 0;
  EXPECT_EQ(CheckWriteProtection(dir, root), 0) << (root ? "as root" : "as a user");
  if (!root) return;
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody to drop to";
  const std::string mine = Path("nobody");
  ASSERT_TRUE(fs::create_directory(mine));
  for (const std::string& folder : {dir, mine}) {
    ASSERT_EQ(chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) tove_testing::ExitProcessNow(99);
    tove_testing::ExitProcessNow(CheckWriteProtection(mine, false));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "as nobody (99: no drop)";
}

}  // namespace
