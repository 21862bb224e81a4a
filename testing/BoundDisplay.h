// A display manager bound to the test's thread as the game has it: an
// application registered for the thread, the display in a chosen pixel
// format, a CFastDraw on a headless window shown through the test display
// (Screen(): what was shown, presents, refused full screen, lost surfaces),
// and a manual clock installed (so the manager's settle waits and any frame
// pacing take no real time).
// Everything comes undone when the object goes: the manager is deleted, the
// application removed, the clock put back and the display format set back
// to RGB565, the default every test starts from.
//
//   tove_testing::BoundDisplay display(VideoDisplayFormat::XRGB8888);
//   CFastPlane plane;  // planes now take the display's format
//   display.Clock().Advance(16);
//
// A display that cannot be set throws std::runtime_error.
#pragma once

#include <memory>

#include "platform/core/testing/ManualClock.h"
#include "platform/video/Video.h"
#include "platform/video/testing/TestDisplay.h"
#include "toveSDK/draw/FastDraw.h"
#include "toveSDK/frame/AppBase.h"

namespace tove_testing {

class BoundDisplay {
 public:
  // A windowed width x height display in `format`; width 0 leaves the
  // manager without a display mode (the test sets one itself). The clock
  // starts at `clockStart` ms.
  explicit BoundDisplay(VideoDisplayFormat format = VideoDisplayFormat::RGB565, int width = 320, int height = 240,
                        DWORD clockStart = 0);
  ~BoundDisplay();
  BoundDisplay(const BoundDisplay&) = delete;
  BoundDisplay& operator=(const BoundDisplay&) = delete;

  CFastDraw& Draw() { return *m_draw; }
  CFastDraw* operator->() { return m_draw.get(); }
  // The clock every GetTickCount/Sleep of the process reads while bound.
  CManualTimeSource& Clock() { return m_clock; }
  // The screen the manager shows into.
  CTestDisplay& Screen() { return m_screen; }

 private:
  // The thread's application entry; it runs for as long as the test does.
  struct App : CAppBase {
    bool IsThreadExecute() override { return true; }
  };

  CManualTimeSource m_clock;
  CScopedTimeSource m_clockInstalled{&m_clock};
  CTestDisplay m_screen;
  App m_app;
  std::unique_ptr<CFastDraw> m_draw;
};

}  // namespace tove_testing
