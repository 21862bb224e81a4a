// The battle pictures as the generator writes them (the BATTLE makers run
// into a temporary folder): what the battle's drawing needs of them.
// - Enemy pictures are keyed on black: no pixel of the body may turn into
//   the key on a 16-bit display (565 or 555), the picture is the 180 x 180 view and the
//   creature fills a fair part of it.
// - Pictures the battle adds onto the screen (spell, hit and enemy-attack
//   pictures, slash strokes) fade to black at their borders, or a hard
//   square edge would show.
// - The sparkle's key is its pixel (0, 0).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "toveSDK/draw/DIB32.h"
#include "toveSDK/draw/EffectMake.h"
#include "toveSDK/frame/File.h"
#include "tools/tovedata/tests/GeneratorTestKit.h"
#include "testing/TempGameFolder.h"

namespace {

using tove_generator_test::Picture;

// RGB555 keeps 5 bits of each channel (RGB565 six of green): a colour whose
// kept bits are all 0 IS the black key on such a display.
bool RoundsToBlack16(std::uint32_t c) { return ((c >> 16) & 255) < 8 && ((c >> 8) & 255) < 8 && (c & 255) < 8; }

int Brightest(std::uint32_t c) {
  return std::max<int>({static_cast<int>((c >> 16) & 255), static_cast<int>((c >> 8) & 255), static_cast<int>(c & 255)});
}

class BattlePictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_folder = std::make_unique<tove_testing::TempGameFolder>("tovebattle");
    root_ = s_folder->Path() + "/out";
    ASSERT_TRUE(tove_generator_test::RunMakers(
        root_, "MakeEnemyRoster MakeEnemyPictures MakeBattlePictures MakeEffectPictures"));
  }
  static void TearDownTestSuite() { s_folder.reset(); }

  static Picture Load(const std::string& name) { return tove_generator_test::LoadPicture(root_, name); }

  // The picture paths the roster names (ASCII, so the UTF-8 source serves).
  static std::vector<std::string> RosterPictures() {
    std::ifstream in(tove_generator_test::DataSource() + "/define/enemy.txt");
    std::vector<std::string> paths;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("img1=", 0) == 0 || line.rfind("img2=", 0) == 0) paths.push_back(line.substr(5));
    return paths;
  }

  static std::unique_ptr<tove_testing::TempGameFolder> s_folder;
  static std::string root_;  // the generated folder (holds "data/")
};

std::unique_ptr<tove_testing::TempGameFolder> BattlePictures::s_folder;
std::string BattlePictures::root_;

TEST_F(BattlePictures, EnemiesFitTheViewAndKeepTheirBodiesOffTheKey) {
  const std::vector<std::string> paths = RosterPictures();
  ASSERT_GE(paths.size(), 16u);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const Picture p = Load(path);
    if (p.width == 0) continue;
    // The whole view: the battle's opaque appearance and unkeyed fade would
    // show the black surround of a smaller picture as a box.
    EXPECT_EQ(p.width, 180);
    EXPECT_EQ(p.height, 180);
    int body = 0, lost = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const std::uint32_t c = p.At(x, y);
        if (c == 0) continue;
        ++body;
        // A pixel with body all round that a 16-bit display turns into the key
        // would be a hole in the creature.
        const bool inside = x > 0 && y > 0 && x + 1 < p.width && y + 1 < p.height && p.At(x - 1, y) && p.At(x + 1, y) &&
                            p.At(x, y - 1) && p.At(x, y + 1);
        if (inside && RoundsToBlack16(c)) ++lost;
      }
    EXPECT_EQ(lost, 0);
    EXPECT_GT(body, p.width * p.height / 10) << "the creature fills a fair part of the view";
    // The key surrounds it: the corners are background.
    EXPECT_EQ(p.At(0, 0), 0u);
    EXPECT_EQ(p.At(p.width - 1, p.height - 1), 0u);
  }
}

TEST_F(BattlePictures, AddedPicturesFadeToBlackAtTheirBorders) {
  std::vector<std::string> names = {"data/battle/battle1a.bmp", "data/battle/battle1b.bmp", "data/battle/blueslash2.bmp",
                                    "data/battle/orangeslash2.bmp"};
  for (const char* effect : {"ang", "bin", "cha", "cnf", "dar1", "dar2", "dar3", "evi", "fai", "fir1", "fir2", "fir3",
                             "fir4", "fir5", "gra", "ice1", "ice2", "ice3", "ice4", "ice5", "lif", "lig1", "lig2",
                             "lig3", "mag", "met", "new", "poi", "sid", "slp", "snv", "sou", "sta", "stu", "thu1",
                             "thu2", "thu3", "thu4", "wel", "hit1", "hit2", "hit3", "hit4", "hit5", "hit6"})
    names.push_back(std::string("data/effect/ef-") + effect + ".bmp");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const Picture p = Load(name);
    if (p.width == 0) continue;
    const bool hit = name.find("ef-hit") != std::string::npos, effect = name.find("data/effect/") == 0;
    if (effect) {
      EXPECT_EQ(p.width, hit ? 180 : 48);
      EXPECT_EQ(p.height, hit ? 180 : 48);
    }
    int brightest = 0, edge = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        brightest = std::max(brightest, Brightest(p.At(x, y)));
        // The claws and the fangs of the enemy attacks run over the strip's
        // top and bottom edges on purpose; their sides stay dark.
        const bool strip = name.find("battle1") != std::string::npos;
        const bool border = x == 0 || x + 1 == p.width || (!strip && (y == 0 || y + 1 == p.height));
        if (border) edge = std::max(edge, Brightest(p.At(x, y)));
      }
    EXPECT_GE(brightest, 200) << "a light the screen will show";
    EXPECT_LE(edge, 96) << "no hard edge where the picture ends";
  }
}

TEST_F(BattlePictures, SparkleBoxesAndStrokes) {
  const Picture sparkle = Load("data/battle/sparkle.bmp");
  ASSERT_GT(sparkle.width, 0);
  EXPECT_EQ(sparkle.At(0, 0), 0u) << "the loader takes pixel (0, 0) as the key";
  EXPECT_GE(Brightest(sparkle.At(sparkle.width / 2, sparkle.height / 2)), 240);

  // The slash animation turns the stroke about the left end of its middle
  // row: the stroke must lie along that row.
  for (const char* name : {"data/battle/blueslash2.bmp", "data/battle/orangeslash2.bmp"}) {
    const Picture s = Load(name);
    ASSERT_GT(s.height, 0);
    int middle = 0, top = 0;
    for (int x = 0; x < s.width; ++x) {
      middle = std::max(middle, Brightest(s.At(x, s.height / 2)));
      top = std::max(top, Brightest(s.At(x, 0)));
    }
    EXPECT_GE(middle, 240) << name;
    EXPECT_LT(top, middle) << name;
  }

  // The boxes cover the view completely: copied without a key.
  for (const char* name : {"data/battle/box1.bmp", "data/battle/box2.bmp"}) {
    const Picture box = Load(name);
    ASSERT_EQ(box.width, 180);
    ASSERT_EQ(box.height, 180);
    int black = 0;
    for (std::uint32_t c : box.pixels) black += c == 0;
    EXPECT_EQ(black, 0) << name;
  }
  // The open box differs from the closed one where the lid was.
  const Picture closed = Load("data/battle/box1.bmp"), open = Load("data/battle/box2.bmp");
  int differ = 0;
  for (std::size_t i = 0; i < closed.pixels.size() && i < open.pixels.size(); ++i) differ += closed.pixels[i] != open.pixels[i];
  EXPECT_GT(differ, 180 * 180 / 10);
}

// The strokes and the sparkle through the game's own effect makers (their
// software form, so no display is needed), placed as the battle places them.
class BattleEffectMakers : public BattlePictures {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    previous_ = cwd;
    ASSERT_EQ(chdir(root_.c_str()), 0);
    CFile::RefreshCurrentFolder();
  }
  void TearDown() override {
    if (!previous_.empty() && chdir(previous_.c_str()) == 0) CFile::RefreshCurrentFolder();
  }
  static std::uint32_t Pixel(CDIB32* d, int x, int y) { return d->GetDIB32BasePtr()->GetPixel(x, y) & 0xFFFFFF; }

  std::string previous_;
};

TEST_F(BattleEffectMakers, SlashesRunOutwardFromTheSlashCentre) {
  for (const char* name : {"data/battle/blueslash2.bmp", "data/battle/orangeslash2.bmp"}) {
    SCOPED_TRACE(name);
    CSlashMake slash;
    slash.SetDIBMode(true);
    slash.SetDuration(250);  // as the game makes them
    ASSERT_TRUE(slash.Make(name));
    ASSERT_EQ(slash.GetFrameCount(), 15);
    // Direction 0 and a quarter turn (8 of 32), first and middle frame: the
    // frame drawn at (centre - offset) lights the centre and runs from it
    // along the direction for most of the stroke's length.
    for (int direction : {0, 8, 16, 24}) {
      for (int frame : {0, 7}) {
        SCOPED_TRACE(direction * 100 + frame);
        CDIB32* picture = slash.GetDIB(direction, frame);
        ASSERT_NE(picture, nullptr);
        int w = 0, h = 0, ox = 0, oy = 0;
        picture->GetSize(&w, &h);
        ASSERT_TRUE(slash.GetOffset(direction, frame, &ox, &oy));
        // Lit pixels in frame coordinates, measured from the offset point.
        int reach = 0, nearest = 1 << 30;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            if (Brightest(Pixel(picture, x, y)) < 96) continue;
            const int dx = x - ox, dy = y - oy, d2 = dx * dx + dy * dy;
            nearest = std::min(nearest, d2);
            reach = std::max(reach, d2);
          }
        EXPECT_LE(nearest, 8 * 8) << "the stroke starts at the slash centre (its tip fades in)";
        EXPECT_GE(reach, 70 * 70) << "and runs out from it";
      }
    }
  }
}

TEST_F(BattleEffectMakers, SparkleStripCellsAreLitInTheMiddleOnTheKey) {
  CDIB32 source;
  ASSERT_EQ(source.Load("data/battle/sparkle.bmp", true), 0);
  CSparkleMake sparkle(32);
  sparkle.SetKeepDIB(true);
  ASSERT_TRUE(sparkle.Make(&source));
  CDIB32* strip = sparkle.GetDIB();
  int w = 0, h = 0;
  strip->GetSize(&w, &h);
  ASSERT_EQ(h, 24) << "17 x 17 turns within cells of its diagonal";
  ASSERT_EQ(w, 32 * 24);
  for (int cell = 0; cell < 32; ++cell) {
    RECT r{};
    sparkle.GetFrameRect(cell * 16, &r);
    // The turned copy keeps its bright heart in the middle of its cell.
    int heart = 0;
    for (int y = h / 2 - 2; y <= h / 2 + 2; ++y)
      for (int x = (r.left + r.right) / 2 - 2; x <= (r.left + r.right) / 2 + 2; ++x)
        heart = std::max(heart, Brightest(Pixel(strip, x, y)));
    EXPECT_GE(heart, 240) << cell;
    EXPECT_EQ(Pixel(strip, r.left, 0), 0u) << cell;
    EXPECT_EQ(Pixel(strip, r.right - 1, h - 1), 0u) << cell;
  }
}

}  // namespace
