// The automap: its bits per floor, the save file's text block and the
// picture of a small floor.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "game/dungeon/AquaDungeonMap.h"
#include "game/dungeon/DungeonAutoMapping.h"
#include "toveSDK/draw/DIB32.h"

namespace {

// A floor of the given size and name; `grid` rows when given.
void MakeFloor(CAquaDungeonMap& map, int w, int h, const std::string& name, const std::string& grid = "") {
  std::string text = "Size=" + std::to_string(w) + "," + std::to_string(h) + "\nMapName=" + name + "\n[MapData]\n";
  if (grid.empty()) {
    for (int y = 0; y < h; ++y) text += std::string(8 * w, '0') + "\n";
  } else {
    text += grid;
  }
  std::istringstream in(text);
  map.load(in, name);
}

TEST(DungeonAutoMappingTest, BitsOfATenByThreeFloor) {
  CAquaDungeonMap map;
  MakeFloor(map, 10, 3, "十三");
  CDungeonAutoMapping automap;
  automap.markVisited(map, 9, 2);
  const std::vector<uint8_t>* bits = automap.find("十三");
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(*bits, (std::vector<uint8_t>{0, 0, 0, 0, 0, 2}));

  // Outside the grid nothing changes.
  automap.markVisited(map, 10, 0);
  automap.markVisited(map, -1, 0);
  automap.markVisited(map, 0, 3);
  EXPECT_EQ(*automap.find("十三"), (std::vector<uint8_t>{0, 0, 0, 0, 0, 2}));

  automap.markVisited(map, 0, 0);
  automap.markVisited(map, 8, 1);
  std::vector<uint8_t> cells;
  automap.GetVisitedCells(map, cells);
  ASSERT_EQ(cells.size(), 30u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(cells[i], (i == 0 || i == 18 || i == 29) ? 1 : 0) << i;
}

TEST(DungeonAutoMappingTest, AFloorOfAnotherSizeUnderTheSameNameStartsEmpty) {
  CAquaDungeonMap small, large;
  MakeFloor(small, 10, 3, "同名");
  MakeFloor(large, 10, 4, "同名");
  CDungeonAutoMapping automap;
  automap.markVisited(small, 1, 1);
  std::vector<uint8_t> cells;
  automap.GetVisitedCells(large, cells);
  EXPECT_EQ(cells, std::vector<uint8_t>(40, 0));
  EXPECT_EQ(automap.find("同名")->size(), 8u);
}

TEST(DungeonAutoMappingTest, SaveWritesTheBlockAndLoadReadsItBack) {
  CAquaDungeonMap a, b;
  MakeFloor(a, 32, 32, "b");
  MakeFloor(b, 3, 2, "a");
  CDungeonAutoMapping automap;
  for (int i = 0; i < 32; ++i) automap.markVisited(a, i, i);
  automap.markVisited(b, 2, 1);

  std::ostringstream out;
  automap.save(out);
  const std::string text = out.str();
  // Names in ascending order, bytes as two lower-case digits each.
  const std::string expectedStart = "AutoMappingSize=2\nMapName=a\nMapData=0004\nMapName=b\nMapData=01000000020000000400";
  EXPECT_EQ(text.compare(0, expectedStart.size(), expectedStart), 0) << text.substr(0, 120);
  EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
  EXPECT_EQ(text.size(), expectedStart.size() - 20 + 256 + 2);
  EXPECT_TRUE(out.flags() & std::ios::hex);  // the save writer sets decimal again

  // Read into an automap that already holds an entry of the same name and
  // one of another: the first is replaced, the second stays.
  CDungeonAutoMapping other;
  CAquaDungeonMap c;
  MakeFloor(c, 1, 1, "c");
  other.markVisited(c, 0, 0);
  other.markVisited(a, 5, 0);
  std::istringstream in(text + "after\n");
  EXPECT_TRUE(other.load(in));
  EXPECT_EQ(*other.find("a"), *automap.find("a"));
  EXPECT_EQ(*other.find("b"), *automap.find("b"));
  EXPECT_EQ(other.find("b")->size(), 128u);
  EXPECT_EQ(*other.find("c"), std::vector<uint8_t>{1});
  // The block's last line is its last "MapData="; what follows is left.
  std::string next;
  std::getline(in, next);
  EXPECT_EQ(next, "");
}

TEST(DungeonAutoMappingTest, LoadEdgeCases) {
  {
    SCOPED_TRACE("count 0 uses up the line after it");
    CDungeonAutoMapping automap;
    std::istringstream in("AutoMappingSize=0\nnext\nafter\n");
    EXPECT_TRUE(automap.load(in));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "after");
  }
  {
    SCOPED_TRACE("CR LF lines");
    CDungeonAutoMapping automap;
    std::istringstream in("AutoMappingSize=1\r\nMapName=x\r\nMapData=0a0B\r\n");
    EXPECT_TRUE(automap.load(in));
    EXPECT_EQ(*automap.find("x"), (std::vector<uint8_t>{10, 11}));
  }
  {
    SCOPED_TRACE("a damaged MapData starts its floor with no marks");
    CDungeonAutoMapping automap;
    CAquaDungeonMap map;
    MakeFloor(map, 3, 1, "x");
    automap.markVisited(map, 1, 0);
    std::istringstream in("AutoMappingSize=2\nMapName=x\nMapData=0g\nMapName=y\nMapData=01\nrest\n");
    EXPECT_FALSE(automap.load(in));
    EXPECT_EQ(*automap.find("x"), std::vector<uint8_t>{});
    EXPECT_EQ(*automap.find("y"), std::vector<uint8_t>{1});
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "rest");
  }
  {
    SCOPED_TRACE("odd digit count");
    CDungeonAutoMapping automap;
    std::istringstream in("AutoMappingSize=1\nMapName=x\nMapData=012\n");
    EXPECT_FALSE(automap.load(in));
    ASSERT_NE(automap.find("x"), nullptr);
    EXPECT_TRUE(automap.find("x")->empty());
  }
  {
    SCOPED_TRACE("a section line ends a block cut short and is left unread");
    CDungeonAutoMapping automap;
    CAquaDungeonMap map;
    MakeFloor(map, 3, 1, "y");
    automap.markVisited(map, 0, 0);
    std::istringstream in("AutoMappingSize=3\nMapName=x\nMapData=01\nMapName=y\n\n[Chara]\nName=a\n");
    EXPECT_FALSE(automap.load(in));
    EXPECT_EQ(*automap.find("x"), std::vector<uint8_t>{1});
    EXPECT_TRUE(automap.find("y")->empty());  // named, its marks missing
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "[Chara]");
  }
  {
    SCOPED_TRACE("a count of 0 leaves a section line that follows it");
    CDungeonAutoMapping automap;
    std::istringstream in("AutoMappingSize=0\n[Chara]\n");
    EXPECT_TRUE(automap.load(in));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "[Chara]");
  }
  {
    SCOPED_TRACE("the stream ends inside the block");
    CDungeonAutoMapping automap;
    std::istringstream in("AutoMappingSize=2\nMapName=x\nMapData=01\n");
    EXPECT_FALSE(automap.load(in));
    EXPECT_EQ(*automap.find("x"), std::vector<uint8_t>{1});
  }
}

// The picture of a 3 x 3 floor, checked pixel by pixel against the colours
// and rectangles of the map's legend.
TEST(DungeonAutoMappingTest, PictureOfAThreeByThreeFloor) {
  // Row 0: a visited cell with a north wall (1) and an east door (8); a
  // visited cell with an event and a west wall of kind 7 (no door mark); a
  // cell not visited. Row 1: not floor (visited or not, grey). Row 2: the
  // party on the middle cell facing east.
  CAquaDungeonMap map;
  MakeFloor(map, 3, 3, "絵",
            "000000810001700000000000\n"
            "00FF000000FF000000FF0000\n"
            "000000000000000000000000\n");
  CDungeonAutoMapping automap;
  automap.markVisited(map, 0, 0);
  automap.markVisited(map, 1, 0);
  automap.markVisited(map, 1, 1);
  automap.markVisited(map, 1, 2);
  CDIB32 picture;
  automap.draw(&picture, map, 1, 2, 1);
  int w = 0, h = 0;
  picture.GetSize(&w, &h);
  ASSERT_EQ(w, 48);
  ASSERT_EQ(h, 48);
  auto at = [&](int x, int y) { return picture.GetDIB32BasePtr()->GetPixel(x, y) & 0xFFFFFF; };

  struct Pixel {
    int x, y;
    uint32_t colour;
    const char* what;
  };
  const Pixel pixels[] = {
      {8, 0, 0xFF20C0, "north wall bar of (0,0)"},
      {8, 1, 0xFF20C0, "north wall bar, second row"},
      {8, 2, 0x404040, "below the bar: background"},
      {15, 8, 0xFF20C0, "east bar of (0,0)"},
      {14, 0, 0xFF20C0, "east bar meets the north bar"},
      {12, 7, 0xFF2080, "east door mark"},
      {13, 8, 0xFF2080, "east door mark, last pixel"},
      {11, 8, 0x404040, "left of the door mark"},
      {3, 3, 0x404040, "visited cell without events"},
      {24, 8, 0x606080, "visited cell with an event"},
      {16, 8, 0xFF20C0, "west bar of kind 7"},
      {18, 8, 0x606080, "no door mark for kind 7"},
      {40, 8, 0x808080, "cell not visited"},
      {24, 24, 0x808080, "visited cell that is not floor"},
      {8, 24, 0x808080, "not floor, not visited"},
      {16 + 15, 32 + 15, 0x404040, "party's cell away from the arrow"},
  };
  for (const Pixel& p : pixels) EXPECT_EQ(at(p.x, p.y), p.colour) << p.what << " at " << p.x << "," << p.y;

  // The arrow: white pixels only inside its cell, from (18, 34) on.
  int white = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      if (at(x, y) != 0xFFFFFF) continue;
      ++white;
      EXPECT_TRUE(x >= 18 && y >= 34) << x << "," << y;
    }
  }
  EXPECT_GT(white, 4);
}

TEST(DungeonAutoMappingTest, ANeverVisitedFloorIsGreyWithOnlyTheArrow) {
  CAquaDungeonMap map;
  MakeFloor(map, 2, 2, "未踏", "0000000F0000000F\n0000000F0000000F\n");
  CDungeonAutoMapping automap;
  CDIB32 picture;
  automap.draw(&picture, map, 0, 0, 0);
  ASSERT_NE(automap.find("未踏"), nullptr);
  EXPECT_EQ(*automap.find("未踏"), (std::vector<uint8_t>{0, 0}));
  int grey = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) grey += (picture.GetDIB32BasePtr()->GetPixel(x, y) & 0xFFFFFF) == 0x808080;
  EXPECT_GT(grey, 32 * 32 - 100);
  EXPECT_EQ(picture.GetDIB32BasePtr()->GetPixel(20, 20) & 0xFFFFFF, 0x808080u);
}

}  // namespace
