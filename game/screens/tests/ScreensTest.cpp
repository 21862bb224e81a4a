// The screens before play, frame by frame: the opening's picture rows, the
// title once its window is closed, and the option screen's keys.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/tests/GameTestKit.h"
#include "game/screens/ScreenPictures.h"
#include "testing/BoundDisplay.h"
#include "testing/FreshProcess.h"

namespace {

// A picture whose row r has its own colour, so a copied row tells where it
// came from.
COLORREF RowColour(int r) { return RGB(static_cast<BYTE>(8 * (r % 32)), static_cast<BYTE>(4 * (r / 32)), 0x80); }

// The opening draws one screen of a picture from a row it computes; the rows
// read stay inside the picture whatever the row asked for, and a picture of
// fewer than 240 rows leaves the rest of the screen as it was.
TEST(OpeningRows, OnlyRowsInsideThePictureAreRead) {
  tove_testing::BoundDisplay display;
  struct Case {
    int height, top;
    int firstRow;  // the picture row shown at screen row 0
  };
  const Case cases[] = {{100, -50, 0}, {100, 0, 0}, {100, 30, 0}, {100, 500, 0}, {240, 30, 0},
                        {400, -50, 0}, {400, 80, 80}, {400, 160, 160}, {400, 500, 160}};
  for (const Case& c : cases) {
    CFastPlane picture, screen;
    ASSERT_EQ(picture.CreateSurface(320, c.height, false), 0);
    for (int r = 0; r < c.height; ++r) {
      picture.SetFillColor(RowColour(r));
      const RECT row{0, r, 320, r + 1};
      picture.Clear(&row);
    }
    ASSERT_EQ(screen.CreateSurface(320, 240, false), 0);
    screen.SetFillColor(RGB(0, 0, 0));
    screen.Clear();
    DrawRows(&screen, &picture, c.top);
    int wrong = 0;
    for (int y = 0; y < 240; ++y) {
      const COLORREF want = y < c.height ? picture.GetPixel(7, c.firstRow + y) : RGB(0, 0, 0);
      if (screen.GetPixel(7, y) != want || screen.GetPixel(319, y) != want) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "height " << c.height << " top " << c.top;
  }
}

// Runs one screen of a main object in the 320x240 window with keys put in
// at the game's pumps (they reach the game at the next pump).
struct KeyStep {
  int pump;
  int dik;
  bool down;
};

template <class Screen, class Check>
void RunScreen(const std::vector<KeyStep>& keys, Screen screen, Check check) {
  tove_game_test::RunWithMain<CDungeonMain>(VideoDisplayFormat::RGB565, [&](tove_game_test::ScriptedApp& app, CDungeonMain& game,
                                                                      CManualTimeSource&) {
    game.m_soundMode = 1;
    game.applyScreenMode();
    game.m_input.Set(new CDungeonInput(&game));
    // The keyboard is acquired with the focus (pump 2) and gives its first
    // changes from the sample after: keys start at pump 4.
    app.onPump = [&](int pump) {
      if (pump == 1) app.focus();
      for (const KeyStep& k : keys)
        if (k.pump == pump) app.key(k.dik, k.down);
      return pump < 200;  // a screen that missed its keys still ends
    };
    screen(app, game);
    check(app, game);
  });
}

std::vector<KeyStep> Taps(int from, std::initializer_list<int> diks) {
  std::vector<KeyStep> steps;
  for (int dik : diks) {
    steps.push_back({from, dik, true});
    steps.push_back({from + 1, dik, false});
    from += 2;
  }
  return steps;
}

// Closing the window on the title: the choice becomes exit and no frame is
// drawn or shown any more.
TEST(TitleScreen, StopsDrawingOnceTheWindowIsClosed) {
  IN_FRESH_PROCESS(tove_game_test::RunWithMain<CDungeonMain>(
      VideoDisplayFormat::RGB565, [](tove_game_test::ScriptedApp& app, CDungeonMain& game, CManualTimeSource&) {
        game.m_soundMode = 1;
        game.applyScreenMode();
        game.m_input.Set(new CDungeonInput(&game));
        int shownAtClose = -1;
        app.onPump = [&](int pump) {
          if (pump < 6) return true;
          shownAtClose = tove_game_test::PresentCount();
          return false;
        };
        EXPECT_EQ(game.runTitle(), 3);
        EXPECT_GE(shownAtClose, 5);
        EXPECT_EQ(tove_game_test::PresentCount(), shownAtClose);
      }));
}

TEST(OptionScreen, SpeedAppliesAtOnceAndEscKeepsEveryChoice) {
  // Right twice on the speed row (25%), down, right on the display row
  // (640x480), then Esc.
  std::vector<KeyStep> keys = Taps(4, {DIK_RIGHT, DIK_RIGHT, DIK_DOWN, DIK_RIGHT});
  keys.push_back({13, DIK_ESCAPE, true});
  std::map<int, int> fpsAt;
  IN_FRESH_PROCESS(RunScreen(
      keys,
      [&](tove_game_test::ScriptedApp& app, CDungeonMain& game) {
        auto script = app.onPump;
        app.onPump = [&, script](int pump) {
          fpsAt[pump] = game.getFrameRateKeeper()->GetFPS();
          return script(pump);
        };
        game.runOptions();
      },
      [&](tove_game_test::ScriptedApp& app, CDungeonMain& game) {
        // Each right took effect in the frame that saw it.
        EXPECT_EQ(fpsAt[5], 60);
        EXPECT_EQ(fpsAt[6], 30);
        EXPECT_EQ(fpsAt[8], 15);
        EXPECT_EQ(game.getFrameRateKeeper()->GetFPS(), 15);
        EXPECT_EQ(app.pumps(), 14);  // Esc ended the screen in the frame after it was pressed
        EXPECT_EQ(game.m_displayMode, 1);
        int w = 0, h = 0;
        game.getBackPlane()->GetSize(&w, &h);
        EXPECT_EQ(w, 640);  // and was applied on leaving
        EXPECT_EQ(game.m_escIgnoreFrames, 3);
        EXPECT_EQ(game.m_soundMode, 1);
      }));
}

TEST(OptionScreen, MidiNeverGivesWayToMp3AndUpFromTheTopIsExit) {
  // Down twice to the sound row, left (stays MIDI), up three times (speed
  // row, then round to exit), left (nothing on the exit row), decide.
  const std::vector<KeyStep> keys =
      Taps(4, {DIK_DOWN, DIK_DOWN, DIK_LEFT, DIK_UP, DIK_UP, DIK_UP, DIK_LEFT, DIK_Z});
  IN_FRESH_PROCESS(RunScreen(
      keys, [](tove_game_test::ScriptedApp&, CDungeonMain& game) { game.runOptions(); },
      [](tove_game_test::ScriptedApp& app, CDungeonMain& game) {
        EXPECT_EQ(app.pumps(), 19);  // decide on the exit row left at once
        EXPECT_EQ(game.m_soundMode, 1);
        EXPECT_EQ(game.m_displayMode, 0);
        EXPECT_EQ(game.getFrameRateKeeper()->GetFPS(), 60);
        EXPECT_FALSE(game.getInput()->isMouseMode());
      }));
}

}  // namespace
