// The display manager inside a real application window: it joins the
// window's hook chain, presents into the window's own SDL window, and sees
// activation through the chain.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/testing/ManualClock.h"
#include "platform/core/Window.h"
#include "platform/video/Video.h"
#include "toveSDK/draw/FastDraw.h"
#include "toveSDK/frame/AppBase.h"
#include "platform/video/testing/TestDisplay.h"

namespace {

struct WindowApp : CAppBase {
  bool IsThreadExecute() override { return true; }
};

TEST(FastDrawWindow, HookChainAndPresentInTheApplicationWindow) {
  CManualTimeSource clock;
  ITimeSource* previous = SetTimeSource(&clock);
  WindowApp app;
  CWindowOption option;
  option.caption = "draw";
  option.classname = "TOVEDRAWTEST";
  option.width = 320;
  option.height = 240;
  option.style = WS_OVERLAPPED;
  ASSERT_EQ(app.GetMyWindow()->Create(option), 0);
  CAppManager::Add(&app);
  {
    CTestDisplay screen;
    screen.KeepShown(true);
    CFastDraw draw;  // the window of the calling thread's application
    EXPECT_EQ(draw.GetHWnd(), app.GetHWnd());
    ASSERT_EQ(draw.SetDisplay(false, 320, 240, 0), 0);
    draw.back_.SetFillColor(RGB(255, 0, 0));
    draw.back_.Clear();
    draw.OnDraw();
    std::vector<std::uint32_t> shown;
    int w = 0, h = 0;
    ASSERT_TRUE(screen.Shown(&shown, &w, &h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(shown[0] & 0xF80000, 0xF80000u);
    // Activation reaches the display manager through the window's chain.
    SendMessage(app.GetHWnd(), WM_ACTIVATEAPP, 1, 0);
    EXPECT_TRUE(draw.IsLostCheckArmed());
    draw.OnDraw();  // pumps, finds nothing lost, shows nothing this frame
    EXPECT_FALSE(draw.IsLostCheckArmed());
  }
  CAppManager::Remove(&app);
  SetTimeSource(previous);
}

}  // namespace
