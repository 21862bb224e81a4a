// The step list of a scripted run: what is accepted, in which form, and
// where a malformed script stops being read.
#include <gtest/gtest.h>

#include "platform/video/ScriptedRun.h"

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
