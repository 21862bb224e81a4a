// The battle harness as a program: a battle from definition files named on
// the command line, the same log for the same seed, clear errors for bad
// arguments.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>

#include "game/rules/DungeonCharacter.h"
#include "platform/fs/Codepage.h"
#include "testing/TempGameFolder.h"
#include "testing/Utf8.h"

using tove_testing::TempGameFolder;
using tove_testing::U8;

namespace {

struct HarnessRun {
  int status;
  std::string out;
};

HarnessRun RunHarness(const std::string& args) {
  const std::string command = std::string(TOVEBATTLE_PROGRAM) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, ""};
  std::string out;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// An enemy with two actions and a party of two written as the game writes
// character blocks, both as UTF-8 files.
class HarnessFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Write("enemy.txt", U8(u8"name=テストスライム\nhp=60\nexp=90\nria=30\nimg1=none.bmp\n出現=3\n"
                                 u8"str=14\ngrd=4\ndex=9\nluc=0\ncom1=通常攻撃\ncom2=体当たり,1.2,1\n"
                                 u8"mes1=まだまだ\n\n"));
    std::ostringstream blocks;
    for (int i = 0; i < 2; ++i) {
      CDungeonCharacter c(false);
      c.setName(i == 0 ? "アリス" : "ボブ");
      c.setHpMaxBase(80);
      c.setHp(80);
      c.setCpMaxBase(20);
      c.setCp(20);
      for (int j = 0; j < 6; ++j) c.setStatus(j, 20 + 3 * j);
      c.write(blocks);
    }
    folder.Write("party.txt", platform::fs::Cp932ToUtf8(blocks.str()));
  }

  std::string Args(int seed) const {
    return "--enemies " + folder / "enemy.txt" + " --party " + folder / "party.txt" + " --seed " +
           std::to_string(seed) + " --frame-ms 20";
  }

  TempGameFolder folder{"tovebattle"};
};

TEST_F(HarnessFiles, RunsAWholeBattleAndPrintsItsLog) {
  const HarnessRun run = RunHarness(Args(7));
  ASSERT_EQ(run.status, 0) << run.out;
  // The first entry is the enemy's appearance, shown after the 1000 ms
  // appearance (plus the frame that lays it out).
  EXPECT_NE(run.out.find(U8(u8"テストスライムが現れた！")), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(U8(u8"アリスの攻撃！")), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("result: "), std::string::npos);
  const bool ended = run.out.find("result: 1 (victory)") != std::string::npos ||
                     run.out.find("result: 2 (wiped out)") != std::string::npos;
  EXPECT_TRUE(ended) << run.out;
}

TEST_F(HarnessFiles, SameSeedSameLogOtherSeedOtherLog) {
  const HarnessRun first = RunHarness(Args(11));
  const HarnessRun again = RunHarness(Args(11));
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_EQ(first.out, again.out);
  // Damage spreads and initiative come from the seed: over a few seeds the
  // logs cannot all be the same.
  bool differs = false;
  for (int seed : {12, 13, 14})
    if (RunHarness(Args(seed)).out != first.out) differs = true;
  EXPECT_TRUE(differs);
}

TEST_F(HarnessFiles, BadArgumentsAreRefusedWithAReason) {
  struct Case {
    std::string args;
    std::string reason;
  };
  const Case cases[] = {
      {"--colour red", "unknown option --colour"},
      {"--seed", "missing value after --seed"},
      {"--seed x7", "the seed is not a number"},
      {"--frame-ms 0", "the frame time must be 1 to 1000 ms"},
      {"--party " + folder / "missing.txt", "cannot read"},
      {"--enemies " + folder / "enemy.txt", "no party"},
      {"--enemies " + folder / "enemy.txt --party " + folder / "party.txt --enemy nobody", "no such enemy"},
  };
  for (const Case& c : cases) {
    const HarnessRun run = RunHarness(c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_NE(run.out.find(c.reason), std::string::npos) << c.args << "\n" << run.out;
  }
}

}  // namespace
