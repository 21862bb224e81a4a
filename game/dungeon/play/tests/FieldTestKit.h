// The floor's states under test: a main object in a running application
// with a 320x240 XRGB8888 display, the game input, sound effects recorded
// through the recording device of GameTestKit, and a frame that runs as the
// dungeon loop does (input, frame time, black picture, states, menus).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/DungeonSelect.h"
#include "game/flow/MusicService.h"
#include "game/flow/StateStack.h"
#include "game/flow/tests/GameTestKit.h"
#include "testing/FreshProcess.h"
#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/frame/StringHelpers.h"
#include "game/dungeon/play/MessageStates.h"

namespace tove_field_test {

constexpr int kDikUp = 200, kDikDown = 208, kDikLeft = 203, kDikRight = 205, kDikDecide = 44, kDikCancel = 45;

// Sound effects go to recording devices; music goes nowhere.
class EffectDevices : public IMusicDevices {
 public:
  EffectDevices() : stream("stream", log) {}
  CSoundBase& musicStream() override { return stream; }
  CSoundBase* newMidiOutput() override { return new tove_game_test::RecordingSound("midi", log); }
  void setSynthesizerVolume(double) override {}
  CSoundBase* soundEffect(int n) override {
    auto& e = effects[n];
    if (!e) e = std::make_unique<tove_game_test::RecordingSound>("se" + std::to_string(n), log);
    return e.get();
  }
  // The effects played since the last call, in order.
  std::vector<int> takeEffects() {
    std::vector<int> played;
    for (const std::string& entry : log) {
      if (entry.rfind("se", 0) == 0 && entry.find(".Play()") != std::string::npos) played.push_back(std::stoi(entry.substr(2)));
    }
    log.clear();
    return played;
  }

  std::vector<std::string> log;
  tove_game_test::RecordingSound stream;
  std::map<int, std::unique_ptr<tove_game_test::RecordingSound>> effects;
};

class Field {
 public:
  Field(tove_game_test::ScriptedApp& app, CDungeonMain& game, CManualTimeSource& clock)
      : app(app), game(game), clock(clock) {
    game.applyScreenMode();
    game.m_input.Set(new CDungeonInput(&game));
    app.focus();
    app.PumpMessages();
    game.m_music.Set(new CMusicService(game.m_soundMode, devices));
    game.beginPlay();
    game.m_viewFadeCounter = -1;
    game.beginFrame();
  }
  ~Field() {
    game.clearStates();
    game.m_music.Set(new CMusicService(game.m_soundMode, *game.m_soundDevices));
  }

  // One frame of the given milliseconds.
  void frame(int ms = 16) {
    app.PumpMessages();
    clock.Advance(ms);
    game.beginFrame();
    CFastPlane* back = game.getBackPlane();
    back->SetFillColor(background);
    back->Clear();
    game.updateStates();
    CDungeonSelect::updateAll(&game);
  }
  void frames(int n, int ms = 16) {
    for (int i = 0; i < n; ++i) frame(ms);
  }
  // Key events arrive at the next frame.
  void keyDown(int dik) { app.key(dik, true); }
  void keyUp(int dik) { app.key(dik, false); }
  // Pushed in one frame, let go in the next.
  void tap(int dik) {
    keyDown(dik);
    frame();
    keyUp(dik);
    frame();
  }
  CDungeonStateBase* top() { return game.getStateStack()->top(); }
  std::size_t depth() { return game.getStateStack()->entries().size(); }
  // A member with the given name and HP (maximum hpMax), added to the party.
  CDungeonCharacter* addMember(const std::string& name, int hp, int hpMax, int cp = 0, int cpMax = 0) {
    Count_Ptr<CDungeonCharacter> c(new CDungeonCharacter(false));
    c->setName(name);
    c->setHpMaxBase(hpMax);
    c->setCpMaxBase(cpMax);
    c->setHp(hp);
    c->setCp(cp);
    game.m_characters.push_back(c);
    game.m_party.push_back(static_cast<int>(game.m_characters.size()) - 1);
    return c.get();
  }

  // The key-in message on top, or null.
  CDungeonStateMessageWithKeyIn* topMessage() { return dynamic_cast<CDungeonStateMessageWithKeyIn*>(top()); }
  // Its whole text as Shift-JIS ("" without one).
  std::string topText() {
    CDungeonStateMessageWithKeyIn* m = topMessage();
    return m != nullptr ? ToMultiByte(m->message.text) : std::string();
  }
  // Frames of 100 ms until the key-in message on top has typed out, then
  // decide; its text.
  std::string readMessage() {
    CDungeonStateMessageWithKeyIn* m = topMessage();
    if (m == nullptr) return "(no message)";
    const std::string text = topText();
    for (int i = 0; i < 200 && top() == m; ++i) tap(kDikDecide);
    return text;
  }
  // Chooses item `index` of a freshly opened menu (after its input delay).
  void choose(int index) {
    frames(6);
    for (int i = 0; i < index; ++i) tap(kDikDown);
    tap(kDikDecide);
    frames(2);
  }

  // A 3 x 3 floor of open cells with the party on (1, 1) facing north;
  // the party's cell carries event number 7 with these events.
  void floorWithEvents(const std::vector<CFloorEventBase*>& events) {
    game.m_map.create(3, 3);
    game.m_map.setCell(1, 1, 7u << 16);
    for (CFloorEventBase* e : events) game.m_map.getFloorEvents(7).addEvent(e);
    game.m_x = game.m_y = 1;
    game.m_direction = 0;
    game.m_viewFadeCounter = -1;
  }

  COLORREF background = 0;  // the picture before the states draw
  tove_game_test::ScriptedApp& app;
  CDungeonMain& game;
  CManualTimeSource& clock;
  EffectDevices devices;
};

// Runs the body (field, main object) with a fresh main object of type Main
// and its field in a process of its own.
template <class Main = CDungeonMain, class Body>
void RunField(Body body) {
  auto run = [&] {
    tove_game_test::RunWithMain<Main>(
        VideoDisplayFormat::XRGB8888, [&](tove_game_test::ScriptedApp& app, Main& game, CManualTimeSource& clock) {
          Field field(app, game, clock);
          body(field, game);
        });
  };
  // TOVE_FIELD_INLINE=1 runs a single case in the test's own process, where
  // its failures are printed (one case at a time: the application is
  // process-wide).
  if (std::getenv("TOVE_FIELD_INLINE") != nullptr) {
    run();
    return;
  }
  IN_FRESH_PROCESS(run());
}

// The pixels of a plane's rectangle, row by row.
inline std::vector<COLORREF> Pixels(CFastPlane& plane, int left, int top, int width, int height) {
  std::vector<COLORREF> out;
  out.reserve(static_cast<size_t>(width) * height);
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x) out.push_back(plane.GetPixel(x, y) & 0xFFFFFF);
  return out;
}

}  // namespace tove_field_test
