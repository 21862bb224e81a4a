// The 40 x 40 face picture of a character, drawn from its picture file on a
// display-format plane (an RGB565 display bound for the test).
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "game/rules/DungeonCharacter.h"
#include "platform/image/BmpImage.h"
#include "testing/BoundDisplay.h"
#include "testing/TempGameFolder.h"
#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/frame/ErrorLog.h"

#include <sys/stat.h>

namespace {

class CharacterFaceTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_.Enter(); }
  std::string Picture(int w, int h) {
    const std::string name = std::to_string(w) + "x" + std::to_string(h) + ".bmp";
    const std::vector<std::uint32_t> white(static_cast<std::size_t>(w) * h, 0xFFFFFF);
    folder_.Write(name, BmpEncode24(w, h, white.data()));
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

  tove_testing::BoundDisplay display_;  // RGB565, as the game's faces are drawn
  tove_testing::TempGameFolder folder_{"rules-face"};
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

TEST_F(CharacterFaceTest, OnlyPicturesInsideTheGameFolderAreOpened) {
  // A real picture one folder up and by its absolute path: a save file
  // naming it keeps the black face; the same picture inside is drawn.
  tove_testing::TempGameFolder outside{"rules-face-outside"};
  const std::vector<std::uint32_t> white(40 * 40, 0xFFFFFF);
  const std::string absolute = outside.Write("face.bmp", BmpEncode24(40, 40, white.data()));
  folder_.Write("sub/face.bmp", BmpEncode24(40, 40, white.data()));
  const std::string up = "../" + outside.Path().substr(outside.Path().rfind('/') + 1) + "/face.bmp";
  for (const std::string& path : {up, absolute, outside.GamePath() + "\\face.bmp", std::string("sub/../../face.bmp")}) {
    SCOPED_TRACE(path);
    CDungeonCharacter c(true);
    std::istringstream save("CharaPic=" + path + "\n\n");
    c.read(save);
    EXPECT_EQ(c.getCharaPic(), path);
    ExpectCovered(c.face.Get(), 0, 0, 0, 0);
  }
  CDungeonCharacter c(true);
  c.setCharaPic("sub/face.bmp");
  ExpectCovered(c.face.Get(), 0, 0, 40, 40);
}

TEST_F(CharacterFaceTest, RefusedPicturesAreToldWithTheirNameAndReason) {
  const std::vector<std::uint32_t> white(40 * 40, 0xFFFFFF);
  const std::vector<std::uint8_t> whole = BmpEncode24(40, 40, white.data());
  folder_.Write("face/cut.bmp", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 30));
  folder_.Write("face/junk.bmp", std::string(500, 'j'));
  ASSERT_EQ(mkfifo((folder_ / "face/pipe.bmp").c_str(), 0600), 0);
  struct Case {
    const char* path;
    const char* text;
  } cases[] = {
      {"face/none.bmp", "CDIB32::Load face/none.bmp: ファイルがない"},
      {"face/cut.bmp", "CDIB32::Load face/cut.bmp: 読める形式の画像でない"},
      {"face/junk.bmp", "CDIB32::Load face/junk.bmp: 読める形式の画像でない"},
      {"face/pipe.bmp", "CDungeonCharacter::setCharaPic face/pipe.bmp: 開けない (not a regular file)"},
      {"../face.bmp", "CDungeonCharacter::setCharaPic ../face.bmp: ゲームのフォルダの外を指す"},
      {"/etc/face.bmp", "CDungeonCharacter::setCharaPic /etc/face.bmp: ゲームのフォルダの外を指す"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // As a save file names it.
    CDungeonCharacter character(true);
    Err.OutString("");
    std::istringstream save(std::string("CharaPic=") + c.path + "\n\n");
    character.read(save);
    EXPECT_EQ(Err.GetLastMessage(), c.text);
    ExpectCovered(character.face.Get(), 0, 0, 0, 0);
  }
}

}  // namespace
