// The real Dungeon program on the generated data, headless: the start-up
// dialog answered through its scripted form, keys and mouse put in by the
// scripted run of the display stand-in, and the presented pictures checked
// against pictures composed here from the data files' own pixels, read by
// ImageMagick (never from pixels the program made).
#include "game/app/tests/DungeonRunKit.h"

#include "platform/core/Process.h"
#include "testing/WaitUntil.h"

namespace {

using namespace dungeon_run;

class DungeonRun : public DungeonRunFixture {};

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

// Pipes in place of systemdata.dat and of a save are no files: the start-up
// reads the settings as missing instead of waiting before its first window,
// the town's load screen neither offers nor reads the pipe, and the end of
// the run writes a real settings file in its place. A regression hangs the
// program, which the short limit turns into a failure.
TEST_F(DungeonRun, PipesInPlaceOfTheSettingsAndASaveNeverHoldTheGame) {
  ASSERT_EQ(::mkfifo((dir_ / "systemdata.dat").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir_ / "save0.dat").c_str(), 0600), 0);
  // Into the town, down to the load entry; load, the first item, yes.
  Steps s = StepsFrom(1300, Key(1160, kDecide) + Key(1262, kDecide));
  s.taps(kDown, 8).tap(kDecide).tap(kDecide).tap(kDecide).wait(20);
  std::string log;
  ASSERT_EQ(Run("click:1", s.close(), &log, "", 60), 0) << log;  // a hang ends in 124
  // The dialog showed the defaults: MIDI and keyboard.
  EXPECT_NE(log.find("1005: checked"), std::string::npos) << log;
  EXPECT_NE(log.find("1007: checked"), std::string::npos) << log;
  // Neither pipe is replaced: the settings are written only over a regular
  // file the game can open for writing, and the refusal is logged.
  EXPECT_TRUE(fs::is_fifo(dir_ / "systemdata.dat"));
  EXPECT_TRUE(fs::is_fifo(dir_ / "save0.dat"));
}

// Pipes at the fixed temporary names of earlier builds ("<name>.tmp") hold
// neither a save nor the end of the game: a character is made and saved
// into the first slot, the window closed; the program ends in order with
// both files written, and the pipes are left as they were. A regression
// hangs the save, which the short limit turns into a failure.
TEST_F(DungeonRun, PipesAtTheTemporaryNamesHoldNeitherASaveNorTheEnd) {
  for (const char* name : {"save0.dat.tmp", "systemdata.dat.tmp"})
    ASSERT_EQ(::mkfifo((dir_ / name).c_str(), 0600), 0) << name;
  // Back on the creation's entry (5): two down to "データセーブ", the
  // first slot, yes.
  Steps s = StepsFrom(1440, MadeCharacter(false));
  s.taps(kDown, 2).tap(kDecide).tap(kDecide).tap(kDecide).wait(20);
  std::string log;
  ASSERT_EQ(Run("click:1", s.close(), &log, kNameDialogs, 60), 0) << log;  // a hang ends in 124
  std::ifstream in(dir_ / "save0.dat", std::ios::binary);
  const std::string save((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(save.substr(0, 2), "QM") << log;
  const std::vector<unsigned char> saved = SystemData();
  ASSERT_EQ(saved.size(), 26u) << log;
  EXPECT_EQ(saved[0], 1);  // the one roll
  for (const char* name : {"save0.dat.tmp", "systemdata.dat.tmp"}) EXPECT_TRUE(fs::is_fifo(dir_ / name)) << name;
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".tove-part-"), std::string::npos) << e.path();
}

// A termination signal while a dialog of the game holds its thread (the
// name of a new character is asked; the dialog stays open): the game's
// own end never comes, the watchdog ends it by the signal, and the
// settings file is written first with the run's counters (the roll made
// before the dialog opened). Without that the run would leave no file.
TEST_F(DungeonRun, ATerminationSignalWhileADialogIsOpenStillWritesTheSettings) {
  ProgramCopy game("tove-dungeon-signal");
  // Into the town and onto the creation's entry, which rolls the points and
  // asks the name.
  std::string s = Key(1160, kDecide) + Key(1262, kDecide);
  for (int i = 0; i < 5; ++i) s += Key(1300 + 2 * i, kDown);
  s += Key(1312, kDecide);
  game.Start("", "click:1", "wait:60000", s, 120);
  ASSERT_TRUE(tove_testing::WaitUntil([&] { return game.File("run.log").find("step: wait:60000") != std::string::npos; }))
      << game.File("run.log");
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(game.Signal(SIGTERM));
  ASSERT_TRUE(tove_testing::WaitUntil([&] { return game.Ended(); })) << game.File("run.log");
  const auto took = std::chrono::steady_clock::now() - sent;
  const std::string log = game.File("run.log");
  EXPECT_NE(log.find("ended by signal 15"), std::string::npos) << log;
  // 0.7 s of grace and the write; the bound is loose for a busy machine.
  EXPECT_LT(took, std::chrono::seconds(5));
  const std::string saved = game.File("systemdata.dat");
  ASSERT_EQ(saved.size(), 26u) << log;
  EXPECT_EQ(saved[0], 1);   // the roll
  EXPECT_EQ(saved[24], 1);  // MIDI, as the start-up dialog left it
  for (const auto& e : fs::directory_iterator(game.Dir()))
    EXPECT_EQ(e.path().filename().string().find(".tove-part-"), std::string::npos) << e.path();
}

// A termination signal in the town, on a disk so slow that the orderly
// end's write of the settings file outlasts the time the orderly end is
// given (the flush of its temporary takes a second longer than that, well
// within the time the watchdog waits for a flush): the watchdog lets that
// write finish before it ends the program, so the run's counters are on
// disk. Ended in the middle of it, the program would leave the last run's
// file and the temporary.
TEST_F(DungeonRun, ATerminationSignalLetsTheSettingsWriteUnderWayFinish) {
  ProgramCopy game("tove-dungeon-slow-disk");
  // The last run's file: 4 characters made, 3 battles, MIDI, keyboard.
  const std::string last = {4, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  std::ofstream(game.Dir() / "systemdata.dat", std::ios::binary) << last;
  const fs::path made = game.Dir() / "made", held = game.Dir() / "held.log";
  // The slow disk is preloaded, before a sanitizer's runtime (which is told
  // to accept that). LD_PRELOAD splits at a space, and the build folder may
  // have one: the library is named by its file name, found in its folder
  // (LD_LIBRARY_PATH, whose folders are parted by colons), here one whose
  // name has a space.
  const fs::path library = game.Dir() / "slow disk" / fs::path(TOVE_HELD_FLUSH_LIB).filename();
  fs::create_directory(library.parent_path());
  fs::copy_file(TOVE_HELD_FLUSH_LIB, library);
  const std::string slowDisk = "LD_LIBRARY_PATH='" + library.parent_path().string() +
                               "'${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} LD_PRELOAD=" + library.filename().string() +
                               " TOVE_HELD_FLUSH_FILE=systemdata.dat" +
                               (" TOVE_HELD_FLUSH_MS=" + std::to_string(kOrderlyEndMs + 1000)) +
                               " TOVE_HELD_FLUSH_LOG='" + held.string() +
                               "' ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\"";
  game.Start(slowDisk, "click:1", kNameDialogs, MadeCharacter(false) + "1440:touch:" + made.string(), 240);
  ASSERT_TRUE(tove_testing::WaitUntil([&] { return fs::exists(made) || game.Ended(); }, std::chrono::seconds(200)))
      << game.File("run.log");
  ASSERT_FALSE(game.Ended()) << game.File("run.log");
  ASSERT_TRUE(game.Signal(SIGTERM));
  ASSERT_TRUE(tove_testing::WaitUntil([&] { return game.Ended(); })) << game.File("run.log");
  const std::string log = game.File("run.log");
  // The write was under way, and the program was not ended before it was over.
  const std::string flushes = game.File(held.filename().c_str());
  EXPECT_NE(flushes.find("held .systemdata.dat.tove-part-"), std::string::npos) << flushes << log;
  EXPECT_NE(flushes.find("released .systemdata.dat.tove-part-"), std::string::npos) << flushes << log;
  const std::string saved = game.File("systemdata.dat");
  ASSERT_EQ(saved.size(), 26u) << log;
  EXPECT_EQ(saved[0], 5);  // the roll of this run
  EXPECT_EQ(saved[4], 3);
  for (const auto& e : fs::directory_iterator(game.Dir()))
    EXPECT_EQ(e.path().filename().string().find(".tove-part-"), std::string::npos) << e.path();
}

TEST_F(DungeonRun, ThePartyWalksOntoTheFirstQuestsFirstFloor) {
  // Decide on the floor opens the camp menu over the view.
  std::string s = FirstQuestFloor() + Shot(1800, "floor") + Key(1810, kDecide) + Shot(1850, "camp") + "1860:close";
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
