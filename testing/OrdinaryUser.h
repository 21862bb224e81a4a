// Running part of a test as an ordinary user. A file's mode does not stop
// root, and the tests usually run as root (CI does): a case that needs a
// user whom a mode stops drops to "nobody", in the test's own process when
// nothing runs after it as root, else in a forked child.
//
//   int code = tove_testing::RunAsOrdinaryUser(tmp.Path(), [&] {
//     RunTheCase();
//     return ::testing::Test::HasFailure() ? 1 : 0;
//   });
//   EXPECT_EQ(code, 0);
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "testing/ProcessExit.h"
#include "testing/TempGameFolder.h"

namespace tove_testing {

// Makes the rest of the process run as nobody when it runs as root (an
// ordinary user stays who it is). `tree`, with everything in it, is given to
// nobody first, so that the process can go on working there. False, with
// the reason in why, when that cannot be had.
inline bool BecomeOrdinaryUser(const std::string& tree, std::string& why) {
  if (geteuid() != 0) return true;
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) {
    why = "no user nobody";
    return false;
  }
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  std::error_code ec;
  bool given = lchown(tree.c_str(), uid, gid) == 0;
  for (auto it = std::filesystem::recursive_directory_iterator(tree, ec);
       given && !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    given = lchown(it->path().c_str(), uid, gid) == 0;
  if (!given || ec) {
    why = "cannot give " + tree + " to nobody";
    return false;
  }
  if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
    why = "cannot become nobody";
    return false;
  }
  return geteuid() != 0;
}

// The exit code of RunAsOrdinaryUser's child when it could not become an
// ordinary user.
inline constexpr int kNoOrdinaryUser = 99;

// Runs body in a forked child that has become an ordinary user
// (BecomeOrdinaryUser(tree)); the child ends at once with body's result as
// its exit code. That code is returned: kNoOrdinaryUser when the child could
// not drop to the user, -1 when there was no child or it did not exit.
// Failures the child's assertions report are printed by the child. The
// user has a runtime folder of their own ($XDG_RUNTIME_DIR, for lock files)
// while the body runs, as in a session of theirs: root's is closed to them,
// and without one the lock files would go to a folder in /tmp that stays.
inline int RunAsOrdinaryUser(const std::string& tree, const std::function<int()>& body) {
  std::optional<TempGameFolder> runtime;
  if (geteuid() == 0) {
    if (const passwd* nobody = getpwnam("nobody")) {
      runtime.emplace("tove-nobody-run");
      if (lchown(runtime->Path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) runtime.reset();
    }
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (runtime) setenv("XDG_RUNTIME_DIR", runtime->Path().c_str(), 1);
    std::string why;
    int code = kNoOrdinaryUser;
    if (BecomeOrdinaryUser(tree, why)) {
      code = body();
    } else {
      std::printf("not run as an ordinary user: %s\n", why.c_str());
    }
    std::fflush(nullptr);
    ExitProcessNow(code);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tove_testing
