// The main object's frame and scene loop: the doubling of the 320x240
// picture in every back-plane format, the frame's start and end in their
// order, the display fallback, and the scenes of runGame in their order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/MusicService.h"
#include "game/flow/tests/GameTestKit.h"
#include "platform/core/Clock.h"
#include "platform/video/DisplayBackend.h"
#include "platform/video/Video.h"
#include "toveSDK/kernels/SurfaceInfo.h"
#include "toveSDK/frame/ErrorLog.h"
#include "testing/FreshProcess.h"

namespace {

// --- the doubling, format by format, on raw memory --------------------------

struct FormatCase {
  int type;
  int bytes;    // bytes a pixel
  bool doubled;
};
const FormatCase kFormats[] = {
    {SURFACE_RGB565, 2, true},    {SURFACE_RGB555, 2, true},    {SURFACE_RGB888, 3, true},
    {SURFACE_BGR888, 3, true},    {SURFACE_XRGB8888, 4, true},  {SURFACE_XBGR8888, 4, true},
    {SURFACE_PAL8, 1, false},     {SURFACE_ARGB4565, 4, false}, {SURFACE_ARGB4555, 4, false},
    {SURFACE_ARGB8888, 4, false}, {SURFACE_ABGR8888, 4, false}, {SURFACE_NONE, 4, false},
    {SURFACE_UNKNOWN, 4, false},
};

TEST(DungeonMainDoubling, EveryPixelOfTheCornerBecomesATwoByTwoBlockInEachFormat) {
  std::mt19937 random(19);
  for (const FormatCase& f : kFormats) {
    // A pitch wider than the row, so a row walk that ignores it shows.
    const LONG pitch = 640 * f.bytes + 12;
    std::vector<BYTE> before(static_cast<size_t>(pitch) * 480);
    for (BYTE& b : before) b = static_cast<BYTE>(random());
    std::vector<BYTE> after = before;
    EXPECT_EQ(DoublePicture(after.data(), pitch, f.type), f.doubled) << f.type;
    if (!f.doubled) {
      EXPECT_EQ(after, before) << "format " << f.type << " must stay as it is";
      continue;
    }
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
      const BYTE* row = after.data() + static_cast<size_t>(y) * pitch;
      const BYTE* src = before.data() + static_cast<size_t>(y / 2) * pitch;
      for (int x = 0; x < 640; ++x) {
        if (std::memcmp(row + x * f.bytes, src + (x / 2) * f.bytes, f.bytes) != 0) ++wrong;
      }
      // The bytes past the 640 pixels of a row are not the picture's.
      if (std::memcmp(row + 640 * f.bytes, before.data() + static_cast<size_t>(y) * pitch + 640 * f.bytes, 12) != 0)
        ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "format " << f.type;
  }
}

// --- the main object in a running application ---------------------------------

// A pixel colour of the test pattern: each channel fully on or off, which
// every display format stores and shows exactly.
std::uint32_t PatternColour(int x, int y) {
  const unsigned bits = static_cast<unsigned>(x * 7 + y * 13 + (x * y) % 5) % 8;
  return ((bits & 4) ? 0xFF0000u : 0) | ((bits & 2) ? 0x00FF00u : 0) | ((bits & 1) ? 0x0000FFu : 0);
}

// Writes the pattern into the top-left 320x240 of the back plane.
void DrawPattern(CFastPlane* back) {
  ASSERT_EQ(back->Lock(), 0);
  const SurfaceInfo* info = back->GetSurfaceInfo();
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::uint32_t c = PatternColour(x, y);
      BYTE* p = info->pixels + static_cast<std::ptrdiff_t>(y) * info->pitch;
      if (back->GetSurfaceType() == SURFACE_RGB565) {
        const std::uint16_t v = static_cast<std::uint16_t>(((c & 0xFF0000) ? 0xF800 : 0) | ((c & 0xFF00) ? 0x07E0 : 0) |
                                                           ((c & 0xFF) ? 0x001F : 0));
        std::memcpy(p + 2 * x, &v, 2);
      } else {
        std::memcpy(p + 4 * x, &c, 4);
      }
    }
  }
  back->Unlock();
}

template <class Main = CDungeonMain, class Body>
void WithMain(VideoDisplayFormat format, Body body) {
  tove_game_test::RunWithMain<Main>(format, body);
}

struct DisplayCase {
  VideoDisplayFormat format;
  int displayMode;
};

void CheckPresentedPattern(const DisplayCase& c) {
  WithMain(c.format, [&](tove_game_test::ScriptedApp&, CDungeonMain& game, CManualTimeSource& clock) {
    game.m_displayMode = c.displayMode;
    game.applyScreenMode();
    DrawPattern(game.getBackPlane());
    const int presents = tove_game_test::PresentCount();
    clock.ClearSleeps();
    game.endFrame();
    // Present, then the frame wait.
    EXPECT_EQ(tove_game_test::PresentCount(), presents + 1);
    EXPECT_GT(clock.Sleeps(), 0);
    std::vector<std::uint32_t> shown;
    int w = 0, h = 0;
    ASSERT_TRUE(tove_game_test::ReadPresented(&shown, &w, &h));
    const int scale = c.displayMode == 0 ? 1 : 2;
    ASSERT_EQ(w, 320 * scale);
    ASSERT_EQ(h, 240 * scale);
    // How far RGB565's 5 and 6 bits are widened again is the window's
    // business: the top bits of each channel are what the display kept.
    constexpr std::uint32_t kKept = 0xF8FCF8;
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((shown[static_cast<size_t>(y) * w + x] & kKept) != (PatternColour(x / scale, y / scale) & kKept)) ++wrong;
    EXPECT_EQ(wrong, 0);
  });
}

TEST(DungeonMainFrame, ThePresentedPictureIsTheCornerDoubledInBothDisplayFormats) {
  const DisplayCase cases[] = {{VideoDisplayFormat::RGB565, 1},
                               {VideoDisplayFormat::XRGB8888, 1},
                               {VideoDisplayFormat::RGB565, 0},
                               {VideoDisplayFormat::XRGB8888, 0}};
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(c.format) << " mode " << c.displayMode);
    IN_FRESH_PROCESS(CheckPresentedPattern(c));
  }
}

// A back plane whose memory is gone (its lock fails: the display lost it)
// is left alone that frame; the frame still ends with its wait.
TEST(DungeonMainFrame, ABackPlaneThatCannotBeLockedSkipsTheDoublingAndStillWaitsForTheFrame) {
  IN_FRESH_PROCESS(WithMain(VideoDisplayFormat::RGB565, [](tove_game_test::ScriptedApp&, CDungeonMain& game, CManualTimeSource& clock) {
    game.m_displayMode = 1;
    game.applyScreenMode();
    VideoLoseAllSurfaces();
    game.getBackPlane()->Release();
    ASSERT_NE(game.getBackPlane()->Lock(), 0);
    clock.ClearSleeps();
    game.endFrame();
    EXPECT_GT(clock.Sleeps(), 0);
  }));
}

// beginFrame's steps in their order: the poll, the frame time, the network,
// then the music fade with this frame's time, then the Esc test that the
// ignore frames hold back.
TEST(DungeonMainFrame, TheFrameStartMeasuresFirstAndHoldsEscBackForTheIgnoreFrames) {
  IN_FRESH_PROCESS(WithMain(VideoDisplayFormat::RGB565, [](tove_game_test::ScriptedApp& app, CDungeonMain& game, CManualTimeSource& clock) {
    game.m_soundMode = 1;
    game.applyScreenMode();
    game.m_input.Set(new CDungeonInput(&game));
    app.focus();
    app.PumpMessages();
    game.beginFrame();

    game.getMusic()->requestBgm(500, "data/sound/a.mp3", "data/sound/a.mid", true);
    const int fadeBefore = game.getMusic()->fadeElapsed();
    ASSERT_GT(fadeBefore, 0);
    clock.Advance(40);
    EXPECT_FALSE(game.beginFrame());
    EXPECT_EQ(game.getFrameMs(), 40);
    EXPECT_EQ(game.getMusic()->fadeElapsed(), fadeBefore + 40);  // the fade took this frame's time

    app.key(DIK_ESCAPE, true);
    app.PumpMessages();
    game.m_escIgnoreFrames = 3;
    const bool expected[] = {false, false, false, true, true};
    for (bool esc : expected) {
      clock.Advance(16);
      EXPECT_EQ(game.beginFrame(), esc);
      EXPECT_EQ(game.getFrameMs(), 16);
    }
    EXPECT_EQ(game.m_escIgnoreFrames, 0);
  }));
}

// A screen that ends on Esc hands the key on: the next screen sees no Esc
// while it stays down, however long (three frames or three hundred), and
// sees the next press at once.
TEST(DungeonMainFrame, AHandedOnEscIsIgnoredUntilItHasBeenLetGo) {
  IN_FRESH_PROCESS(WithMain(VideoDisplayFormat::RGB565, [](tove_game_test::ScriptedApp& app, CDungeonMain& game, CManualTimeSource& clock) {
    game.applyScreenMode();
    game.m_input.Set(new CDungeonInput(&game));
    app.focus();
    auto frame = [&]() {
      app.PumpMessages();
      clock.Advance(16);
      return game.beginFrame();
    };
    for (int held : {1, 3, 6, 300}) {
      SCOPED_TRACE(held);
      app.key(DIK_ESCAPE, true);
      ASSERT_TRUE(frame());
      game.handOnHeldEsc();
      for (int f = 0; f < held; ++f) EXPECT_FALSE(frame());
      app.key(DIK_ESCAPE, false);
      EXPECT_FALSE(frame());
      EXPECT_FALSE(frame());
      EXPECT_FALSE(frame());
      app.key(DIK_ESCAPE, true);  // a new press
      EXPECT_TRUE(frame());
      app.key(DIK_ESCAPE, false);
      EXPECT_FALSE(frame());
    }
    // Handed on while not held (left by another way): only the three
    // frames.
    game.handOnHeldEsc();
    for (int f = 0; f < 3; ++f) EXPECT_FALSE(frame());
    app.key(DIK_ESCAPE, true);
    EXPECT_TRUE(frame());
  }));
}

// The display cannot be set to 640x480: the game goes on in the 320x240
// window and says why.
class RefusingMain : public CDungeonMain {
 protected:
  int changeDisplay(bool fullScreen, int width, int height, int bitDepth) override {
    asked.push_back(std::to_string(width) + (fullScreen ? "f" : "w"));
    if (width == 640) return 2;
    return CDungeonMain::changeDisplay(fullScreen, width, height, bitDepth);
  }

 public:
  std::vector<std::string> asked;
};

TEST(DungeonMainFrame, AFailedDisplayChangeFallsBackToThe320x240Window) {
  IN_FRESH_PROCESS(WithMain<RefusingMain>(VideoDisplayFormat::RGB565, [](tove_game_test::ScriptedApp&, RefusingMain& game,
                                                                          CManualTimeSource&) {
    for (int mode : {2, 1}) {
      game.asked.clear();
      game.m_displayMode = mode;
      game.applyScreenMode();
      EXPECT_EQ(game.m_displayMode, 0);
      EXPECT_EQ(game.asked, (std::vector<std::string>{mode == 2 ? "640f" : "640w", "320w"}));
      int w = 0, h = 0;
      game.getBackPlane()->GetSize(&w, &h);
      EXPECT_EQ(w, 320);
      EXPECT_EQ(h, 240);
      EXPECT_NE(Err.GetLastMessage().find("CDungeonMain::applyScreenMode"), std::string::npos);
      game.endFrame();  // and a picture is shown
      std::vector<std::uint32_t> shown;
      ASSERT_TRUE(tove_game_test::ReadPresented(&shown, &w, &h));
      EXPECT_EQ(w, 320);
    }
  }));
}

// --- the scene loop ------------------------------------------------------------

// Scenes that log their calls and answer from a script.
class ScriptedScenes : public CDungeonMain {
 public:
  std::vector<std::string> log;
  std::vector<int> titles, towns;
  std::vector<std::string> quests;
  std::vector<bool> maps;
  std::vector<int> dungeons;
  bool opening = true;

  template <class T>
  static T Next(std::vector<T>& script, T otherwise) {
    if (script.empty()) return otherwise;
    T v = script.front();
    script.erase(script.begin());
    return v;
  }
  std::vector<std::string> damaged;  // the faults loadDefinitions finds
  void loadDefinitions() override {
    log.push_back("definitions");
    m_dataFaults = damaged;
  }
  void reportDamagedData() override {
    log.push_back("damaged:" + std::to_string(m_dataFaults.size()));
    CDungeonMain::reportDamagedData();
  }
  bool runOpening() override {
    log.push_back("opening");
    return opening;
  }
  int runTitle() override {
    const int t = Next(titles, 3);
    log.push_back("title" + std::to_string(t));
    return t;
  }
  void runOptions() override { log.push_back("options"); }
  void runNetworkTown() override { log.push_back(std::string("network") + (m_playScreen.get() ? "+play" : "")); }
  int runTownMenu() override {
    const int b = Next(towns, 0);
    log.push_back("town" + std::to_string(b));
    if (b == 1) {  // a save was loaded: its cell and direction
      m_x = 5;
      m_y = 7;
      m_direction = 2;
    }
    return b;
  }
  std::string selectQuest() override {
    const std::string q = Next(quests, std::string());
    log.push_back("quest:" + q);
    return q;
  }
  bool loadMap(const std::string& name) override {
    const bool ok = Next(maps, true);
    log.push_back("map:" + name + (ok ? "" : "!"));
    if (ok) {  // the map's start cell
      m_x = 1;
      m_y = 1;
      m_direction = 0;
    }
    return ok;
  }
  int runDungeon() override {
    const int r = Next(dungeons, 2);
    log.push_back("dungeon" + std::to_string(r) + "@" + std::to_string(m_x) + "," + std::to_string(m_y) + "," +
                  std::to_string(m_direction));
    return r;
  }
};

struct SceneCase {
  const char* name;
  bool opening;
  std::vector<int> titles, towns;
  std::vector<std::string> quests;
  std::vector<bool> maps;
  std::vector<int> dungeons;
  std::vector<std::string> log;
  std::vector<std::string> damaged = {};
  int exitCode = 0;
};

void RunScenes(const SceneCase& c) {
  WithMain<ScriptedScenes>(VideoDisplayFormat::RGB565, [&](tove_game_test::ScriptedApp&, ScriptedScenes& game, CManualTimeSource&) {
    game.opening = c.opening;
    game.titles = c.titles;
    game.towns = c.towns;
    game.quests = c.quests;
    game.maps = c.maps;
    game.dungeons = c.dungeons;
    game.damaged = c.damaged;
    // Its message box on the scripted form, never a real window.
    if (!c.damaged.empty()) setenv("TOVE_DIALOG_SCRIPT", "", 1);
    game.runGame();
    EXPECT_EQ(game.log, c.log);
    EXPECT_EQ(game.getExitCode(), c.exitCode);
  });
}

TEST(DungeonMainScenes, RunGameGoesThroughTheScenesInTheirOrder) {
  const SceneCase cases[] = {
      {"Esc in the opening ends the game", false, {}, {}, {}, {}, {}, {"definitions", "opening"}},
      {"options and network come back to the title; the opening runs once",
       true, {2, 1, 3}, {}, {}, {}, {},
       {"definitions", "opening", "title2", "options", "title1", "network+play", "title3"}},
      {"a loaded save resumes at its own cell after the map put the party on the start",
       true, {0, 3}, {1, 0}, {}, {}, {1},
       {"definitions", "opening", "title0", "town1", "map:", "dungeon1@5,7,2", "town0", "title3"}},
      {"a cancelled quest and a map that fails go back to the town; the wiped-out party to the title",
       true, {0, 3}, {2, 2, 2}, {"", "q1.map", "q2.map"}, {false, true}, {2},
       {"definitions", "opening", "title0", "town2", "quest:", "town2", "quest:q1.map", "map:q1.map!", "town2",
        "quest:q2.map", "map:q2.map", "dungeon2@1,1,0", "title3"}},
      {"damaged definitions stop the game before the opening, with exit code 1",
       true, {0}, {}, {}, {}, {}, {"definitions", "damaged:1"}, {"data/define/quest.txt: damaged"}, 1},
  };
  for (const SceneCase& c : cases) {
    SCOPED_TRACE(c.name);
    IN_FRESH_PROCESS(RunScenes(c));
  }
}

}  // namespace
