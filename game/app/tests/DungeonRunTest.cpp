// The real Dungeon program on the generated data, headless: the start-up
// dialog answered through its scripted form, keys and mouse put in by the
// scripted run of the display stand-in, and the presented pictures checked
// against pictures composed here from the data files' own pixels, read by
// ImageMagick (never from pixels the program made).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/ImageMagick.h"
#include "testing/TempGameFolder.h"
#include "testing/Utf8.h"

namespace fs = std::filesystem;

namespace {

// An RGB picture, 8 bits a channel.
struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  unsigned at(int x, int y) const {
    const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    return (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
  }
  void set(int x, int y, unsigned c) {
    unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    p[0] = static_cast<unsigned char>(c >> 16);
    p[1] = static_cast<unsigned char>(c >> 8);
    p[2] = static_cast<unsigned char>(c);
  }
};

// A data file's picture as ImageMagick reads it (the dump goes through
// the run's folder).
Picture ReadWithImageMagick(const fs::path& file, const tove_testing::TempGameFolder& dir) {
  Picture pic;
  const std::vector<std::uint32_t> pixels = imagemagick::Dump(file.string(), false, dir);
  std::ifstream header(file, std::ios::binary);
  unsigned char h[26] = {};
  header.read(reinterpret_cast<char*>(h), sizeof h);
  // BMP header: width at 18, height at 22 (negative: rows top down).
  pic.w = h[18] | h[19] << 8 | h[20] << 16 | h[21] << 24;
  pic.h = std::abs(static_cast<int>(h[22] | h[23] << 8 | h[24] << 16 | static_cast<unsigned>(h[25]) << 24));
  EXPECT_EQ(pixels.size(), static_cast<size_t>(pic.w) * pic.h) << file;
  if (pixels.size() != static_cast<size_t>(pic.w) * pic.h) return Picture{};
  pic.rgb.resize(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    pic.rgb[3 * i] = static_cast<unsigned char>(pixels[i] >> 16);
    pic.rgb[3 * i + 1] = static_cast<unsigned char>(pixels[i] >> 8);
    pic.rgb[3 * i + 2] = static_cast<unsigned char>(pixels[i]);
  }
  return pic;
}

// A presented picture the run wrote (binary PPM).
Picture ReadCapture(const fs::path& file) {
  Picture pic;
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int max = 0;
  in >> magic >> pic.w >> pic.h >> max;
  in.get();
  pic.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  EXPECT_EQ(magic, "P6") << file;
  EXPECT_EQ(pic.rgb.size(), static_cast<size_t>(pic.w) * pic.h * 3) << file;
  return pic;
}

Picture Blank(int w, int h, unsigned colour) {
  Picture pic{w, h, std::vector<unsigned char>(static_cast<size_t>(w) * h * 3)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pic.set(x, y, colour);
  return pic;
}

// Draws src at (x, y), clipped; with a key, pixels of the key colour are
// left out.
void Draw(Picture& dst, const Picture& src, int x, int y, long key = -1) {
  for (int j = 0; j < src.h; ++j)
    for (int i = 0; i < src.w; ++i) {
      if (x + i < 0 || y + j < 0 || x + i >= dst.w || y + j >= dst.h) continue;
      const unsigned c = src.at(i, j);
      if (key >= 0 && c == static_cast<unsigned>(key)) continue;
      dst.set(x + i, y + j, c);
    }
}

Picture Doubled(const Picture& p) {
  Picture d = Blank(p.w * 2, p.h * 2, 0);
  for (int y = 0; y < d.h; ++y)
    for (int x = 0; x < d.w; ++x) d.set(x, y, p.at(x / 2, y / 2));
  return d;
}

// The display is 16 bits a pixel (RGB565): a shown colour keeps the top 5,
// 6 and 5 bits of each channel of the picture's colour.
unsigned As565(unsigned c) { return c & 0xF8FCF8u; }

// Pixels that differ at the display's precision (outside the mask).
int Differences(const Picture& shown, const Picture& expected, const std::vector<bool>* mask = nullptr) {
  if (shown.w != expected.w || shown.h != expected.h) return -1;
  int wrong = 0;
  for (int y = 0; y < shown.h; ++y)
    for (int x = 0; x < shown.w; ++x) {
      if (mask != nullptr && (*mask)[static_cast<size_t>(y) * shown.w + x]) continue;
      if (As565(shown.at(x, y)) != As565(expected.at(x, y))) ++wrong;
    }
  return wrong;
}

// Z decides (the main Enter key is no decide key); X cancels.
constexpr int kDecide = 44, kCancel = 45, kUp = 0xC8, kDown = 0xD0, kRight = 0xCD;

class DungeonRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick convert is not installed";
    data_ = fs::path(TOVE_GAMEDATA_DIR) / "data";
    ASSERT_TRUE(fs::is_directory(data_)) << data_;
    dir_ = folder_.Path();
    // The program goes beside its data: the single-instance guard follows
    // the program's path, so no copy started elsewhere is in the way.
    fs::copy_file(TOVE_DUNGEON_PROGRAM, dir_ / "Dungeon");
    fs::create_directory_symlink(data_, dir_ / "data");
  }

  // Runs the program to its end; its exit status, stderr in `log`.
  // laterDialogs: the scripts of the dialogs after the first, "||" between
  // them.
  int Run(const std::string& dialogScript, const std::string& runScript, std::string* log,
          const std::string& laterDialogs = "") {
    const std::string command = "cd '" + dir_.string() +
                                "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TOVE_DIALOG_LOG=1"
                                " TOVE_DIALOG_SCRIPT='" + dialogScript + "' TOVE_DIALOG_CHILD_SCRIPT='" + laterDialogs +
                                "' TOVE_TEST_SCRIPT='" + runScript + "' timeout 240 ./Dungeon 2>run.log";
    const int status = std::system(command.c_str());
    std::ifstream in(dir_ / "run.log");
    log->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // name in UTF-8 (the file system's names; narrow literals here are
  // Shift-JIS).
  Picture Data(const char8_t* name) { return ReadWithImageMagick(data_ / tove_testing::U8(name), folder_); }
  Picture Capture(const std::string& name) { return ReadCapture(dir_ / (name + ".ppm")); }
  std::string Shot(int frame, const std::string& name) {
    return std::to_string(frame) + ":capture:" + (dir_ / (name + ".ppm")).string() + " ";
  }
  static std::string Key(int frame, int dik) {
    return std::to_string(frame) + ":key:" + std::to_string(dik) + ":down " + std::to_string(frame + 1) + ":key:" +
           std::to_string(dik) + ":up ";
  }
  // From the title into the town and through the making of アリス (the
  // later dialogs of Run's laterDialogs name her); over by frame 1430. With
  // shots: the town, and the sheet while the bonus points are given.
  std::string MadeCharacter(bool shots) {
    std::string s = Key(1160, kDecide) + Key(1262, kDecide) + (shots ? Shot(1299, "town") : "");
    for (int i = 0; i < 5; ++i) s += Key(1300 + 2 * i, kDown);
    s += Key(1312, kDecide) + (shots ? Shot(1336, "bonus") : "");
    s += Key(1340, kRight) + Key(1342, kRight) + Key(1344, kDown);
    for (int i = 0; i < 8; ++i) s += Key(1350 + 2 * i, kRight);
    return s + Key(1390, kDecide) + Key(1410, kDecide);
  }
  static constexpr const char* kNameDialogs = "set:1000=アリス\\sリデル click:1||set:1000=アリス click:1";

  std::vector<unsigned char> SystemData() {
    std::ifstream in(dir_ / "systemdata.dat", std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  Picture Title(int choice) {
    Picture p = Data(u8"opening/title.bmp");
    const char8_t* lit[] = {u8"opening/title1a.bmp", u8"opening/title1b.bmp", u8"opening/title1c.bmp",
                            u8"opening/title1d.bmp"};
    Draw(p, Data(lit[choice]), 120, 100);
    return p;
  }

  tove_testing::TempGameFolder folder_{"tove-dungeon-run"};
  fs::path data_;
  fs::path dir_;
};

// The rows of the option screen are text; everything else is the
// background picture.
std::vector<bool> OptionTextMask() {
  std::vector<bool> mask(320 * 240, false);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      bool text = false;
      for (int r = 0; r < 4; ++r) text = text || (x >= 24 && y >= 76 + 38 * r && y < 76 + 38 * r + 22);
      text = text || (x >= 280 && y >= 217);
      mask[static_cast<size_t>(y) * 320 + x] = text;
    }
  return mask;
}

// Pure white and 0x808080 grey pixels of one row's band.
void CountRowText(const Picture& shown, int row, int* white, int* grey) {
  *white = *grey = 0;
  const int top = row < 4 ? 76 + 38 * row : 217, left = row < 4 ? 24 : 280;
  for (int y = top; y < std::min(top + 22, 240); ++y)
    for (int x = left; x < 320; ++x) {
      const unsigned c = As565(shown.at(x, y));
      if (c == As565(0xFFFFFF)) ++*white;
      if (c == As565(0x808080)) ++*grey;
    }
}

TEST_F(DungeonRun, KeyboardThroughOpeningTitleAndOptionsAndTheSettingsPersist) {
  // Frames: the logo (state 0 after its fade), opening1 alone (state 4),
  // opening2 alone (state 8); Z skips to the title, whose four
  // choices are stepped through with down (wrapping) and up; options:
  // 640x480 and sound off, then exit; the title again, doubled; exit.
  std::string s = Shot(150, "logo") + Shot(610, "opening1") + Shot(1150, "opening2") + Key(1160, kDecide);
  s += Shot(1260, "title0") + Key(1262, kDown) + Shot(1267, "title1") + Key(1268, kDown) + Shot(1273, "title2") +
       Key(1274, kDown) + Shot(1279, "title3") + Key(1280, kDown) + Shot(1285, "title0b") + Key(1286, kUp) +
       Key(1288, kUp) + Shot(1293, "title2b") + Key(1294, kDecide);
  s += Shot(1310, "options0") + Key(1312, kDown) + Key(1314, kRight) + Key(1316, kDown) + Key(1318, kRight) +
       Key(1320, kDown) + Key(1322, kDown) + Shot(1326, "options4") + Key(1328, kDecide);
  s += Shot(1440, "title640") + Key(1442, kUp) + Shot(1447, "title640x3") + Key(1448, kDecide) + "3000:close";
  std::string log;
  ASSERT_EQ(Run("click:1", s, &log), 0) << log;
  // No systemdata.dat before: the dialog showed MIDI and keyboard.
  EXPECT_NE(log.find("1005: checked"), std::string::npos) << log;
  EXPECT_NE(log.find("1007: checked"), std::string::npos) << log;

  Picture logoScreen = Blank(320, 240, 0xFFFFFF);
  Picture logo = Data(u8"opening/オープニング0.bmp");
  Draw(logoScreen, logo, (320 - logo.w) / 2, (240 - logo.h) / 2);
  EXPECT_EQ(Differences(Capture("logo"), logoScreen), 0);
  EXPECT_EQ(Differences(Capture("opening1"), Data(u8"opening/opening1.bmp")), 0);
  EXPECT_EQ(Differences(Capture("opening2"), Data(u8"opening/opening2.bmp")), 0);

  struct Shown {
    const char* capture;
    int choice;
  };
  for (const Shown& t : {Shown{"title0", 0}, Shown{"title1", 1}, Shown{"title2", 2}, Shown{"title3", 3},
                         Shown{"title0b", 0}, Shown{"title2b", 2}}) {
    EXPECT_EQ(Differences(Capture(t.capture), Title(t.choice)), 0) << t.capture;
  }

  const std::vector<bool> mask = OptionTextMask();
  for (const Shown& o : {Shown{"options0", 0}, Shown{"options4", 4}}) {
    Picture shown = Capture(o.capture);
    EXPECT_EQ(Differences(shown, Data(u8"opening/option.bmp"), &mask), 0) << o.capture;
    for (int row = 0; row < 5; ++row) {
      int white = 0, grey = 0;
      CountRowText(shown, row, &white, &grey);
      EXPECT_EQ(white > 0, row == o.choice) << o.capture << " row " << row;
      EXPECT_EQ(grey > 0, row != o.choice) << o.capture << " row " << row;
    }
  }

  // Back from the options in the 640x480 window: the picture doubled.
  EXPECT_EQ(Differences(Capture("title640"), Doubled(Title(0))), 0);
  EXPECT_EQ(Differences(Capture("title640x3"), Doubled(Title(3))), 0);

  // Sound off and keyboard were kept; the counters stay 0.
  const std::vector<unsigned char> saved = SystemData();
  ASSERT_EQ(saved.size(), 26u);
  EXPECT_EQ(std::vector<unsigned char>(saved.begin(), saved.begin() + 24), std::vector<unsigned char>(24, 0));
  EXPECT_EQ(saved[24], 2);
  EXPECT_EQ(saved[25], 0);
}

TEST_F(DungeonRun, MouseDrivesTheTitleAndTheOptionsAndClosingEndsTheGame) {
  // A first run leaves sound off: the next dialog shows it.
  {
    std::ofstream out(dir_ / "systemdata.dat", std::ios::binary);
    const unsigned char bytes[26] = {3, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0};
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  // Mouse mode from the dialog. A click skips the picture show; the cursor
  // picks title choices 1 and 3, a click on choice 2 opens the options,
  // where "Keyboard or Joypad" and "Exit" are clicked; the window is closed
  // on the title.
  std::string s = "400:press:160,120 401:release:160,120 402:mouse:223,149 ";
  s += Shot(500, "title1") + "502:mouse:200,200 " + Shot(506, "title3");
  s += "510:press:199,174 511:release:199,174 ";
  s += "540:mouse:86,197 541:press:86,197 542:release:86,197 ";
  s += "550:mouse:291,222 551:press:291,222 552:release:291,222 ";
  s += "700:close";
  std::string log;
  ASSERT_EQ(Run("click:1008 click:1", s, &log), 0) << log;
  EXPECT_NE(log.find("1006: checked"), std::string::npos) << log;  // sound off preselected

  // The cursor (hot spot at its top-left, keyed by its top-right pixel) is
  // drawn over the title at the mouse.
  Picture cursor = Data(u8"etc/cursor.bmp");
  const unsigned key = cursor.at(cursor.w - 1, 0);
  struct Shown {
    const char* capture;
    int choice, x, y;
  };
  for (const Shown& t : {Shown{"title1", 1, 223, 149}, Shown{"title3", 3, 200, 200}}) {
    Picture expected = Title(t.choice);
    Draw(expected, cursor, t.x, t.y, key);
    EXPECT_EQ(Differences(Capture(t.capture), expected), 0) << t.capture;
  }

  // The counters come back as they were; the options switched to keyboard.
  const std::vector<unsigned char> saved = SystemData();
  ASSERT_EQ(saved.size(), 26u);
  EXPECT_EQ(saved[0], 3);
  EXPECT_EQ(saved[4], 9);
  EXPECT_EQ(saved[12], 1);
  EXPECT_EQ(saved[24], 2);
  EXPECT_EQ(saved[25], 0);
}

// From the title into the town, where a character is made: two names from
// the text dialogs, the bonus points given with the right key (two on the
// first stat, the rest on the second, whatever the roll), the first class
// and yes. The town shows its picture around the text, the bonus panel
// over it, and the count of characters changes; the roll was counted.
TEST_F(DungeonRun, TownReachedFromTheTitleAndACharacterMade) {
  const std::string s = MadeCharacter(true) + Shot(1430, "created") + "1440:close";
  std::string log;
  ASSERT_EQ(Run("click:1", s, &log, kNameDialogs), 0) << log;

  // Outside the text fields (entries, money and count; the help) the town
  // is its picture.
  const Picture menu = Data(u8"mainmenu/menu.bmp");
  const Picture town = Capture("town"), created = Capture("created"), bonus = Capture("bonus");
  std::vector<bool> mask(320 * 240, false);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      mask[static_cast<size_t>(y) * 320 + x] =
          (x >= 38 && x < 157 && y >= 49 && y < 232) || (x >= 159 && x < 319 && y >= 147 && y < 189);
  EXPECT_EQ(Differences(town, menu, &mask), 0);
  EXPECT_EQ(Differences(created, menu, &mask), 0);
  // The count "0" became "1": its place changed, the money's did not.
  auto changed = [&](int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += As565(town.at(x, y)) != As565(created.at(x, y));
    return n;
  };
  EXPECT_GT(changed(130, 215, 148, 230), 0);
  EXPECT_EQ(changed(38, 200, 148, 214), 0);
  // While the points are given, the sheet is over the town picture at
  // (157, 47) and the panel at (40, 49) is no longer the entries' text.
  int sheet = 0;
  for (int y = 47; y < 100; ++y)
    for (int x = 157; x < 300; ++x) sheet += As565(bonus.at(x, y)) != As565(menu.at(x, y));
  EXPECT_GT(sheet, 100);
  int panel = 0;
  for (int y = 49; y < 140; ++y) panel += As565(bonus.at(40, y)) != As565(menu.at(40, y));
  EXPECT_GT(panel, 80);

  // One roll was counted in systemdata.dat.
  const std::vector<unsigned char> saved = SystemData();
  ASSERT_EQ(saved.size(), 26u);
  EXPECT_EQ(saved[0], 1);
}

TEST_F(DungeonRun, ThePartyWalksOntoTheFirstQuestsFirstFloor) {
  // Up to "クエスト選択": its first choice forms the party (decide takes
  // アリス in, cancel ends the formation), its second opens the quests;
  // the first is decided and its scenario page waits for a key.
  std::string s = MadeCharacter(false);
  for (int i = 0; i < 5; ++i) s += Key(1440 + 2 * i, kUp);
  s += Key(1460, kDecide) + Key(1490, kDecide) + Key(1520, kCancel) + Key(1560, kDecide) + Key(1700, kDecide);
  // Decide on the floor opens the camp menu over the view.
  s += Shot(1800, "floor") + Key(1810, kDecide) + Shot(1850, "camp") + "1860:close";
  std::string log;
  ASSERT_EQ(Run("click:1", s, &log, kNameDialogs), 0) << log;

  // The cockpit picture everywhere but the view, the member's card and the
  // floor's name below the cards.
  const Picture cockpit = Data(u8"battle/Cockpit.bmp");
  const Picture floor = Capture("floor");
  auto inView = [](int x, int y) { return x >= 5 && x < 185 && y >= 5 && y < 185; };
  auto inCard = [](int x, int y) { return x >= 186 && y >= 5 && y < 57; };
  auto inName = [](int x, int y) { return x >= 192 && y >= 214; };
  std::vector<bool> mask(320 * 240, false);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) mask[static_cast<size_t>(y) * 320 + x] = inView(x, y) || inCard(x, y) || inName(x, y);
  EXPECT_EQ(Differences(floor, cockpit, &mask), 0);
  // Over the cockpit's holes: the view, the card and the floor's name.
  int view = 0, card = 0, name = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      if (As565(floor.at(x, y)) == As565(cockpit.at(x, y))) continue;
      view += inView(x, y);
      card += inCard(x, y);
      name += inName(x, y);
    }
  EXPECT_GT(view, 180 * 180 / 2);
  EXPECT_GT(card, 200);
  EXPECT_GT(name, 50);

  // The camp menu's window stands at the dungeon menus' place (5, 5) over
  // the view; the cockpit around it is unchanged.
  const Picture camp = Capture("camp");
  EXPECT_EQ(Differences(camp, cockpit, &mask), 0);
  int menu = 0, below = 0;
  for (int y = 5; y < 185; ++y)
    for (int x = 5; x < 185; ++x) (y < 60 && x < 80 ? menu : below) += As565(camp.at(x, y)) != As565(floor.at(x, y));
  EXPECT_GT(menu, 500);
  EXPECT_EQ(below, 0);
}

}  // namespace
