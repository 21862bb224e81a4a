// The kit's background process: the exit code of a program that ended comes
// back (-1 when a signal ended it), and a program still running when the
// object goes is ended and waited for, so that neither it nor a zombie of it
// outlives the test.
#include "testing/BackgroundProcess.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "testing/TempGameFolder.h"
#include "testing/WaitUntil.h"
#include "testing/Watchdog.h"

namespace {

using tove_testing::BackgroundProcess;

struct Ending {
  const char* name;
  const char* script;  // run by sh -c
  int status;          // what Status() gives once it has ended
};
void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class BackgroundProcessEnd : public ::testing::TestWithParam<Ending> {};

TEST_P(BackgroundProcessEnd, GivesTheExitCode) {
  const Ending& e = GetParam();
  BackgroundProcess run({"/bin/sh", "-c", e.script});
  ASSERT_TRUE(tove_testing::WaitUntil([&] { return run.Ended(); })) << "the program did not end";
  EXPECT_EQ(run.Status(), e.status);
}

INSTANTIATE_TEST_SUITE_P(Endings, BackgroundProcessEnd,
                         ::testing::Values(Ending{"Success", "exit 0", 0}, Ending{"Three", "exit 3", 3},
                                           Ending{"Signal", "kill -TERM $$", -1}),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

TEST(BackgroundProcess, EndsAndWaitsForAProgramStillRunningAtItsEnd) {
  tove_testing::TempGameFolder dir("tove-background");
  const std::string pidFile = dir / "pid";
  pid_t pid = 0;
  {
    // The shell becomes the sleeping program: the number it writes is that
    // program's.
    auto run = std::make_unique<BackgroundProcess>(std::vector<std::string>{
        "/bin/sh", "-c",
        "echo $$ >'" + pidFile + ".new' && mv '" + pidFile + ".new' '" + pidFile + "' && exec sleep 600"});
    ASSERT_TRUE(tove_testing::WaitUntil([&] { return !dir.Read("pid").empty(); })) << "the program never started";
    pid = std::atoi(dir.Read("pid").c_str());
    ASSERT_GT(pid, 0);
    ASSERT_FALSE(run->Ended());
    tove_testing::Watchdog guard(std::chrono::seconds(30), "the end of a background process still running");
    run.reset();
  }
  // Neither running nor a zombie: a zombie still takes signal 0.
  const bool gone = ::kill(pid, 0) != 0 && errno == ESRCH;
  EXPECT_TRUE(gone) << "process " << pid << " is still there";
  if (!gone) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

}  // namespace
