// The dungeon's field screens reached through the real Dungeon program from
// its title, with injected input only: a game saved on a floor is loaded
// from the town, then the party walks. The automap is composed here from
// the floor map file as this test reads it and from the test's own walk
// over it; a random battle is escaped from and one is lost, which takes the
// game back to the title. Presented pictures are compared with the data
// files' own pixels read by ImageMagick or with views the same run showed
// of the same cell.
//
// The scripted run steps a clock fixed from the program's start, so the
// game's dice fall the same on every run: the random encounter on the
// lower floor comes with the tenth plain step of the walk below (a
// goblin), and the lost battle's turns. The waits were read off this run;
// a change of the encounter or battle rules shows up here first.
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "game/app/tests/DungeonRunKit.h"

namespace {

using namespace dungeon_run;

// A floor map file as this test reads it: "Size=W,H" first, then after
// "[MapData]" H rows of W cells, each eight hexadecimal digits: the wall
// kinds of the north, east, south and west sides in the low four nibbles,
// the event number in bits 16-23 (255: no floor).
struct Floor {
  int w = 0, h = 0;
  std::vector<unsigned> cells;
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  int wall(int x, int y, int side) const { return (cells[static_cast<size_t>(y) * w + x] >> (4 * side)) & 15; }
  int event(int x, int y) const { return (cells[static_cast<size_t>(y) * w + x] >> 16) & 255; }
};

Floor ReadFloor(const fs::path& file) {
  Floor floor;
  std::ifstream in(file, std::ios::binary);
  bool grid = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Size=", 0) == 0) {
      std::sscanf(line.c_str() + 5, "%d,%d", &floor.w, &floor.h);
    } else if (line == "[MapData]") {
      grid = true;
    } else if (grid && static_cast<int>(line.size()) >= 8 * floor.w) {
      for (int x = 0; x < floor.w; ++x) floor.cells.push_back(std::stoul(line.substr(8 * x, 8), nullptr, 16));
    }
  }
  EXPECT_GT(floor.w, 0) << file;
  EXPECT_EQ(floor.cells.size(), static_cast<size_t>(floor.w) * floor.h) << file;
  return floor;
}

// The party's walk as the floor allows it: a step is made through an open
// side or a door (kind 0 or 7 and above) onto a floor cell inside the grid;
// both cells of a step count as visited.
struct Walker {
  const Floor& floor;
  int x, y, direction;
  std::set<std::pair<int, int>> visited;
  void turn(int by) { direction = (direction + by + 4) % 4; }
  bool step(bool back = false) {
    static constexpr int dx[] = {0, 1, 0, -1}, dy[] = {-1, 0, 1, 0};
    const int d = back ? (direction + 2) % 4 : direction;
    const int k = floor.wall(x, y, d), nx = x + dx[d], ny = y + dy[d];
    if (!floor.inside(nx, ny) || (k >= 1 && k < 7) || floor.event(nx, ny) == 255) return false;
    visited.insert({x, y});
    x = nx;
    y = ny;
    visited.insert({x, y});
    return true;
  }
};

void Fill(Picture& p, int left, int top, int right, int bottom, unsigned colour) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) p.set(x, y, colour);
}

// The automap of a floor, 16 pixels a cell: the unvisited cells and the
// cells without floor grey, the visited cells with events tinted, on the
// visited cells their walls as bars along the sides and the doors (kind 8
// and above) with a mark in the middle of the bar's inner edge.
Picture AutoMap(const Floor& floor, const std::set<std::pair<int, int>>& visited) {
  Picture map = Blank(16 * floor.w, 16 * floor.h, 0x404040);
  for (int y = 0; y < floor.h; ++y)
    for (int x = 0; x < floor.w; ++x) {
      const int X = 16 * x, Y = 16 * y, e = floor.event(x, y);
      if (e == 255 || visited.count({x, y}) == 0) {
        Fill(map, X, Y, X + 16, Y + 16, 0x808080);
        continue;
      }
      if (e != 0) Fill(map, X, Y, X + 16, Y + 16, 0x606080);
      struct Side {
        int bar[4], door[4];
      };
      static constexpr Side kSides[] = {{{0, 0, 16, 2}, {7, 2, 9, 4}},
                                        {{14, 0, 16, 16}, {12, 7, 14, 9}},
                                        {{0, 14, 16, 16}, {7, 12, 9, 14}},
                                        {{0, 0, 2, 16}, {2, 7, 4, 9}}};
      for (int side = 0; side < 4; ++side) {
        const int k = floor.wall(x, y, side);
        const Side& s = kSides[side];
        if (k >= 1) Fill(map, X + s.bar[0], Y + s.bar[1], X + s.bar[2], Y + s.bar[3], 0xFF20C0);
        if (k >= 8) Fill(map, X + s.door[0], Y + s.door[1], X + s.door[2], Y + s.door[3], 0xFF2080);
      }
    }
  return map;
}

constexpr Rect kView{5, 5, 185, 185}, kMessage{8, 190, 183, 236};

// Pixels outside the rectangle that differ between two pictures.
int ChangedOutside(const Picture& a, const Picture& b, Rect r) {
  int n = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) n += !r.has(x, y) && As565(a.at(x, y)) != As565(b.at(x, y));
  return n;
}

// The box of the white pixels of a rectangle; all zero when none is.
Rect WhiteBox(const Picture& p, Rect r) {
  Rect box{r.right, r.bottom, 0, 0};
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (White(p, x, y))
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
  return box.right == 0 ? Rect{0, 0, 0, 0} : box;
}

class DungeonFieldRun : public DungeonRunFixture {
 protected:
  // One HAWKEYE of level 1 (she knows the navigation that opens the
  // automap) saved on a floor at a cell and direction.
  void SaveOnFloor(const char* map, int x, int y, int direction, int hp) {
    std::ostringstream text;
    text << "MapName=data/map/" << map << "\nPos=" << x << " " << y << " " << direction
         << "\nRia=0\nQuestType=0\nQuestNum=0\nParty=0\n\n"
         << "[Chara]\nCom0=ナビゲーション\nName=ハル\nCharaName=ハル\nHP=" << hp
         << " 50\nCP=10 10\nExp=0\nLevel=1\nCharaPic=\nStatus=12 12 12 12 12 12 \nBonus=0 0 0 0 0 0 \n"
            "Class=HAWKEYE\n\n";
    WriteSave(0, text.str());
  }

  // The lower floor's first corridor, from the up stairs (2, 3) facing
  // east to its end at (6, 3) and back, again and again: forward while
  // going east, back (still facing east) while going west. Step i is
  // shot as "step<i>" just before the next key.
  static int CellAfterStep(int i) {
    int x = 2, d = 1;
    for (int k = 0; k <= i; ++k) {
      if (x == 6) d = -1;
      if (x == 2) d = 1;
      x += d;
    }
    return x;
  }
  static void Walk(Steps& s, int from, int to) {
    for (int i = from; i < to; ++i) {
      const bool east = CellAfterStep(i) > (i == 0 ? 2 : CellAfterStep(i - 1));
      s.tap(east ? kUp : kDown, 21).shot("step" + std::to_string(i), 1);
    }
  }
  // The tenth step meets a goblin: its battle takes that step's shot.
  static void WalkToTheGoblin(Steps& s) { Walk(s, 0, 10); }
  // From the encounter step's shot: the enemy announced, the command
  // window open, four down to "逃げる", decide; the message, and the floor
  // again. Shots named with the battle's number n.
  static void Escape(Steps& s, int n) {
    const std::string b = std::to_string(n);
    s.wait(87).shot("appeared" + b).wait(40).shot("menu" + b, 0).taps(kDown, 4).shot("flee" + b, 2);
    s.tap(kDecide, 20).shot("escaped" + b).wait(70).shot("back" + b);
  }
};

TEST_F(DungeonFieldRun, AutomapShowsTheWalkedCellsOverTheViewAndLeavesAgain) {
  SaveOnFloor("gate.map", 6, 5, 1, 50);
  const Floor floor = ReadFloor(data_ / "map" / "gate.map");
  ASSERT_FALSE(HasFailure());
  // East twice, north twice (the second step through the door of the
  // fountain's corridor), then cancel opens the map; the map's 200 ms fade
  // in; cancel again.
  Walker walk{floor, 6, 5, 1, {}};
  Steps s = LoadedFirstSlot();
  for (int i = 0; i < 2; ++i) s.tap(kUp, 22);
  s.tap(kLeft, 22);
  for (int i = 0; i < 2; ++i) s.tap(kUp, 22);
  s.shot("before", 0).tap(kCancel, 25).shot("map", 4).tap(kCancel, 30).shot("after");
  ASSERT_TRUE(walk.step() && walk.step());
  walk.turn(-1);
  ASSERT_TRUE(walk.step() && walk.step());
  ASSERT_EQ(walk.visited.size(), 5u);
  std::string log;
  ASSERT_EQ(Run("click:1", s.close(), &log), 0) << log;

  // The view area: black, the map in its middle (the floor's 13 cells,
  // 208 pixels, are wider than the view and cut on both sides).
  Picture expected = Blank(180, 180, 0);
  const Picture map = AutoMap(floor, walk.visited);
  const int mapLeft = (180 - map.w) / 2, mapTop = (180 - map.h) / 2;
  Draw(expected, map, mapLeft, mapTop);
  // The party's arrow stands in its cell, white on the map.
  const Rect party{5 + mapLeft + 16 * walk.x, 5 + mapTop + 16 * walk.y, 5 + mapLeft + 16 * walk.x + 16,
                   5 + mapTop + 16 * walk.y + 16};
  const Picture shown = Capture("map"), before = Capture("before");
  int wrong = 0;
  for (int y = kView.top; y < kView.bottom; ++y)
    for (int x = kView.left; x < kView.right; ++x) {
      if (As565(shown.at(x, y)) == As565(expected.at(x - 5, y - 5))) continue;
      if (party.has(x, y) && White(shown, x, y)) continue;
      ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  // "↑": the party faces north; the arrow is taller than wide.
  const Rect arrow = WhiteBox(shown, party);
  EXPECT_GT(Whites(shown, party), 8);
  EXPECT_GT(arrow.bottom - arrow.top, 2 * (arrow.right - arrow.left));
  // Nothing but the view changed; closing the map brings the view back.
  EXPECT_EQ(ChangedOutside(shown, before, kView), 0);
  EXPECT_EQ(Differences(Capture("after"), before), 0);
  EXPECT_GT(Changed(shown, before, kView), 180 * 120);
}

// Four random battles on the way up and down the corridor, each escaped
// from: the command window's "逃げる", "パーティは戦闘を回避した！", the
// floor as before the battle. The first three come with the 10th, 16th
// and 11th step after the last battle; after three escapes the way is
// longer (16 to 32 steps instead of 8 to 16): the fourth comes with the
// 19th, which fewer escapes never allow.
TEST_F(DungeonFieldRun, RandomBattlesAreEscapedAndThreeEscapesLengthenTheWay) {
  SaveOnFloor("b1.map", 2, 3, 1, 50);
  const std::vector<int> battles{9, 25, 36, 55};
  Steps s = LoadedFirstSlot();
  int from = 0;
  for (size_t n = 0; n < battles.size(); ++n) {
    Walk(s, from, battles[n] + 1);
    Escape(s, static_cast<int>(n));
    from = battles[n] + 1;
  }
  std::string log;
  ASSERT_EQ(Run("click:1", s.close(), &log), 0) << log;

  // Every plain step shows the floor as the first walk east showed its
  // cell (the party always faces east); an encounter step shows the
  // battle coming instead.
  std::map<int, Picture> cellView;
  for (int i = 0; i < 8; ++i) cellView.emplace(CellAfterStep(i), Capture("step" + std::to_string(i)));
  ASSERT_EQ(cellView.size(), 5u);
  for (int i = 0; i <= battles.back(); ++i) {
    const Picture step = Capture("step" + std::to_string(i));
    const Picture& view = cellView.at(CellAfterStep(i));
    if (std::find(battles.begin(), battles.end(), i) != battles.end())
      EXPECT_GT(Changed(step, view, kView), 180 * 90) << i;
    else
      EXPECT_EQ(Differences(step, view), 0) << i;
  }

  // The floor's encounters: the green slime, the cave bat, the goblin.
  const std::vector<Picture> enemies{Data(u8"battle/enemy/slime.bmp"), Data(u8"battle/enemy/bat.bmp"),
                                     Data(u8"battle/enemy/goblin.bmp")};
  for (size_t n = 0; n < battles.size(); ++n) {
    const std::string b = std::to_string(n);
    const Picture appeared = Capture("appeared" + b), menu = Capture("menu" + b), flee = Capture("flee" + b),
                  escaped = Capture("escaped" + b);
    // One of them stands whole in the view (the first is the goblin).
    int shown = 0, total = 0;
    const Picture* enemy = nullptr;
    for (const Picture& e : enemies) {
      EnemyPixelsShown(appeared, e, &shown, &total);
      if (total > 1000 && shown == total) enemy = &e;
    }
    ASSERT_NE(enemy, nullptr) << n;
    if (n == 0) { EXPECT_EQ(enemy, &enemies[2]); }
    EXPECT_GT(Whites(appeared, kMessage), 30) << n;  // "ゴブリンが現れた！"
    // The cursor bar went from the first action to the fifth (the window
    // stands at y 10, its page header 10 pixels high in characters two
    // pixels smaller, then the actions' rows of 12 pixels); the rows
    // between are as they were.
    const auto row = [](int i) { return Rect{100, 20 + 12 * (i - 1), 185, 20 + 12 * i}; };
    EXPECT_GT(Changed(menu, flee, row(1)), 100) << n;
    EXPECT_GT(Changed(menu, flee, row(5)), 100) << n;
    for (int i = 2; i < 5; ++i) EXPECT_EQ(Changed(menu, flee, row(i)), 0) << n << " " << i;
    // "パーティは戦闘を回避した！" in place of the announcement, the goblin
    // still there; the same words after every battle.
    EnemyPixelsShown(escaped, *enemy, &shown, &total);
    EXPECT_GT(shown, total * 9 / 10) << n;
    EXPECT_GT(Whites(escaped, kMessage), 30) << n;
    EXPECT_GT(Changed(escaped, appeared, kMessage), 30) << n;
    EXPECT_EQ(Changed(escaped, Capture("escaped0"), kMessage), 0) << n;
    // Back on the floor: the whole screen as at this cell before.
    EXPECT_EQ(Differences(Capture("back" + b), cellView.at(CellAfterStep(battles[n]))), 0) << n;
  }

  const std::vector<unsigned char> system = SystemData();
  ASSERT_EQ(system.size(), 26u);
  EXPECT_EQ(system[4], 4);  // four battles
}

// She has 1 HP left: the goblin's first blow fells her. The battle says so,
// the wipe-out message waits for the decide key, and the title comes back;
// nothing of the lost game was written, and a new game from the title
// starts afresh.
TEST_F(DungeonFieldRun, LostBattleWipesThePartyOutBackToTheTitleAndANewGameStarts) {
  SaveOnFloor("b1.map", 2, 3, 1, 1);
  std::ifstream saved(dir_ / "save0.dat", std::ios::binary);
  const std::string saveBefore((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  Steps s = LoadedFirstSlot("town0");
  WalkToTheGoblin(s);
  // "通常攻撃"; her blow, the goblin's, the battle's end.
  s.wait(129).tap(kDecide, 270).shot("down", 105).shot("wiped", 5).tap(kDecide, 100).shot("title", 10);
  // "GAME START" again: a new game in the town.
  s.tap(kDecide, 38).shot("town");
  std::string log;
  ASSERT_EQ(Run("click:1", s.close(), &log), 0) << log;

  // "パーティは戦闘不能になった…。", then "パーティは全滅した…。" with the
  // wait mark: the same first five characters at the same place, the
  // first text the longer.
  const Picture down = Capture("down"), wiped = Capture("wiped");
  const Rect prefix{kMessage.left, kMessage.top, 57, kMessage.bottom};
  EXPECT_GT(Whites(down, prefix), 60);
  EXPECT_EQ(Changed(down, wiped, prefix), 0);
  const Rect rest{57, kMessage.top, 170, kMessage.bottom};
  EXPECT_GT(Changed(down, wiped, rest), 30);
  EXPECT_GT(WhiteBox(down, rest).right, WhiteBox(wiped, rest).right + 24);
  // The enemy is gone when the second message waits; the view is back.
  int shown = 0, total = 0;
  EnemyPixelsShown(wiped, Data(u8"battle/enemy/goblin.bmp"), &shown, &total);
  EXPECT_LT(shown, total / 10);

  EXPECT_EQ(Differences(Capture("title"), Title(0)), 0);
  // The new game's town is the first run's town: no money, no character.
  EXPECT_EQ(Differences(Capture("town"), Capture("town0")), 0);

  // Nothing was saved: the slot is the file this test wrote; the battle
  // counted and no character was made.
  std::ifstream after(dir_ / "save0.dat", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), saveBefore);
  const std::vector<unsigned char> system = SystemData();
  ASSERT_EQ(system.size(), 26u);
  EXPECT_EQ(system[0], 0);
  EXPECT_EQ(system[4], 1);
}

}  // namespace
