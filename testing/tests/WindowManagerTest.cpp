// The kit's window manager ends with its test, also when the program misses
// the signal that should end it (Openbox only notes a signal, and one that
// lands just before it waits for its next event is not seen until an event
// comes). The program here is Openbox behind a shell that passes the
// second signal on, never the first.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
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

TEST(KitWindowManager, EndsAProgramThatMissesItsFirstSignal) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run under testing/xvfb-session)";
  const std::string openbox = CommandOutput("command -v openbox");
  if (openbox.empty()) GTEST_SKIP() << "openbox is not installed";

  TempGameFolder dir("tove-wm-test");
  const std::string terms = dir / "terms";
  {
    std::ofstream script(dir / "openbox");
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
  }
  ASSERT_EQ(::chmod((dir / "openbox").c_str(), 0755), 0);
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
  ::setenv("PATH", (dir.Path() + ":" + path).c_str(), 1);

  auto wm = std::make_unique<WindowManager>("openbox");
  ::setenv("PATH", path.c_str(), 1);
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

}  // namespace
