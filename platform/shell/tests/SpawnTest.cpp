#include "platform/shell/Spawn.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>

#include "platform/shell/Files.h"
#include "testing/TempGameFolder.h"
#include "testing/Utf8.h"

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

// A program, its arguments and its work folder named outside Shift-JIS
// (and with bytes that are no UTF-8) reach the system as their own bytes.
TEST(Spawn, NamesOutsideShiftJisReachTheChildAsTheirBytes) {
  tove_testing::TempGameFolder t;
  for (const std::string& name : {tove_testing::U8(u8"café ß \U0001F3AE"), std::string("caf\xE9")}) {
    SCOPED_TRACE(name);
    const std::string folder = t.Path() + "/" + name;
    ASSERT_TRUE(ForceFolders(SjisPath(folder)));
    {
      std::ofstream script(folder + "/run.sh");
      script << "#!/bin/sh\nprintf '%s' \"$1\" > out; pwd >> out\n";
    }
    ASSERT_TRUE(SetExecutable(SjisPath(folder + "/run.sh")));
    const std::string argument = folder + "/UNINST.UIS";
    int pid = SpawnProgram({SjisPath(folder + "/run.sh"), SjisPath(argument)}, SjisPath(folder));
    ASSERT_GT(pid, 0);
    int status;
    ::waitpid(pid, &status, 0);
    std::string got;
    ASSERT_TRUE(ReadWholeFile(SjisPath(folder + "/out"), got));
    EXPECT_EQ(got, argument + folder + "\n");
  }
}
