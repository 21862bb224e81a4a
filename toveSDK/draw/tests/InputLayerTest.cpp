#include "toveSDK/draw/Layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/input/testing/EventInjection.h"
#include "platform/input/Mouse.h"
#include "platform/video/Video.h"
#include "toveSDK/draw/DIB32.h"
#include "toveSDK/draw/FastDraw.h"
#include "toveSDK/frame/AppBase.h"
#include "testing/FreshProcess.h"
#include "testing/InputApp.h"
#include "platform/video/testing/TestDisplay.h"

namespace {

smart_ptr<CPlaneBase> CursorPicture(DWORD colour) {
  auto* dib = new CDIB32();
  dib->CreateSurface(16, 16, false);
  dib->SetColorKeyRGB(0, 0, 0);
  dib->GetDIB32BasePtr()->Clear(colour);
  return smart_ptr<CPlaneBase>(dib);
}

DWORD Pixel(CDIB32& dib, int x, int y) { return dib.GetDIB32BasePtr()->GetPixel(x, y); }

TEST(InputLayer, ShowingTellsTheWindowOnlyOfChangesButSetPlaneAlways) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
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
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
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
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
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
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp&) {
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
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp&) {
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

// A layer of any list that notes which of its draws ran.
struct CListLayer : CLayerBase {
  CListLayer(std::string* log, char name) : log(log), name(name) {}
  void OnDraw(HDC dc) override {
    if (dc != nullptr) log->push_back(name);
  }
  void OnDraw(CPlaneBase* target) override {
    if (target != nullptr) log->push_back(name);
  }
  using CLayerBase::OnDraw;
  std::string* log;
  char name;
};

TEST(InputLayer, TheListsRunNormalThenDeviceContextThenAfterLayers) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp&) {
    CFastDraw draw;
    ASSERT_EQ(draw.SetDisplay(false, 320, 240, 0), 0);
    std::string log;
    CRecordingLayer after(&log, 'A');  // registers itself first
    CListLayer dc(&log, 'D');
    CListLayer normal(&log, 'N');
    CListLayer off(&log, 'x');
    off.m_bEnable = false;
    draw.GetDCLayerList()->push_back(&dc);
    draw.GetDCLayerList()->push_back(&off);
    draw.GetLayerList()->push_back(&off);
    draw.GetLayerList()->push_back(&normal);
    draw.OnDraw();
    EXPECT_EQ(log, "NDA");
    // With the device context already out, only that list is left out.
    ASSERT_NE(draw.back_.BeginPaint(), nullptr);
    log.clear();
    draw.OnDraw();
    EXPECT_EQ(log, "NA");
    draw.back_.EndPaint();
    draw.GetLayerList()->clear();
    draw.GetDCLayerList()->clear();
  }));
}

// --- the cursor in a presented frame ------------------------------------------------

// The picture the window shows after a present (XRGB8888 rows).
struct CShown {
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  bool Read(const CTestDisplay& screen) { return screen.Shown(&pixels, &width, &height); }
  // The pixel's colour as 0xRRGGBB, cut to what RGB565 keeps.
  std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xF8FCF8; }
};
constexpr std::uint32_t kRed = 0xF80000, kBlue = 0x0000F8, kGreen = 0x00FC00;

// A 16x16 cursor picture: red with its bottom-right quarter in the key colour
// (black), so keyed drawing shows through there.
smart_ptr<CPlaneBase> KeyedCursor() {
  auto* p = new CFastPlane();
  EXPECT_EQ(p->CreateSurface(16, 16, false), 0);
  p->SetFillColor(RGB(255, 0, 0));
  p->Clear();
  const RECT hole{8, 8, 16, 16};
  p->SetFillColor(RGB(0, 0, 0));
  p->Clear(&hole);
  p->SetColorKeyRGB(0, 0, 0);
  return smart_ptr<CPlaneBase>(p);
}

// The display manager of a 320x240 window with read-back on, its frame drawn
// blue (fill colour green, which only offset strips show).
class CPresentFixture {
 public:
  CPresentFixture() {
    screen.KeepShown(true);
    EXPECT_EQ(draw.SetDisplay(false, 320, 240, 0), 0);
  }
  // One frame: the game's drawing, then the present (layers on top).
  CShown Frame() {
    if (draw.IsLostCheckArmed()) draw.OnDraw();  // that present shows nothing
    draw.back_.SetFillColor(RGB(0, 0, 255));
    draw.back_.Clear();
    draw.back_.SetFillColor(RGB(0, 255, 0));
    const int before = screen.Presents();
    draw.OnDraw();
    CShown shown;
    EXPECT_EQ(screen.Presents(), before + 1);
    EXPECT_TRUE(shown.Read(screen));
    return shown;
  }
  CTestDisplay screen;  // before the manager, which opens the display through it
  CFastDraw draw;
};

// Where the cursor's top-left corner lands in the shown picture, and what
// must be seen around it.
void ExpectCursorAt(const CShown& s, int left, int top) {
  SCOPED_TRACE(testing::Message() << "cursor at " << left << "," << top);
  EXPECT_EQ(s.At(left, top), kRed);
  EXPECT_EQ(s.At(left + 7, top + 15), kRed);
  EXPECT_EQ(s.At(left + 15, top + 7), kRed);
  EXPECT_EQ(s.At(left + 8, top + 8), kBlue);    // the key colour: the frame shows
  EXPECT_EQ(s.At(left + 15, top + 15), kBlue);
  EXPECT_EQ(s.At(left - 1, top), kBlue);
  EXPECT_EQ(s.At(left, top - 1), kBlue);
  EXPECT_EQ(s.At(left + 16, top), kBlue);
  EXPECT_EQ(s.At(left, top + 16), kBlue);
}

int CountRed(const CShown& s) {
  int n = 0;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) n += s.At(x, y) == kRed;
  }
  return n;
}

TEST(InputLayerPresent, TheShownFrameHasTheCursorAtTheMouseLessTheHotSpot) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    CPresentFixture f;
    CMouseLayer layer;
    layer.SetPlane(KeyedCursor(), 8, 8);
    app.Move(100, 50);
    CShown s = f.Frame();
    ASSERT_EQ(s.width, 320);
    ASSERT_EQ(s.height, 240);
    ExpectCursorAt(s, 92, 42);
    EXPECT_EQ(CountRed(s), 16 * 16 - 8 * 8);
    EXPECT_TRUE(app.GetMyWindow()->IsSoftwareCursor());

    // The next frame follows the mouse; nothing stays behind.
    app.Move(315, 235);  // partly beyond the right and bottom edges: clipped
    s = f.Frame();
    EXPECT_EQ(s.At(307, 227), kRed);
    EXPECT_EQ(s.At(319, 234), kRed);
    EXPECT_EQ(s.At(314, 239), kRed);
    EXPECT_EQ(s.At(315, 235), kBlue);
    EXPECT_EQ(s.At(92, 42), kBlue);
    EXPECT_EQ(CountRed(s), 13 * 13 - 5 * 5);

    // Hidden: the frame alone.
    layer.Show(false);
    EXPECT_EQ(CountRed(f.Frame()), 0);
    layer.Show(true);
    EXPECT_EQ(CountRed(f.Frame()), 13 * 13 - 5 * 5);
    // A layer that is not enabled is skipped by the present.
    layer.m_bEnable = false;
    EXPECT_EQ(CountRed(f.Frame()), 0);
  }));
}

TEST(InputLayerPresent, AboveTheClientAreaTheFrameIsShownWithoutTheCursor) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    CPresentFixture f;
    CMouseLayer layer;
    layer.SetPlane(KeyedCursor(), 0, 0);
    app.Move(40, -3);
    CShown s = f.Frame();
    EXPECT_EQ(CountRed(s), 0);
    EXPECT_TRUE(layer.IsSystemCursorVisible());
    EXPECT_FALSE(app.GetMyWindow()->IsSoftwareCursor());
    app.Move(40, 3);
    s = f.Frame();
    ExpectCursorAt(s, 40, 3);
    EXPECT_FALSE(layer.IsSystemCursorVisible());
  }));
}

// The screen offset moves the whole shown picture, the cursor with it, and
// the uncovered strips take the back plane's fill colour.
struct OffsetCase {
  int ox, oy;
};
constexpr OffsetCase kOffsets[] = {{8, 0}, {-8, 0}, {0, 6}, {-5, -7}};

TEST(InputLayerPresent, TheScreenOffsetMovesTheCursorWithTheFrame) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    CPresentFixture f;
    CMouseLayer layer;
    layer.SetPlane(KeyedCursor(), 8, 8);
    app.Move(100, 50);
    for (const OffsetCase& c : kOffsets) {
      SCOPED_TRACE(testing::Message() << "offset " << c.ox << "," << c.oy);
      f.draw.SetOffset(c.ox, c.oy);
      const CShown s = f.Frame();
      ExpectCursorAt(s, 92 + c.ox, 42 + c.oy);
      EXPECT_EQ(CountRed(s), 16 * 16 - 8 * 8);
      // A strip uncovered by the offset.
      if (c.ox > 0) {
        EXPECT_EQ(s.At(c.ox - 1, 120), kGreen);
      } else if (c.ox < 0) {
        EXPECT_EQ(s.At(320 + c.ox, 120), kGreen);
      }
      if (c.oy > 0) {
        EXPECT_EQ(s.At(160, c.oy - 1), kGreen);
      } else if (c.oy < 0) {
        EXPECT_EQ(s.At(160, 240 + c.oy), kGreen);
      }
      EXPECT_EQ(s.At(160, 120), kBlue);
    }
    f.draw.SetOffset(0, 0);
    ExpectCursorAt(f.Frame(), 92, 42);
  }));
}

TEST(InputLayerPresent, AnAlphaCursorIsBlendedByItsAlpha) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    CPresentFixture f;
    // Left half opaque white, right half fully transparent white.
    std::vector<std::uint32_t> argb(16 * 16);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) argb[y * 16 + x] = (x < 8 ? 0xFF000000u : 0x00000000u) | 0xFFFFFF;
    }
    SurfaceInfo picture;
    picture.valid = true;
    picture.pixels = reinterpret_cast<BYTE*>(argb.data());
    picture.pitch = 16 * 4;
    picture.rect = {0, 0, 16, 16};
    auto* cursor = new CFastPlane();
    ASSERT_EQ(cursor->LoadAlphaPicture(picture), 0);
    ASSERT_TRUE(cursor->HasAlpha());
    CMouseLayer layer;
    layer.SetPlane(smart_ptr<CPlaneBase>(cursor), 2, 3);
    app.Move(60, 70);
    const CShown s = f.Frame();
    EXPECT_EQ(s.At(58, 67), 0xF8FCF8u);  // opaque white
    EXPECT_EQ(s.At(65, 82), 0xF8FCF8u);
    EXPECT_EQ(s.At(66, 67), kBlue);  // transparent: the frame
    EXPECT_EQ(s.At(73, 82), kBlue);
    EXPECT_EQ(s.At(57, 67), kBlue);
  }));
}

TEST(InputLayerPresent, FullScreenDrawsAtTheMouseInThePicturesCoordinates) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    CTestDisplay screen;
    screen.KeepShown(true);
    CFastDraw draw;
    ASSERT_EQ(draw.SetDisplay(true, 640, 480, 16), 0);
    ASSERT_TRUE(draw.IsFullScreen());
    CMouseLayer layer;
    layer.SetPlane(KeyedCursor(), 8, 8);
    // Somewhere inside the display; the shown picture is the logical one.
    SIZE px{0, 0};
    ASSERT_TRUE(GetWindowPixelSize(app.GetHWnd(), &px));
    app.Move(px.cx / 2, px.cy / 2);
    POINT mouse{};
    ASSERT_TRUE(GetCursorPos(&mouse));
    if (draw.IsLostCheckArmed()) draw.OnDraw();
    draw.back_.SetFillColor(RGB(0, 0, 255));
    draw.back_.Clear();
    draw.OnDraw();
    CShown s;
    ASSERT_TRUE(s.Read(screen));
    // The window shows the 640x480 picture scaled into the display, centred:
    // look at the middles of picture pixels away from the cursor's edges.
    const double scale = std::min(s.width / 640.0, s.height / 480.0);
    const double ox = (s.width - 640 * scale) / 2, oy = (s.height - 480 * scale) / 2;
    auto at = [&](int x, int y) {
      return s.At(static_cast<int>((x + 0.5) * scale + ox), static_cast<int>((y + 0.5) * scale + oy));
    };
    const int left = mouse.x - 8, top = mouse.y - 8;
    EXPECT_EQ(at(left + 2, top + 2), kRed);
    EXPECT_EQ(at(left + 5, top + 12), kRed);
    EXPECT_EQ(at(left + 12, top + 4), kRed);
    EXPECT_EQ(at(left + 12, top + 12), kBlue);  // the key colour
    EXPECT_EQ(at(left - 3, top + 5), kBlue);
    EXPECT_EQ(at(left + 5, top + 19), kBlue);
    EXPECT_FALSE(layer.IsSystemCursorVisible());
  }));
}

}  // namespace
