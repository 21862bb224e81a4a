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
