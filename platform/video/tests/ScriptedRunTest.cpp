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

TEST(ScriptedRunScript, RelativeStepsCountFromTheStepWrittenBefore) {
  std::vector<ScriptedStep> steps;
  ASSERT_TRUE(ParseRunScript("+5:key:44:down +1:key:44:up 100:capture:/tmp/x.ppm +0:close +30:mouse:1,2 20:close",
                             &steps));
  const int want[] = {5, 6, 100, 100, 130, 20};
  ASSERT_EQ(steps.size(), std::size(want));
  for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i].frame, want[i]) << i;
  EXPECT_EQ(steps[3].verb, "close");
  EXPECT_EQ(steps[4].args, "1,2");

  struct Case {
    const char* script;
    size_t kept;
  };
  const Case bad[] = {
      {"+0:close", 0},            // the first step lands on frame 0
      {"3:close +-1:close", 1},   // no going back
      {"3:close ++1:close", 1},
      {"3:close +:close", 1},
      {"3:close +2x:close", 1},
  };
  for (const Case& c : bad) {
    std::vector<ScriptedStep> kept;
    EXPECT_FALSE(ParseRunScript(c.script, &kept)) << c.script;
    EXPECT_EQ(kept.size(), c.kept) << c.script;
  }
}

// The verbs by which several programs of one run meet: a file made by
// touch, a wait that holds until another's file appears (and no longer),
// and a pace that makes every present take real time. The stepped clock
// stays where it was through all of it.
TEST(ScriptedRunPeers, TouchWaitAndPaceTakeRealTimeButNoProgramTime) {
  IN_FRESH_PROCESS({
    char tmpl[] = "/tmp/tove-run-peers.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string mine = dir + "/mine", theirs = dir + "/theirs", after = dir + "/after";
    const std::string script = "1:touch:" + mine + " 2:wait:" + theirs + " 2:touch:" + after + " 3:pace:60 5:pace:0";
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
    EXPECT_FALSE(exists(after));

    // The peer's file comes 300 ms later: the wait ends then, not before.
    std::thread peer([&] {
      ::usleep(300 * 1000);
      std::fclose(std::fopen(theirs.c_str(), "wb"));
    });
    long t0 = realMs();
    ScriptedRunAfterPresent(nullptr, 2);
    const long waited = realMs() - t0;
    peer.join();
    EXPECT_GE(waited, 290);
    EXPECT_LT(waited, 5000);
    EXPECT_TRUE(exists(after));

    // Paced from present 3 until present 5 turns it off.
    int paced[4] = {};
    for (int n = 3; n <= 6; ++n) {
      t0 = realMs();
      ScriptedRunAfterPresent(nullptr, n);
      paced[n - 3] = static_cast<int>(realMs() - t0);
    }
    EXPECT_GE(paced[0], 58);
    EXPECT_GE(paced[1], 58);
    EXPECT_LT(paced[2], 40);
    EXPECT_LT(paced[3], 40);
    EXPECT_EQ(GetTickCount(), programTime);
    for (const std::string& p : {mine, theirs, after}) std::remove(p.c_str());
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
