#include "platform/shell/Spawn.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>

#include "platform/shell/Files.h"
#include "testing/TempGameFolder.h"

using namespace tove_shell;

TEST(Spawn, RunsWithArgumentVectorNoShell) {
  tove_testing::TempGameFolder t;
  int pumps = 0;
  // The argument reaches the program as one word: no shell splits or expands it.
  std::string out = t / "out";
  ASSERT_TRUE(RunAndWait({"/bin/sh", "-c", "sleep 0.05; printf '%s' \"$1\" > \"$2\"", "sh", "a b;$HOME", out},
                         [&] { ++pumps; }));
  std::string got;
  ASSERT_TRUE(ReadWholeFile(out, got));
  EXPECT_EQ(got, "a b;$HOME");
  EXPECT_GT(pumps, 0);
  EXPECT_FALSE(RunAndWait({t / "no-such-program"}, nullptr));
  EXPECT_FALSE(RunAndWait({}, nullptr));
}

TEST(Spawn, WorkFolderIsTheChildsCurrentFolder) {
  tove_testing::TempGameFolder t;
  int pid = SpawnProgram({"/bin/sh", "-c", "pwd > where"}, t.Path());
  ASSERT_GT(pid, 0);
  int status;
  ::waitpid(pid, &status, 0);
  std::string got;
  ASSERT_TRUE(ReadWholeFile(t / "where", got));
  EXPECT_EQ(got, t.Path() + "\n");
}
