// The step list of a scripted run: what is accepted, in which form, and
// where a malformed script stops being read.
#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/core/Clock.h"
#include "platform/video/ScriptedRun.h"
#include "testing/FreshProcess.h"
#include "testing/TempGameFolder.h"

TEST(ScriptedRunScript, ParsesFramesVerbsAndArguments) {
  std::vector<ScriptedStep> steps;
  ASSERT_TRUE(ParseRunScript("  3:key:28:down\n4:key:28:up 10:press:150,120 12:capture:/tmp/a:b.ppm 90:close ", &steps));
  struct Want {
    int frame;
    const char* verb;
    const char* args;
  };
  const Want want[] = {{3, "key", "28:down"}, {4, "key", "28:up"}, {10, "press", "150,120"},
                       {12, "capture", "/tmp/a:b.ppm"}, {90, "close", ""}};
  ASSERT_EQ(steps.size(), std::size(want));
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].frame, want[i].frame) << i;
    EXPECT_EQ(steps[i].verb, want[i].verb) << i;
    EXPECT_EQ(steps[i].args, want[i].args) << i;
  }
}

TEST(ScriptedRunScript, StopsAtTheFirstMalformedStep) {
  struct Case {
    const char* script;
    size_t kept;
  };
  const Case cases[] = {
      {"1:close nonsense 2:close", 1},  // no frame number
      {"0:close", 0},                   // frames count from 1
      {"x:close", 0},
      {"5:", 0},                        // no verb
      {"7x:close", 0},
  };
  for (const Case& c : cases) {
    std::vector<ScriptedStep> steps;
    EXPECT_FALSE(ParseRunScript(c.script, &steps)) << c.script;
    EXPECT_EQ(steps.size(), c.kept) << c.script;
  }
  std::vector<ScriptedStep> none;
  EXPECT_TRUE(ParseRunScript(" \n\t", &none));
  EXPECT_TRUE(none.empty());
}

// The verbs by which several programs of one run meet: a file made by
// touch; a wait that holds the script (not the program, whose presents go
// on) until another's file appears, moving the later steps on by the
// presents it held; a pace that makes every present take real time. The
// stepped clock stays where it was through all of it.
TEST(ScriptedRunPeers, TouchWaitAndPaceMeetThePeersWithoutProgramTime) {
  IN_FRESH_PROCESS({
    std::string tmpl = tove_testing::TemporaryPath("tove-run-peers.XXXXXX");
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl;
    const std::string mine = dir + "/mine", theirs = dir + "/theirs", same = dir + "/same", later = dir + "/later";
    const std::string script = "1:touch:" + mine + " 2:wait:" + theirs + " 2:touch:" + same + " 4:touch:" + later +
                               " 6:pace:60 8:pace:0";
    setenv("TOVE_TEST_SCRIPT", script.c_str(), 1);
    ASSERT_TRUE(BeginScriptedRunFromEnvironment());
    const DWORD programTime = GetTickCount();
    auto exists = [](const std::string& p) { return ::access(p.c_str(), F_OK) == 0; };
    auto realMs = [] {
      timespec ts;
      clock_gettime(CLOCK_MONOTONIC, &ts);
      return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
    };

    ScriptedRunAfterPresent(nullptr, 1);
    EXPECT_TRUE(exists(mine));
    // Presents 2 to 4 are held: nothing after the wait happens, and no
    // present waits for the peer.
    for (int n = 2; n <= 4; ++n) {
      const long t0 = realMs();
      ScriptedRunAfterPresent(nullptr, n);
      EXPECT_LT(realMs() - t0, 40) << n;
      EXPECT_FALSE(exists(same)) << n;
    }
    std::fclose(std::fopen(theirs.c_str(), "wb"));
    // Present 5 lets go: the steps of frame 2 now, frame 4's two presents
    // later (held for 3 presents).
    ScriptedRunAfterPresent(nullptr, 5);
    EXPECT_TRUE(exists(same));
    EXPECT_FALSE(exists(later));
    ScriptedRunAfterPresent(nullptr, 6);
    EXPECT_FALSE(exists(later));
    ScriptedRunAfterPresent(nullptr, 7);
    EXPECT_TRUE(exists(later));

    // Paced from script frame 6 (present 9) until frame 8 (present 11).
    int paced[4] = {};
    for (int n = 8; n <= 11; ++n) {
      const long t0 = realMs();
      ScriptedRunAfterPresent(nullptr, n);
      paced[n - 8] = static_cast<int>(realMs() - t0);
    }
    EXPECT_LT(paced[0], 40);
    EXPECT_GE(paced[1], 58);
    EXPECT_GE(paced[2], 58);
    EXPECT_LT(paced[3], 40);
    EXPECT_EQ(GetTickCount(), programTime);
    for (const std::string& p : {mine, theirs, same, later}) std::remove(p.c_str());
    ::rmdir(dir.c_str());
  });
}

// A bad pace is refused (and said so), the run goes on.
TEST(ScriptedRunPeers, ABadPaceIsRefused) {
  IN_FRESH_PROCESS({
    setenv("TOVE_TEST_SCRIPT", "1:pace:-5 1:pace:x 2:pace:", 1);
    ASSERT_TRUE(BeginScriptedRunFromEnvironment());
    testing::internal::CaptureStderr();
    ScriptedRunAfterPresent(nullptr, 1);
    ScriptedRunAfterPresent(nullptr, 2);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("step 1:pace:-5 failed"), std::string::npos) << said;
    EXPECT_NE(said.find("step 1:pace:x failed"), std::string::npos) << said;
    EXPECT_NE(said.find("step 2:pace: failed"), std::string::npos) << said;
  });
}

// A scripted run's clock is installed as the program starts, before any
// window, at the same time in every run: what a program seeds from the
// clock first thing (the game's dice) is the same each time. The clock then
// moves only by the time slept.
TEST(ScriptedRunClock, StartsAtTheSameTimeInEveryRunAndMovesOnlyBySleeping) {
  // The fresh processes run this test again from its start: they find the
  // folder through the environment they inherit.
  if (std::getenv("TOVE_RUN_CLOCK_DIR") == nullptr) {
    std::string tmpl = tove_testing::TemporaryPath("tove-run-clock.XXXXXX");
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    ::setenv("TOVE_RUN_CLOCK_DIR", tmpl.c_str(), 1);
  }
  const std::string dir = std::getenv("TOVE_RUN_CLOCK_DIR");
  ::setenv("TOVE_TEST_SCRIPT", "100:close", 1);
  for (int run = 0; run < 2; ++run) {
    const std::string file = dir + "/run" + std::to_string(run);
    IN_FRESH_PROCESS({
      // Nothing has begun the run yet: the time is already the run's.
      const DWORD atStart = GetTickCount();
      ::usleep(20 * 1000);
      EXPECT_EQ(GetTickCount(), atStart);
      Sleep(40);
      EXPECT_EQ(GetTickCount(), atStart + 40);
      ASSERT_TRUE(BeginScriptedRunFromEnvironment());
      EXPECT_EQ(GetTickCount(), atStart + 40);
      FILE* f = std::fopen(file.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fprintf(f, "%lu", static_cast<unsigned long>(atStart));
      std::fclose(f);
    });
  }
  ::unsetenv("TOVE_TEST_SCRIPT");
  ::unsetenv("TOVE_RUN_CLOCK_DIR");
  unsigned long start[2] = {1, 2};
  for (int run = 0; run < 2; ++run) {
    FILE* f = std::fopen((dir + "/run" + std::to_string(run)).c_str(), "r");
    ASSERT_NE(f, nullptr) << run;
    EXPECT_EQ(std::fscanf(f, "%lu", &start[run]), 1);
    std::fclose(f);
    std::remove((dir + "/run" + std::to_string(run)).c_str());
  }
  ::rmdir(dir.c_str());
  EXPECT_EQ(start[0], start[1]);
}
