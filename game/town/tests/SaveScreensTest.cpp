// The save, load, command and status screens: slot labels in local time,
// the command moves, and each screen's results over scripted key input;
// the character sheet's equipment rules and view-only mode.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "game/dungeon/play/DungeonStateShowStatus.h"
#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/DungeonNetwork.h"
#include "game/flow/DungeonSelect.h"
#include "game/flow/StateStack.h"
#include "game/flow/tests/GameTestKit.h"
#include "game/rules/CommandRecord.h"
#include "game/rules/DungeonClass.h"
#include "game/save/SaveFile.h"
#include "game/save/SystemData.h"
#include "game/town/SaveScreens.h"
#include "platform/image/BmpImage.h"
#include "platform/fs/Path.h"
#include "testing/FileSizeLimit.h"
#include "testing/FreshProcess.h"
#include "testing/OrdinaryUser.h"
#include "testing/Watchdog.h"
#include "toveSDK/frame/ErrorLog.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDown = 208, kRight = 205, kLeft = 203, kDecide = 44, kCancel = 45, kShift = 42;

// --- pieces without a screen -------------------------------------------------

// 2004-07-09 12:05:00 UTC.
constexpr std::int64_t kJuly9 = 1089374700;

TEST(SaveSlotLabels, TimesAreShownInLocalTime) {
  const char* before = getenv("TZ");
  const std::string saved = before != nullptr ? before : "";
  struct Case {
    const char* tz;
    int slot;
    std::int64_t when;
    bool exists;
    std::string label;
  };
  const Case cases[] = {
      {"UTC0", 0, kJuly9, true, "ファイル１|x0602004/07/09 12:05"},
      {"JST-9", 4, kJuly9, true, "ファイル５|x0602004/07/09 21:05"},
      {"EST5", 2, kJuly9, true, "ファイル３|x0602004/07/09 07:05"},
      {"JST-9", 1, kJuly9 + 12 * 3600, true, "ファイル２|x0602004/07/10 09:05"},  // the next day there
      {"JST-9", 3, 0, false, "ファイル４|x060未使用"},
  };
  for (const Case& c : cases) {
    setenv("TZ", c.tz, 1);
    tzset();
    EXPECT_EQ(SaveSlotLabel(c.slot, c.exists, c.when), c.label) << c.tz;
  }
  if (before != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

std::vector<int> Commands(const CDungeonCharacter& c) {
  std::vector<int> ids;
  for (int i = 0; i < 8; ++i) ids.push_back(c.getCommand(i));
  return ids;
}

TEST(CommandMoves, TheChosenSlotsCommandGoesFirstAndTheSlotsCloseUp) {
  struct Case {
    const char* what;
    std::vector<int> slots;
    int chosenSlot;
    std::vector<int> after;
  };
  const Case cases[] = {
      {"third of five", {11, 12, 13, 14, 15, 0, 0, 0}, 2, {13, 11, 12, 14, 15, 0, 0, 0}},
      {"the first changes nothing", {11, 12, 13, 0, 0, 0, 0, 0}, 0, {11, 12, 13, 0, 0, 0, 0, 0}},
      {"the last of eight", {1, 2, 3, 4, 5, 6, 7, 8}, 7, {8, 1, 2, 3, 4, 5, 6, 7}},
      // Slot 4 is the third filled slot: its own command moves, not the
      // one that sits third once the gaps close.
      {"gaps before the slot", {0, 21, 0, 22, 23, 0, 24, 0}, 4, {23, 21, 22, 24, 0, 0, 0, 0}},
      {"gap at the front", {0, 31, 32, 0, 0, 0, 0, 0}, 2, {32, 31, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDungeonCharacter character(false);
    for (int i = 0; i < 8; ++i) character.setCommand(i, c.slots[static_cast<std::size_t>(i)]);
    MoveCommandToFront(&character, CommandPositionOfSlot(&character, c.chosenSlot));
    EXPECT_EQ(Commands(character), c.after);
  }
  CDungeonCharacter character(false);
  for (int i = 0; i < 3; ++i) character.setCommand(i, 40 + i);
  EXPECT_EQ(CommandPositionOfSlot(&character, 5), -1);  // an empty slot
  MoveCommandToFront(&character, 9);                     // beyond the list: only closed up
  EXPECT_EQ(Commands(character), (std::vector<int>{40, 41, 42, 0, 0, 0, 0, 0}));
}

TEST(PartyStatusSlots, TheSheetStartsAtTheChosenSlotsCharacter) {
  Count_Ptr<CDungeonCharacter> a(new CDungeonCharacter(false)), b(new CDungeonCharacter(false)),
      c(new CDungeonCharacter(false));
  const Count_Ptr<CDungeonCharacter> none;
  struct Case {
    std::vector<Count_Ptr<CDungeonCharacter>> slots;
    int chosen;
    std::vector<CDungeonCharacter*> list;
    int start;
  };
  const Case cases[] = {
      {{a, b, c}, 2, {a.Get(), b.Get(), c.Get()}, 2},
      {{none, a, none, b}, 3, {a.Get(), b.Get()}, 1},  // slot 3 is the second character listed
      {{none, a, none, b}, 1, {a.Get(), b.Get()}, 0},
      {{a, none, none, b}, 3, {a.Get(), b.Get()}, 1},
      {{a, none}, 5, {a.Get()}, 0},  // never beyond the list
  };
  for (const Case& k : cases) {
    const PartyStatusList list = MapPartyStatusSlots(k.slots, k.chosen);
    std::vector<CDungeonCharacter*> got;
    for (const auto& p : list.characters) got.push_back(p.Get());
    EXPECT_EQ(got, k.list);
    EXPECT_EQ(list.start, k.start);
  }
}

// --- the screens over scripted input -----------------------------------------

// A town frame around one screen step: pump, frame start, the step, the
// state stack, the menus, frame end.
struct Town {
  Town(tove_game_test::ScriptedApp& a, CDungeonMain& g) : app(a), game(g) {}
  tove_game_test::ScriptedApp& app;
  CDungeonMain& game;
  int screen = 0;
  std::vector<int> results;

  // As in the town, the step runs while the screen holds its number, or
  // once when `start` asks for the frame the entry is chosen.
  int frame(const std::function<int(int*)>& step, bool start = false) {
    app.PumpMessages();
    game.beginFrame();
    int r = 0;
    if (start || screen != 0) {
      r = step(&screen);
      results.push_back(r);
    }
    game.updateStates();
    CDungeonSelect::updateAll(&game);
    game.endFrame();
    return r;
  }
  // A key pressed for one frame and let go in the next; then frames until
  // the windows have closed or opened.
  void tap(const std::function<int(int*)>& step, int dik, int settle = 4) {
    app.key(dik, true);
    frame(step);
    app.key(dik, false);
    for (int i = 0; i < settle; ++i) frame(step);
  }
  void tapWithShift(const std::function<int(int*)>& step, int dik) {
    app.key(kShift, true);
    frame(step);
    tap(step, dik, 1);
    app.key(kShift, false);
    for (int i = 0; i < 4; ++i) frame(step);
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    if (!game.m_townMenus.empty()) out = game.m_townMenus.back()->labels[0];
    return out;
  }
};

Count_Ptr<CDungeonCharacter> Chara(const std::string& name) {
  Count_Ptr<CDungeonCharacter> c(new CDungeonCharacter(true));
  c.Get()->setName(name);
  return c;
}

template <class Body>
void WithTown(Body body) {
  tove_game_test::RunWithMain<CDungeonMain>(VideoDisplayFormat::RGB565, [&](tove_game_test::ScriptedApp& app, CDungeonMain& game,
                                                                          CManualTimeSource&) {
    game.applyScreenMode();
    game.m_input.Set(new CDungeonInput(&game));
    app.focus();
    Town town{app, game};
    // The keyboard takes its first changes a few pumps after the focus.
    for (int i = 0; i < 4; ++i) town.frame([](int*) { return 0; });
    town.results.clear();
    body(town);
  });
}

TEST(SaveScreen, ConfirmedSlotsAreSavedAndCancelsStepBack) {
  IN_FRESH_PROCESS(WithTown([](Town& t) {
    t.game.m_characters = {Chara("アン")};
    t.game.m_ria = 42;
    auto step = [&](int* s) { return t.game.runSaveMenu(s); };
    EXPECT_EQ(t.frame(step, true), 7);
    EXPECT_EQ(t.screen, 8);
    ASSERT_EQ(t.labels().size(), 5u);
    EXPECT_EQ(t.labels()[2], "ファイル３|x060未使用");
    for (int i = 0; i < 6; ++i) t.frame(step);  // opening and input delay
    t.tap(step, kDown);
    t.tap(step, kDown);
    t.tap(step, kDecide);
    ASSERT_EQ(t.game.m_townMenus.size(), 2u);
    EXPECT_EQ(t.game.m_townMenus.back()->helps[0][0], "ファイル３\nセーブしますか？");
    for (int i = 0; i < 6; ++i) t.frame(step);
    t.tap(step, kCancel);  // "no": back to the list
    ASSERT_EQ(t.game.m_townMenus.size(), 1u);
    EXPECT_FALSE(fs::exists("save2.dat"));
    for (int i = 0; i < 6; ++i) t.frame(step);
    t.tap(step, kDecide);
    for (int i = 0; i < 6; ++i) t.frame(step);
    t.results.clear();
    t.tap(step, kDecide);
    EXPECT_NE(std::find(t.results.begin(), t.results.end(), 109), t.results.end());
    EXPECT_EQ(t.screen, 0);
    EXPECT_TRUE(t.game.m_townMenus.empty());
    SaveGame saved;
    ASSERT_EQ(ReadSaveFile("save2.dat", saved), 0);
    EXPECT_EQ(saved.ria, 42);

    // A slot that cannot be written (the disk is full) is reported, never
    // as saved.
    t.results.clear();
    t.frame(step, true);
    for (int i = 0; i < 6; ++i) t.frame(step);
    t.tap(step, kDecide);
    for (int i = 0; i < 6; ++i) t.frame(step);
    {
      tove_testing::FileSizeLimit full(10);
      t.tap(step, kDecide);
    }
    EXPECT_EQ(std::find(t.results.begin(), t.results.end(), 109), t.results.end());
    EXPECT_NE(std::find(t.results.begin(), t.results.end(), 116), t.results.end());
    EXPECT_FALSE(fs::exists("save0.dat"));

    // Cancelling the list leaves with the entry's help.
    t.results.clear();
    t.frame(step, true);
    for (int i = 0; i < 6; ++i) t.frame(step);
    t.tap(step, kCancel);
    EXPECT_EQ(t.results.back(), 7);
    EXPECT_EQ(t.screen, 0);
  }));
}

unsigned ModeOf(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 ? (st.st_mode & 07777) : 0;
}

std::string BytesOf(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file whose own mode forbids writing is not replaced, though its folder
// would allow the rename: the save is reported as failed and the file keeps
// its bytes and mode. A writable file gets the new save and keeps its mode.
// Checked as whoever runs the test (root in the usual set-up, whom only a
// mode without any write bit stops) and then as an ordinary user.
TEST(SaveScreen, AWriteProtectedSlotIsNotReplacedAndTheSaveFails) {
  IN_FRESH_PROCESS(WithTown([](Town& t) {
    t.game.m_characters = {Chara("アン")};
    t.game.m_ria = 77;
    auto step = [&](int* s) { return t.game.runSaveMenu(s); };
    struct Case {
      const char* what;
      int slot;
      int mode;  // of the old file; 0: none
      bool savedByRoot, savedByUser;
    };
    const Case cases[] = {
        {"read-only", 0, 0444, false, false},
        {"read-only for the owner, writable for others", 1, 0466, true, false},
        {"the owner's alone", 2, 0600, true, true},
        {"writable for the group", 3, 0664, true, true},
        {"a new slot", 4, 0, true, true},
    };
    auto check = [&](bool root) {
      SCOPED_TRACE(root ? "as root" : "as an ordinary user");
      for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = SaveSlotFileName(c.slot);
        const std::string old = "old save";
        fs::remove(name);
        if (c.mode != 0) {
          std::ofstream(name, std::ios::binary) << old;
          ASSERT_EQ(chmod(name.c_str(), static_cast<mode_t>(c.mode)), 0);
        }
        const bool want = root ? c.savedByRoot : c.savedByUser;
        t.results.clear();
        t.frame(step, true);
        for (int i = 0; i < 6; ++i) t.frame(step);
        for (int i = 0; i < c.slot; ++i) t.tap(step, kDown);
        t.tap(step, kDecide);
        for (int i = 0; i < 6; ++i) t.frame(step);
        t.tap(step, kDecide);
        const bool saved = std::find(t.results.begin(), t.results.end(), 109) != t.results.end();
        const bool failed = std::find(t.results.begin(), t.results.end(), 116) != t.results.end();
        EXPECT_EQ(saved, want);
        EXPECT_EQ(failed, !want);
        EXPECT_EQ(t.screen, 0);
        SaveGame back;
        if (want) {
          ASSERT_EQ(ReadSaveFile(name, back), 0);
          EXPECT_EQ(back.ria, 77);
          if (c.mode != 0) {
            EXPECT_EQ(ModeOf(name.c_str()), static_cast<unsigned>(c.mode));
          }
        } else {
          EXPECT_EQ(BytesOf(name.c_str()), old);
          EXPECT_EQ(ModeOf(name.c_str()), static_cast<unsigned>(c.mode));
        }
        // Nothing but the game's own files is left in the folder.
        for (const auto& e : fs::directory_iterator("."))
          EXPECT_EQ(e.path().filename().string().find(".tove-part-"), std::string::npos) << e.path();
      }

      // The settings file likewise: kept when write-protected, replaced
      // with its mode otherwise.
      for (const int mode : {0444, 0640}) {
        SCOPED_TRACE(mode);
        std::ofstream(kSystemDataFile, std::ios::binary) << std::string(26, '\x07');
        ASSERT_EQ(chmod(kSystemDataFile, static_cast<mode_t>(mode)), 0);
        t.game.m_battleCount = 5;
        t.game.writeSystemData();
        SystemData d;
        ASSERT_TRUE(ReadSystemData(d));
        EXPECT_EQ(d.battleCount, mode == 0444 ? 0x07070707 : 5);
        EXPECT_EQ(ModeOf(kSystemDataFile), static_cast<unsigned>(mode));
        ASSERT_EQ(chmod(kSystemDataFile, 0644), 0);
      }
    };
    const bool root = geteuid() == 0;
    check(root);
    if (!root) return;
    for (int slot = 0; slot < 5; ++slot) fs::remove(SaveSlotFileName(slot));
    fs::remove(kSystemDataFile);
    std::string why;
    if (!tove_testing::BecomeOrdinaryUser(".", why)) {
      std::printf("skipped as an ordinary user: %s\n", why.c_str());
      return;
    }
    check(false);
  }));
}

TEST(LoadScreen, OnlySavedSlotsAreListedAndTheResultTellsTheOutcome) {
  IN_FRESH_PROCESS(WithTown([](Town& t) {
    auto step = [&](int* s) { return t.game.runLoadMenu(s); };
    // No save at all: the one item leaves the screen.
    EXPECT_EQ(t.frame(step, true), 8);
    EXPECT_EQ(t.labels(), (std::vector<std::string>{"セーブデータがありません"}));
    for (int i = 0; i < 6; ++i) t.frame(step);
    t.tap(step, kDecide);
    EXPECT_EQ(t.results.back(), 8);
    EXPECT_EQ(t.screen, 0);

    t.game.m_characters = {Chara("アン"), Chara("ボブ")};
    t.game.m_party = {1};
    t.game.m_mapName = "街";
    ASSERT_TRUE(t.game.saveGame(3));
    std::ofstream("save1.dat", std::ios::binary) << "QM\x01";  // damaged
    t.game.m_characters.clear();
    t.game.m_party.clear();
    t.results.clear();
    t.frame(step, true);
    ASSERT_EQ(t.labels().size(), 2u);
    EXPECT_EQ(t.labels()[0].substr(0, 15), "ファイル２|x060");
    EXPECT_EQ(t.labels()[1].substr(0, 15), "ファイル４|x060");
    EXPECT_EQ(t.game.m_townMenus.back()->values[0], (std::vector<int>{1, 3}));
    for (int i = 0; i < 6; ++i) t.frame(step);
    t.tap(step, kDecide);
    for (int i = 0; i < 6; ++i) t.frame(step);
    t.tap(step, kDecide);
    EXPECT_EQ(t.results.back(), 2);  // the damaged slot
    EXPECT_TRUE(t.game.m_characters.empty());

    t.frame(step, true);
    for (int i = 0; i < 6; ++i) t.frame(step);
    t.tap(step, kDown);
    t.tap(step, kDecide);
    EXPECT_EQ(t.game.m_townMenus.back()->helps[0][0], "ファイル４\nロードしますか？");
    for (int i = 0; i < 6; ++i) t.frame(step);
    t.tap(step, kDecide);
    EXPECT_EQ(t.results.back(), 1);
    EXPECT_EQ(t.game.m_characters.size(), 2u);
    EXPECT_EQ(t.game.m_party, std::vector<int>{1});
    EXPECT_EQ(t.game.m_mapName, "街");  // made in the town: the town stays
  }));
}

// A pipe (or any file that is no regular file) in a slot's place is no save:
// the load list passes it over at once, since reading it would wait for a
// writer for ever, and the real saves beside it are offered and load.
// Loading the slot directly is refused at once and logged with the reason.
TEST(LoadScreen, APipeInASlotIsNeitherOfferedNorWaitedOn) {
  IN_FRESH_PROCESS(WithTown([](Town& t) {
    tove_testing::Watchdog guard(std::chrono::seconds(30), "the load screen over a pipe");
    ASSERT_EQ(::mkfifo("save0.dat", 0600), 0);
    ASSERT_EQ(::mkfifo("save4.dat", 0600), 0);
    t.game.m_characters = {Chara("アン")};
    t.game.m_mapName = "街";
    ASSERT_TRUE(t.game.saveGame(2));
    t.game.m_characters = {Chara("ボブ")};
    auto step = [&](int* s) { return t.game.runLoadMenu(s); };
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(t.frame(step, true), 8);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(t.game.m_townMenus.back()->values[0], (std::vector<int>{2}));
    for (int i = 0; i < 6; ++i) t.frame(step);
    t.tap(step, kDecide);
    for (int i = 0; i < 6; ++i) t.frame(step);
    t.tap(step, kDecide);
    EXPECT_EQ(t.results.back(), 1);
    ASSERT_EQ(t.game.m_characters.size(), 1u);
    EXPECT_EQ(t.game.m_characters[0]->getName(), "アン");

    Err.OutString("");
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(t.game.loadGame(0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(t.game.m_characters[0]->getName(), "アン");  // nothing changed
    const std::string logged = Err.GetLastMessage();
    EXPECT_NE(logged.find("save0.dat"), std::string::npos) << logged;
    EXPECT_NE(logged.find(platform::fs::kNotRegularFileReason), std::string::npos) << logged;
    // Saving into the pipe's slot fails at once and leaves the pipe as it
    // is: a save replaces only a regular file it can open for writing.
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(t.game.saveGame(0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(fs::is_fifo("save0.dat"));
  }));
}

TEST(CommandCheck, ShiftDecideMovesTheCommandAndCancelGoesBackToTheCharacters) {
  IN_FRESH_PROCESS(WithTown([](Town& t) {
    BuildCommandTable();
    std::vector<std::string> all, names;
    GetAllCommandNames(all, true);
    for (const std::string& n : all) {
      if (GetCommandId(n) > 0) names.push_back(n);
    }
    ASSERT_GE(names.size(), 5u);
    Count_Ptr<CDungeonCharacter> ann = Chara("アン");
    Count_Ptr<CDungeonCharacter> bob = Chara("ボブ");
    // Bob: five commands with a gap before the third filled slot.
    const int slots[8] = {GetCommandId(names[0]), GetCommandId(names[1]), 0, GetCommandId(names[2]),
                          GetCommandId(names[3]), GetCommandId(names[4]), 0, 0};
    for (int i = 0; i < 8; ++i) bob.Get()->setCommand(i, slots[i]);
    t.game.m_characters = {ann, bob};
    auto step = [&](int* s) { return t.game.runCommandCheck(s); };
    EXPECT_EQ(t.frame(step, true), -1);
    EXPECT_EQ(t.screen, 4);
    EXPECT_EQ(t.labels(), (std::vector<std::string>{"アン", "ボブ"}));
    for (int i = 0; i < 6; ++i) t.frame(step);
    t.tap(step, kDecide);  // Ann has no command
    EXPECT_EQ(t.labels(), (std::vector<std::string>{"コマンドを持っていません。"}));
    for (int i = 0; i < 6; ++i) t.frame(step);
    t.results.clear();
    t.tap(step, kDecide);
    EXPECT_NE(std::find(t.results.begin(), t.results.end(), 3), t.results.end());
    ASSERT_EQ(t.game.m_townMenus.size(), 1u);  // the character list again
    EXPECT_EQ(t.screen, 4);

    for (int i = 0; i < 6; ++i) t.frame(step);
    t.tap(step, kDown);
    t.tap(step, kDecide);
    ASSERT_EQ(t.game.m_townMenus.size(), 2u);
    EXPECT_EQ(t.game.m_townMenus.back()->values[0], (std::vector<int>{0, 1, 3, 4, 5}));
    for (int i = 0; i < 6; ++i) t.frame(step);
    t.tap(step, kDown);
    t.tap(step, kDown);  // the third command, in slot 3
    t.tapWithShift(step, kDecide);
    EXPECT_EQ(Commands(*bob.Get()), (std::vector<int>{slots[3], slots[0], slots[1], slots[4], slots[5], 0, 0, 0}));
    ASSERT_EQ(t.game.m_townMenus.size(), 2u);  // the list stays, refilled
    EXPECT_EQ(t.game.m_townMenus.back()->values[0], (std::vector<int>{0, 1, 2, 3, 4}));

    // Deciding without Shift only shows it again.
    for (int i = 0; i < 6; ++i) t.frame(step);
    t.tap(step, kDown);
    t.tap(step, kDecide);
    EXPECT_EQ(Commands(*bob.Get())[0], slots[3]);
    EXPECT_EQ(t.game.m_townMenus.size(), 2u);

    for (int i = 0; i < 6; ++i) t.frame(step);
    t.tap(step, kCancel);
    EXPECT_EQ(t.game.m_townMenus.size(), 1u);
    for (int i = 0; i < 6; ++i) t.frame(step);
    t.tap(step, kCancel);
    EXPECT_EQ(t.results.back(), 3);
    EXPECT_EQ(t.screen, 0);
    EXPECT_TRUE(t.game.m_townMenus.empty());
  }));
}

TEST(StatusScreen, TheSheetRunsOnTheStackAndTheScreenEndsWithIt) {
  IN_FRESH_PROCESS(WithTown([](Town& t) {
    auto step = [&](int* s) { return t.game.runStatusMenu(s); };
    EXPECT_EQ(t.frame(step, true), 16);  // no character: nothing opens
    EXPECT_EQ(t.screen, 0);
    t.game.m_characters = {Chara("アン"), Chara("ボブ"), Chara("キャシー")};
    EXPECT_EQ(t.frame(step, true), -1);
    EXPECT_EQ(t.screen, 3);
    for (int i = 0; i < 6; ++i) t.frame(step);
    t.tap(step, kDown);
    t.tap(step, kDecide, 2);
    EXPECT_TRUE(t.game.m_townMenus.empty());
    auto* sheet = dynamic_cast<CDungeonStateShowStatus*>(t.game.getStateStack()->top());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->position, 1);
    EXPECT_EQ(sheet->characters.size(), 3u);
    EXPECT_FALSE(sheet->viewOnly);
    EXPECT_FALSE(sheet->dungeonBackground);
    t.tap(step, kLeft);
    t.tap(step, kLeft);
    EXPECT_EQ(sheet->position, 2);  // back from the first is the last
    EXPECT_EQ(t.screen, 3);
    t.tap(step, kCancel);
    EXPECT_EQ(t.screen, 0);
    EXPECT_TRUE(t.game.getStateStack()->empty());
  }));
}

TEST(PartyStatusScreen, OccupiedSlotsAreListedAndTheSheetStartsAtTheChosenOne) {
  IN_FRESH_PROCESS(WithTown([](Town& t) {
    auto step = [&](int* s) { return t.game.runPartyStatusMenu(s); };
    t.game.getNetwork()->partySlots.assign(4, PartySlot());
    EXPECT_EQ(t.frame(step, true), 0);  // nobody in the party: nothing opens
    EXPECT_EQ(t.screen, 0);
    t.game.getNetwork()->partySlots[1].character = Chara("アン");
    t.game.getNetwork()->partySlots[3].character = Chara("ボブ");
    EXPECT_EQ(t.frame(step, true), -1);
    EXPECT_EQ(t.screen, 8);
    EXPECT_EQ(t.labels(), (std::vector<std::string>{"アン", "ボブ"}));
    EXPECT_EQ(t.game.m_townMenus.back()->values[0], (std::vector<int>{1, 3}));
    int w = 0, h = 0;
    t.game.m_townMenus.back()->getPageSize(0, w, h);
    EXPECT_EQ(t.game.m_townMenus.back()->x + w, 317);
    for (int i = 0; i < 6; ++i) t.frame(step);
    t.tap(step, kDown);
    t.tap(step, kDecide, 2);
    auto* sheet = dynamic_cast<CDungeonStateShowStatus*>(t.game.getStateStack()->top());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->viewOnly);
    ASSERT_EQ(sheet->characters.size(), 2u);
    EXPECT_EQ(sheet->position, 1);  // slot 3 is the second character listed
    EXPECT_EQ(sheet->characters[1]->getName(), "ボブ");
    EXPECT_TRUE(t.game.m_townMenus.empty());
    t.tap(step, kCancel);
    EXPECT_EQ(t.screen, 0);
  }));
}

// --- the character sheet --------------------------------------------------------

CDungeonItem Item(const std::string& name, int number, int category) {
  CDungeonItem item;
  item.name = name;
  item.registrationNumber = number;
  item.category = category;
  return item;
}

// Runs the sheet alone on the stack over a character whose class takes
// weapons (category 1) in the main hand.
struct Sheet {
  Town& t;
  CDungeonStateShowStatus* state = nullptr;
  std::function<int(int*)> step = [](int*) { return 0; };

  void open(bool viewOnly, const Count_Ptr<CDungeonCharacter>& character) {
    Count_Ptr<CDungeonStateShowStatus> sheet(new CDungeonStateShowStatus(0, true, viewOnly));
    sheet.Get()->addCharacter(character);
    state = sheet.Get();
    t.game.pushState(Count_Ptr<CDungeonStateBase>(sheet));
    for (int i = 0; i < 3; ++i) t.frame(step);
  }
  std::vector<std::string> labels() const { return state->windows.empty() ? std::vector<std::string>{} : state->windows.back()->labels[0]; }
  void settle() {
    for (int i = 0; i < 6; ++i) t.frame(step);
  }
};

Count_Ptr<CDungeonCharacter> Fighter() {
  Count_Ptr<CDungeonCharacter> c = Chara("アン");
  Count_Ptr<CDungeonClass> cls(new CDungeonClass());
  cls.Get()->setName("FIGHTER");
  cls.Get()->setEquipMask(0, 1u << 1);
  c.Get()->setClass(cls);
  return c;
}

TEST(CharacterSheet, EquippingSwapsWithTheInventoryAndTakingOffNeedsRoom) {
  IN_FRESH_PROCESS(WithTown([](Town& t) {
    Count_Ptr<CDungeonCharacter> ann = Fighter();
    t.game.m_inventory = {Item("薬草", 1, 28), Item("剣", 2, 1), Item("盾", 3, 5), Item("槍", 4, 1)};
    Sheet s{t};
    s.open(false, ann);
    t.tap(s.step, kDecide);  // 装備変更
    EXPECT_EQ(s.state->mode, CDungeonStateShowStatus::Equipment);
    s.settle();
    EXPECT_EQ(s.labels(), (std::vector<std::string>{"主力", "補助", "体", "服", "装飾１", "装飾２"}));
    t.tap(s.step, kDecide);  // main hand, empty: only what the class takes, no take-off
    EXPECT_EQ(s.labels(), (std::vector<std::string>{"剣", "槍"}));
    EXPECT_EQ(s.state->windows.back()->values[0], (std::vector<int>{1, 3}));
    s.settle();
    t.tap(s.step, kDecide);  // 剣 into the empty slot: it leaves the inventory
    EXPECT_EQ(ann.Get()->getEquip(0).name, "剣");
    ASSERT_EQ(t.game.m_inventory.size(), 3u);
    EXPECT_EQ(t.game.m_inventory[1].name, "盾");
    EXPECT_EQ(s.state->mode, CDungeonStateShowStatus::Equipment);
    ASSERT_EQ(s.state->windows.size(), 1u);  // the slot window again

    s.settle();
    t.tap(s.step, kDecide);
    EXPECT_EQ(s.labels(), (std::vector<std::string>{"－解除－", "槍"}));
    s.settle();
    t.tap(s.step, kDown);
    t.tap(s.step, kDecide);  // 槍 for 剣: 剣 takes the spear's place
    EXPECT_EQ(ann.Get()->getEquip(0).name, "槍");
    EXPECT_EQ(t.game.m_inventory[2].name, "剣");

    s.settle();
    t.tap(s.step, kDecide);
    s.settle();
    t.tap(s.step, kDecide);  // take off: to the end of the inventory
    EXPECT_EQ(ann.Get()->getEquip(0).getRegistrationNumber(), 0);
    ASSERT_EQ(t.game.m_inventory.size(), 4u);
    EXPECT_EQ(t.game.m_inventory.back().name, "槍");

    // A slot nothing fits: no item window, the slot window comes back.
    s.settle();
    t.tap(s.step, kDown);
    t.tap(s.step, kDecide);
    EXPECT_EQ(s.state->windows.size(), 1u);

    // With 50 items nothing can be taken off.
    ann.Get()->setEquip(0, Item("剣", 2, 1));
    while (t.game.m_inventory.size() < 50) t.game.m_inventory.push_back(Item("薬草", 1, 28));
    s.settle();
    t.tap(s.step, kCancel);  // the slot window closes: browsing
    EXPECT_EQ(s.state->mode, CDungeonStateShowStatus::Browsing);
    t.tap(s.step, kDecide);
    s.settle();
    t.tap(s.step, kDecide);
    EXPECT_EQ(s.labels(), (std::vector<std::string>{"剣", "槍"}));
  }));
}

TEST(CharacterSheet, ViewOnlyOpensTheCommandListAndEditsNothing) {
  IN_FRESH_PROCESS(WithTown([](Town& t) {
    Count_Ptr<CDungeonCharacter> ann = Fighter();
    t.game.m_inventory = {Item("剣", 2, 1)};
    Sheet s{t};
    s.open(true, ann);
    t.tap(s.step, kDecide);
    EXPECT_EQ(s.state->mode, CDungeonStateShowStatus::Commands);
    t.frame(s.step);
    EXPECT_EQ(s.labels(), (std::vector<std::string>{"コマンドを持っていません。"}));
    s.settle();
    t.tap(s.step, kDecide);
    EXPECT_EQ(s.state->mode, CDungeonStateShowStatus::Browsing);
    EXPECT_TRUE(s.state->windows.empty());
    // Below the one button there is nothing to choose.
    t.tap(s.step, kDown);
    t.tap(s.step, kDecide);
    EXPECT_EQ(s.state->mode, CDungeonStateShowStatus::Commands);
    EXPECT_EQ(ann.Get()->getEquip(0).getRegistrationNumber(), 0);
    EXPECT_EQ(t.game.m_inventory.size(), 1u);
  }));
}

TEST(CharacterSheet, ANicknameIsCutToTwelveBytesAndACancelKeepsIt) {
  IN_FRESH_PROCESS(WithTown([](Town& t) {
    Count_Ptr<CDungeonCharacter> ann = Fighter();
    Sheet s{t};
    s.open(false, ann);
    setenv("TOVE_DIALOG_SCRIPT", reinterpret_cast<const char*>(u8"set:1000=あいうえおかきくけこさしす click:1"), 1);
    t.tap(s.step, kDown);
    t.tap(s.step, kDecide);  // 愛称変更
    EXPECT_EQ(ann.Get()->getName(), "あいうえおか");
    EXPECT_EQ(s.state->mode, CDungeonStateShowStatus::Browsing);
    setenv("TOVE_DIALOG_SCRIPT", reinterpret_cast<const char*>(u8"set:1000=べつの名前 click:2"), 1);
    t.tap(s.step, kDecide);
    EXPECT_EQ(ann.Get()->getName(), "あいうえおか");
    unsetenv("TOVE_DIALOG_SCRIPT");
  }));
}

// The stats block at (44, 125): labels of at most two full-width
// characters end by x 76, and the "|x044" column puts every value at
// 44 + 44 = 88 or further; without it the values would follow the labels.
TEST(CharacterSheet, TheStatValuesStandInTheirOwnColumnOnTheSheet) {
  IN_FRESH_PROCESS(WithTown([](Town& t) {
    const std::vector<std::uint32_t> black(320 * 240, 0);
    t.game.m_characters = {Chara("アン")};
    fs::create_directories("data/etc");
    const std::vector<std::uint8_t> bmp = BmpEncode24(320, 240, black.data());
    std::ofstream("data/etc/states2.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()),
                                                                 static_cast<std::streamsize>(bmp.size()));
    Sheet s{t};
    Count_Ptr<CDungeonCharacter> ann = Fighter();
    for (int k = 0; k < 6; ++k) ann.Get()->setStatus(k, 111 * (k + 1) % 1000);
    s.open(false, ann);
    CFastPlane& sheet = s.state->sheet;
    int w = 0, h = 0;
    sheet.GetSize(w, h);
    ASSERT_EQ(w, 320);
    auto litIn = [&](int left, int right) {
      int lit = 0;
      for (int y = 125; y < 178; ++y)
        for (int x = left; x < right; ++x) lit += (sheet.GetPixel(x, y) & 0xFFFFFF) != 0;
      return lit;
    };
    EXPECT_GT(litIn(44, 78), 0);    // the labels
    EXPECT_EQ(litIn(78, 88), 0);    // the gap up to the column
    EXPECT_GT(litIn(88, 160), 0);   // the values and bonuses
    EXPECT_EQ(litIn(0, 44), 0);
  }));
}

TEST(CharacterSheet, StatLinesPutTheValueColumnAtTheFontSizeTimesTwoPointEight) {
  CDungeonCharacter c(false);
  for (int k = 0; k < 6; ++k) c.setStatus(k, 10 + k);
  Count_Ptr<CDungeonClass> cls(new CDungeonClass());
  c.setClass(cls);
  CDungeonItem ring = Item("指輪", 5, 20);
  ring.bonuses[0] = 3;
  ring.bonuses[1] = -12;
  c.equip[4] = ring;
  EXPECT_EQ(CDungeonStateShowStatus::statsText(c, 16),
            "攻撃|x044 10＋  3\n防御|x044 11－ 12\n敏捷|x044 12＋  0\n光術|x044 13＋  0\n闇術|x044 14＋  0\n運|x044 15＋  0");
  EXPECT_EQ(CDungeonStateShowStatus::statsText(c, 12).substr(0, 9), "攻撃|x033");
}

}  // namespace
