// The dungeon loop over scripted frames on a stepped clock (50 ms a frame,
// no frame pacing): the hold frames and the floor's music, the view's
// cross-fade, the status card's flash, and the ways the loop ends. The
// presented frames are read back from the test display and compared with
// colours composed here from the fixture pictures.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/dungeon/play/tests/ViewFixtures.h"
#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/MusicService.h"
#include "game/flow/StateStack.h"
#include "game/flow/tests/GameTestKit.h"
#include "platform/input/Keyboard.h"

namespace {

using tove_view_test::Colour;
using tove_view_test::Floor;
using tove_view_test::WriteUniform;

constexpr Colour kCockpit = 0x101010;
constexpr Colour kBack = 0xC08040;
constexpr int kFrameMs = 50;

// A state of the test: runs `onUpdate` with its update count (1 first).
class ScriptedState : public CDungeonStateBase {
 public:
  explicit ScriptedState(std::function<void(int)> f) : onUpdate(std::move(f)) {}
  int update() override {
    onUpdate(++updates);
    return 0;
  }
  std::function<void(int)> onUpdate;
  int updates = 0;
};

// The presented picture's pixel (0x00RRGGBB).
Colour Presented(int x, int y) {
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  if (!tove_game_test::ReadPresented(&px, &w, &h) || x >= w || y >= h) return 0xFFFFFFFF;
  return px[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
}

// A main object on an open 5 x 5 floor with a uniform background, in the
// 320x240 window, frames unpaced, music in MP3 mode (the files are absent,
// so nothing plays and every music request stays visible).
template <class Body>
void OnFloor(Body body) {
  tove_game_test::RunWithMain<CDungeonMain>(
      VideoDisplayFormat::XRGB8888, [&](tove_game_test::ScriptedApp& app, CDungeonMain& game, CManualTimeSource& clock) {
        WriteUniform("data/battle/Cockpit.bmp", 320, 240, kCockpit);
        WriteUniform("data/back.bmp", 180, 180, kBack);
        game.m_soundMode = 0;
        game.applyScreenMode();
        game.getFrameRateKeeper()->SetFPS(0);
        game.m_input.Set(new CDungeonInput(&game));
        game.beginPlay();
        Floor(5, 5).write("data/f.map", "StartPos=2,2,0\nBackPic=data/back.bmp\nMP3=data/sound/f.mp3\nMIDI=data/sound/f.mid\n");
        ASSERT_TRUE(game.loadMap("data/f.map"));
        // The window has the focus (keys reach the game); the display's
        // check after the activation runs here, in a frame of its own.
        app.focus();
        app.PumpMessages();
        game.getDraw()->OnDraw(nullptr, true);
        body(app, game, clock);
      });
}

// Per channel c * level / 255 of the drawn page over black; the blend's
// own rounding may lose up to two steps.
void ExpectFadeLevel(Colour got, int level, int frame) {
  for (int s = 0; s < 24; s += 8) {
    const int want = static_cast<int>((kBack >> s) & 255) * level / 255;
    EXPECT_NEAR(static_cast<int>((got >> s) & 255), want, 2) << "frame " << frame << " channel " << s;
  }
}

TEST(DungeonLoop, TwoHoldFramesThenTheFloorsMusicAndA200MsCrossFade) {
  OnFloor([](tove_game_test::ScriptedApp& app, CDungeonMain& game, CManualTimeSource& clock) {
    struct Seen {
      Colour view;
      int shown, counter, holds, fadeLength;
      std::string pendingMp3, pendingMidi;
    };
    std::vector<Seen> seen;  // seen[n]: after frame n (seen[0] before the first)
    int frame = 0;
    app.onPump = [&](int) {
      CMusicService* music = game.getMusic();
      seen.push_back({frame == 0 ? 0 : Presented(95, 95), game.m_shownViewPage, game.m_viewFadeCounter,
                      game.m_holdFrames, music->fadeLength(), music->pendingMp3(), music->pendingMidi()});
      if (frame == 8) game.m_mapName = "街";
      ++frame;
      clock.Advance(kFrameMs);
      return true;
    };
    EXPECT_EQ(game.runDungeon(), 1);
    ASSERT_EQ(seen.size(), 9u);
    // Before the first frame: the view drawn into page 1, nothing asked of
    // the music service but the floor's music itself.
    EXPECT_EQ(seen[0].holds, 2);
    EXPECT_EQ(seen[0].pendingMp3, "");
    EXPECT_EQ(game.m_playScreen->viewPages[1].GetDIB32BasePtr()->GetPixel(90, 90) & 0xFFFFFF, kBack);
    // Frame 1 holds (the view stays black) and changes the music to the
    // floor's pair over 300 ms; frame 2 is the last hold and starts the fade.
    EXPECT_EQ(seen[1].view, 0u);
    EXPECT_EQ(seen[1].holds, 1);
    EXPECT_EQ(seen[1].pendingMp3, "data/sound/f.mp3");
    EXPECT_EQ(seen[1].pendingMidi, "data/sound/f.mid");
    EXPECT_EQ(seen[1].fadeLength, 300);
    // The fade counter starts at 1 and takes 50 ms a frame: levels 65, 128,
    // 192, then at 201 ms the drawn page is shown.
    const int levels[] = {0, 0, 65, 128, 192};
    for (int n = 2; n <= 4; ++n) {
      EXPECT_EQ(seen[n].counter, 1 + kFrameMs * (n - 1)) << n;
      EXPECT_EQ(seen[n].shown, 0) << n;
      ExpectFadeLevel(seen[n].view, levels[n], n);
    }
    EXPECT_EQ(seen[5].view, kBack);
    EXPECT_EQ(seen[5].shown, 1);
    EXPECT_EQ(seen[5].counter, 0);
    EXPECT_EQ(seen[6].counter, -1);
    EXPECT_EQ(seen[8].view, kBack);
  });
}

// The ways out: the scene words a state writes end the loop in that frame
// (nothing presented), Esc and a closed window go back to the title and
// make the title ignore Esc for three frames.
TEST(DungeonLoop, SceneWordsEscAndAClosedWindowEndTheLoop) {
  struct Case {
    const char* what;
    const char* word;  // written by the state in its third update; null: none
    bool esc;          // Esc pressed after frame 1, seen in frame 3
    bool close;        // window closed after frame 2
    int result, escIgnore;
  };
  const Case cases[] = {
      {"back to town", "街", false, false, 1, 0},
      {"wiped out", "全滅", false, false, 2, 0},
      {"closed window", nullptr, false, true, 2, 3},
      {"Esc", nullptr, true, false, 2, 3},
  };
  for (const Case& c : cases) {
    OnFloor([&](tove_game_test::ScriptedApp& app, CDungeonMain& game, CManualTimeSource& clock) {
      game.m_partyHidden = true;
      int frame = 0, presentsBefore = 0;
      app.onPump = [&](int) {
        if (frame == 0) {
          presentsBefore = tove_game_test::PresentCount();
          game.pushState(Count_Ptr<CDungeonStateBase>(new ScriptedState([&](int n) {
            if (n == 3 && c.word != nullptr) game.m_mapName = c.word;
          })));
        }
        if (frame == 1 && c.esc) app.key(DIK_ESCAPE, true);
        ++frame;
        clock.Advance(kFrameMs);
        if (frame > 20) return false;  // never reached when the case works
        return !(c.close && frame == 3);
      };
      EXPECT_EQ(game.runDungeon(), c.result) << c.what;
      EXPECT_EQ(game.m_escIgnoreFrames, c.escIgnore) << c.what;
      EXPECT_EQ(tove_game_test::PresentCount() - presentsBefore, 2) << c.what;
      EXPECT_FALSE(game.m_partyHidden) << c.what;
      EXPECT_TRUE(game.m_helpLine.dungeonLayout()) << c.what;
      // The keyboard's state outlives the window: let Esc go.
      if (c.esc) {
        app.onPump = nullptr;
        app.key(DIK_ESCAPE, false);
        app.PumpMessages();
        app.PumpMessages();
      }
    });
  }
}

// The stack starts with the walking state, and a pop that empties it
// brings a walking state back.
TEST(DungeonLoop, TheWalkingStateIsAtTheBottomAndComesBackAfterTheLastPop) {
  OnFloor([](tove_game_test::ScriptedApp& app, CDungeonMain& game, CManualTimeSource& clock) {
    std::vector<size_t> depth;
    int frame = 0;
    app.onPump = [&](int) {
      depth.push_back(game.getStateStack()->entries().size());
      if (frame == 1) {
        game.clearStates();
        game.popState();
      }
      if (frame == 3) game.m_mapName = "街";
      ++frame;
      clock.Advance(kFrameMs);
      return frame < 20;
    };
    EXPECT_EQ(game.runDungeon(), 1);
    ASSERT_GE(depth.size(), 3u);
    EXPECT_EQ(depth[0], 1u);
    EXPECT_EQ(depth[2], 1u);
  });
}

// The flash of a status card: a grey added to the card's rectangle that
// rises to 204 at 500 ms of the highlight clock and falls back, shown in
// each frame after one in which a state asked for it.
TEST(DungeonLoop, AStatusCardFlashesOnlyInTheFramesAfterItWasAskedFor) {
  OnFloor([](tove_game_test::ScriptedApp& app, CDungeonMain& game, CManualTimeSource& clock) {
    game.m_characters.push_back(Count_Ptr<CDungeonCharacter>(new CDungeonCharacter(false)));
    game.m_party.push_back(0);
    std::vector<Colour> corner;  // corner[n]: (234, 10) after frame n
    int frame = 0;
    app.onPump = [&](int) {
      corner.push_back(Presented(234, 10));
      if (frame == 0)
        game.pushState(Count_Ptr<CDungeonStateBase>(new ScriptedState([&](int n) {
          if (n <= 10) game.setHighlightSlot(0);
        })));
      if (frame == 13) game.m_mapName = "街";
      ++frame;
      clock.Advance(kFrameMs);
      return frame < 30;
    };
    EXPECT_EQ(game.runDungeon(), 1);
    ASSERT_EQ(corner.size(), 14u);
    auto grey = [](int v) { return kCockpit + static_cast<Colour>(v * 0x010101); };
    EXPECT_EQ(corner[1], kCockpit);     // asked for in frame 1, shown from frame 2
    EXPECT_EQ(corner[5], grey(102));    // 250 ms: rising
    EXPECT_EQ(corner[10], grey(204));   // 500 ms: the top
    EXPECT_EQ(corner[11], grey(184));   // 550 ms: falling (511 - 281) * 4 / 5
    EXPECT_EQ(corner[12], kCockpit);    // not asked for in frame 11
    // The rectangle's own corner and the pixel beside it.
    EXPECT_EQ(Presented(233, 10), kCockpit);
  });
}

}  // namespace
