// Fixtures of the game's tests beside the test kit's: a recording sound
// device and the scripted application that runs a whole main object.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/testing/ManualClock.h"
#include "platform/input/testing/EventInjection.h"
#include "platform/video/Video.h"
#include "platform/video/testing/TestDisplay.h"
#include "toveSDK/draw/FastDraw.h"
#include "toveSDK/frame/AppBase.h"
#include "toveSDK/frame/File.h"
#include "testing/TempGameFolder.h"
#include "toveSDK/sound/SoundBase.h"

namespace tove_game_test {

// A sound device that logs every call as "name.Call(argument)" into a
// shared log and plays nothing. Open fails for the names in failOpen.
class RecordingSound : public CSoundBase {
 public:
  RecordingSound(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
  ~RecordingSound() override { note("Deleted", ""); }
  int Open(const char* file) override {
    note("Open", file);
    for (const std::string& f : failOpen) {
      if (f == file) return 1;
    }
    return 0;
  }
  int Close() override { return note("Close", ""); }
  int Play() override {
    playing = true;
    return note("Play", "");
  }
  int Resume() override { return note("Resume", ""); }
  int Stop() override {
    playing = false;
    return note("Stop", "");
  }
  int Pause() override { return note("Pause", ""); }
  bool IsPlaying() override { return playing; }
  bool IsLooping() override { return looping; }
  int SetLooping(bool loop) override {
    looping = loop;
    return note("SetLooping", loop ? "1" : "0");
  }
  int GetCurrentPos() override { return -1; }
  int SetCurrentPos(int) override { return -1; }
  int GetLength() override { return -1; }
  int SetVolume(int v) override {
    volume = v;
    return note("SetVolume", std::to_string(v));
  }
  int GetVolume() override { return volume; }

  std::vector<std::string> failOpen;
  bool playing = false;
  bool looping = false;
  int volume = 0;

 private:
  int note(const char* call, const std::string& argument) {
    m_log.push_back(m_name + "." + call + "(" + argument + ")");
    return 0;
  }
  std::string m_name;
  std::vector<std::string>& m_log;
};

// A running application for whole screens: the window exists and the
// application is bound to the thread while the body runs (as the game's
// main routine). onPump is asked at every PumpMessages with the pump's
// number (1 first); it may put input events in (they arrive at the next
// pump) and answers false to close the window from then on.
class ScriptedApp : public CAppBase {
 public:
  explicit ScriptedApp(std::function<void(ScriptedApp&)> body) : m_body(std::move(body)) {}
  int MainThread() override {
    m_body(*this);
    return 0;
  }
  bool IsThreadExecute() override {
    if (m_closed || !CAppBase::IsThreadExecute()) return false;
    ++m_pumps;
    if (onPump && !onPump(m_pumps)) m_closed = true;
    return !m_closed;
  }
  // Input for the next pump.
  void key(int dik, bool down) { EXPECT_TRUE(PushKeyEvent(GetHWnd(), dik, down)); }
  void focus() { EXPECT_TRUE(PushFocusEvent(GetHWnd(), true)); }
  int pumps() const { return m_pumps; }

  std::function<bool(int pump)> onPump;

 private:
  std::function<void(ScriptedApp&)> m_body;
  int m_pumps = 0;
  bool m_closed = false;
};

// The test display of the running RunWithMain: what was presented, and how often.
inline CTestDisplay*& CurrentTestDisplay() {
  static CTestDisplay* display = nullptr;
  return display;
}
inline int PresentCount() { return CurrentTestDisplay()->Presents(); }
inline bool ReadPresented(std::vector<std::uint32_t>* pixels, int* width, int* height) {
  return CurrentTestDisplay()->Shown(pixels, width, height);
}

// Runs the body with a main object of type Main in a ScriptedApp (its
// application pointer set), in a temporary game folder, on a stepped clock
// (time moves when the game sleeps: the frame wait), with the presented
// pictures read back.
template <class Main, class Body>
void RunWithMain(VideoDisplayFormat format, Body body) {
  SetFullScreenFlag(false);
  ScriptedApp app([&](ScriptedApp& self) {
    tove_testing::TempGameFolder folder("tove-game");
    folder.Enter();
    CManualTimeSource clock(5000);
    CScopedTimeSource useClock(&clock);
    VideoSetDisplayFormat(format);
    CTestDisplay display;
    display.KeepShown(true);
    CurrentTestDisplay() = &display;
    Main game;
    game.m_app = &self;
    body(self, game, clock);
  });
  EXPECT_EQ(app.Run(), 0);
}

}  // namespace tove_game_test
