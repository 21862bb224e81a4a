#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/image/BmpImage.h"
#include "platform/video/Video.h"
#include "testing/BoundDisplay.h"
#include "testing/TempGameFolder.h"
#include "toveSDK/draw/DIB32.h"
#include "toveSDK/draw/FastDraw.h"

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

}  // namespace
