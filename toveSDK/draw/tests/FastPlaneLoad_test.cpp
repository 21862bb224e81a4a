#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/BmpImage.h"
#include "platform/video/Video.h"
#include "testing/BoundDisplay.h"
#include "testing/TempGameFolder.h"
#include "toveSDK/draw/DIB32.h"
#include "toveSDK/draw/FastDraw.h"
#include "toveSDK/draw/tests/DIB32Fixture.h"

namespace {

std::vector<std::string> g_order;
struct OrderedPlane : CFastPlane {
  std::string name;
  int OnRestore() override {
    g_order.push_back(name);
    return 0;
  }
};

class PlaneLoadTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder_.Enter();  // data paths are resolved against the program's current folder
    // Magenta background (the key by position 0, 0), a white and a red pixel.
    std::vector<std::uint32_t> px(4 * 2, 0xFF00FF);
    px[1] = 0xFFFFFF;
    px[6] = 0xFF0000;
    folder_.Write(bmp_, BmpEncode24(4, 2, px.data()));
  }
  void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) { folder_.Write(name, bytes); }
  tove_testing::BoundDisplay display_;
  CFastDraw* draw_ = &display_.Draw();
  tove_testing::TempGameFolder folder_{"tove-planes"};
  std::string bmp_ = "face.bmp";
};

TEST_F(PlaneLoadTest, LoadConvertsAndKeysByTheFirstPixel) {
  CFastPlane p;
  ASSERT_EQ(p.Load(bmp_, false), 0);
  EXPECT_TRUE(p.IsLoaded());
  EXPECT_EQ(p.GetSurfaceType(), SURFACE_RGB565);
  int w = 0, h = 0;
  p.GetSize(&w, &h);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(p.GetPixel(1, 0), RGB(248, 252, 248));
  EXPECT_EQ(p.GetPixel(2, 1), RGB(248, 0, 0));
  EXPECT_EQ(p.GetColorKey(), 0xF81Fu);  // magenta at (0, 0)
  CFastPlane missing;
  EXPECT_NE(missing.Load("none.bmp", false), 0);
  EXPECT_FALSE(missing.IsLoaded());
}

TEST_F(PlaneLoadTest, PictureRoundTrip) {
  CFastPlane p;
  ASSERT_EQ(p.Load(bmp_, false), 0);
  CDIB32 pic;
  ASSERT_EQ(pic.CreateSurface(4, 2, false), 0);
  ASSERT_EQ(p.ToDIB(&pic, 0, 0), 0);
  const SurfaceInfo* info = pic.GetDIB32BasePtr()->GetSurfaceInfo();
  std::uint32_t v;
  std::memcpy(&v, info->pixels + 4, 4);
  EXPECT_EQ(v, 0x00F8FCF8u);  // widened without replication, alpha 0
  CFastPlane q;
  ASSERT_EQ(q.CreateSurface(4, 2, false), 0);
  ASSERT_EQ(q.FromDIB(&pic, 0, 0), 0);
  EXPECT_EQ(q.GetPixel(1, 0), RGB(248, 252, 248));
  CDIB32 empty;
  EXPECT_EQ(q.FromDIB(&empty, 0, 0), 1);
  EXPECT_EQ(q.ToDIB(&empty, 0, 0), 1);
  EXPECT_TRUE(CopyPlane32(&pic, &q, 0, 0));
  EXPECT_FALSE(CopyPlane32(&empty, &q, 0, 0));
}

TEST_F(PlaneLoadTest, LoadedPlanesComeBackFirst) {
  OrderedPlane blank, loaded;
  blank.name = "blank";
  loaded.name = "loaded";
  ASSERT_EQ(blank.CreateSurface(8, 8, false), 0);
  ASSERT_EQ(loaded.Load(bmp_, true), 0);
  // Scribble over the loaded picture: the restore reloads it from its file.
  loaded.SetFillColor(RGB(0, 0, 0));
  loaded.Clear();
  g_order.clear();
  VideoSetDisplayFormat(VideoDisplayFormat::XRGB8888);
  ASSERT_EQ(draw_->ChangeDisplay(false), 0);
  ASSERT_GE(g_order.size(), 2u);
  EXPECT_EQ(g_order[0], "loaded");
  EXPECT_EQ(loaded.GetSurfaceType(), SURFACE_XRGB8888);
  EXPECT_EQ(loaded.GetPixel(1, 0), RGB(255, 255, 255));  // reloaded at full depth
  EXPECT_TRUE(loaded.IsLoaded());
  EXPECT_EQ(loaded.GetColorKey(), 0xFF00FFu);
}

// An alpha picture ("kfa") loads into a plane of the alpha layout that
// pairs with the display: ARGB4565 on an RGB565 display (the colour word
// narrowed, the alpha in 4 bits in byte 2), ARGB8888 on a 32-bit one (the
// file's bytes unchanged). The plane has alpha, keys by its first pixel, and
// is loaded again in the new layout when the display changes.
TEST_F(PlaneLoadTest, AlphaPicturesTakeTheAlphaLayoutOfTheDisplay) {
  // 0xAARRGGBB: half, opaque, clear and a little alpha.
  const std::vector<std::uint32_t> px{0x80102030, 0xFF405060, 0x00708090, 0x12345678};
  const std::vector<std::uint8_t> file = dibtest::Kfa(2, 2, 0, 16, dibtest::PixelBytes(px));
  Put("a.kfa", file);

  struct Layout {
    VideoDisplayFormat display;
    int type;
    int cellBytes;    // bytes compared per pixel (byte 3 of ARGB4565 is unused)
    BYTE cells[4][4];
    int firstAlpha;   // GetPixelAlpha of the first pixel
    DWORD key;        // the first pixel as the key, in the plane's format
  };
  const Layout layouts[] = {
      {VideoDisplayFormat::RGB565, SURFACE_ARGB4565, 3,
       {{0x06, 0x11, 0x8}, {0x8C, 0x42, 0xF}, {0x12, 0x74, 0x0}, {0xAF, 0x32, 0x1}}, 0x8 * 16, 0x1106},
      {VideoDisplayFormat::XRGB8888, SURFACE_ARGB8888, 4,
       {{0x30, 0x20, 0x10, 0x80}, {0x60, 0x50, 0x40, 0xFF}, {0x90, 0x80, 0x70, 0x00}, {0x78, 0x56, 0x34, 0x12}},
       0x80, 0x102030},
  };
  auto expectLayout = [](CFastPlane& plane, const Layout& want, const char* how) {
    SCOPED_TRACE(how);
    EXPECT_EQ(plane.GetSurfaceType(), want.type);
    EXPECT_TRUE(plane.HasAlpha());
    int w = 0, h = 0;
    plane.GetSize(&w, &h);
    ASSERT_EQ(w, 2);
    ASSERT_EQ(h, 2);
    ASSERT_EQ(plane.Lock(), 0);
    const SurfaceInfo* info = plane.GetSurfaceInfo();
    for (int i = 0; i < 4; ++i) {
      const BYTE* cell = info->pixels + (i / 2) * info->pitch + (i % 2) * 4;
      for (int b = 0; b < want.cellBytes; ++b) EXPECT_EQ(cell[b], want.cells[i][b]) << "pixel " << i << " byte " << b;
    }
    plane.Unlock();
    EXPECT_EQ(plane.GetPixelAlpha(0, 0), want.firstAlpha);
    EXPECT_EQ(plane.GetColorKey(), want.key);
  };

  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.type);
    VideoSetDisplayFormat(layout.display);
    ASSERT_EQ(draw_->ChangeDisplay(false), 0);
    CFastPlane blank;
    ASSERT_EQ(blank.CreateSurface(3, 1, true), 0);
    EXPECT_EQ(blank.GetSurfaceType(), layout.type);
    CFastPlane plane;
    ASSERT_EQ(plane.Load("a.kfa", false), 0);
    EXPECT_TRUE(plane.IsLoaded());
    expectLayout(plane, layout, "loaded");
    CFastPlane direct;
    ASSERT_EQ(direct.LoadAlphaImage("a.kfa"), 0);
    EXPECT_EQ(direct.GetSurfaceType(), layout.type);
  }

  // Loaded on the 16-bit display, then the display goes to 32 bits.
  VideoSetDisplayFormat(VideoDisplayFormat::RGB565);
  ASSERT_EQ(draw_->ChangeDisplay(false), 0);
  CFastPlane plane;
  ASSERT_EQ(plane.Load("a.kfa", false), 0);
  VideoSetDisplayFormat(VideoDisplayFormat::XRGB8888);
  ASSERT_EQ(draw_->ChangeDisplay(false), 0);
  expectLayout(plane, layouts[1], "after the display change");
}

// What cannot become an alpha plane says why with the picture's own result,
// and leaves the plane unloaded.
TEST_F(PlaneLoadTest, AlphaPicturesThatCannotLoad) {
  const std::vector<std::uint8_t> lying = dibtest::Kfa(2, 2, 0, 1000, std::vector<std::uint8_t>(16, 0xAB));
  Put("lying.kfa", lying);
  const std::vector<std::uint8_t> good = dibtest::Kfa(1, 1, 0, 4, {1, 2, 3, 4});
  Put("good.kfa", good);
  struct Case {
    const char* file;
    int expect;
  } cases[] = {{"none.kfa", 1}, {"lying.kfa", 3}};
  for (const Case& c : cases) {
    CFastPlane plane;
    EXPECT_EQ(plane.Load(c.file, false), c.expect) << c.file;
    EXPECT_FALSE(plane.IsLoaded()) << c.file;
    EXPECT_FALSE(plane.HasAlpha()) << c.file;
  }
  // A good picture with no display to pair an alpha layout with: a thread
  // that has no display manager bound.
  int result = -1;
  bool loaded = true;
  int type = -1;
  std::thread([&] {
    CFastPlane plane;
    result = plane.Load("good.kfa", false);
    loaded = plane.IsLoaded();
    type = plane.GetSurfaceType();
  }).join();
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(type, SURFACE_NONE);
}

}  // namespace
