// Replacing whole files: modes kept, targets that are no writable file left
// alone, no temporary left behind, write-protection respected for an
// ordinary user. (The power cut itself: game/save/tests/PowerCutTest.cpp.)
#include "platform/fs/Replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "testing/ProcessExit.h"

namespace {

namespace fs = std::filesystem;
using platform::fs::ReplaceFile;
using platform::fs::ReplaceResult;

class Replace : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tove-replace-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  std::string Path(const char* name) const { return dir + "/" + name; }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static unsigned Mode(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }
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
  EXPECT_EQ(ReplaceFile(Path("pipe"), "new", 3, std::string(), &err), ReplaceResult::kNotWritable);
  EXPECT_TRUE(fs::is_fifo(Path("pipe")));
  EXPECT_EQ(ReplaceFile(Path("folder"), "new", 3, std::string(), &err), ReplaceResult::kNotWritable);
  EXPECT_EQ(err, EISDIR);
  EXPECT_TRUE(fs::exists(Path("folder/keep")));
  ExpectOnly({"folder", "pipe"});
}

TEST_F(Replace, AWriteThatFailsKeepsTheOldFileAndLeavesNoTemporary) {
  const std::string target = Path("save.dat");
  std::ofstream(target) << "old";
  // A file-size limit makes the write fail as a full disk would.
  struct rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit small = before;
  small.rlim_cur = 10;
  const sighandler_t handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string big(100, 'n');
  int err = 0;
  const ReplaceResult named = ReplaceFile(target, big.data(), big.size(), target + ".tmp", &err);
  const int namedErr = err;
  const ReplaceResult fresh = ReplaceFile(target, big.data(), big.size(), std::string(), &err);
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, handler);
  EXPECT_EQ(named, ReplaceResult::kWriteFailed);
  EXPECT_EQ(namedErr, EFBIG);
  EXPECT_EQ(fresh, ReplaceResult::kWriteFailed);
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

// As an ordinary user (nobody, in a child, when the test runs as root): a
// write-protected file stays unless the caller asks to replace it anyway.
TEST_F(Replace, WriteProtectedFilesStayUnlessAskedFor) {
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() == 0 && nobody == nullptr) GTEST_SKIP() << "no user nobody to drop to";
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)) tove_testing::ExitProcessNow(10);
    const std::string target = Path("save.dat");
    std::ofstream(target) << "old";
    if (chmod(target.c_str(), 0444) != 0) tove_testing::ExitProcessNow(11);
    int err = 0;
    if (ReplaceFile(target, "new", 3, target + ".tmp", &err) != ReplaceResult::kNotWritable || err != EACCES)
      tove_testing::ExitProcessNow(12);
    if (Bytes(target) != "old" || Mode(target) != 0444 || fs::exists(target + ".tmp")) tove_testing::ExitProcessNow(13);
    if (ReplaceFile(target, "new", 3, std::string(), &err, true) != ReplaceResult::kReplaced) tove_testing::ExitProcessNow(14);
    if (Bytes(target) != "new" || Mode(target) != 0444) tove_testing::ExitProcessNow(15);
    tove_testing::ExitProcessNow(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no drop, 12 replaced, 13 changed, 14/15 not replaced when asked";
}

}  // namespace
