// A running application for input tests: the body runs as the game's main
// routine does (the application window exists and is bound to the thread),
// and the helpers put SDL events into the real queue and pump them through
// the window's hook chain, one frame at a time.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/input/testing/EventInjection.h"
#include "toveSDK/frame/AppBase.h"
#include "toveSDK/frame/Window.h"

class CInputApp : public CAppBase {
 public:
  explicit CInputApp(std::function<void(CInputApp&)> body) : m_body(std::move(body)) {}
  int MainThread() override {
    m_body(*this);
    return 0;
  }
  // One frame of input: events become messages and pass the hook chain
  // (SDL's joystick update runs here too).
  void Frame() { PumpMessages(); }
  void Key(int dik, bool down) {
    ASSERT_TRUE(PushKeyEvent(GetHWnd(), dik, down));
    Frame();
  }
  // Focus gained brings WM_ACTIVATEAPP (activated) through the chain.
  void Focus(bool gained) {
    ASSERT_TRUE(PushFocusEvent(GetHWnd(), gained));
    Frame();
  }
  void Move(int x, int y, unsigned buttons = 0) {
    ASSERT_TRUE(PushMouseMotion(GetHWnd(), x, y, buttons));
    Frame();
  }
  void Button(int button, bool down, int x = 10, int y = 10) {
    ASSERT_TRUE(PushMouseButton(GetHWnd(), button, down, x, y));
    Frame();
  }

 private:
  std::function<void(CInputApp&)> m_body;
};

// Runs the body in a windowed application and checks that it ends cleanly.
inline void RunInInputApp(std::function<void(CInputApp&)> body) {
  SetFullScreenFlag(false);
  CInputApp app(std::move(body));
  EXPECT_EQ(app.Run(), 0);
}

// A hook that records the messages that reach it (a place in the hook chain).
struct CMessageLog : CWinHook {
  LRESULT WndProc(HWND, UINT message, WPARAM, LPARAM) override {
    seen.push_back(message);
    return 0;
  }
  bool Saw(UINT m) const {
    for (UINT s : seen) {
      if (s == m) return true;
    }
    return false;
  }
  std::vector<UINT> seen;
};
