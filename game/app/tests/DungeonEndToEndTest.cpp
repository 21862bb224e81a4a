// A whole game through the real Dungeon program, with injected input only:
// four characters made in the town, the shop visited, a party of four
// formed, the first quest taken, a battle won on its lower floor through
// the command window, the game saved at the goddess statue and the
// program closed; then the program started again in the same folder, the
// save loaded from the town, the altar's guardian beaten (with its
// treasure box), the quest cleared and the party back in the town, where
// the money won buys a herb. The presented pictures are checked at each
// milestone against pictures composed from the data files read by
// ImageMagick (never from pixels the program made); text areas are masked
// and their text checked by the pixels it lights.
//
// The scripted run steps a clock fixed from the program's start, so the
// game's dice fall the same on every run: the party's bonus points, the
// random encounter after the eleventh plain step of the lower floor (a
// green slime), the turns of both battles and the box's lock. The waits
// below were read off this run; a change of the game's rules or of the
// first quest's floors that moves them shows up here first.
#include "game/app/tests/DungeonRunKit.h"

namespace {

using namespace dungeon_run;

// What changes over the cockpit on the play screen (320 x 240): the view,
// the four member cards right of it, the message window under the view and
// the floor's name under the cards.
std::vector<bool> PlayScreenMask() {
  std::vector<bool> mask(320 * 240, false);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const bool view = x >= 5 && x < 185 && y >= 5 && y < 185;
      const bool message = x >= 5 && x < 186 && y >= 190 && y < 236;
      const bool cardsAndName = x >= 186 && y >= 5;
      mask[static_cast<size_t>(y) * 320 + x] = view || message || cardsAndName;
    }
  return mask;
}

// Pure white pixels (text) in a rectangle.
int WhiteIn(const Picture& p, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += As565(p.at(x, y)) == As565(0xFFFFFF);
  return n;
}

// Runs of rows holding white pixels between left and right: the lines of
// text in a column.
int TextLines(const Picture& p, int left, int top, int right, int bottom) {
  int lines = 0;
  bool inLine = false;
  for (int y = top; y < bottom; ++y) {
    const bool lit = WhiteIn(p, left, y, right, y + 1) > 0;
    lines += lit && !inLine;
    inLine = lit;
  }
  return lines;
}

// Pixels of a picture shown 1:1 at (left, top) that differ (outside a mask
// in screen coordinates).
int DifferencesAt(const Picture& shown, const Picture& part, int left, int top, const std::vector<bool>* mask = nullptr) {
  int wrong = 0;
  for (int y = 0; y < part.h; ++y)
    for (int x = 0; x < part.w; ++x) {
      if (mask != nullptr && (*mask)[static_cast<size_t>(top + y) * 320 + left + x]) continue;
      wrong += As565(shown.at(left + x, top + y)) != As565(part.at(x, y));
    }
  return wrong;
}

class DungeonEndToEnd : public DungeonRunFixture {
 protected:
  // Four characters: names for the creation's two text dialogs each (full
  // name, then nickname).
  const std::string kFourNames = kNameDialogs + tove_testing::U8(u8"||set:1000=ボブ click:1||set:1000=ボブ click:1"
                                                                 u8"||set:1000=キャロル click:1||set:1000=キャロル click:1"
                                                                 u8"||set:1000=デイブ click:1||set:1000=デイブ click:1");

  // A key-in message of n characters types at 70 ms a character (about
  // four frames); decide dismisses it only once it is whole.
  static void Message(Steps& s, int characters) { s.wait(12 + characters * 5 + 20).tap(kDecide, 22); }
  // A step or a turn starts the view's 200 ms cross-fade.
  static void Walk(Steps& s) { s.tap(kUp, 22); }
  static void Turn(Steps& s, int dik) { s.tap(dik, 22); }
  // The riddle door: its question types out, then its first answer
  // (人間, the right one) is decided and the seal's message dismissed.
  static void Riddle(Steps& s) {
    s.tap(kUp, 2).wait(12 + 30 * 5 + 20).tap(kDecide, 32);
    Message(s, 14);
  }
  // Decide every 20 frames up to (and including) frame `last`: every
  // member attacks, the battle's messages go on, the rewards are taken.
  static void Fight(Steps& s, int last) {
    while (s.frame <= last) s.tap(kDecide, 20);
  }

  // Play screen pictures: the cockpit is everywhere but the masked areas.
  void ExpectCockpit(const Picture& shown, const std::vector<bool>& mask, const char* what) {
    EXPECT_EQ(Differences(shown, cockpit_, &mask), 0) << what;
    // Four members' cards: a name line in each.
    for (int card = 0; card < 4; ++card)
      EXPECT_GT(WhiteIn(shown, 186, 5 + 52 * card, 320, 5 + 52 * card + 52), 20) << what << " card " << card;
  }

  Picture cockpit_;
};

TEST_F(DungeonEndToEnd, FourCharactersClearTheFirstQuestThroughASaveAndALoad) {
  // --- First run: the town, the lower floor, a battle, the save. ---
  std::string first = MadeCharacter(false);
  for (int k = 1; k < 4; ++k) {
    // The same creation as the first character's, once the town's cursor
    // stands on "キャラクター作成" again.
    const int b = 1312 + 130 * k;
    first += Key(b, kDecide) + Key(b + 28, kRight) + Key(b + 30, kRight) + Key(b + 32, kDown);
    for (int i = 0; i < 8; ++i) first += Key(b + 38 + 2 * i, kRight);
    first += Key(b + 78, kDecide) + Key(b + 98, kDecide);
  }
  Steps c = StepsFrom(1830, first);
  c.shot("town4", 0);
  // Up to "アイテムショップ": "買う", the first item (a herb) is refused
  // with no money, the shop is left.
  for (int i = 0; i < 4; ++i) c.tap(kUp, 2);
  c.wait(10).tap(kDecide, 22).tap(kDecide, 22).shot("shop", 0).tap(kDecide, 22).tap(kCancel, 22);
  // "クエスト選択": all four into the party, cancel ends the formation.
  c.tap(kUp, 12).tap(kDecide, 32);
  for (int i = 0; i < 4; ++i) {
    c.tap(kDecide, 14);
    if (i < 3) c.tap(kDown, 14);
  }
  c.shot("party", 0).tap(kCancel, 42);
  // The first quest, its scenario page, the gate floor.
  c.tap(kDecide, 142).tap(kDecide, 62).shot("gate", 0);
  // North: the notice, the dungeon's entrance, the stairs down (each a
  // message).
  for (int characters : {30, 30, 28}) {
    c.tap(kUp, 2);
    Message(c, characters);
  }
  c.wait(40);
  // The lower floor from the stairs (facing south): east along the top
  // corridor, south, east, north, east to the cell before the riddle door,
  // where the slime waits.
  Turn(c, kLeft);
  for (int i = 0; i < 4; ++i) Walk(c);
  Turn(c, kRight);
  Walk(c);
  Walk(c);
  Turn(c, kLeft);
  Walk(c);
  Walk(c);
  Turn(c, kLeft);
  Walk(c);
  Turn(c, kRight);
  Walk(c);
  Walk(c);
  Fight(c, 3384);
  c.shot("battle", 0);
  Fight(c, 3424);
  c.shot("command", 0);
  Fight(c, 3844);
  c.wait(20).shot("won", 0);
  // Through the riddle door and on to the goddess statue east of it: "はい",
  // the first slot, the message.
  Riddle(c);
  c.tap(kUp, 2);
  Message(c, 26);
  c.tap(kDecide, 32).tap(kDecide, 62).shot("saved", 0);
  c.wait(30).tap(kDecide, 22);

  std::string log;
  ASSERT_EQ(Run("click:1", c.close(), &log, kFourNames), 0) << log;
  ASSERT_TRUE(fs::exists(dir_ / "save0.dat")) << log;
  {
    std::ifstream save(dir_ / "save0.dat", std::ios::binary);
    char magic[2] = {};
    save.read(magic, 2);
    EXPECT_EQ(std::string(magic, 2), "QM");
  }
  std::vector<unsigned char> system = SystemData();
  ASSERT_EQ(system.size(), 26u);
  EXPECT_EQ(system[0], 4);   // four characters made
  EXPECT_EQ(system[4], 1);   // one battle
  EXPECT_EQ(system[12], 0);  // no quest cleared yet

  // --- Second run: load, the guardian, the altar, the town. ---
  Steps d = StepsFrom(1160);
  d.tap(kDecide, 102).tap(kDecide, 38);
  // "データロード": the first file, yes.
  for (int i = 0; i < 8; ++i) d.tap(kDown, 2);
  d.wait(10).tap(kDecide, 32).tap(kDecide, 32).shot("loadconfirm", 0).tap(kDecide, 31);
  d.shot("loaded", 0).wait(1);
  // Back west through the riddle door, north to the guardian.
  Turn(d, kRight);
  Turn(d, kRight);
  Riddle(d);
  Turn(d, kRight);
  d.tap(kUp, 2);
  Message(d, 18);
  Fight(d, 4194);
  d.shot("box", 0);
  Fight(d, 4214);
  d.shot("opened", 0);
  Fight(d, 4254);
  d.wait(20);
  // The altar: its message, the quest cleared, "町へ戻る".
  d.tap(kUp, 2);
  Message(d, 32);
  d.wait(40 + 17 * 5 + 20).shot("cleared", 0).tap(kDecide, 62).shot("home", 0).wait(60);
  // The shop again: a herb bought with the money won.
  d.tap(kDown, 12).tap(kDecide, 32).tap(kDecide, 32).tap(kDecide, 22);
  d.shot("bought", 0).wait(10).tap(kCancel, 32);

  ASSERT_EQ(Run("click:1", d.close(), &log), 0) << log;
  system = SystemData();
  ASSERT_EQ(system.size(), 26u);
  EXPECT_EQ(system[0], 4);
  EXPECT_EQ(system[4], 2);         // the guardian was the second battle
  EXPECT_EQ(system[12] & 1, 1);    // the first quest (number 0) of type normal cleared
  EXPECT_EQ(system[16] | system[20], 0);

  // --- The pictures. ---
  cockpit_ = Data(u8"battle/Cockpit.bmp");
  const Picture menu = Data(u8"mainmenu/menu.bmp");
  // The town: its picture around the text fields (entries, money and
  // count; the help line).
  std::vector<bool> townText(320 * 240, false);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      townText[static_cast<size_t>(y) * 320 + x] =
          (x >= 38 && x < 157 && y >= 49 && y < 232) || (x >= 159 && x < 319 && y >= 147 && y < 189);
  const Picture town4 = Capture("town4"), home = Capture("home"), bought = Capture("bought");
  EXPECT_EQ(Differences(town4, menu, &townText), 0);
  EXPECT_EQ(Differences(home, menu, &townText), 0);
  // The money: "0 Ria" at first; won money later, less after the herb.
  auto moneyChanged = [](const Picture& a, const Picture& b) {
    int n = 0;
    for (int y = 200; y < 214; ++y)
      for (int x = 38; x < 148; ++x) n += As565(a.at(x, y)) != As565(b.at(x, y));
    return n;
  };
  EXPECT_GT(moneyChanged(town4, home), 0);
  EXPECT_GT(moneyChanged(home, bought), 0);

  // The shop's buy list over the town picture at (155, 45); the picture
  // outside it.
  const Picture shop = Capture("shop");
  std::vector<bool> shopMask = townText;
  for (int y = 45; y < 145; ++y)
    for (int x = 155; x < 320; ++x) shopMask[static_cast<size_t>(y) * 320 + x] = true;
  EXPECT_EQ(Differences(shop, menu, &shopMask), 0);
  int shopWindow = 0;
  for (int y = 45; y < 100; ++y)
    for (int x = 160; x < 300; ++x) shopWindow += As565(shop.at(x, y)) != As565(menu.at(x, y));
  EXPECT_GT(shopWindow, 2000);
  EXPECT_GT(WhiteIn(shop, 160, 45, 319, 140), 100);

  // The party formation: the current party's column lists its title and
  // four names.
  const Picture party = Capture("party");
  EXPECT_EQ(TextLines(party, 232, 45, 319, 140), 5);

  // The gate floor on arrival, the battle, after the win, the save: the
  // cockpit around the view, the cards, the message window and the name.
  const std::vector<bool> playMask = PlayScreenMask();
  const Picture gate = Capture("gate"), battle = Capture("battle"), won = Capture("won"), saved = Capture("saved");
  for (const auto& [picture, what] : {std::pair{&gate, "gate"}, {&battle, "battle"}, {&won, "won"}, {&saved, "saved"}})
    ExpectCockpit(*picture, playMask, what);

  // The slime stands whole in the view while it is announced; after the
  // win it is gone.
  const Picture slime = Data(u8"battle/enemy/slime.bmp");
  int shown = 0, total = 0;
  EnemyPixelsShown(battle, slime, &shown, &total);
  EXPECT_GT(total, 3000);
  EXPECT_EQ(shown, total);
  EXPECT_GT(WhiteIn(battle, 8, 193, 183, 235), 50);  // the announcement
  // The first member's command window at the view's top right: its page
  // header and the five basic actions; the slime below it untouched.
  const Picture command = Capture("command");
  ExpectCockpit(command, playMask, "command");
  EXPECT_EQ(TextLines(command, 100, 5, 185, 100), 6);
  EXPECT_EQ(TextLines(command, 5, 5, 100, 100), 0);
  Picture lowerSlime = slime;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < slime.w; ++x) lowerSlime.set(x, y, 0);
  EnemyPixelsShown(command, lowerSlime, &shown, &total);
  EXPECT_GT(total, 2000);
  EXPECT_EQ(shown, total);
  EnemyPixelsShown(won, slime, &shown, &total);
  EXPECT_LT(shown, total / 10);

  // At the goddess statue the party faces the floor's east edge: the
  // nearest wall's face fills the middle of the view 1:1; the message
  // window holds "セーブしました。". After the load the party stands there
  // again, facing the same wall.
  const Picture stone = Data(u8"dungeon/stone.bmp");
  EXPECT_EQ(DifferencesAt(saved, stone, 30, 30), 0);
  EXPECT_GT(WhiteIn(saved, 8, 193, 183, 235), 30);
  const Picture loaded = Capture("loaded");
  ExpectCockpit(loaded, playMask, "loaded");
  EXPECT_EQ(DifferencesAt(loaded, stone, 30, 30), 0);
  EXPECT_EQ(WhiteIn(loaded, 8, 193, 183, 235), 0);

  // The guardian's box, closed under the choice of who opens it, then
  // open; both pictures unkeyed at (5, 5).
  std::vector<bool> chooser(320 * 240, false);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 90; ++x) chooser[static_cast<size_t>(y) * 320 + x] = true;
  EXPECT_EQ(DifferencesAt(Capture("box"), Data(u8"battle/box1.bmp"), 5, 5, &chooser), 0);
  EXPECT_EQ(DifferencesAt(Capture("opened"), Data(u8"battle/box2.bmp"), 5, 5), 0);

  // The altar: the question whether to go back stands in the message
  // window, its two answers in a window over the view.
  const Picture cleared = Capture("cleared");
  ExpectCockpit(cleared, playMask, "cleared");
  EXPECT_GT(WhiteIn(cleared, 8, 193, 183, 235), 50);
  EXPECT_EQ(TextLines(cleared, 5, 5, 100, 60), 2);
}

}  // namespace
