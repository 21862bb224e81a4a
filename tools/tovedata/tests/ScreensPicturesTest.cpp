// The screen pictures as the game will use them: the generator is run once
// (only the screen makers) into a temporary folder and the pictures are
// checked against the places, keys and rectangles the game works with, which
// are restated here from the game's side, not taken from the makers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "testing/ImageMagick.h"
#include "testing/TempGameFolder.h"
#include "tools/tovedata/tests/GeneratorTestKit.h"

namespace {

namespace stdfs = std::filesystem;
using tove_generator_test::Picture;
using tove_generator_test::Slurp;

const char* const kMakers =
    "MakeFontSheet MakeCockpit MakeCursors MakeCharacterSheets MakeNetworkTown MakeFaces MakeTitle MakeOpening "
    "MakeOptionScreen MakeTownMenu MakeQuestSelection";

struct Rect {
  int left, top, right, bottom;  // right and bottom exclusive
};

class ScreensPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_folder = std::make_unique<tove_testing::TempGameFolder>("tove-screens");
    ASSERT_TRUE(Run("a"));
  }
  // Runs the screen makers into <folder>/run; false (with the log) on failure.
  static bool Run(const std::string& run) { return tove_generator_test::RunMakers(s_folder->Path() + "/" + run, kMakers); }
  static void TearDownTestSuite() { s_folder.reset(); }

  static Picture Load(const std::string& name) { return tove_generator_test::LoadPicture(s_folder->Path() + "/a", name); }

  static std::unique_ptr<tove_testing::TempGameFolder> s_folder;
};

std::unique_ptr<tove_testing::TempGameFolder> ScreensPictures::s_folder;

// Manifest lines "path width height" (comments and blank lines skipped).
struct Listed {
  std::string path;
  int width, height;
};

std::vector<Listed> Manifest() {
  std::vector<Listed> listed;
  std::ifstream in(tove_generator_test::DataSource() + "/tests/manifest-screens.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Listed item{};
    fields >> item.path >> item.width >> item.height;
    listed.push_back(item);
  }
  return listed;
}

// The game shows its pictures on a 16-bit display: a key matches every
// colour that falls on the same RGB565 value, so near-key colours count too.
std::uint32_t To565(std::uint32_t pixel) {
  return (pixel >> 19 & 31) << 11 | (pixel >> 10 & 63) << 5 | (pixel >> 3 & 31);
}

bool Dark(std::uint32_t pixel, int limit) {
  return int(pixel >> 16 & 255) <= limit && int(pixel >> 8 & 255) <= limit && int(pixel & 255) <= limit;
}

TEST_F(ScreensPictures, EveryPictureIsListedWithItsSizeAndTwoRunsAgree) {
  const std::vector<Listed> listed = Manifest();
  ASSERT_GE(listed.size(), 45u);
  std::map<std::string, Listed> byPath;
  for (const Listed& item : listed) {
    EXPECT_TRUE(byPath.emplace(item.path, item).second) << item.path << " listed twice";
    const Picture picture = Load(item.path);
    EXPECT_EQ(picture.width, item.width) << item.path;
    EXPECT_EQ(picture.height, item.height) << item.path;
  }
  // Nothing written that the manifest does not name, and byte-equal runs.
  ASSERT_TRUE(Run("b"));
  const stdfs::path a = stdfs::path(s_folder->Path()) / "a", b = stdfs::path(s_folder->Path()) / "b";
  int files = 0;
  for (const auto& entry : stdfs::recursive_directory_iterator(a / "data")) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string relative = stdfs::relative(entry.path(), a).string();
    EXPECT_TRUE(byPath.count(relative)) << relative << " is not in manifest-screens.txt";
    EXPECT_TRUE(Slurp(entry.path()) == Slurp(b / relative)) << relative << " differs between two runs";
  }
  EXPECT_EQ(files, static_cast<int>(listed.size()));
}

// The status cards cut these rectangles from the glyph sheet and copy them
// opaque onto a black card drawn keyed by black.
TEST_F(ScreensPictures, GlyphSheetHoldsEveryGlyphInItsOwnRectangle) {
  const Picture sheet = Load("data/etc/font.bmp");
  std::vector<std::pair<std::string, Rect>> glyphs;
  for (int n = 1; n <= 5; ++n) glyphs.push_back({"digit " + std::to_string(n), {8 * n + 1, 1, 8 * n + 7, 10}});
  const char lower[] = "67890";
  for (int m = 1; m <= 5; ++m) glyphs.push_back({std::string("digit ") + lower[m - 1], {8 * m + 1, 11, 8 * m + 7, 20}});
  glyphs.push_back({"slash", {63, 1, 69, 10}});
  glyphs.push_back({"HP", {49, 1, 62, 10}});
  glyphs.push_back({"CP", {49, 11, 62, 20}});
  glyphs.push_back({"level", {1, 1, 8, 10}});
  const std::pair<const char*, std::pair<int, int>> emblems[] = {
      {"NEMESIS", {1, 21}},  {"BERSERK", {1, 31}},  {"ATHENA", {1, 41}},  {"DRAGOON", {1, 51}},
      {"HAWKEYE", {1, 61}},  {"XANADU", {1, 71}},   {"MESSIAH", {47, 21}}, {"PHOENIX", {47, 31}},
      {"SHADOW", {47, 41}},  {"VAMPIRE", {47, 51}}, {"WARLOCK", {47, 61}}};
  for (const auto& [name, at] : emblems)
    glyphs.push_back({name, {at.first, at.second, at.first + 45, at.second + 9}});

  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const Rect& r = glyphs[i].second;
    ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= sheet.width && r.bottom <= sheet.height)
        << glyphs[i].first << " lies outside the sheet";
    for (std::size_t j = i + 1; j < glyphs.size(); ++j) {
      const Rect& s = glyphs[j].second;
      EXPECT_FALSE(r.left < s.right && s.left < r.right && r.top < s.bottom && s.top < r.bottom)
          << glyphs[i].first << " overlaps " << glyphs[j].first;
    }
    int ink = 0, key = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) (To565(sheet.At(x, y)) ? ink : key)++;
    EXPECT_GE(ink, 4) << glyphs[i].first << " holds no glyph";
    // An emblem is a plate: a black pixel in it would be a hole in the card.
    if (r.right - r.left == 45) {
      EXPECT_EQ(key, 0) << glyphs[i].first << " has key-coloured pixels";
    }
  }
  // Everything outside the glyphs is the key, so no stray ink is cut along.
  for (int y = 0; y < sheet.height; ++y)
    for (int x = 0; x < sheet.width; ++x) {
      bool inside = false;
      for (const auto& g : glyphs)
        inside = inside || (x >= g.second.left && x < g.second.right && y >= g.second.top && y < g.second.bottom);
      if (!inside) {
        ASSERT_EQ(sheet.At(x, y), 0u) << "ink outside every glyph at " << x << "," << y;
      }
    }
  // Digits differ from one another (a failed glyph would come out blank or
  // repeated).
  for (std::size_t i = 0; i < 10; ++i)
    for (std::size_t j = i + 1; j < 10; ++j) {
      bool differ = false;
      const Rect& a = glyphs[i].second;
      const Rect& b = glyphs[j].second;
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 6; ++x) differ = differ || sheet.At(a.left + x, a.top + y) != sheet.At(b.left + x, b.top + y);
      EXPECT_TRUE(differ) << glyphs[i].first << " and " << glyphs[j].first << " look the same";
    }
}

TEST_F(ScreensPictures, CockpitKeysOnlyTheViewAndKeepsTextPlacesDark) {
  const Picture c = Load("data/battle/Cockpit.bmp");
  ASSERT_EQ(c.width, 320);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const bool view = x >= 5 && x < 185 && y >= 5 && y < 185;
      if (view) ASSERT_EQ(c.At(x, y), 0xFF0000u) << "view hole at " << x << "," << y;
      else ASSERT_NE(To565(c.At(x, y)), To565(0xFF0000u)) << "key colour outside the view at " << x << "," << y;
    }
  std::vector<Rect> dark = {{8, 193, 183, 235}, {192, 216, 320, 240}};
  for (int slot = 0; slot < 4; ++slot) {
    dark.push_back({236, 12 + 52 * slot, 318, 57 + 52 * slot});  // card (its last columns meet the frame)
    dark.push_back({191, 13 + 52 * slot, 231, 53 + 52 * slot});   // face
  }
  for (const Rect& r : dark)
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) ASSERT_TRUE(Dark(c.At(x, y), 100)) << "light pixel at " << x << "," << y;
}

// White text is drawn keyed onto these areas: they must stay dark.
TEST_F(ScreensPictures, TextAreasAreDark) {
  const std::vector<std::pair<const char*, Rect>> areas = {
      {"data/etc/states1.bmp", {67, 22, 303, 56}},    {"data/etc/states1.bmp", {46, 68, 152, 118}},
      {"data/etc/states1.bmp", {44, 125, 152, 222}},  {"data/etc/states1.bmp", {159, 68, 287, 168}},
      {"data/etc/states1.bmp", {246, 180, 310, 228}}, {"data/etc/states1.bmp", {17, 17, 57, 57}},
      {"data/etc/states2.bmp", {67, 22, 303, 56}},    {"data/etc/states2.bmp", {44, 125, 152, 222}},
      {"data/etc/network.bmp", {3, 3, 243, 190}},     {"data/etc/network.bmp", {8, 193, 183, 235}},
      {"data/mainmenu/menu.bmp", {38, 49, 150, 230}}, {"data/mainmenu/menu.bmp", {159, 147, 317, 189}},
      {"data/mainmenu/quest.bmp", {193, 16, 316, 172}}, {"data/mainmenu/quest.bmp", {8, 168, 185, 194}},
      {"data/mainmenu/scenario.bmp", {17, 17, 300, 38}}, {"data/mainmenu/scenario.bmp", {45, 52, 300, 224}},
      {"data/opening/option.bmp", {24, 76, 312, 92}},  {"data/opening/option.bmp", {24, 190, 312, 206}},
      {"data/opening/option.bmp", {274, 217, 312, 232}},
  };
  for (const auto& [name, r] : areas) {
    const Picture p = Load(name);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        ASSERT_TRUE(Dark(p.At(x, y), 110)) << name << ": light pixel at " << x << "," << y;
  }
}

TEST_F(ScreensPictures, CursorsCarryTheirKeyTopRightAndInkAtTheHotSpot) {
  for (const char* name : {"data/etc/cursor.bmp", "data/etc/cursor1.bmp", "data/etc/cursor2.bmp",
                           "data/etc/cursor3.bmp", "data/etc/cursor4.bmp"}) {
    const Picture p = Load(name);
    const std::uint32_t key = p.At(p.width - 1, 0);
    int ink = 0;
    for (std::uint32_t pixel : p.pixels) {
      ink += pixel != key;
      if (pixel != key) {
        ASSERT_NE(To565(pixel), To565(key)) << name << ": a colour that turns into the key";
      }
    }
    EXPECT_GT(ink, p.width * p.height / 5) << name;
    EXPECT_LT(ink, p.width * p.height) << name;
    if (std::string(name) == "data/etc/cursor.bmp") {
      EXPECT_NE(p.At(0, 0), key) << "the pointer's tip is the hot spot";
    }
  }
}

// The highlight is drawn at (120, 100) over the title: it must cover its
// choice's click zone, light it, and leave the rest as the title shows it.
TEST_F(ScreensPictures, TitleHighlightsLightTheirOwnChoiceOnly) {
  const Picture title = Load("data/opening/title.bmp");
  const Rect zones[] = {{141, 115, 291, 135}, {150, 139, 297, 159}, {164, 164, 234, 184}, {177, 190, 223, 210}};
  const char* const names[] = {"data/opening/title1a.bmp", "data/opening/title1b.bmp", "data/opening/title1c.bmp",
                               "data/opening/title1d.bmp"};
  for (int i = 0; i < 4; ++i) {
    const Picture lit = Load(names[i]);
    for (const Rect& z : zones)
      ASSERT_TRUE(z.left >= 120 && z.top >= 100 && z.right <= 120 + lit.width && z.bottom <= 100 + lit.height);
    int changedInZone = 0;
    for (int y = 0; y < lit.height; ++y)
      for (int x = 0; x < lit.width; ++x) {
        const int tx = x + 120, ty = y + 100;
        const Rect& z = zones[i];
        const bool near = tx >= z.left - 14 && tx < z.right + 14 && ty >= z.top - 6 && ty < z.bottom + 6;
        const bool changed = lit.At(x, y) != title.At(tx, ty);
        if (!near) {
          ASSERT_FALSE(changed) << names[i] << " changes the title at " << tx << "," << ty;
        }
        if (tx >= z.left && tx < z.right && ty >= z.top && ty < z.bottom) changedInZone += changed;
      }
    EXPECT_GT(changedInZone, 100) << names[i] << " does not light its choice";
  }
}

// The tabs and badges are drawn over the quest board; the quest's name is
// drawn over the badges' top rows with a copy of the board behind it.
TEST_F(ScreensPictures, QuestTabsAndBadgesSitSeamlesslyOnTheBoard) {
  const Picture board = Load("data/mainmenu/quest.bmp");
  const Rect tabZones[] = {{13, 149, 51, 164}, {51, 149, 84, 164}, {84, 149, 129, 164}};
  const char* const tabs[] = {"data/mainmenu/quest1a.bmp", "data/mainmenu/quest1b.bmp", "data/mainmenu/quest1c.bmp"};
  std::vector<Picture> tabPictures;
  for (int t = 0; t < 3; ++t) {
    tabPictures.push_back(Load(tabs[t]));
    const Picture& tab = tabPictures.back();
    for (const Rect& z : tabZones) ASSERT_TRUE(z.right <= tab.width && z.bottom <= 140 + tab.height);
    int changedInZone = 0;
    for (int y = 0; y < tab.height; ++y)
      for (int x = 0; x < tab.width; ++x) {
        const bool changed = tab.At(x, y) != board.At(x, y + 140);
        const Rect& z = tabZones[t];
        if (x >= z.left - 1 && x < z.right + 1 && y + 140 >= z.top - 4 && y + 140 < z.bottom + 2) changedInZone += changed;
        else ASSERT_FALSE(changed) << tabs[t] << " changes the board at " << x << "," << y + 140;
      }
    EXPECT_GT(changedInZone, 50) << tabs[t];
  }
  std::vector<Picture> badges;
  for (char c : std::string("abcdefghijklmnx")) {
    badges.push_back(Load(std::string("data/mainmenu/quest2") + c + ".bmp"));
    const Picture& badge = badges.back();
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < badge.width; ++x)
        ASSERT_EQ(badge.At(x, y), board.At(x, y + 190)) << "badge " << c << " top row " << y;
  }
  for (std::size_t i = 1; i < badges.size(); ++i) EXPECT_NE(badges[i].pixels, badges[i - 1].pixels) << "badge " << i;
}

}  // namespace

// The package's own pictures: the installer's logo fills its 97 x 241 area
// and the game's icon is a 64 x 64 PNG with an alpha channel, transparent in
// its corners and opaque in the middle, as ImageMagick reads it.
TEST(SetupPictures, LogoFitsTheInstallerAndIconHasItsAlpha) {
  tove_testing::TempGameFolder folder("tove-setup");
  ASSERT_TRUE(tove_generator_test::RunMakers(folder.Path() + "/out", "MakeSetupPictures"));
  const std::string setup = folder.Path() + "/out/setup";
  const Picture logo = tove_generator_test::LoadPicture(setup, "logo.bmp");
  EXPECT_EQ(logo.width, 97);
  EXPECT_EQ(logo.height, 241);
  if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick convert is not installed";
  const std::string report = folder.Path() + "/icon.txt";
  ASSERT_EQ(std::system(("convert '" + setup + "/Dungeon.png' -format '%m %w %h %[channels]' info: >'" + report + "'")
                            .c_str()),
            0);
  EXPECT_EQ(Slurp(report), "PNG 64 64 srgba");
  const std::vector<std::uint32_t> icon = imagemagick::Dump(setup + "/Dungeon.png", true, folder);
  ASSERT_EQ(icon.size(), 64u * 64u);
  auto alpha = [&](int x, int y) { return icon[static_cast<std::size_t>(y) * 64 + x] >> 24; };
  for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}}) EXPECT_EQ(alpha(x, y), 0u) << x << "," << y;
  for (int y = 0; y < 64; ++y) {  // the badge itself (a disc a pixel and a half inside the edge) is opaque
    for (int x = 0; x < 64; ++x) {
      if (std::hypot(x - 31.5, y - 31.5) < 30.5) { ASSERT_EQ(alpha(x, y), 255u) << x << "," << y; }
    }
  }
  // Its edge is smooth: some pixels on the rim are partly covered.
  int partial = 0;
  for (std::uint32_t p : icon) partial += (p >> 24) > 0 && (p >> 24) < 255;
  EXPECT_GT(partial, 40);
}
