// The kit's window manager ends with its test, also when the program misses
// the signal that should end it (Openbox only notes a signal, and one that
// lands just before it waits for its next event is not seen until an event
// comes), and when it never ends on it at all. The programs here are Openbox
// behind a shell that passes the second signal on, never the first, and
// Openbox with the signal blocked.
// The kit's reading of a compositing manager on the screen follows the
// window manager: metacity's compositor, none under Openbox, and none once
// metacity has ended.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "testing/Desktop.h"
#include "testing/TempGameFolder.h"
#include "testing/Watchdog.h"

namespace {

using namespace tove_testing;

int Lines(const std::string& file) {
  std::ifstream in(file);
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// The kit's window manager for "openbox" when that name on PATH is the
// shell script `script` (written in `dir`).
std::unique_ptr<WindowManager> OpenboxBehind(const TempGameFolder& dir, const std::string& script) {
  dir.Write("openbox", script);
  EXPECT_EQ(::chmod((dir / "openbox").c_str(), 0755), 0);
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
  ::setenv("PATH", (dir.Path() + ":" + path).c_str(), 1);
  auto wm = std::make_unique<WindowManager>("openbox");
  ::setenv("PATH", path.c_str(), 1);
  return wm;
}

TEST(KitWindowManager, CompositesUnderMetacityAlone) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run under testing/xvfb-session)";
  {
    WindowManager metacity("metacity");
    ASSERT_TRUE(metacity.Ready()) << metacity.Failure();
    EXPECT_TRUE(CompositingManagerRunning()) << "metacity runs without its compositor";
  }
  EXPECT_FALSE(CompositingManagerRunning()) << "a compositor is said to run once metacity has ended";
  WindowManager openbox("openbox");
  ASSERT_TRUE(openbox.Ready()) << openbox.Failure();
  EXPECT_FALSE(CompositingManagerRunning()) << "a compositor is said to run under Openbox";
}

TEST(KitWindowManager, EndsAProgramThatMissesItsFirstSignal) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run under testing/xvfb-session)";
  const std::string openbox = CommandOutput("command -v openbox");
  if (openbox.empty()) GTEST_SKIP() << "openbox is not installed";

  TempGameFolder dir("tove-wm-test");
  const std::string terms = dir / "terms";
  std::ostringstream script;
  script << "#!/bin/sh\n"
         << "'" << openbox << "' \"$@\" &\n"
         << "child=$!\n"
         << "seen=0\n"
         << "on_term() {\n"
         << "  seen=$((seen + 1))\n"
         << "  echo term >>'" << terms << "'\n"
         << "  if [ $seen -ge 2 ]; then kill $child; fi\n"
         << "}\n"
         << "trap on_term TERM\n"
         << "while kill -0 $child 2>/dev/null; do wait $child; done\n";
  auto wm = OpenboxBehind(dir, script.str());
  ASSERT_TRUE(wm->Ready()) << wm->Failure();
  ASSERT_EQ(wm->Name(), "\"Openbox\"");

  const auto start = std::chrono::steady_clock::now();
  {
    Watchdog guard(std::chrono::seconds(30), "ending a window manager that missed its first signal");
    wm.reset();
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  // It ended on the second signal, not by being killed at the end of the
  // kit's patience.
  EXPECT_GE(Lines(terms), 2);
  EXPECT_LT(took.count(), 4000) << "the window manager was killed, not ended by a signal sent again";
  // The screen is free for the next window manager.
  WindowManager next("openbox");
  EXPECT_TRUE(next.Ready()) << next.Failure();
}

// A window manager that never ends on the signal (here it is blocked, which
// the program keeps through exec; Openbox would replace a signal merely
// ignored with its own handler) is killed when the kit's patience is out,
// 5 s after the first signal: the object ends then, the process is gone and
// the screen is free for the next window manager.
TEST(KitWindowManager, KillsAProgramThatNeverEndsOnItsSignal) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run under testing/xvfb-session)";
  const std::string openbox = CommandOutput("command -v openbox");
  if (openbox.empty()) GTEST_SKIP() << "openbox is not installed";
  const std::string python = CommandOutput("command -v python3");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";

  TempGameFolder dir("tove-wm-test");
  const std::string pidFile = dir / "pid";
  auto wm = OpenboxBehind(dir, "#!/bin/sh\necho $$ >'" + pidFile + "'\nexec '" + python +
                                   "' -c 'import os, signal, sys\n"
                                   "signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})\n"
                                   "os.execv(sys.argv[1], sys.argv[1:])' '" + openbox + "' \"$@\"\n");
  ASSERT_TRUE(wm->Ready()) << wm->Failure();
  ASSERT_EQ(wm->Name(), "\"Openbox\"");
  const pid_t pid = std::atoi(dir.Read("pid").c_str());
  ASSERT_GT(pid, 0);

  const auto start = std::chrono::steady_clock::now();
  {
    Watchdog guard(std::chrono::seconds(20), "ending a window manager that never ends on its signal");
    wm.reset();
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_GE(took.count(), 5000) << "the window manager ended before it was killed: its signal reached it";
  EXPECT_LT(took.count(), 10000);
  EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH) << "process " << pid << " still runs";
  WindowManager next("openbox");
  EXPECT_TRUE(next.Ready()) << next.Failure();
}

}  // namespace
