// The 40 x 40 face picture of a character, drawn from its picture file on a
// display-format plane (an RGB565 display bound for the test).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/rules/DungeonCharacter.h"
#include "platform/core/Clock.h"
#include "platform/fs/Path.h"
#include "platform/video/Video.h"
#include "toveSDK/draw/FastDraw.h"
#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/frame/AppBase.h"
#include "toveSDK/frame/File.h"

namespace {

struct FaceApp : CAppBase {
  bool IsThreadExecute() override { return true; }
};

// A 24-bit bottom-up BMP of one colour.
void WriteSolidBmp(const std::string& path, int w, int h, uint32_t rgb) {
  const int row = (w * 3 + 3) & ~3;
  std::vector<unsigned char> f(54 + static_cast<size_t>(row) * h, 0);
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[static_cast<size_t>(at + i)] = static_cast<unsigned char>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, static_cast<uint32_t>(f.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  f[26] = 1;
  f[28] = 24;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &f[54 + static_cast<size_t>(y) * row + static_cast<size_t>(x) * 3];
      p[0] = rgb & 0xFF;
      p[1] = (rgb >> 8) & 0xFF;
      p[2] = (rgb >> 16) & 0xFF;
    }
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()),
                                              static_cast<std::streamsize>(f.size()));
}

class CharacterFaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetTimeSource(&clock_);
    CAppManager::Add(&app_);
    VideoSetDisplayFormat(VideoDisplayFormat::RGB565);
    draw_ = new CFastDraw(nullptr);
    ASSERT_EQ(draw_->SetDisplay(false, 320, 240, 0), 0);
    dir_ = std::filesystem::temp_directory_path() / ("rules_face_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    savedFolder_ = CFile::GetCurrentFolder();
    CFile::SetCurrentFolder(platform::fs::FromNativePath(dir_.string()));
  }
  void TearDown() override {
    delete draw_;
    CAppManager::Remove(&app_);
    SetTimeSource(previous_);
    CFile::SetCurrentFolder(savedFolder_);
    std::filesystem::remove_all(dir_);
  }
  std::string Picture(int w, int h) {
    const std::string name = std::to_string(w) + "x" + std::to_string(h) + ".bmp";
    WriteSolidBmp((dir_ / name).string(), w, h, 0xFFFFFF);
    return name;
  }
  // The rows and columns of the face that the picture covers.
  static void ExpectCovered(CFastPlane* face, int left, int top, int right, int bottom) {
    int w = 0, h = 0;
    face->GetSize(&w, &h);
    ASSERT_EQ(w, 40);
    ASSERT_EQ(h, 40);
    // Every pixel would be slow through GetPixel; the edges of the covered
    // area, the face's own edges and its middle show any misplacement.
    auto samples = [](int from, int to) {
      std::vector<int> at;
      for (int v : {0, 1, from - 1, from, to - 1, to, 20, 38, 39}) {
        if (v >= 0 && v < 40) at.push_back(v);
      }
      return at;
    };
    for (int y : samples(top, bottom)) {
      for (int x : samples(left, right)) {
        const bool inside = x >= left && x < right && y >= top && y < bottom;
        EXPECT_EQ(face->GetPixel(x, y) != 0, inside) << x << "," << y;
      }
    }
  }

  FaceApp app_;
  CManualTimeSource clock_;
  ITimeSource* previous_ = nullptr;
  CFastDraw* draw_ = nullptr;
  std::filesystem::path dir_;
  std::string savedFolder_;
};

TEST_F(CharacterFaceTest, PicturesAreCentredOrShrunk) {
  struct Case {
    int w, h;
    int left, top, right, bottom;
  };
  const Case cases[] = {
      {20, 30, 10, 5, 30, 35}, {80, 80, 0, 0, 40, 40}, {100, 50, 0, 10, 40, 30},
      {30, 60, 10, 0, 30, 40}, {60, 120, 0, 0, 40, 40},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h));
    CDungeonCharacter c(true);
    c.setCharaPic(Picture(k.w, k.h));
    EXPECT_EQ(c.getCharaPic(), std::to_string(k.w) + "x" + std::to_string(k.h) + ".bmp");
    ExpectCovered(c.face.Get(), k.left, k.top, k.right, k.bottom);
  }
}

TEST_F(CharacterFaceTest, MissingPicturesAndPeerBlocksLeaveABlackFace) {
  CDungeonCharacter c(true);
  c.setCharaPic(Picture(40, 40));
  ExpectCovered(c.face.Get(), 0, 0, 40, 40);
  c.setCharaPic("none.bmp");
  ExpectCovered(c.face.Get(), 0, 0, 0, 0);
  c.setCharaPic(Picture(40, 40));
  c.clear();
  ExpectCovered(c.face.Get(), 0, 0, 0, 0);

  // A block from another player names a path on its machine: it is kept as
  // text but never opened here.
  std::istringstream block("CharaPic=" + Picture(40, 40) + "\n\n");
  c.readFromPeer(block);
  EXPECT_EQ(c.getCharaPic(), "40x40.bmp");
  ExpectCovered(c.face.Get(), 0, 0, 0, 0);
  std::istringstream save("CharaPic=40x40.bmp\n\n");
  c.read(save);
  ExpectCovered(c.face.Get(), 0, 0, 40, 40);
}

}  // namespace
