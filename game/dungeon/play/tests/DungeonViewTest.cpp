// The floor's pictures and the corridor view on small fixture floors: what
// loadMap makes of a floor map's header, and the faces renderView draws,
// checked against views composed here from the fixture pictures' own
// colours by the view's geometry (face sizes 130, 72, 40; side faces as
// trapezoids; the view 180 square).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/dungeon/play/tests/ViewFixtures.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/tests/GameTestKit.h"
#include "toveSDK/draw/ExtendedFont.h"
#include "toveSDK/frame/ErrorLog.h"

namespace {

using tove_view_test::Colour;
using tove_view_test::Floor;
using tove_view_test::Half;
using tove_view_test::Pattern;
using tove_view_test::ViewPicture;
using tove_view_test::WriteBmp;
using tove_view_test::WriteUniform;

constexpr Colour kBack = 0x102030;

// A main object with a play screen in a fresh folder (XRGB8888 display, so
// every plane keeps its colours exactly).
template <class Body>
void WithPlay(Body body) {
  tove_game_test::RunWithMain<CDungeonMain>(VideoDisplayFormat::XRGB8888,
                                            [&](tove_game_test::ScriptedApp&, CDungeonMain& game, CManualTimeSource&) {
                                              body(game);
                                            });
}

Colour ViewAt(CDungeonMain& game, int x, int y) {
  return game.m_playScreen->viewPages[1 - game.m_shownViewPage].GetDIB32BasePtr()->GetPixel(x, y) & 0xFFFFFF;
}

// Pixels of the drawn page that differ from the expected view (at most a
// few reported).
int CountDifferences(CDungeonMain& game, ViewPicture& expected, const std::string& what) {
  int wrong = 0;
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 180; ++x) {
      const Colour got = ViewAt(game, x, y);
      if (got == expected.at(x, y)) continue;
      if (++wrong <= 3) ADD_FAILURE() << what << ": (" << x << ", " << y << ") " << std::hex << got << " expected " << expected.at(x, y);
    }
  return wrong;
}

// Loads a floor written from `floor` with the party at (x, y) facing d.
void LoadFloor(CDungeonMain& game, const Floor& floor, const std::string& header, int x, int y, int d) {
  WriteUniform("data/back.bmp", 180, 180, kBack);
  floor.write("data/f.map", "BackPic=data/back.bmp\nStartPos=" + std::to_string(x) + "," + std::to_string(y) + "," +
                                std::to_string(d) + "\n" + header);
  ASSERT_TRUE(game.loadMap("data/f.map"));
  ASSERT_EQ(game.m_x, x);
  ASSERT_EQ(game.m_direction, d);
}

// --- loadMap -----------------------------------------------------------------------

TEST(DungeonViewLoad, TheCaptionIsAsHighAs128PixelsHoldTheNameAtMost20OverTheCockpit) {
  struct Case {
    const char* name;
    int size;  // character height the caption must have
  };
  const Case cases[] = {{"苔の回廊", 20}, {"ABCDEFGHIJ", 12}, {"地下の第十三回廊の奥", 12}};
  WithPlay([&](CDungeonMain& game) {
    WriteBmp("data/battle/Cockpit.bmp", 320, 240, [](int x, int y) { return static_cast<Colour>(x << 12 | y << 2 | 1); });
    game.beginPlay();
    for (const Case& c : cases) {
      Floor floor(3, 3);
      floor.write("data/c.map", std::string("MapName=") + c.name + "\n");
      ASSERT_TRUE(game.loadMap("data/c.map"));
      // The same text drawn at the expected height by a font of the test's own.
      CExtendedFont font;
      font.SetSize(c.size);
      font.SetText(c.name);
      CFastPlane text;
      font.DrawToPlane(&text);
      int tw = 0, th = 0;
      text.GetSize(tw, th);
      const int m = (240 - 214 - th) / 2;
      int w = 0, h = 0;
      game.m_playScreen->mapNameCaption.GetSize(w, h);
      EXPECT_EQ(w, tw) << c.name;
      EXPECT_EQ(h, th + m) << c.name;
      // Above the text the caption is the cockpit's own picture (GetPixel
      // answers a COLORREF: red in the low byte).
      for (int x = 0; x < w && m > 0; x += 7) {
        const Colour c0 = static_cast<Colour>((192 + x) << 12 | 214 << 2 | 1);
        const Colour ref = (c0 & 0xFF) << 16 | (c0 & 0xFF00) | (c0 >> 16);
        EXPECT_EQ(game.m_playScreen->mapNameCaption.GetPixel(x, 0) & 0xFFFFFF, ref) << c.name << " x " << x;
      }
    }
    // Measuring at the wrong height would not pass: 20 and 12 differ.
    CExtendedFont a, b;
    a.SetSize(20);
    b.SetSize(12);
    a.SetText("苔の回廊");
    b.SetText("苔の回廊");
    int aw = 0, ah = 0, bw = 0, bh = 0;
    a.GetSize(aw, ah);
    b.GetSize(bw, bh);
    EXPECT_NE(ah, bh);
  });
}

TEST(DungeonViewLoad, BackgroundsExtensionsAndFloorMarksComeFromTheHeader) {
  WithPlay([&](CDungeonMain& game) {
    game.beginPlay();
    PlayScreenResources& p = *game.m_playScreen;
    WriteUniform("data/red.bmp", 180, 180, 0xC00000);
    WriteUniform("data/ext.bmp", 20, 100, 0x00A000);
    WriteUniform("data/ext16.bmp", 50, 100, 0x0000A0);
    WriteUniform("data/mark.bmp", 16, 16, 0x404040);
    Floor floor(3, 3);
    floor.write("data/a.map", "BackPic=data/red.bmp\nWall15=data/ext.bmp\nWall16=data/ext16.bmp\nSpecialFloor=data/mark.bmp\n");
    ASSERT_TRUE(game.loadMap("data/a.map"));
    EXPECT_EQ(p.backgroundPicture.GetDIB32BasePtr()->GetPixel(10, 10) & 0xFFFFFF, 0xC00000u);
    // Wall15 alone makes both pairs; the Wall16 picture is never read.
    struct Size {
      int w, h;
    };
    const Size sizes[4] = {{26, 130}, {14, 72}, {26, 130}, {14, 72}};  // (c * 20 + 50) / 100 wide
    for (int i = 0; i < 4; ++i) {
      int w = 0, h = 0;
      p.extensionPictures[i].GetSize(&w, &h);
      EXPECT_EQ(w, sizes[i].w) << i;
      EXPECT_EQ(h, sizes[i].h) << i;
      EXPECT_EQ(p.extensionPictures[i].GetDIB32BasePtr()->GetPixel(w / 2, h / 2) & 0xFFFFFF, 0x00A000u) << i;
    }
    // Marks: 130 and 72 square, the far one at half brightness.
    int mw = 0, mh = 0;
    p.floorMarkPictures[1].GetSize(&mw, &mh);
    EXPECT_EQ(mw, 72);
    EXPECT_EQ(p.floorMarkPictures[0].GetDIB32BasePtr()->GetPixel(64, 64) & 0xFFFFFF, 0x404040u);
    EXPECT_EQ(p.floorMarkPictures[1].GetDIB32BasePtr()->GetPixel(30, 30) & 0xFFFFFF, 0x202020u);

    // The next floor without BackPic or Wall15 keeps the background, loses
    // the extensions; a mark that cannot be read leaves black marks.
    floor.write("data/b.map", "SpecialFloor=data/none.bmp\n");
    ASSERT_TRUE(game.loadMap("data/b.map"));
    EXPECT_EQ(p.backgroundPicture.GetDIB32BasePtr()->GetPixel(10, 10) & 0xFFFFFF, 0xC00000u);
    for (CDIB32& e : p.extensionPictures) {
      int w = 0, h = 0;
      e.GetSize(&w, &h);
      EXPECT_EQ(w, 0);
    }
    EXPECT_EQ(p.floorMarkPictures[0].GetDIB32BasePtr()->GetPixel(64, 64) & 0xFFFFFF, 0u);

    // A background that cannot be read is a black 320 x 320 picture.
    floor.write("data/c.map", "BackPic=data/none.bmp\n");
    ASSERT_TRUE(game.loadMap("data/c.map"));
    int bw = 0, bh = 0;
    p.backgroundPicture.GetSize(&bw, &bh);
    EXPECT_EQ(bw, 320);
    EXPECT_EQ(bh, 320);
    EXPECT_EQ(p.backgroundPicture.GetDIB32BasePtr()->GetPixel(10, 10) & 0xFFFFFF, 0u);
  });
}

TEST(DungeonViewLoad, BadPicturesAndNamesNeverCrashTheViewAndAreLogged) {
  WithPlay([&](CDungeonMain& game) {
    game.beginPlay();
    PlayScreenResources& p = *game.m_playScreen;
    WriteUniform("data/big.bmp", 300, 100, 0x808080);
    Floor floor(5, 5);
    floor.wall(2, 1, 0, 1);  // the big picture's kind, two cells ahead
    floor.wall(2, 2, 1, 2);  // a picture that cannot be read, on the right
    floor.wall(2, 2, 0, 3);  // a kind without a name, in front
    floor.event(2, 1, 4);
    // An empty MapName: no caption.
    LoadFloor(game, floor, "MapName=\nWall00=data/big.bmp\nWall01=data/none.bmp\n", 2, 2, 0);
    EXPECT_TRUE(p.wallPictures[0].isNull());
    EXPECT_TRUE(p.wallPictures[2].isNull());
    ASSERT_FALSE(p.wallPictures[1].isNull());
    // A picture that cannot be read still gives faces of the standard sizes,
    // all holes.
    const int widths[9] = {130, 72, 40, 25, 29, 16, 25, 29, 16};
    const int heights[9] = {130, 72, 40, 180, 130, 72, 180, 130, 72};
    for (int i = 0; i < 9; ++i) {
      int w = 0, h = 0;
      p.wallPictures[1][i].GetSize(&w, &h);
      EXPECT_EQ(w, widths[i]) << i;
      EXPECT_EQ(h, heights[i]) << i;
      EXPECT_EQ(p.wallPictures[1][i].GetDIB32BasePtr()->GetPixel(w / 2, h / 2), 0u) << i;
    }
    int cw = -1, ch = -1;
    p.mapNameCaption.GetSize(cw, ch);
    EXPECT_EQ(cw, 0);
    // The kind without pictures was reported at the load.
    EXPECT_NE(Err.GetLastMessage().find("loadMap"), std::string::npos) << Err.GetLastMessage();
    game.renderView();
    ViewPicture expected(kBack);
    EXPECT_EQ(CountDifferences(game, expected, "nothing drawable"), 0);

    Err.Out("-");
    game.loadWallSet(4, "data/big.bmp");
    EXPECT_TRUE(p.wallPictures[4].isNull());
    EXPECT_NE(Err.GetLastMessage().find("loadWallSet"), std::string::npos) << Err.GetLastMessage();

    // A floor that cannot be read changes nothing.
    EXPECT_FALSE(game.loadMap("data/none.map"));
    EXPECT_EQ(game.m_mapName, "data/f.map");
  });
}

// --- the view ---------------------------------------------------------------------

TEST(DungeonView, AWallOfKind3InTheOwnCellIsSetTwosFaceAt25InEveryDirection) {
  WithPlay([&](CDungeonMain& game) {
    game.beginPlay();
    WriteUniform("data/one.bmp", 130, 130, 0x00FF00);
    WriteBmp("data/three.bmp", 130, 130, Pattern);
    for (int d = 0; d < 4; ++d) {
      Floor floor(5, 5);
      floor.wall(2, 2, d, 3);
      LoadFloor(game, floor, "Wall00=data/one.bmp\nWall02=data/three.bmp\n", 2, 2, d);
      game.renderView();
      ViewPicture expected(kBack);
      expected.put(25, 25, 130, 130, Pattern);
      EXPECT_EQ(CountDifferences(game, expected, "facing " + std::to_string(d)), 0);
    }
  });
}

// Front faces away from the party: depth 2 at half brightness, and the
// outermost depth-1 cells, which show only where the wall one cell
// farther in hides what lies behind them.
TEST(DungeonView, FartherFrontFacesSitWhereTheGeometrySaysAndAreClippedToTheView) {
  struct Case {
    const char* what;
    int picture;  // size of the wall picture: the face's own size, so it is not scaled
    void (*build)(Floor&);
    void (*expect)(ViewPicture&);
  };
  const Case cases[] = {
      {"depth 2 in front, half bright", 40, [](Floor& f) { f.wall(3, 1, 0, 1); },
       [](ViewPicture& v) { v.put(70, 70, 40, 40, [](int i, int j) { return Half(Pattern(i, j)); }); }},
      {"depth 2 to the left", 40, [](Floor& f) { f.wall(2, 1, 0, 1); },
       [](ViewPicture& v) { v.put(30, 70, 40, 40, [](int i, int j) { return Half(Pattern(i, j)); }); }},
      {"depth 1 in front", 72, [](Floor& f) { f.wall(3, 2, 0, 1); },
       [](ViewPicture& v) { v.put(54, 54, 72, 72, Pattern); }},
      {"depth 1 at -2 behind a wall: columns 58 on at x = 0", 72,
       [](Floor& f) {
         f.wall(1, 2, 0, 1);
         f.wall(2, 1, 3, 15);  // the depth-2 left wall that hides the corridor (no pictures)
       },
       [](ViewPicture& v) { v.put(0, 54, 14, 72, [](int i, int j) { return Pattern(58 + i, j); }); }},
      {"depth 1 at -2 in the open is not drawn", 72, [](Floor& f) { f.wall(1, 2, 0, 1); }, [](ViewPicture&) {}},
      {"depth 1 at +2 behind a wall: x = 166, 14 columns", 72,
       [](Floor& f) {
         f.wall(5, 2, 0, 1);
         f.wall(4, 1, 1, 15);
       },
       [](ViewPicture& v) { v.put(166, 54, 14, 72, Pattern); }},
      {"depth 0 at -1: the right 25 columns at x = 0", 130, [](Floor& f) { f.wall(2, 3, 0, 1); },
       [](ViewPicture& v) { v.put(0, 25, 25, 130, [](int i, int j) { return Pattern(105 + i, j); }); }},
  };
  WithPlay([&](CDungeonMain& game) {
    game.beginPlay();
    for (const Case& c : cases) {
      WriteBmp("data/w.bmp", c.picture, c.picture, Pattern);
      Floor floor(7, 5);
      c.build(floor);
      LoadFloor(game, floor, "Wall00=data/w.bmp\n", 3, 3, 0);
      game.renderView();
      ViewPicture expected(kBack);
      c.expect(expected);
      EXPECT_EQ(CountDifferences(game, expected, c.what), 0);
    }
  });
}

TEST(DungeonView, FloorMarksAreAddedAndTheOneAheadTwice) {
  struct Case {
    const char* what;
    int x, y;  // the cell with the event, the party at (3, 3) facing north
    int number;
    void (*expect)(ViewPicture&);
  };
  constexpr Colour kMark = 0x202020;  // 0x101010 at depth 2
  const Case cases[] = {
      {"two ahead: 72 square at (54, 54)", 3, 1, 5, [](ViewPicture& v) { v.add(54, 54, 72, 72, Half(kMark)); }},
      {"one ahead: 130 square at (25, 25), twice", 3, 2, 5,
       [](ViewPicture& v) {
         v.add(25, 25, 130, 130, kMark);
         v.add(25, 25, 130, 130, kMark);
       }},
      {"two ahead, one left", 2, 1, 255, [](ViewPicture& v) { v.add(14, 54, 72, 72, Half(kMark)); }},
      {"two ahead, two right", 5, 1, 1, [](ViewPicture& v) { v.add(134, 54, 72, 72, Half(kMark)); }},
      {"one ahead, one right: 72 (one depth-1 face) further", 4, 2, 9, [](ViewPicture& v) { v.add(97, 25, 130, 130, kMark); }},
      {"one ahead, two left: beside the depth-2 row", 1, 2, 9, [](ViewPicture& v) { v.add(-116, 25, 130, 130, kMark); }},
      {"the party's own cell: no mark", 3, 3, 9, [](ViewPicture&) {}},
  };
  WithPlay([&](CDungeonMain& game) {
    game.beginPlay();
    WriteUniform("data/mark.bmp", 10, 10, kMark);
    WriteUniform("data/w.bmp", 130, 130, 0x00FF00);
    for (const Case& c : cases) {
      Floor floor(7, 5);
      floor.event(c.x, c.y, c.number);
      LoadFloor(game, floor, "Wall00=data/w.bmp\nSpecialFloor=data/mark.bmp\n", 3, 3, 0);
      game.renderView();
      ViewPicture expected(kBack);
      c.expect(expected);
      EXPECT_EQ(CountDifferences(game, expected, c.what), 0);
    }
  });
}

// Side faces are the picture mapped onto a trapezoid: at depth 0 the left
// face's column i (view columns 0-24) shows rows i to 206 - (27 + i) * 51 /
// 52, the outer edge 234 high from (0, 0) to (0, 233) and the inner edge
// from (52, 52) to (52, 182), 27 rows cut above the view. The right face
// at x = 155 is the same trapezoid turned round, its inner edge from (0,
// 52) to (0, 182) and its outer edge from (52, 0) to (52, 233). Checked
// away from the edges by a pixel (three at the bottom: the quadrilateral
// mapper's rows stop up to two rows above a slanted bottom edge).
TEST(DungeonView, SideFacesAreTrapezoidsBetweenTheOuterAndTheInnerEdge) {
  constexpr Colour kWall = 0xC08040;
  WithPlay([&](CDungeonMain& game) {
    game.beginPlay();
    WriteUniform("data/w.bmp", 130, 130, kWall);
    Floor floor(5, 5);
    floor.wall(2, 2, 3, 1);
    floor.wall(2, 2, 1, 1);
    LoadFloor(game, floor, "Wall00=data/w.bmp\n", 2, 2, 0);
    game.renderView();
    int wrong = 0, inside = 0;
    for (int i = 0; i < 25; ++i) {
      struct Column {
        int x, top, bottom;
      };
      const Column columns[2] = {{i, i, 206 - (27 + i) * 51 / 52}, {155 + i, 25 - i, 155 + i * 51 / 52}};
      for (int y = 0; y < 180; ++y) {
        for (const Column& c : columns) {
          const int top = c.top, bottom = c.bottom;
          const Colour got = ViewAt(game, c.x, y);
          if (y >= top + 1 && y <= bottom - 3) {
            ++inside;
            if (got != kWall) ++wrong;
          } else if (y <= top - 2 || y >= bottom + 2) {
            if (got != kBack) ++wrong;
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(inside, 2 * 25 * 120);
    // Nothing between the two faces.
    for (int x = 25; x < 155; x += 5)
      for (int y = 0; y < 180; y += 5) ASSERT_EQ(ViewAt(game, x, y), kBack) << x << "," << y;
  });
}

// The farthest side faces darken towards their far edge: full brightness
// at the near edge, about half at the far one.
TEST(DungeonView, Depth2SideFacesFallFromFullToHalfBrightnessTowardsTheFarEdge) {
  constexpr int kRed = 200;
  WithPlay([&](CDungeonMain& game) {
    game.beginPlay();
    WriteUniform("data/w.bmp", 130, 130, static_cast<Colour>(kRed << 16 | 160 << 8 | 120));
    Floor floor(5, 5);
    floor.wall(2, 0, 3, 1);
    floor.wall(2, 0, 1, 1);
    LoadFloor(game, floor, "Wall00=data/w.bmp\n", 2, 2, 0);
    game.renderView();
    // Left face at x 54-69, right face at 110-125, rows 54-125; row 90 is
    // inside both trapezoids all the way.
    auto red = [&](int x) { return static_cast<int>(ViewAt(game, x, 90) >> 16); };
    EXPECT_NEAR(red(54), kRed, 8);
    EXPECT_NEAR(red(69), kRed / 2, 12);
    EXPECT_NEAR(red(110), kRed / 2, 12);
    EXPECT_NEAR(red(125), kRed, 8);
    for (int x = 54; x < 69; ++x) EXPECT_GE(red(x), red(x + 1)) << x;
    for (int x = 110; x < 125; ++x) EXPECT_LE(red(x), red(x + 1)) << x;
    EXPECT_EQ(ViewAt(game, 53, 90), kBack);
    EXPECT_EQ(ViewAt(game, 126, 90), kBack);
  });
}

// Extensions continue a whole side face outwards: left of the left face
// (only its first x columns when it is wider than the room there), right
// of the right face cut to the view.
TEST(DungeonView, ExtensionPicturesContinueWholeSideFaces) {
  constexpr Colour kExt = 0x30A050;
  struct Case {
    const char* what;
    void (*build)(Floor&);
    int x, y, w, h;  // where the extension shows
  };
  const Case cases[] = {
      {"depth 1 left: 25 of 26 columns at 0", [](Floor& f) { f.wall(3, 2, 3, 1); }, 0, 25, 25, 130},
      {"depth 1 right: cut to 25 columns at 155", [](Floor& f) { f.wall(3, 2, 1, 1); }, 155, 25, 25, 130},
      {"depth 2 left: whole at 40", [](Floor& f) { f.wall(3, 1, 3, 1); }, 40, 54, 14, 72},
      {"depth 2 right: whole at 126", [](Floor& f) { f.wall(3, 1, 1, 1); }, 126, 54, 14, 72},
  };
  WithPlay([&](CDungeonMain& game) {
    game.beginPlay();
    WriteUniform("data/w.bmp", 130, 130, 0x0000F0);
    WriteUniform("data/ext.bmp", 20, 100, kExt);
    for (const Case& c : cases) {
      Floor floor(7, 5);
      c.build(floor);
      LoadFloor(game, floor, "Wall00=data/w.bmp\nWall15=data/ext.bmp\n", 3, 3, 0);
      game.renderView();
      int wrong = 0;
      for (int y = c.y; y < c.y + c.h; ++y)
        for (int x = c.x; x < c.x + c.w; ++x) wrong += ViewAt(game, x, y) != kExt;
      EXPECT_EQ(wrong, 0) << c.what;
      // One column and one row beyond it there is no extension.
      if (c.x > 0) { EXPECT_NE(ViewAt(game, c.x - 1, c.y + 40), kExt) << c.what; }
      if (c.x + c.w < 180) { EXPECT_NE(ViewAt(game, c.x + c.w, c.y + 40), kExt) << c.what; }
      EXPECT_NE(ViewAt(game, c.x + 2, c.y - 1), kExt) << c.what;
    }
  });
}

}  // namespace
