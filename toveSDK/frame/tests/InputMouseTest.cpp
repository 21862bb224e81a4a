#include "toveSDK/frame/Mouse.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/input/testing/EventInjection.h"
#include "platform/input/Mouse.h"
#include "toveSDK/frame/AppBase.h"
#include "testing/FreshProcess.h"
#include "testing/InputApp.h"

namespace {

TEST(InputMouse, WindowedPositionIsClientAndOutsideLetsTheButtonsGo) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    CMouse mouse;
    app.Move(100, 50);
    int x = 0, y = 0;
    mouse.GetXY(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    RECT rc;
    GetWindowRect(app.GetHWnd(), &rc);
    POINT p;
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, rc.left + 100);
    EXPECT_EQ(p.y, rc.top + 50);

    // Button word: 1 right, 2 left, 3 both.
    int b = 0;
    app.Button(1, true, 100, 50);
    mouse.GetInfo(x, y, b);
    EXPECT_EQ(b, 1);
    app.Button(0, true, 100, 50);
    mouse.GetInfo(x, y, b);
    EXPECT_EQ(b, 3);
    app.Button(1, false, 100, 50);
    mouse.GetInfo(x, y, b);
    EXPECT_EQ(b, 2);

    // Outside the client area: negative coordinates, buttons let go...
    app.Move(-7, 20, kPushLeftButton);
    EXPECT_TRUE(mouse.LButton());
    mouse.GetXY(x, y);
    EXPECT_EQ(x, -7);
    EXPECT_EQ(y, 20);
    EXPECT_FALSE(mouse.LButton());
    // ...unless keep outside is set.
    mouse.SetOutsideKeep(true);
    app.Move(700, 20, kPushLeftButton);
    mouse.GetXY(x, y);
    EXPECT_EQ(x, 700);
    EXPECT_TRUE(mouse.LButton());
  }));
}

TEST(InputMouse, FullScreenPositionIsTheLogicalPictureAndNeverClears) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    SetFullScreenFlag(true);
    SetWindowFullScreen(app.GetHWnd(), true);
    CMouse mouse;
    SIZE px;
    ASSERT_TRUE(GetWindowPixelSize(app.GetHWnd(), &px));
    // The middle of the display is the middle of the 640x480 picture.
    app.Move(px.cx / 2, px.cy / 2, kPushRightButton);
    int x = 0, y = 0;
    mouse.GetXY(x, y);
    EXPECT_NEAR(x, 320, 1);
    EXPECT_NEAR(y, 240, 1);
    EXPECT_TRUE(mouse.RButton());
    // Moving the cursor to a logical position reads it back.
    mouse.SetXY(100, 60);
    mouse.GetXY(x, y);
    EXPECT_NEAR(x, 100, 1);
    EXPECT_NEAR(y, 60, 1);
    EXPECT_TRUE(mouse.RButton());
    // The display's top-left corner maps to the picture's, or to the left of
    // and above it when the picture is letterboxed.
    app.Move(0, 0, kPushRightButton);
    mouse.GetXY(x, y);
    EXPECT_LE(x, 0);
    EXPECT_LE(y, 0);
    EXPECT_TRUE(x == 0 || y == 0);
    EXPECT_TRUE(mouse.RButton());  // never cleared in full screen
    SetFullScreenFlag(false);
  }));
}

TEST(InputMouse, PlainMouseReportsEachPushOnce) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    CMouse mouse;
    bool l = false, r = false;
    app.Button(0, true);
    mouse.GetPushButton(l, r);
    EXPECT_TRUE(l);
    EXPECT_FALSE(r);
    mouse.GetPushButton(l, r);
    EXPECT_FALSE(l);
    mouse.ResetButton();  // held: pushed again
    mouse.GetPushButton(l, r);
    EXPECT_TRUE(l);
    // A click between two queries, on either button, is one push.
    for (int button : {0, 1}) {
      app.Button(button, false);
      mouse.GetPushButton(l, r);
      app.Button(button, true);
      app.Button(button, false);
      mouse.GetPushButton(l, r);
      EXPECT_EQ(l, button == 0);
      EXPECT_EQ(r, button == 1);
      mouse.GetPushButton(l, r);
      EXPECT_FALSE(l || r);
    }
  }));
}

TEST(InputMouse, SampledMouseHidesEdgesDuringItsGuardFrames) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    CMouseEx mouse;
    app.Move(30, 40, kPushLeftButton);  // held from before the first sample
    EXPECT_TRUE(mouse.IsGuardTime());
    mouse.Flush();
    bool l = false, r = false;
    mouse.GetPushButton(l, r);
    EXPECT_TRUE(l);  // the raw edge is there...
    EXPECT_FALSE(mouse.IsLPush());  // ...but hidden by the guard
    EXPECT_TRUE(mouse.IsGuardTime());
    mouse.Flush();
    EXPECT_FALSE(mouse.IsGuardTime());
    EXPECT_FALSE(mouse.IsLPush());
    int x = 0, y = 0;
    mouse.GetXY(x, y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);

    app.Button(0, false, 30, 40);
    mouse.Flush();
    EXPECT_TRUE(mouse.IsLUp());
    EXPECT_EQ(mouse.GetUpButton(l, r), 1);
    app.Button(0, true, 30, 40);
    mouse.Flush();
    EXPECT_TRUE(mouse.IsLPush());
    mouse.GetPushButton(l, r);  // asked twice in the frame: both times
    EXPECT_TRUE(l);
    mouse.GetPushButton(l, r);
    EXPECT_TRUE(l);
    mouse.Flush();
    EXPECT_FALSE(mouse.IsLPush());  // one frame only
    EXPECT_TRUE(mouse.LButton());

    // A click shorter than a frame (down and up between two samples) is
    // down in the next sample, pushed there, and let go in the one after.
    app.Button(1, true, 30, 40);
    app.Button(1, false, 30, 40);
    mouse.Flush();
    EXPECT_TRUE(mouse.IsRPush());
    EXPECT_TRUE(mouse.RButton());
    EXPECT_FALSE(mouse.IsLPush());
    mouse.Flush();
    EXPECT_FALSE(mouse.IsRPush());
    EXPECT_FALSE(mouse.RButton());
    EXPECT_TRUE(mouse.IsRUp());
    mouse.Flush();
    EXPECT_FALSE(mouse.IsRUp());
    // The left button, still held, let go and pressed again between two
    // samples: a new push, and held on.
    EXPECT_TRUE(mouse.LButton());
    app.Button(0, false, 30, 40);
    app.Button(0, true, 30, 40);
    mouse.Flush();
    EXPECT_TRUE(mouse.IsLPush());
    EXPECT_TRUE(mouse.LButton());
    mouse.Flush();
    EXPECT_FALSE(mouse.IsLPush());
    EXPECT_TRUE(mouse.LButton());

    // SetXY moves the sampled position at once.
    mouse.SetXY(5, 6);
    mouse.GetXY(x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    mouse.Flush();
    mouse.GetXY(x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
  }));
}

}  // namespace
