// The battle harness as a program: a battle from definition files named on
// the command line, the same log for the same seed, clear errors for bad
// arguments.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "game/rules/DungeonCharacter.h"
#include "platform/fs/Codepage.h"
#include "platform/image/BmpImage.h"
#include "testing/ImageMagick.h"
#include "testing/RaisedCount.h"
#include "testing/TempGameFolder.h"
#include "testing/Utf8.h"

using tove_testing::TempGameFolder;
using tove_testing::U8;

namespace {

struct HarnessRun {
  int status;
  std::string out;
};

// A path as one word of a shell command (the build folder's and the
// temporary folder's may hold a space).
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Runs the program with the arguments, in `folder` when one is given.
HarnessRun RunHarness(const std::string& args, const std::string& folder = "") {
  const std::string command =
      (folder.empty() ? "" : "cd " + Quoted(folder) + " && ") + Quoted(TOVEBATTLE_PROGRAM) + " " + args + " 2>&1";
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
    return "--enemies " + Quoted(folder / "enemy.txt") + " --party " + Quoted(folder / "party.txt") + " --seed " +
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
      {"--bmp-every 0", "--bmp-every must be 1 to 100000"},
      {"--party " + Quoted(folder / "missing.txt"), "cannot read"},
      {"--enemies " + Quoted(folder / "enemy.txt"), "no party"},
      {"--enemies " + Quoted(folder / "enemy.txt") + " --party " + Quoted(folder / "party.txt") + " --enemy nobody",
       "no such enemy"},
      {"--data " + Quoted(folder / "damaged"), "damaged definitions in"},
  };
  // A data folder whose definition archive is no archive.
  folder.MakeFolder("damaged/data");
  folder.Write("damaged/data/define.dat", std::string(200, 'x'));
  for (const Case& c : cases) {
    const HarnessRun run = RunHarness(c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_NE(run.out.find(c.reason), std::string::npos) << c.args << "\n" << run.out;
  }
}

// The generated data's definition archive, damaged two ways. Noise after
// its header (magic and count) is no table: the harness names the damaged
// files with the reason and refuses (2), never falling back to "no party".
// The count raised with every entry intact, by a few entries, by many that
// still lie inside the archive, or far past its end, is a table whose
// entries are all there: the battle is the one the intact archive gives.
TEST_F(HarnessFiles, DefinitionArchiveWithNoiseOrARaisedCount) {
  std::ifstream in(std::string(TOVE_GAMEDATA_DIR) + "/data/define.dat", std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 1000u);
  std::string noisy = whole;
  unsigned x = 4711;
  for (size_t i = 12; i < noisy.size(); ++i) {
    x = x * 1103515245u + 12345u;
    noisy[i] = static_cast<char>(x >> 16);
  }
  folder.Write("intact/data/define.dat", whole);
  folder.Write("noisy/data/define.dat", noisy);

  const HarnessRun damaged = RunHarness("--data " + Quoted(folder / "noisy"));
  EXPECT_EQ(damaged.status, 2) << damaged.out;
  EXPECT_NE(damaged.out.find("damaged definitions in"), std::string::npos) << damaged.out;
  EXPECT_NE(damaged.out.find(U8(u8"data/define/enemy.txt: data/define.datが壊れている (")), std::string::npos)
      << damaged.out;
  EXPECT_EQ(damaged.out.find("no party"), std::string::npos) << damaged.out;

  const HarnessRun intact = RunHarness("--data " + Quoted(folder / "intact") + " --seed 5 --frame-ms 20");
  ASSERT_EQ(intact.status, 0) << intact.out;
  ASSERT_NE(intact.out.find("result: "), std::string::npos) << intact.out;
  for (const tove_testing::RaisedCount& c : tove_testing::RaisedCounts(whole)) {
    SCOPED_TRACE(c.what);
    folder.Write("raised/data/define.dat", c.archive);
    const HarnessRun played = RunHarness("--data " + Quoted(folder / "raised") + " --seed 5 --frame-ms 20");
    EXPECT_EQ(played.status, 0) << played.out;
    EXPECT_EQ(played.out, intact.out);
  }
}

// The frames on request: the battle screen draws them, ImageMagick reads
// them back. The appearance ends (1000 ms, 50 frames of 20 ms) with a plain
// copy of the enemy picture centred in the view.
TEST_F(HarnessFiles, WritesTheFramesTheBattleScreenDrawsAsPictures) {
  if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  constexpr int w = 40, h = 30;
  std::vector<std::uint32_t> monster(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)  // colours an RGB565 picture holds exactly
      monster[static_cast<size_t>(y * w + x)] = static_cast<std::uint32_t>((8 * (x % 32)) << 16 | (4 * y + 8) << 8 | 136);
  folder.Write("monster.bmp", BmpEncode24(w, h, monster.data()));
  folder.Write("painted.txt", U8(u8"name=テストスライム\nhp=60\nexp=90\nria=30\nimg1=monster.bmp\n出現=3\n"
                                   u8"str=14\ngrd=4\ndex=9\nluc=0\ncom1=通常攻撃\n\n"));
  const std::string args = "--enemies " + Quoted(folder / "painted.txt") + " --party " +
                           Quoted(folder / "party.txt") + " --seed 3 --frame-ms 20 --bmp " + Quoted(folder / "frames") +
                           " --bmp-every 49";
  const HarnessRun run = RunHarness(args, folder.Path());
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("frames written to"), std::string::npos) << run.out;
  const std::vector<std::uint32_t> first = imagemagick::Dump(folder / "frames/frame-00000.bmp", false, folder);
  const std::vector<std::uint32_t> settled = imagemagick::Dump(folder / "frames/frame-00049.bmp", false, folder);
  ASSERT_EQ(settled.size(), 320u * 240u);
  ASSERT_EQ(first.size(), 320u * 240u);
  const int left = (180 - w) / 2 + 5, top = (180 - h) / 2 + 5;
  int differ = 0, drawnAtStart = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>((top + y) * 320 + left + x);
      if (settled[at] != monster[static_cast<size_t>(y * w + x)]) ++differ;
      if (first[at] == monster[static_cast<size_t>(y * w + x)]) ++drawnAtStart;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_LT(drawnAtStart, w * h / 4);  // the first frame shows little of it
}

}  // namespace
