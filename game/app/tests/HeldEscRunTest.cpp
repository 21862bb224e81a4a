// Esc held as long as people hold it, in the real Dungeon program: in the
// dungeon and in the town it goes back to the title, and the title, whose
// menu ends the game on Esc, must not take the same press for a second
// one. Presses of 100 ms, 10 frames, 30 frames and 2 s (60 frames a
// second on the scripted run's stepped clock); after each the title is
// shown, whole, and the game goes on from it.
#include "game/app/tests/DungeonRunKit.h"

namespace {

using namespace dungeon_run;

constexpr int kEsc = 1;  // DirectInput's Escape

class HeldEscRun : public DungeonRunFixture {
 protected:
  // One character saved on the first quest's upper floor: loading slot 0
  // from the town puts the party in the dungeon.
  void SaveInTheDungeon() {
    WriteSave(0,
              "MapName=data/map/b1.map\nPos=2 3 1\nRia=0\nQuestType=0\nQuestNum=0\nParty=0\n\n"
              "[Chara]\nName=ハル\nCharaName=ハル\nHP=50 50\nCP=10 10\nExp=0\nLevel=1\nCharaPic=\n"
              "Status=12 12 12 12 12 12 \nBonus=0 0 0 0 0 0 \nClass=HAWKEYE\n\n");
  }
  // Esc down for `frames` frames; the shot once the title has faded in
  // and the key is up again.
  static void HoldEsc(Steps& s, int frames, const std::string& shot) {
    s.text += std::to_string(s.frame) + ":key:" + std::to_string(kEsc) + ":down " +
              std::to_string(s.frame + frames) + ":key:" + std::to_string(kEsc) + ":up ";
    s.wait(std::max(frames, 62) + 10).shot(shot, 4);
  }
  // From the title (faded in): "GAME START", then the town.
  static void StartFromTheTitle(Steps& s) { s.tap(kDecide, 38); }
  // From the town: "データロード", the first slot, "はい": on the floor.
  static void LoadTheFirstSlot(Steps& s) {
    for (int i = 0; i < 8; ++i) s.tap(kDown, 2);
    s.wait(10).tap(kDecide, 32).tap(kDecide, 32).tap(kDecide, 31).wait(20);
  }
};

TEST_F(HeldEscRun, EscHeldInTheDungeonOrTheTownReturnsToTheTitleAndNeverEndsTheGame) {
  SaveInTheDungeon();
  struct Hold {
    const char* what;
    int frames;
  };
  const Hold holds[] = {{"100ms", 6}, {"10frames", 10}, {"30frames", 30}, {"2s", 120}};
  Steps s = LoadedFirstSlot();
  s.wait(20).shot("floor", 2);
  for (const Hold& h : holds) {
    HoldEsc(s, h.frames, std::string("dungeon") + h.what);
    StartFromTheTitle(s);
    HoldEsc(s, h.frames, std::string("town") + h.what);
    StartFromTheTitle(s);
    LoadTheFirstSlot(s);
  }
  s.shot("floorAgain", 2);
  std::string log;
  ASSERT_EQ(Run("click:1", s.close(), &log), 0) << log;

  // The floor was reached, and again after the last hold: the cockpit
  // around the view, the party's card and the floor's name.
  const Picture cockpit = Data(u8"battle/Cockpit.bmp");
  const std::vector<bool> mask = PlayScreenMask();
  for (const char* name : {"floor", "floorAgain"}) {
    ASSERT_TRUE(fs::exists(dir_ / (std::string(name) + ".ppm"))) << name << "\n" << log;
    EXPECT_EQ(Differences(Capture(name), cockpit, &mask), 0) << name;
  }
  const Picture title = Title(0);
  for (const Hold& h : holds) {
    for (const char* where : {"dungeon", "town"}) {
      const std::string name = std::string(where) + h.what;
      ASSERT_TRUE(fs::exists(dir_ / (name + ".ppm"))) << name << ": the game ended instead\n" << log;
      EXPECT_EQ(Differences(Capture(name), title), 0) << name;
    }
  }
}

}  // namespace
