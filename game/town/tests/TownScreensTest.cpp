// The town's screens on the generated data, driven frame by frame with keys
// and mouse events put in at the game's pumps: the town menu's picture, the
// character creation, party formation, class change, deletion (and the
// cancels that leave them), the item shop (also without a catalogue) and
// the quest selection. Presented pictures are compared with the data files'
// own pixels as ImageMagick reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/DungeonSelect.h"
#include "game/flow/Globals.h"
#include "game/flow/tests/GameTestKit.h"
#include "game/rules/DungeonClass.h"
#include "game/rules/DungeonItem.h"
#include "game/rules/QuestDefinition.h"
#include "game/save/SaveFile.h"
#include "game/town/Town.h"
#include "platform/dialog/Form.h"
#include "platform/input/testing/EventInjection.h"
#include "testing/FreshProcess.h"
#include "testing/ImageMagick.h"
#include "testing/ScriptedRand.h"
#include "testing/TempGameFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kZ = 44, kX = 45, kEsc = 1, kUp = 0xC8, kDown = 0xD0, kLeft = 0xCB, kRight = 0xCD;

struct Frame {
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;  // 0x00RRGGBB
  std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

// A data file's picture as ImageMagick reads it.
Frame DataPicture(const std::string& relative) {
  tove_testing::TempGameFolder dumps("tove-town-dump");
  Frame f;
  const fs::path file = fs::path(TOVE_GAMEDATA_DIR) / "data" / relative;
  f.px = imagemagick::Dump(file.string(), false, dumps);
  // Every picture the town uses is either the full screen or known here.
  std::ifstream header(file, std::ios::binary);
  unsigned char h[26] = {};
  header.read(reinterpret_cast<char*>(h), sizeof h);
  f.w = h[18] | h[19] << 8;
  f.h = std::abs(static_cast<int>(h[22] | h[23] << 8 | h[24] << 16 | static_cast<unsigned>(h[25]) << 24));
  EXPECT_EQ(f.px.size(), static_cast<std::size_t>(f.w) * f.h) << relative;
  return f;
}

// The display is RGB565: a shown colour keeps the top 5, 6 and 5 bits.
std::uint32_t As565(std::uint32_t c) { return c & 0xF8FCF8u; }
int Channel(std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// Keys a script puts in: each key goes down at its pump and up at the next.
// Mouse events go in the same way, in the picture's coordinates.
struct Script {
  struct Mouse {
    int x, y;
    int button;  // -1 a move; 0 left, 1 right
    bool down;
  };
  std::map<int, std::vector<std::pair<int, bool>>> keys;
  std::map<int, std::vector<Mouse>> mouse;
  std::set<int> captures;        // the picture shown before this pump
  std::map<int, Frame> frames;
  int lastPump = 600;            // the window closes then, whatever happened
  std::function<void(int)> atPump;
  int tap(int pump, int dik) {
    keys[pump].push_back({dik, true});
    keys[pump + 1].push_back({dik, false});
    return pump + 8;  // windows take decisions from their fifth input frame on
  }
  int taps(int pump, std::initializer_list<int> diks) {
    for (int d : diks) pump = tap(pump, d);
    return pump;
  }
  int taps(int pump, const std::vector<int>& diks) {
    for (int d : diks) pump = tap(pump, d);
    return pump;
  }
  void moveTo(int pump, int x, int y) { mouse[pump].push_back({x, y, -1, false}); }
  // Moves there, the button goes down at the next pump and up at the one
  // after.
  int click(int pump, int x, int y, int button = 0) {
    moveTo(pump, x, y);
    mouse[pump + 1].push_back({x, y, button, true});
    mouse[pump + 2].push_back({x, y, button, false});
    return pump + 8;
  }
};

// A main object on the generated data in the 320x240 window with its play
// screen made, keys from the script, pictures captured where it asks.
template <class Body>
void InTown(Script& script, Body body) {
  tove_game_test::RunWithMain<CDungeonMain>(VideoDisplayFormat::RGB565, [&](tove_game_test::ScriptedApp& app,
                                                                            CDungeonMain& game, CManualTimeSource&) {
    fs::create_directory_symlink(fs::path(TOVE_GAMEDATA_DIR) / "data", "data");
    game.m_soundMode = 1;
    game.applyScreenMode();
    game.m_input.Set(new CDungeonInput(&game));
    game.loadDefinitions();
    game.beginPlay();
    app.onPump = [&](int pump) {
      if (pump == 1) app.focus();
      if (script.captures.count(pump) != 0) {
        Frame f;
        if (tove_game_test::ReadPresented(&f.px, &f.w, &f.h)) script.frames[pump] = f;
      }
      if (script.atPump) script.atPump(pump);
      for (const auto& [dik, down] : script.keys[pump]) app.key(dik, down);
      for (const Script::Mouse& m : script.mouse[pump]) {
        if (m.button < 0) {
          EXPECT_TRUE(PushMouseMotion(GetHWnd(), m.x, m.y, 0));
        } else {
          EXPECT_TRUE(PushMouseButton(GetHWnd(), m.button, m.down, m.x, m.y));
        }
      }
      return pump < script.lastPump;
    };
    body(game);
  });
}

// Puts a data folder of its own in place of the link to the generated one,
// after the definitions were read from it: every entry of the generated
// folder linked, less the definition archive when withoutDefinitions, and
// data/define/itemshop.txt written when a catalogue is given (a plain file
// goes before the archive's member).
void OwnDataFolder(bool withoutDefinitions, const std::string* catalogue) {
  fs::remove("data");
  fs::create_directory("data");
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(TOVE_GAMEDATA_DIR) / "data")) {
    const std::string name = e.path().filename().string();
    if (withoutDefinitions && name == "define.dat") continue;
    fs::create_symlink(e.path(), fs::path("data") / name);
  }
  if (catalogue != nullptr) {
    fs::create_directory("data/define");
    std::ofstream(kShopCatalogueFile, std::ios::binary) << *catalogue;
  }
}

Count_Ptr<CDungeonCharacter> Character(const std::string& fullName, const std::string& nickname) {
  Count_Ptr<CDungeonCharacter> c(new CDungeonCharacter(true));
  c->setCharaName(fullName);
  c->setName(nickname);
  c->setClass(FindClass("BERSERK"));
  c->initStatus();
  return c;
}

// Pixels of the frame that differ from the picture at the display's
// precision, outside the rectangles left out.
int DifferencesOutside(const Frame& shown, const Frame& picture, const std::vector<RECT>& leftOut) {
  if (shown.w != 320 || shown.h != 240 || picture.w != 320 || picture.h != 240) return -1;
  int wrong = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      bool skip = false;
      for (const RECT& r : leftOut) skip = skip || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
      if (!skip && As565(shown.at(x, y)) != As565(picture.at(x, y))) ++wrong;
    }
  return wrong;
}

int WhiteIn(const Frame& shown, const RECT& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += As565(shown.at(x, y)) == As565(0xFFFFFF);
  return n;
}

// The town's text fields: the entries with money and count, and the help.
const RECT kEntryField{38, 49, 157, 232};
const RECT kHelpField{159, 147, 319, 189};

class TownScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick convert is not installed";
  }
};

// Entering the town heals everyone, writes the scene word and shows the
// town picture with the entries, a pulsing bar on the cursor's row, the
// money and the number of characters; Esc goes back to the title.
TEST_F(TownScreens, MenuPictureBarMoneyAndEsc) {
  IN_FRESH_PROCESS({
    Script s;
    s.captures = {12, 30};
    s.tap(20, kDown);
    s.keys[40].push_back({kEsc, true});
    int result = -1;
    std::vector<int> hp;
    std::string helpAt30;
    InTown(s, [&](CDungeonMain& game) {
      game.m_characters = {Character("アリス", "アリ"), Character("ボブ", "ボブ")};
      for (auto& c : game.m_characters) c->setHp(1);
      game.m_ria = 1500;
      game.m_mapName = "data/map/b2.map";
      s.atPump = [&](int pump) {
        if (pump == 30) helpAt30 = game.m_helpLine.text();
      };
      result = game.runTownMenu();
      for (auto& c : game.m_characters) hp.push_back(c->getHp() - c->getHpMax(true));
      EXPECT_EQ(game.m_mapName, "街");
      EXPECT_EQ(game.m_escIgnoreFrames, 3);
      EXPECT_TRUE(game.m_townMenus.empty());
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(hp, (std::vector<int>{0, 0}));
    EXPECT_EQ(helpAt30, "アイテムを売買します。");

    const Frame menu = DataPicture("mainmenu/menu.bmp");
    for (int pump : {12, 30}) {
      ASSERT_EQ(s.frames.count(pump), 1u) << pump;
      const Frame& shown = s.frames[pump];
      EXPECT_EQ(DifferencesOutside(shown, menu, {kEntryField, kHelpField}), 0) << pump;
      // Money right-aligned at 148 on rows 200.., the count on rows 215..
      EXPECT_GT(WhiteIn(shown, RECT{90, 200, 148, 214}), 0);
      EXPECT_EQ(WhiteIn(shown, RECT{148, 196, 157, 232}), 0);
      EXPECT_GT(WhiteIn(shown, RECT{60, 215, 148, 230}), 0);
      EXPECT_GT(WhiteIn(shown, kHelpField), 0);
    }
    // The bar: on the cursor's row every pixel that is not text is the
    // town picture brightened by one grey level; the other rows are the
    // picture or text.
    for (auto [pump, row] : {std::pair{12, 0}, std::pair{30, 1}}) {
      const Frame& shown = s.frames[pump];
      int rowTop = -1, rowBottom = -1;
      std::set<int> levels;
      int plainOutside = 0, changedOutside = 0;
      for (int y = 49; y < 190; ++y)
        for (int x = 38; x < 150; ++x) {
          const std::uint32_t c = As565(shown.at(x, y)), m = As565(menu.at(x, y));
          if (c == As565(0xFFFFFF)) continue;
          const int d = Channel(c, 16) - Channel(m, 16);
          if (c == m) {
            ++plainOutside;
            continue;
          }
          if (rowTop < 0) rowTop = y;
          rowBottom = y;
          if (Channel(m, 16) < 200) levels.insert(d / 8);
          ++changedOutside;
        }
      EXPECT_GT(changedOutside, 0) << pump;
      EXPECT_LE(levels.size(), 2u) << pump;  // one grey level, seen at 5-bit precision
      // The bar covers one entry row: entry `row` of ten over the field.
      EXPECT_NEAR(rowTop, 49 + row * 14, 4) << pump;
      EXPECT_LE(rowBottom - rowTop, 17) << pump;
    }
  });
}

// Creation with scripted name dialogs and a known roll: five points on
// the first stat, BERSERK, yes. The bonus panel is the window tint blended
// half and half over the town picture.
TEST_F(TownScreens, CreationTakesNamesPointsClassAndConfirmation) {
  IN_FRESH_PROCESS({
    setenv("TOVE_DIALOG_SCRIPT", "set:1000=Alice\\sLiddell click:1", 1);
    setenv("TOVE_DIALOG_CHILD_SCRIPT", "set:1000=AliceTheSecondOfHerName click:1", 1);
    Script s;
    int p = s.taps(10, {kDown, kDown, kDown, kDown, kDown, kZ});
    p += 10;  // the two name dialogs answer at once
    s.captures = {p - 1};
    const int panelPump = p - 1;
    p = s.taps(p, {kLeft, kRight, kRight, kRight, kRight, kRight, kRight});  // left at 0 changes nothing
    p += 8;
    p = s.taps(p, {kZ});
    p += 8;
    p = s.taps(p, {kZ});
    s.captures.insert(p + 8);
    s.keys[p + 10].push_back({kEsc, true});
    std::string help;
    InTown(s, [&](CDungeonMain& game) {
      GameRandom() = tove_testing::ScriptedRand({0});
      game.m_charactersCreated = 31;
      game.runTownMenu();
      ASSERT_EQ(game.m_characters.size(), 1u);
      const CDungeonCharacter* c = game.m_characters[0].get();
      EXPECT_EQ(c->getCharaName(), "Alice Liddell");
      EXPECT_EQ(c->getName(), "AliceTheSeco");  // cut to 12 bytes
      EXPECT_EQ(c->getBonus(0), 5);
      for (int i = 1; i < 6; ++i) EXPECT_EQ(c->getBonus(i), 0);
      EXPECT_EQ(c->getClass()->getName(), "BERSERK");
      EXPECT_EQ(c->getEquip(0).getName(), "スティレット");
      EXPECT_EQ(c->getEquip(3).getName(), "布服");
      EXPECT_GT(c->getHpMax(false), 0);
      EXPECT_EQ(game.m_charactersCreated, 32);
      EXPECT_EQ(game.m_helpLine.text(), "新しいキャラクターを作成します。");
    });
    const Frame menu = DataPicture("mainmenu/menu.bmp");
    // The bonus panel at (40, 49): away from its text (the labels start at
    // its left edge, the numbers at 45), its left 2 columns are the tint
    // RGB(63, 1, 190) mixed with the town picture at ratio 128, which the
    // 16-bit display blends in 16 levels: level 8 of the picture's 5- or
    // 6-bit channel plus level 7 of the tint's, each channel x level / 15.
    const Frame& shown = s.frames[panelPump];
    auto blend = [](std::uint32_t m) {
      const int tint[3] = {63, 1, 190};
      const int bits[3] = {5, 6, 5};
      std::uint32_t out = 0;
      for (int k = 0; k < 3; ++k) {
        const int lost = 8 - bits[k];
        const int v = (Channel(m, 16 - 8 * k) >> lost) * 8 / 15 + (tint[k] >> lost) * 7 / 15;
        out |= static_cast<std::uint32_t>(v << lost) << (16 - 8 * k);
      }
      return out;
    };
    int checked = 0, wrong = 0;
    for (int y = 49; y < 49 + 12 * 7; ++y)
      for (int x = 40; x < 42; ++x) {
        // Rows under the cursor bar (the first stat's row, one text line
        // high) are brighter still.
        if (y >= 49 + 12 && y < 49 + 2 * 17) continue;
        if (As565(shown.at(x, y)) == As565(0xFFFFFF)) continue;
        wrong += As565(shown.at(x, y)) != blend(menu.at(x, y));
        ++checked;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(checked, 60);
    // The sheet at (157, 47) shows the names.
    EXPECT_GT(WhiteIn(shown, RECT{157, 47, 319, 100}), 0);
    // Back in the menu: one character counted.
    EXPECT_EQ(DifferencesOutside(s.frames.rbegin()->second, menu, {kEntryField, kHelpField}), 0);
  });
}

// The steps' way back: an empty name is asked again, a cancelled nickname
// empties the name and asks for it again, and "no" at the end rolls the
// points again (counted), takes every bonus back and drops the class.
TEST_F(TownScreens, CreationAsksAgainAndRollsAgainAfterNo) {
  IN_FRESH_PROCESS({
    setenv("TOVE_DIALOG_SCRIPT", "click:1", 1);
    setenv("TOVE_DIALOG_CHILD_SCRIPT", "set:1000=A click:1||click:2||set:1000=B click:1||set:1000=b click:1", 1);
    Script s;
    int p = s.taps(10, {kDown, kDown, kDown, kDown, kDown, kZ});
    p += 16;  // four dialogs and their prompts
    // First roll 5: all on the first stat; BERSERK; "no".
    p = s.taps(p, {kRight, kRight, kRight, kRight, kRight});
    p = s.taps(p + 8, {kZ});
    p = s.taps(p + 8, {kDown, kZ});
    // Second roll 10: eight on the first stat, two on the second; the
    // third class (MESSIAH); yes.
    p = s.taps(p + 8, {kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kDown, kRight, kRight});
    p = s.taps(p + 8, {kDown, kDown, kZ});
    p = s.taps(p + 8, {kZ});
    s.keys[p + 10].push_back({kEsc, true});
    InTown(s, [&](CDungeonMain& game) {
      GameRandom() = tove_testing::ScriptedRand({0, 17});
      game.runTownMenu();
      ASSERT_EQ(game.m_characters.size(), 1u);
      const CDungeonCharacter* c = game.m_characters[0].get();
      EXPECT_EQ(c->getCharaName(), "B");
      EXPECT_EQ(c->getName(), "b");
      EXPECT_EQ(c->getBonus(0), 8);
      EXPECT_EQ(c->getBonus(1), 2);
      EXPECT_EQ(c->getClass()->getName(), "MESSIAH");
      EXPECT_EQ(game.m_charactersCreated, 2);
    });
  });
}

// A dialog takes the window's focus and gives it back as it closes, and the
// first frame after that is not presented (the display's check after an
// activation). The nickname dialog opens one frame after the name's, so
// while it is open the window would show the frame from before the name
// was given. It shows, as each dialog opens, the frame drawn before it:
// the same picture as the one presented right after the dialog, and the
// name is on the sheet while the nickname is asked.
TEST_F(TownScreens, CreationShowsTheNameWhileTheNicknameIsAsked) {
  IN_FRESH_PROCESS({
    setenv("TOVE_DIALOG_SCRIPT", "set:1000=Alice\\sLiddell click:1", 1);
    setenv("TOVE_DIALOG_CHILD_SCRIPT", "set:1000=Al click:1", 1);
    Script s;
    s.lastPump = s.taps(10, {kDown, kDown, kDown, kDown, kDown, kZ}) + 12;
    std::vector<Frame> atOpening, after;
    bool pendingAfter = false;
    s.atPump = [&](int) {
      if (!pendingAfter) return;
      pendingAfter = false;
      Frame f;
      if (tove_game_test::ReadPresented(&f.px, &f.w, &f.h)) after.push_back(f);
    };
    InTown(s, [&](CDungeonMain& game) {
      const std::function<void()> games = SetModalOpeningHandler(nullptr);
      ASSERT_TRUE(games);
      SetModalOpeningHandler([&] {
        games();
        Frame f;
        if (tove_game_test::ReadPresented(&f.px, &f.w, &f.h)) atOpening.push_back(f);
        pendingAfter = true;
        // Seen at the next pump, as a real dialog's window closing gives
        // the focus back.
        EXPECT_TRUE(PushFocusEvent(GetHWnd(), true));
      });
      game.runTownMenu();
      SetModalOpeningHandler(games);
    });
    ASSERT_EQ(atOpening.size(), 2u);
    ASSERT_EQ(after.size(), 2u);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(DifferencesOutside(atOpening[i], after[i], {}), 0) << "dialog " << i;
    // The sheet's first line at (157, 47), 12 pixels high: "名前：" alone
    // as the name is asked, with the name after it as the nickname is.
    const RECT nameLine{157, 47, 320, 59};
    EXPECT_GT(WhiteIn(atOpening[1], nameLine), WhiteIn(atOpening[0], nameLine) + 20);
    EXPECT_GT(WhiteIn(atOpening[0], nameLine), 0);
  });
}

// With twenty characters the creation is refused before anything is set
// up; the counter is not touched.
TEST_F(TownScreens, TwentyFirstCharacterIsRefused) {
  IN_FRESH_PROCESS({
    Script s;
    const int p = s.taps(10, {kDown, kDown, kDown, kDown, kDown, kZ});
    std::string help;
    s.keys[p + 6].push_back({kEsc, true});
    InTown(s, [&](CDungeonMain& game) {
      for (int i = 0; i < 20; ++i) game.m_characters.push_back(Character("x", "x"));
      s.atPump = [&](int pump) {
        if (pump == p + 4) help = game.m_helpLine.text();
      };
      game.runTownMenu();
      EXPECT_EQ(game.m_characters.size(), 20u);
      EXPECT_EQ(game.m_charactersCreated, 0);
      EXPECT_TRUE(game.m_townMenus.empty());
    });
    EXPECT_EQ(help, "キャラクターが\n多すぎます。");
  });
}

// The party formation toggles members and leads to the quest selection
// with a party; ended with nobody chosen it asks for a party and stays.
TEST_F(TownScreens, PartyFormationBeforeTheQuest) {
  IN_FRESH_PROCESS({
    Script s;
    int p = s.taps(10, {kZ, kX});  // nobody chosen
    const int askedAt = p + 4;
    p = s.taps(p + 8, {kZ, kZ, kDown, kZ, kDown, kZ, kZ, kX});
    std::string asked;
    int result = -1;
    InTown(s, [&](CDungeonMain& game) {
      game.m_characters = {Character("A", "a"), Character("B", "b"), Character("C", "c")};
      s.atPump = [&](int pump) {
        if (pump == askedAt) asked = game.m_helpLine.text();
      };
      result = game.runTownMenu();
      // a in, b in, c in then out again.
      EXPECT_EQ(game.m_party, (std::vector<int>{0, 1}));
    });
    EXPECT_EQ(asked, "パーティを編成して\nください。");
    EXPECT_EQ(result, 2);
  });
}

// Deleting a member mends the party's indexes; the help line names the
// deleted character.
TEST_F(TownScreens, DeletionMendsThePartyAndConfirms) {
  IN_FRESH_PROCESS({
    Script s;
    int p = s.taps(10, {kDown, kDown, kDown, kDown, kDown, kDown, kZ, kZ, kZ});
    s.keys[p + 8].push_back({kEsc, true});
    InTown(s, [&](CDungeonMain& game) {
      game.m_characters = {Character("アリス", "A"), Character("ボブ", "B"), Character("キャロル", "C")};
      game.m_party = {2, 0};
      std::string help;
      s.atPump = [&](int pump) {
        if (pump == p + 6) help = game.m_helpLine.text();
      };
      game.runTownMenu();
      ASSERT_EQ(game.m_characters.size(), 2u);
      EXPECT_EQ(game.m_characters[0]->getName(), "B");
      EXPECT_EQ(game.m_party, (std::vector<int>{1}));
      EXPECT_EQ(game.m_characters[1]->getName(), "C");
      EXPECT_EQ(help, "アリス\n削除しました。");
    });
  });
}

// A character wearing anything cannot change class; one that meets a row
// changes, with level 1 and its stats halved.
TEST_F(TownScreens, ClassChangeThroughTheLists) {
  IN_FRESH_PROCESS({
    Script s;
    // The first character (wearing a weapon) is refused and its list
    // reopens; down to the second, its one allowed class.
    int p = s.taps(10, {kDown, kDown, kDown, kDown, kZ, kZ, kDown, kZ, kZ});
    s.keys[p + 8].push_back({kEsc, true});
    InTown(s, [&](CDungeonMain& game) {
      Count_Ptr<CDungeonCharacter> armed = Character("武装", "armed");
      armed->setStatus(0, 90);
      armed->setEquip(0, FindItem("スティレット"));
      Count_Ptr<CDungeonCharacter> plain = Character("素手", "plain");
      for (int i = 0; i < 6; ++i) plain->setStatus(i, 0);
      plain->setStatus(2, 45);  // agility: HAWKEYE only
      plain->setStatus(5, 7);
      plain->setLevel(9);
      game.m_characters = {armed, plain};
      std::string help;
      s.atPump = [&](int pump) {
        if (pump == p + 6) help = game.m_helpLine.text();
      };
      game.runTownMenu();
      EXPECT_EQ(armed->getClass()->getName(), "BERSERK");
      EXPECT_EQ(plain->getClass()->getName(), "HAWKEYE");
      EXPECT_EQ(plain->getLevel(), 1);
      EXPECT_EQ(plain->getStatus(2, false), 22);
      EXPECT_EQ(plain->getStatus(5, false), 3);
      EXPECT_EQ(help, "HAWKEYEに\nクラスチェンジしました。");
    });
  });
}

// The save and load entries: a save made in the town loads back into the
// town with "ロードしました。"; a save made on a floor leaves the town for it.
TEST_F(TownScreens, LoadingATownSaveStaysAndAFloorSaveLeaves) {
  IN_FRESH_PROCESS({
    Script s;
    // Save into slot 1 (the first), yes.
    int p = s.taps(10, {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kZ, kZ, kZ});
    const int savedAt = p + 4;
    // Load slot 1, yes: the town save.
    p = s.taps(p + 8, {kDown, kZ, kZ, kZ});
    const int loadedAt = p + 4;
    // Load again, the second slot (the floor save), yes.
    s.taps(p + 8, {kZ, kDown, kZ, kZ});
    std::string saved, loaded;
    int result = -1;
    std::string mapAfter;
    InTown(s, [&](CDungeonMain& game) {
      game.m_characters = {Character("アリス", "A")};
      game.m_party = {0};
      ASSERT_TRUE(game.loadMap("data/map/gate.map"));
      ASSERT_TRUE(game.saveGame(1));
      s.atPump = [&](int pump) {
        if (pump == savedAt) saved = game.m_helpLine.text();
        if (pump == loadedAt) loaded = game.m_helpLine.text();
      };
      result = game.runTownMenu();
      mapAfter = game.m_mapName;
    });
    EXPECT_EQ(saved, "セーブしました。");
    EXPECT_EQ(loaded, "ロードしました。");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(mapAfter, "data/map/gate.map");
  });
}

// What a slot file holds decides the load: a file that yields no game (empty,
// one byte, a foreign text, a packed payload that does not unpack) is "データ
// がありません。" and the game stays as it was, so a power cut that left an
// empty save never wipes the roster; a save whose automap block is damaged
// or cut short loads whole with only that floor's marks lost.
TEST_F(TownScreens, LoadingTellsEmptyAndForeignFilesFromSavesWithADamagedMap) {
  IN_FRESH_PROCESS({
    // A town save of ボブ; its automap block is put in place of the empty one.
    SaveGame bob;
    bob.mapName = "街";
    bob.characters = {Character("ボブ", "bob")};
    bob.party = {0};
    const std::string town = BuildSaveText(bob);
    const std::string emptyBlock = "AutoMappingSize=0\n";
    ASSERT_NE(town.find(emptyBlock), std::string::npos);
    auto withMap = [&](const std::string& block, bool pack) {
      std::string text = town;
      text.replace(text.find(emptyBlock), emptyBlock.size(), block);
      std::vector<BYTE> file;
      EXPECT_EQ(EncodeSaveFile(pack ? text + std::string(200, '\n') : text, file), 0);
      return std::string(file.begin(), file.end());
    };
    std::string packedCut = withMap("AutoMappingSize=0\n", true);
    packedCut.resize(packedCut.size() - 20);
    struct Case {
      const char* what;
      std::string file;
      bool loads;
      std::vector<uint8_t> a, b;  // the marks of the two floors after it
    };
    const std::vector<uint8_t> none;
    const Case cases[] = {
        {"an empty file", "", false, none, none},
        {"one byte", "Q", false, none, none},
        {"a foreign text", "hello\nworld\n", false, none, none},
        {"a packed payload cut short", packedCut, false, none, none},
        {"an odd number of digits", withMap("AutoMappingSize=2\nMapName=a\nMapData=012\nMapName=b\nMapData=0102\n", false),
         true, none, {1, 2}},
        {"a digit that is no hex digit", withMap("AutoMappingSize=2\nMapName=a\nMapData=0x\nMapName=b\nMapData=0304\n", true),
         true, none, {3, 4}},
        {"a block cut short", withMap("AutoMappingSize=3\nMapName=a\nMapData=0f\nMapName=b\n", false), true, {15}, none},
    };
    Script s;
    int p = s.taps(10, {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown});
    struct Seen {
      std::string help;
      std::vector<std::string> names;
      std::vector<uint8_t> a, b;
    };
    std::vector<Seen> seen(std::size(cases));
    std::map<int, std::size_t> writeAt, readAt;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      writeAt[p] = i;
      // Load, the first listed slot (the only one), yes.
      p = s.taps(p + 2, {kZ, kZ, kZ});
      readAt[p + 4] = i;
      p += 8;
    }
    s.lastPump = p + 2;
    InTown(s, [&](CDungeonMain& game) {
      game.m_characters = {Character("アリス", "A")};
      game.m_party = {0};
      s.atPump = [&](int pump) {
        if (writeAt.count(pump) != 0) {
          std::ofstream("save0.dat", std::ios::binary | std::ios::trunc) << cases[writeAt[pump]].file;
          game.m_autoMap = CDungeonAutoMapping();
        }
        if (readAt.count(pump) != 0) {
          Seen& now = seen[readAt[pump]];
          now.help = game.m_helpLine.text();
          for (const auto& c : game.m_characters) now.names.push_back(c->getName());
          for (auto [floor, marks] : {std::pair{"a", &now.a}, std::pair{"b", &now.b}}) {
            if (const std::vector<uint8_t>* bits = game.m_autoMap.find(floor)) *marks = *bits;
          }
        }
      };
      game.runTownMenu();
    });
    std::vector<std::string> names = {"A"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(c.what);
      if (c.loads) names = {"bob"};
      EXPECT_EQ(seen[i].help, c.loads ? "ロードしました。" : "データがありません。");
      EXPECT_EQ(seen[i].names, names);
      EXPECT_EQ(seen[i].a, c.a);
      EXPECT_EQ(seen[i].b, c.b);
    }
  });
}

// Leaving a roster screen half-way changes nothing: the name dialog's
// cancel ends the creation (the roll still counted) and gives its click
// zones back, the class window's cancel goes back to the list, "いいえ"
// or the cancel of the deletion's question go back to the list, and the
// list's cancel returns to the town menu with the entry's help; the menu
// then takes keys again and shows the town picture without any window.
TEST_F(TownScreens, CancelsLeaveTheRosterAsItWas) {
  struct Case {
    const char* what;
    int entry;
    std::vector<int> keys;  // after the entry is chosen
    std::vector<std::size_t> windows;  // windows open after each of them
    const char* dialogs;    // the name dialogs' script, or null
    const char* during;     // a help text seen while the screen runs
    int rolls;              // bonus-point rolls counted
  };
  const Case cases[] = {
      {"creation: the name dialog's cancel", 5, {}, {}, "click:2", "名前を入力。\n（全角１６文字まで）", 1},
      {"class change: the class window's cancel, then the list's", 4, {kZ, kX, kX}, {2, 1, 0}, nullptr,
       "素手\nどのクラスにチェンジしますか？", 0},
      {"deletion: \"いいえ\", then the list's cancel", 6, {kZ, kDown, kZ, kX}, {2, 2, 1, 0}, nullptr,
       "素手\n削除しますか？\n（装備も削除されます）", 0},
      {"deletion: the question's cancel, then the list's", 6, {kZ, kX, kX}, {2, 1, 0}, nullptr,
       "素手\n削除しますか？\n（装備も削除されます）", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IN_FRESH_PROCESS({
      if (c.dialogs != nullptr) setenv("TOVE_DIALOG_SCRIPT", c.dialogs, 1);
      Script s;
      std::vector<int> toEntry(static_cast<std::size_t>(c.entry), kDown);
      toEntry.push_back(kZ);
      int p = s.taps(10, toEntry);
      const int chosenAt = p - 8;
      std::vector<int> keyDone;
      for (int key : c.keys) {
        p = s.tap(p, key);
        keyDone.push_back(p - 2);
      }
      const int backAt = p + 4;
      for (int pump = chosenAt; pump <= backAt; ++pump) s.captures.insert(pump);
      p = s.tap(p + 6, kDown);
      const int nextAt = p;
      s.keys[p + 2].push_back({kEsc, true});
      std::vector<std::string> helps;
      std::map<int, std::size_t> windows;
      std::string helpBack, helpNext;
      int groupsBack = -1;
      InTown(s, [&](CDungeonMain& game) {
        // 素手 may change class (agility 45: HAWKEYE); 武装 wears a weapon.
        Count_Ptr<CDungeonCharacter> plain = Character("素手", "plain");
        for (int i = 0; i < 6; ++i) plain->setStatus(i, 0);
        plain->setStatus(2, 45);
        plain->setLevel(9);
        Count_Ptr<CDungeonCharacter> armed = Character("武装", "armed");
        armed->setEquip(0, FindItem("スティレット"));
        game.m_characters = {plain, armed};
        game.m_party = {1, 0};
        game.m_inventory = {FindItem("薬草")};
        game.m_ria = 1234;
        s.atPump = [&](int pump) {
          helps.push_back(game.m_helpLine.text());
          windows[pump] = game.m_townMenus.size();
          if (pump == backAt) {
            helpBack = game.m_helpLine.text();
            groupsBack = 0;
            for (int id = 0; id < 64; ++id) groupsBack += game.getInput()->findZoneGroup(id) != nullptr;
          }
          if (pump == nextAt) helpNext = game.m_helpLine.text();
        };
        game.runTownMenu();
        ASSERT_EQ(game.m_characters.size(), 2u);
        EXPECT_EQ(game.m_characters[0].get(), plain.get());
        EXPECT_EQ(game.m_characters[1].get(), armed.get());
        EXPECT_EQ(game.m_party, (std::vector<int>{1, 0}));
        EXPECT_EQ(plain->getClass()->getName(), "BERSERK");
        EXPECT_EQ(plain->getLevel(), 9);
        EXPECT_EQ(plain->getStatus(2, false), 45);
        EXPECT_EQ(armed->getEquip(0).getName(), "スティレット");
        ASSERT_EQ(game.m_inventory.size(), 1u);
        EXPECT_EQ(game.m_ria, 1234);
        EXPECT_EQ(game.m_charactersCreated, c.rolls);
      });
      EXPECT_NE(std::find(helps.begin(), helps.end(), c.during), helps.end());
      for (std::size_t i = 0; i < keyDone.size(); ++i) EXPECT_EQ(windows[keyDone[i]], c.windows[i]) << "key " << i;
      EXPECT_EQ(helpBack, TownHelpText(c.entry));
      EXPECT_EQ(helpNext, TownHelpText(c.entry + 1));
      // Only the town's own click zones are left (the creation's went back).
      EXPECT_EQ(groupsBack, 1);
      // A window or the creation's sheet stood over the town for a while;
      // afterwards the town is its picture again around the text.
      const Frame menu = DataPicture("mainmenu/menu.bmp");
      int covered = 0;
      for (int pump = chosenAt; pump < backAt; ++pump) {
        covered += s.frames.count(pump) == 1 && DifferencesOutside(s.frames[pump], menu, {kEntryField, kHelpField}) > 0;
      }
      EXPECT_GT(covered, 0);
      ASSERT_EQ(s.frames.count(backAt), 1u);
      EXPECT_EQ(DifferencesOutside(s.frames[backAt], menu, {kEntryField, kHelpField}), 0);
    });
  }
}

// Buying takes the price while the money lasts and stays in the list;
// selling pays half, rounded down, after a confirmation.
TEST_F(TownScreens, ShopBuysWhileMoneyLastsAndSellsAtHalfPrice) {
  IN_FRESH_PROCESS({
    Script s;
    // Shop, buy, the first item three times (money for two), leave.
    int p = s.taps(10, {kDown, kZ, kZ, kZ, kZ, kZ, kX});
    // Shop again, sell (second entry), the first item, yes.
    p = s.taps(p + 6, {kZ, kDown, kZ, kZ, kZ});
    s.keys[p + 8].push_back({kEsc, true});
    InTown(s, [&](CDungeonMain& game) {
      const CDungeonItem herb = FindItem("薬草");
      ASSERT_GT(herb.getPrice(), 1);
      game.m_ria = 2 * herb.getPrice() + herb.getPrice() / 2;
      game.runTownMenu();
      EXPECT_EQ(game.m_inventory.size(), 1u);
      EXPECT_EQ(game.m_ria, herb.getPrice() / 2 + herb.getPrice() / 2);
    });
  });
}

// Money is held at the int range: selling with a full purse keeps the
// most it can hold instead of wrapping to a debt.
TEST_F(TownScreens, SellingWithAFullPurseKeepsTheMostItCanHold) {
  IN_FRESH_PROCESS({
    Script s;
    // Shop, sell (second entry), the first item, yes.
    const int p = s.taps(10, {kDown, kZ, kDown, kZ, kZ, kZ});
    s.keys[p + 8].push_back({kEsc, true});
    InTown(s, [&](CDungeonMain& game) {
      const CDungeonItem herb = FindItem("薬草");
      ASSERT_GT(herb.getPrice() / 2, 0);
      game.m_inventory = {herb};
      game.m_ria = INT32_MAX - herb.getPrice() / 2 + 1;
      game.runTownMenu();
      EXPECT_TRUE(game.m_inventory.empty());
      EXPECT_EQ(game.m_ria, INT32_MAX);
    });
  });
}

// Without a usable catalogue (no file, or no line naming a known item) the
// shop entry does nothing: no window, the entry's help stays and the menu
// keeps taking keys. With one, the top menu's cancel goes straight back to
// the town menu, from which the shop opens again. Money and items stay.
TEST_F(TownScreens, ShopWithoutACatalogueStaysShutAndItsTopMenuCancelGoesBack) {
  struct Case {
    const char* what;
    bool withoutDefinitions;
    const char* catalogue;  // data/define/itemshop.txt, or null for the archive's
    bool opens;
  };
  const Case cases[] = {
      {"no catalogue at all", true, nullptr, false},
      {"a catalogue of blank lines and unknown names", false, "\r\n   \nどこにもない剣\r\n\n存在しない盾 \n", false},
      {"the generated catalogue: its top menu cancelled", false, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IN_FRESH_PROCESS({
      Script s;
      int p = s.taps(10, {kDown, kZ});
      const int openAt = p;
      p = s.tap(p, kX);
      const int backAt = p + 4;
      p = s.tap(p + 6, kZ);
      const int againAt = p;
      p = s.tap(p, kX);
      p = s.tap(p + 6, kDown);
      const int nextAt = p;
      s.captures = {openAt, backAt};
      s.keys[p + 2].push_back({kEsc, true});
      std::map<int, std::size_t> depth;
      std::string helpBack, helpNext;
      InTown(s, [&](CDungeonMain& game) {
        const std::string catalogue = c.catalogue != nullptr ? c.catalogue : "";
        if (c.withoutDefinitions || c.catalogue != nullptr) {
          OwnDataFolder(c.withoutDefinitions, c.catalogue != nullptr ? &catalogue : nullptr);
        }
        game.m_inventory = {FindItem("薬草")};
        game.m_ria = 4321;
        s.atPump = [&](int pump) {
          depth[pump] = game.m_townMenus.size();
          if (pump == backAt) helpBack = game.m_helpLine.text();
          if (pump == nextAt) helpNext = game.m_helpLine.text();
        };
        game.runTownMenu();
        ASSERT_EQ(game.m_inventory.size(), 1u);
        EXPECT_EQ(game.m_inventory[0].getName(), "薬草");
        EXPECT_EQ(game.m_ria, 4321);
      });
      const std::size_t open = c.opens ? 1u : 0u;
      EXPECT_EQ(depth[openAt], open);
      EXPECT_EQ(depth[backAt], 0u);
      EXPECT_EQ(depth[againAt], open);
      EXPECT_EQ(depth[nextAt], 0u);
      if (!c.opens) {
        EXPECT_EQ(helpBack, "アイテムを売買します。");
      }
      EXPECT_EQ(helpNext, "ステータスを表示します。");
      const Frame menu = DataPicture("mainmenu/menu.bmp");
      ASSERT_EQ(s.frames.count(openAt), 1u);
      ASSERT_EQ(s.frames.count(backAt), 1u);
      EXPECT_EQ(DifferencesOutside(s.frames[openAt], menu, {kEntryField, kHelpField}) > 0, c.opens);
      EXPECT_EQ(DifferencesOutside(s.frames[backAt], menu, {kEntryField, kHelpField}), 0);
    });
  }
}

// The buy list shows at most seventy items on ten pages of seven; labels
// carry the column and the price; an inventory of fifty disables buying.
TEST_F(TownScreens, ShopListsStopAtSeventyAndFiftyCarriedStopBuying) {
  IN_FRESH_PROCESS({
    Script s;
    InTown(s, [&](CDungeonMain& game) {
      ShopWork shop;
      for (int i = 0; i < 75; ++i) shop.catalogue.push_back(FindItem(i % 2 ? "薬草" : "スティレット"));
      shop.buyColumn = 84;
      shop.mode = 2;
      game.fillShopList(&shop);
      CDungeonSelect* list = game.topMenu();
      ASSERT_NE(list, nullptr);
      int items = 0, pages = 0;
      for (int page = 0; page < CDungeonSelect::kPages; ++page) {
        int onPage = 0;
        for (const std::string& label : list->labels[page]) onPage += label.find("Ria") != std::string::npos;
        items += onPage;
        if (onPage > 0) ++pages;
        EXPECT_LE(onPage, 7);
      }
      EXPECT_EQ(items, 70);
      EXPECT_EQ(pages, 10);
      EXPECT_TRUE(list->keepOpen);
      EXPECT_NE(list->labels[0][1].find("|x084 "), std::string::npos) << list->labels[0][1];

      // Selling: the list is built from the inventory at half price.
      game.m_inventory = {FindItem("スティレット")};
      shop.mode = 1;
      game.fillShopList(&shop);
      list = game.topMenu();
      ASSERT_NE(list, nullptr);
      EXPECT_FALSE(list->keepOpen);
      const std::string want = std::to_string(FindItem("スティレット").getPrice() / 2) + "Ria";
      bool found = false;
      for (const std::string& label : list->labels[0]) found = found || label.find(" " + want) != std::string::npos;
      EXPECT_TRUE(found);

      // Fifty carried: "buy" leads nowhere.
      game.m_inventory.assign(50, FindItem("薬草"));
      int screen = 0;
      game.clearMenus();
      EXPECT_EQ(game.runItemShop(&screen, &shop), -1);
      ASSERT_NE(game.topMenu(), nullptr);
      EXPECT_EQ(game.topMenu()->values[0][0], 0);
      EXPECT_EQ(game.topMenu()->helps[0][0], "これ以上持ちきれません。");
      EXPECT_EQ(game.topMenu()->values[0][1], 1);
      game.clearMenus();
    });
  });
}

// Quest selection: the hard type stays shut on a fresh game; once the last
// quest is cleared two rights open it, the badge moves three levels up,
// and the scenario page leads to the hard map.
TEST_F(TownScreens, QuestTypesBadgesAndTheScenarioPage) {
  IN_FRESH_PROCESS({
    Script s;
    int p = s.taps(10, {kRight, kRight});
    const int lockedPump = p + 2;
    p = s.tap(p + 4, kEsc);
    p = s.taps(p + 10, {kRight, kRight});
    const int hardPump = p + 2;
    p = s.taps(p + 4, {kZ});
    const int pagePump = p + 80;  // both fades are over
    s.captures = {lockedPump, hardPump, pagePump};
    s.tap(pagePump + 2, kZ);
    std::string first, map;
    int number = -1, type = -1;
    InTown(s, [&](CDungeonMain& game) {
      first = game.selectQuest();
      game.m_questClearMasks[0] = 1u << QuestClearBit(static_cast<int>(QuestList.size()) - 1);
      map = game.selectQuest();
      number = game.m_questNumber;
      type = game.m_questType;
    });
    ASSERT_FALSE(QuestList.empty());
    EXPECT_EQ(first, "");
    EXPECT_EQ(number, 0);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(map, "data/map/gate_h.map");

    const Frame board = DataPicture("mainmenu/quest.bmp");
    auto sameAt = [](const Frame& shown, const Frame& pic, int x0, int y0, int fromRow) {
      int wrong = 0;
      for (int y = fromRow; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x) wrong += As565(shown.at(x0 + x, y0 + y)) != As565(pic.at(x, y));
      return wrong;
    };
    // Locked: the normal tab stays lit, the badge of level 1 (the name
    // panel covers the badge's top rows).
    const Frame& locked = s.frames[lockedPump];
    EXPECT_EQ(sameAt(locked, DataPicture("mainmenu/quest1a.bmp"), 0, 140, 0), 0);
    EXPECT_EQ(sameAt(locked, DataPicture("mainmenu/quest2a.bmp"), 0, 190, 8), 0);
    // Open: the hard tab, and the badge of 3 + the quest's level.
    const Frame& hard = s.frames[hardPump];
    EXPECT_EQ(sameAt(hard, DataPicture("mainmenu/quest1b.bmp"), 0, 140, 0), 0);
    const char letter = static_cast<char>('a' + 3 + QuestList[0].level - 1);
    EXPECT_EQ(sameAt(hard, DataPicture(std::string("mainmenu/quest2") + letter + ".bmp"), 0, 190, 8), 0);
    // Left of the quest names the board shows as it is.
    int wrong = 0;
    for (int y = 0; y < 140; ++y)
      for (int x = 150; x < 193; ++x) wrong += As565(hard.at(x, y)) != As565(board.at(x, y));
    EXPECT_EQ(wrong, 0);
    // The scenario page: the picture with the name and the text written on
    // it; above the name it is the picture itself.
    const Frame page = DataPicture("mainmenu/scenario.bmp");
    const Frame& shownPage = s.frames[pagePump];
    int pageWrong = 0;
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 320; ++x) pageWrong += As565(shownPage.at(x, y)) != As565(page.at(x, y));
    EXPECT_EQ(pageWrong, 0);
    EXPECT_GT(WhiteIn(shownPage, RECT{17, 17, 319, 50}), 0);
  });
}

// In mouse mode the type changes by clicking its tab twice in a row: one
// click does nothing yet, a click on another tab starts the count again,
// and a locked type or no quest under the mouse yet keeps the normal one.
// The tab shown is the data's picture of the type; the quest decided with
// a click afterwards takes that type's map.
TEST_F(TownScreens, TypeTabsChangeOnTheSecondClick) {
  enum Point { kNormal, kHard, kMirage, kQuest };
  struct Case {
    const char* what;
    std::uint32_t normalMask, hardMask;  // quest-clear bits of the last quest
    bool hoverFirst;                     // the mouse passes over quest 0 first
    std::vector<Point> clicks;
    std::vector<int> shown;  // the type whose tab shows after each click
    int type;                // the type of the map decided
  };
  const Case cases[] = {
      {"no quest under the mouse yet", 1, 0, false, {kHard, kHard}, {0, 0}, 0},
      {"a locked type", 0, 0, true, {kHard, kHard}, {0, 0}, 0},
      {"two clicks on the open hard tab", 1, 0, true, {kHard, kHard}, {0, 1}, 1},
      {"another tab starts the count again", 1, 1, true, {kHard, kMirage, kMirage}, {0, 0, 2}, 2},
      {"back to normal from hard", 1, 0, true, {kHard, kHard, kNormal, kNormal}, {0, 1, 1, 0}, 0},
  };
  // Inside each tab's zone, and a place away from every zone and picture
  // that the mouse cursor is parked on for the captures.
  const int tabX[3] = {30, 67, 106}, tabY = 156;
  const int awayX = 300, awayY = 230;
  Script s;
  std::vector<std::vector<int>> capturesOf(std::size(cases));
  int p = 10;
  s.moveTo(5, awayX, awayY);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    if (c.hoverFirst) {
      s.moveTo(p, 200, 20);
      s.moveTo(p + 3, awayX, awayY);
      p += 6;
    }
    for (Point point : c.clicks) {
      p = s.click(p, tabX[point], tabY);
      s.moveTo(p - 5, awayX, awayY);
      capturesOf[k].push_back(p - 1);
      s.captures.insert(p - 1);
    }
    p = s.click(p, 200, 20);  // quest 0: its page after both fades
    p = s.click(p + 80, awayX, awayY);
    p += 60;  // the last fade; the next selection starts meanwhile
  }
  s.lastPump = p + 10;
  std::vector<std::string> maps;
  std::vector<int> types;
  InTown(s, [&](CDungeonMain& game) {
    ASSERT_FALSE(QuestList.empty());
    game.getInput()->setMouseMode(true);
    const int lastBit = QuestClearBit(static_cast<int>(QuestList.size()) - 1);
    for (const Case& c : cases) {
      game.m_questClearMasks[0] = c.normalMask << lastBit;
      game.m_questClearMasks[1] = c.hardMask << lastBit;
      game.m_questType = -1;
      maps.push_back(game.selectQuest());
      types.push_back(game.m_questType);
    }
  });
  ASSERT_EQ(maps.size(), std::size(cases));
  const Frame tabs[3] = {DataPicture("mainmenu/quest1a.bmp"), DataPicture("mainmenu/quest1b.bmp"),
                         DataPicture("mainmenu/quest1c.bmp")};
  const QuestDefinition& quest = QuestList[0];
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.what);
    for (std::size_t i = 0; i < c.clicks.size(); ++i) {
      const int pump = capturesOf[k][i];
      ASSERT_EQ(s.frames.count(pump), 1u) << i;
      const Frame& shown = s.frames[pump];
      const Frame& tab = tabs[c.shown[i]];
      int wrong = 0;
      for (int y = 0; y < tab.h; ++y)
        for (int x = 0; x < tab.w; ++x) wrong += As565(shown.at(x, 140 + y)) != As565(tab.at(x, y));
      EXPECT_EQ(wrong, 0) << "after click " << i;
    }
    EXPECT_EQ(types[k], c.type);
    EXPECT_EQ(maps[k], c.type == 2 ? quest.mirage : c.type == 1 ? quest.hard : quest.normal);
  }
}

// A type whose map the quest does not name cannot be decided: decide does
// nothing there, and cancel leaves with no map.
TEST_F(TownScreens, TypeWithoutAMapIsNotSelectable) {
  IN_FRESH_PROCESS({
    Script s;
    int p = s.taps(10, {kRight, kRight, kZ});
    s.tap(p + 20, kX);
    std::string map = "unchanged";
    int number = -1;
    InTown(s, [&](CDungeonMain& game) {
      ASSERT_FALSE(QuestList.empty());
      QuestList[0].hard.clear();
      game.m_questNumber = -1;
      game.m_questClearMasks[0] = 0xFFFFFFFFu;
      map = game.selectQuest();
      number = game.m_questNumber;
    });
    EXPECT_EQ(map, "");
    EXPECT_EQ(number, -1);
  });
}

// The scenario picture is read afresh on every visit: a second visit
// shows the second quest's page without the first quest's text on it.
TEST_F(TownScreens, ScenarioPageIsCleanOnEveryVisit) {
  IN_FRESH_PROCESS({
    Script s;
    int p = s.taps(10, {kZ});
    const int firstPage = p + 80;
    p = s.tap(firstPage + 2, kZ);
    p = s.taps(p + 60, {kDown, kZ});
    const int secondPage = p + 80;
    s.tap(secondPage + 2, kZ);
    s.captures = {firstPage, secondPage};
    InTown(s, [&](CDungeonMain& game) {
      ASSERT_GE(QuestList.size(), 2u);
      QuestList[0].text = std::string(40, 'W');
      QuestList[1].text = "W";
      game.selectQuest();
      game.selectQuest();
    });
    ASSERT_EQ(s.frames.size(), 2u);
    // The first page has text far to the right on its first text line; the
    // second page's one-letter text leaves that place as the picture.
    const Frame page = DataPicture("mainmenu/scenario.bmp");
    int first = 0, second = 0;
    for (int y = 52; y < 66; ++y)
      for (int x = 120; x < 300; ++x) {
        first += As565(s.frames[firstPage].at(x, y)) != As565(page.at(x, y));
        second += As565(s.frames[secondPage].at(x, y)) != As565(page.at(x, y));
      }
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, 0);
  });
}

}  // namespace
