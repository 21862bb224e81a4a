// A floor without music, entered by the real Dungeon program whose game
// folder lies under a folder with links that loop back into it (as system
// library folders have): the floor has no music file to look for, and the
// game must not search the folders around its own for one. Real time is
// measured between the decision that loads the floor and its first frames
// (the scripted run's clock stands still while the program works).
#include <thread>  // also brings std::chrono's clocks (<chrono> does not build with CP932 literals)
#include <fstream>

#include "game/app/tests/DungeonRunKit.h"

namespace {

using namespace dungeon_run;

class LinkLoopRun : public DungeonRunFixture {
 protected:
  void SetUp() override {
    DungeonRunFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // outer/a and outer/b lead back to outer: walked naively, 2^40 paths.
    const fs::path outer = dir_ / "outer";
    fs::create_directories(outer / "game");
    for (const char* name : {"a", "b"}) fs::create_directory_symlink(outer, outer / name);
    fs::copy_file(dir_ / "Dungeon", outer / "game/Dungeon");
    fs::create_directory_symlink(data_, outer / "game/data");
    dir_ = outer / "game";
  }
};

TEST_F(LinkLoopRun, AFloorWithoutMusicIsEnteredAtOnceUnderAFolderWithLinkLoops) {
  // The first floor without its MIDI= and MP3= lines, saved on.
  {
    std::ifstream in(data_ / "map/b1.map", std::ios::binary);
    std::ofstream out(dir_ / "quiet.map", std::ios::binary);
    int dropped = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("MIDI=", 0) == 0 || line.rfind("MP3=", 0) == 0) {
        ++dropped;
        continue;
      }
      out << line << '\n';
    }
    ASSERT_EQ(dropped, 2);
  }
  WriteSave(0,
            "MapName=quiet.map\nPos=2 3 1\nRia=0\nQuestType=0\nQuestNum=0\nParty=0\n\n"
            "[Chara]\nName=ハル\nCharaName=ハル\nHP=50 50\nCP=10 10\nExp=0\nLevel=1\nCharaPic=\n"
            "Status=12 12 12 12 12 12 \nBonus=0 0 0 0 0 0 \nClass=HAWKEYE\n\n");
  // Title, town, "データロード", the first slot; "はい" loads the floor.
  Steps s = StepsFrom(1160);
  s.tap(kDecide, 102).tap(kDecide, 38);
  for (int i = 0; i < 8; ++i) s.tap(kDown, 2);
  s.wait(10).tap(kDecide, 32).tap(kDecide, 32);
  const fs::path before = dir_ / "before", after = dir_ / "after";
  s.text += std::to_string(s.frame) + ":touch:" + before.string() + " ";
  s.tap(kDecide, 31);
  s.text += std::to_string(s.frame) + ":touch:" + after.string() + " ";
  s.shot("floor");
  std::string log;
  ASSERT_EQ(Run("click:1", s.close(), &log), 0) << log;

  ASSERT_TRUE(fs::exists(before)) << log;
  ASSERT_TRUE(fs::exists(after)) << log;
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(fs::last_write_time(after) -
                                                                          fs::last_write_time(before));
  EXPECT_LT(took.count(), 1000) << "from the decision to the floor";
  // The floor is shown: the cockpit around the view, the card and the
  // floor's name.
  const std::vector<bool> mask = PlayScreenMask();
  EXPECT_EQ(Differences(Capture("floor"), Data(u8"battle/Cockpit.bmp"), &mask), 0);
}

}  // namespace
