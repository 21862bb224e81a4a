#include "toveSDK/draw/Layer.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/input/EventInjection.h"
#include "toveSDK/draw/DIB32.h"
#include "toveSDK/draw/FastDraw.h"

#include <string>
#include "toveSDK/frame/AppBase.h"
#include "toveSDK/frame/tests/FreshProcess.h"

namespace {

class CLayerApp : public CAppBase {
 public:
  explicit CLayerApp(std::function<void(CLayerApp&)> body) : m_body(std::move(body)) {}
  int MainThread() override {
    m_body(*this);
    return 0;
  }
  void Move(int x, int y) {
    ASSERT_TRUE(PushMouseMotion(GetHWnd(), x, y, 0));
    PumpMessages();
  }

 private:
  std::function<void(CLayerApp&)> m_body;
};

void RunInApp(std::function<void(CLayerApp&)> body) {
  SetFullScreenFlag(false);
  CLayerApp app(std::move(body));
  EXPECT_EQ(app.Run(), 0);
}

smart_ptr<CPlaneBase> CursorPicture(DWORD colour) {
  auto* dib = new CDIB32();
  dib->CreateSurface(16, 16, false);
  dib->SetColorKeyRGB(0, 0, 0);
  dib->GetDIB32BasePtr()->Clear(colour);
  return smart_ptr<CPlaneBase>(dib);
}

DWORD Pixel(CDIB32& dib, int x, int y) { return dib.GetDIB32BasePtr()->GetPixel(x, y); }

TEST(InputLayer, ShowingTellsTheWindowOnlyOfChangesButSetPlaneAlways) {
  IN_FRESH_PROCESS(RunInApp([](CLayerApp& app) {
    CWindow* win = app.GetMyWindow();
    CMouseLayer layer;
    EXPECT_FALSE(layer.IsShown());
    layer.Show(true);
    EXPECT_TRUE(win->IsSoftwareCursor());
    win->SetSoftwareCursor(false);  // changed behind the layer's back
    layer.Show(true);               // no change: the window is not told
    EXPECT_FALSE(win->IsSoftwareCursor());
    layer.SetPlane(CursorPicture(0xFF0000), 8, 8);  // told again
    EXPECT_TRUE(win->IsSoftwareCursor());
    layer.Show(false);
    EXPECT_FALSE(win->IsSoftwareCursor());
    EXPECT_TRUE(layer.IsSystemCursorVisible());
  }));
}

TEST(InputLayer, CursorPictureLandsAtTheMouseLessTheHotSpot) {
  IN_FRESH_PROCESS(RunInApp([](CLayerApp& app) {
    CDIB32 back;
    ASSERT_EQ(back.CreateSurface(320, 240, false), 0);
    back.GetDIB32BasePtr()->Clear(0);
    CMouseLayer layer;
    layer.SetPlane(CursorPicture(0xFF0000), 8, 8);
    app.Move(100, 50);
    layer.OnDraw(static_cast<CPlaneBase*>(&back));
    EXPECT_EQ(Pixel(back, 92, 42) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(back, 107, 57) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(back, 91, 42) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel(back, 92, 41) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel(back, 108, 58) & 0xFFFFFF, 0u);
    EXPECT_FALSE(layer.IsSystemCursorVisible());
  }));
}

TEST(InputLayer, AboveTheClientAreaTheSystemCursorShowsAndNothingIsDrawn) {
  IN_FRESH_PROCESS(RunInApp([](CLayerApp& app) {
    CDIB32 back;
    ASSERT_EQ(back.CreateSurface(320, 240, false), 0);
    back.GetDIB32BasePtr()->Clear(0);
    CMouseLayer layer;
    layer.SetPlane(CursorPicture(0x00FF00), 0, 0);
    app.Move(20, -3);
    layer.OnDraw(static_cast<CPlaneBase*>(&back));
    EXPECT_TRUE(layer.IsSystemCursorVisible());
    EXPECT_FALSE(app.GetMyWindow()->IsSoftwareCursor());
    for (int x = 0; x < 40; ++x) ASSERT_EQ(Pixel(back, x, 0) & 0xFFFFFF, 0u) << x;
    app.Move(20, 3);  // back in: hidden again on the next frame
    layer.OnDraw(static_cast<CPlaneBase*>(&back));
    EXPECT_FALSE(layer.IsSystemCursorVisible());
    EXPECT_TRUE(app.GetMyWindow()->IsSoftwareCursor());
    EXPECT_EQ(Pixel(back, 20, 3) & 0xFFFFFF, 0x00FF00u);
  }));
}

TEST(InputLayer, WithoutADisplayManagerALayerIsInNoList) {
  IN_FRESH_PROCESS(RunInApp([](CLayerApp&) {
    CMouseLayer layer;
    CAfterLayer plain;
    EXPECT_TRUE(plain.m_bEnable);
    DrawLayerLists(nullptr);
  }));
}

struct CRecordingLayer : CAfterLayer {
  CRecordingLayer(std::string* log, char name) : log(log), name(name) {}
  void OnDraw(CPlaneBase* target) override {
    if (target != nullptr) log->push_back(name);
  }
  using CLayerBase::OnDraw;
  std::string* log;
  char name;
};

TEST(InputLayer, AfterLayersDrawInOrderOfMakingAndLeaveWhenDestroyed) {
  IN_FRESH_PROCESS(RunInApp([](CLayerApp&) {
    CFastDraw draw;
    ASSERT_EQ(CAppManager::GetFastDraw(), &draw);
    std::string log;
    auto* a = new CRecordingLayer(&log, 'A');
    CRecordingLayer b(&log, 'B');
    CRecordingLayer c(&log, 'C');
    c.m_bEnable = false;  // skipped
    DrawLayerLists(&draw);
    EXPECT_EQ(log, "AB");
    delete a;
    log.clear();
    DrawLayerLists(&draw);
    EXPECT_EQ(log, "B");
    EXPECT_EQ(draw.GetAfterLayerList()->size(), 2u);
  }));
}

}  // namespace
