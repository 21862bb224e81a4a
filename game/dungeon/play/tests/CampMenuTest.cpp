// The camp menu over scripted keys and clicks: what its item and command
// lists carry in their values, throwing away and using items, the field
// commands and cures, the Shift move, the flashes the actions leave, and the
// sheet it opens stepped through with the mouse.
#include "game/dungeon/play/CampMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/dungeon/play/DungeonStateShowStatus.h"
#include "game/dungeon/play/EventRunner.h"
#include "game/dungeon/play/tests/FieldTestKit.h"
#include "game/flow/Globals.h"
#include "game/rules/CommandRecord.h"
#include "game/rules/DungeonItem.h"
#include "platform/input/testing/EventInjection.h"
#include "testing/ScriptedRand.h"

namespace {

using tove_field_test::Field;
using tove_field_test::kDikCancel;
using tove_field_test::kDikDecide;
using tove_field_test::kDikDown;
using tove_field_test::kDikLeft;
using tove_field_test::RunField;

constexpr int kDikShift = 42;

CDungeonItem Item(const std::string& name, int category, int special = 0, int amount = 0) {
  CDungeonItem item;
  item.name = name;
  item.registrationNumber = 1;
  item.category = category;
  item.special = special;
  item.recoveryAmount = amount;
  return item;
}

CDungeonStateShowMenu2* OpenCamp(Field& f) {
  f.game.pushState(CDungeonStateShowMenu2::NewCampMenu());
  f.frame();
  return dynamic_cast<CDungeonStateShowMenu2*>(f.top());
}

std::vector<int> Values(const CDungeonSelect* w, int page = 0) { return w->values[page]; }

TEST(CampMenu, ItemValuesMarkWhatCanBeUsedAndThrowingAwayReturnsToTheMenu) {
  RunField([](Field& f, CDungeonMain& game) {
    f.addMember("アン", 10, 10);
    game.m_inventory = {Item("薬草", 28, kItemSpecialHpOne, 30), Item("剣", 1), Item("お守り", 28),
                        Item("聖水", 28, kItemSpecialCpAll, 5)};
    CDungeonStateShowMenu2* camp = OpenCamp(f);
    ASSERT_NE(camp, nullptr);
    f.choose(0);
    ASSERT_EQ(camp->windows.size(), 2u);
    // A consumable without a recovery special cannot be used: it would be
    // used up for nothing.
    EXPECT_EQ(Values(camp->windows[1]), (std::vector<int>{0, 1001, 1002, 3}));

    f.choose(1);  // 剣: "使う" leads back to the list
    ASSERT_EQ(camp->windows.size(), 3u);
    EXPECT_EQ(camp->windows[2]->helps[0][0], "剣\n使用できません。");
    EXPECT_EQ(Values(camp->windows[2]), (std::vector<int>{-1, -2}));
    f.choose(0);
    EXPECT_EQ(camp->windows.size(), 2u);

    f.choose(1);  // the cursor stayed on 剣: お守り, thrown away
    f.choose(1);
    EXPECT_EQ(camp->windows.size(), 1u);
    EXPECT_EQ(game.m_helpLine.text(), "お守り\n捨てました。");
    EXPECT_EQ(game.m_inventory.size(), 3u);
    EXPECT_EQ(game.m_inventory[2].name, "聖水");
    EXPECT_EQ(camp->windows[0]->state, CDungeonSelect::Choosing);

    f.tap(kDikCancel);
    f.frames(3);
    EXPECT_EQ(f.depth(), 0u);
  });
}

TEST(CampMenu, LongInventoriesPageByTenAndAnEmptyOneSaysSo) {
  RunField([](Field& f, CDungeonMain& game) {
    f.addMember("アン", 10, 10);
    CDungeonStateShowMenu2* camp = OpenCamp(f);
    f.choose(0);
    EXPECT_EQ(camp->windows[1]->labels[0], std::vector<std::string>{"アイテムがありません。"});
    f.choose(0);
    EXPECT_EQ(camp->windows.size(), 1u);
    for (int i = 0; i < 23; ++i) game.m_inventory.push_back(Item("石" + std::to_string(i), 3));
    f.frames(6);
    f.tap(kDikDecide);
    f.frames(2);
    ASSERT_EQ(camp->windows.size(), 2u);
    // Pages after the first carry the page header in front of their items.
    EXPECT_EQ(camp->windows[1]->values[0].back(), 1009);
    EXPECT_EQ(camp->windows[1]->values[2].back(), 1022);
    EXPECT_EQ(camp->windows[1]->getItemCount(3), 0);
  });
}

TEST(CampMenu, UsingItemsHealsReportsAndFlashesInTheSpecialsColour) {
  struct Case {
    int special;
    int colour[3];
    std::vector<int> hpAfter, cpAfter;
  };
  const Case cases[] = {
      {kItemSpecialHpOne, {32, 32, 128}, {30, 5, 0}, {0, 0, 0}},
      {kItemSpecialHpAll, {64, 64, 255}, {30, 25, 0}, {0, 0, 0}},
      {kItemSpecialCpOne, {32, 96, 96}, {10, 5, 0}, {20, 0, 0}},
      {kItemSpecialCpAll, {64, 128, 128}, {10, 5, 0}, {20, 20, 0}},  // the fainted member gets nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.special);
    RunField([&](Field& f, CDungeonMain& game) {
      f.addMember("アン", 10, 40, 0, 30);
      f.addMember("ボブ", 5, 50, 0, 30);
      f.addMember("キャシー", 0, 50, 0, 30);
      game.m_inventory = {Item("剣", 1), Item("薬", 28, c.special, 20)};
      CDungeonStateShowMenu2* camp = OpenCamp(f);
      f.choose(0);
      f.choose(1);
      ASSERT_NE(camp, nullptr);
      f.choose(0);  // 使う
      if (c.special == kItemSpecialHpOne || c.special == kItemSpecialCpOne) {
        auto* use = dynamic_cast<CDungeonStateUseItem*>(f.top());
        ASSERT_NE(use, nullptr);
        ASSERT_NE(use->targetWindow, nullptr);
        EXPECT_EQ(use->targetWindow->labels[0], (std::vector<std::string>{"アン", "ボブ"}));
        f.choose(0);
      } else {
        f.frame();
      }
      auto* flash = dynamic_cast<CDungeonStateFlushAndSE*>(f.top());
      ASSERT_NE(flash, nullptr);
      EXPECT_EQ(flash->soundEffect, -1);
      EXPECT_EQ((std::vector<int>{flash->red, flash->green, flash->blue}),
                (std::vector<int>{c.colour[0], c.colour[1], c.colour[2]}));
      ASSERT_EQ(game.m_inventory.size(), 1u);
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(game.m_characters[static_cast<std::size_t>(i)]->getHp(), c.hpAfter[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(game.m_characters[static_cast<std::size_t>(i)]->getCp(), c.cpAfter[static_cast<std::size_t>(i)]) << i;
      }
      ASSERT_EQ(f.depth(), 2u);
      auto* report = dynamic_cast<CDungeonStateMessageForDamage*>(game.getStateStack()->entries()[0].state.get());
      ASSERT_NE(report, nullptr);
      EXPECT_EQ(report->lines[0], "薬を使った！");
      EXPECT_EQ(report->times[1], CDungeonStateMessageForDamage::kHeader);
      EXPECT_EQ(report->lines[3], std::string("アンは") + (c.special >= kItemSpecialCpOne ? "CP" : "HP") + "が20回復！");
    });
  }
}

// The commands of the table the field treats, and one cure for one member.
int CureForOne() {
  std::vector<std::string> names;
  GetAllCommandNames(names, true);
  for (const std::string& n : names) {
    const CommandRecord r = GetCommand(n);
    if (r.kind == kCommandKindRecovery && r.targetMode == 2 && r.cpCost > 0 && r.id != kCommandReincarnation &&
        (r.id < 420 || r.id > 423))
      return r.id;
  }
  return 0;
}

TEST(CampMenu, CommandValuesCarryTheSlotAndMarkWhatCannotBeUsedHere) {
  RunField([](Field& f, CDungeonMain& game) {
    BuildCommandTable();
    const int cure = CureForOne();
    ASSERT_GT(cure, 0);
    const int cost = GetCommandById(cure).cpCost;
    CDungeonCharacter* ann = f.addMember("アン", 10, 40, cost, 50);
    ann->setCommand(0, cure);
    ann->setCommand(1, -1);  // a name the table did not know
    ann->setCommand(2, kCommandTeleport);
    ann->setCommand(3, kCommandInvisibility);
    ann->setCommand(4, kCommandSacrifice);
    CDungeonStateShowMenu2* camp = OpenCamp(f);
    f.choose(1);
    f.choose(0);
    ASSERT_EQ(camp->windows.size(), 3u);
    // -1 is no entry; teleport needs 36 CP; the sacrifice a second member.
    EXPECT_EQ(Values(camp->windows[2]), (std::vector<int>{0, 2 + 65536, 3, 4 + 65536}));
    int memberWidth = 0, memberHeight = 0;
    camp->windows[1]->getPageSize(0, memberWidth, memberHeight);
    EXPECT_EQ(camp->windows[2]->x, camp->windows[1]->x + memberWidth + 2);

    // Shift + decide on the invisibility (slot 3) moves it to the front.
    f.frames(6);
    f.tap(kDikDown);
    f.tap(kDikDown);
    f.keyDown(kDikShift);
    f.frame();
    f.tap(kDikDecide);
    f.keyUp(kDikShift);
    f.frames(2);
    EXPECT_EQ(ann->getCommand(0), kCommandInvisibility);
    EXPECT_EQ(ann->getCommand(1), cure);
    EXPECT_EQ(ann->getCommand(2), kCommandTeleport);
    EXPECT_EQ(ann->getCommand(3), kCommandSacrifice);
    ASSERT_EQ(camp->windows.size(), 3u);
    EXPECT_EQ(Values(camp->windows[2]), (std::vector<int>{0, 1, 2 + 65536, 3 + 65536}));

    // Not usable: the list takes input again.
    f.frames(6);
    f.tap(kDikDown);
    f.tap(kDikDown);
    f.tap(kDikDecide);
    f.frames(2);
    EXPECT_EQ(camp->windows[2]->state, CDungeonSelect::Choosing);

    // The invisibility hides the party and says so.
    f.frames(6);
    f.tap(kDikDown);
    f.tap(kDikDown);
    f.tap(kDikDecide);
    f.frames(2);
    EXPECT_TRUE(game.m_partyHidden);
    EXPECT_EQ(f.readMessage(), "パーティの姿が消えてゆく…。");
  });
}

TEST(CampMenu, TeleportCostsItsCpOnlyOnYesAndTheCureFlashesBlue) {
  RunField([](Field& f, CDungeonMain& game) {
    BuildCommandTable();
    CDungeonCharacter* ann = f.addMember("アン", 10, 40, 40, 50);
    CDungeonCharacter* bob = f.addMember("ボブ", 5, 100, 0, 0);
    ann->setCommand(0, kCommandTeleport);
    ann->setCommand(1, CureForOne());
    const CommandRecord cure = GetCommandById(CureForOne());
    for (int answer : {1, 0}) {
      OpenCamp(f);
      f.choose(1);
      f.choose(0);
      f.choose(0);
      auto* back = dynamic_cast<CDungeonStateReturnCity*>(f.top());
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(game.m_helpLine.text(), "街に戻ります。\nよろしいですか？");
      f.choose(answer);
      EXPECT_EQ(f.depth(), 0u);
      EXPECT_EQ(ann->getCp(), answer == 0 ? 4 : 40);
      EXPECT_EQ(game.m_mapName == "街", answer == 0);
    }
    ann->setCp(40);
    OpenCamp(f);
    f.choose(1);
    f.choose(0);
    f.choose(1);
    ASSERT_NE(dynamic_cast<CDungeonStateUseCureMagic*>(f.top()), nullptr);
    f.choose(1);  // Bob
    auto* flash = dynamic_cast<CDungeonStateFlushAndSE*>(f.top());
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ((std::vector<int>{flash->red, flash->green, flash->blue}), (std::vector<int>{64, 64, 224}));
    EXPECT_EQ(ann->getCp(), 40 - cure.cpCost);
    EXPECT_GT(bob->getHp(), 5);
  });
}

// Cures for the whole party and for the user alone need no target window:
// every target in party order draws its share of the randomness (a fainted
// one too, though it stays at 0 and gets no line), the gain is held to
// HPMAX, and only the user pays. A caster's light stat large enough to
// wrap a 32-bit product still heals fully, and one pulled below nothing by
// its equipment heals nothing rather than hurting.
TEST(CampMenu, CuresForThePartyOrTheUserHealTheirTargetsWithoutAWindow) {
  struct Case {
    const char* what;
    int id;                          // the command the user has in slot 0
    int light, lightBonus;           // アン's light stat and her ring's bonus
    std::vector<DWORD> draws;        // Random(20) per target, in party order
    std::vector<int> hpAfter;        // アン, キャシー (fainted), ボブ, ダン
    int cpAfter;                     // アン's
    std::vector<std::string> lines;  // the report after its title and header
  };
  // power = (light + bonus) / 2 + the command's amount (80 for the party
  // cure, 40 for the self cure); heal = (90 + draw) x power / 100. With
  // light 95443558 the power 47721859 x 90 passes 2^32 by 14.
  const int kSelfCure = 9001;
  const Case cases[] = {
      {"the whole party (target mode 3)", 412, 40, 0, {0, 19, 5, 0}, {140, 0, 395, 500}, 20,
       {"", "アンは90回復！", "", "ボブは95回復！", "", "ダンは20回復！"}},
      {"the user alone (target mode 4)", kSelfCure, 40, 0, {10}, {110, 0, 300, 480}, 25, {"", "アンは60回復！"}},
      {"a light stat past the 32-bit product", 412, 95443558, 0, {0, 0, 0, 0}, {500, 0, 500, 500}, 20,
       {"", "アンは450回復！", "", "ボブは200回復！", "", "ダンは20回復！"}},
      {"a light bonus below nothing", kSelfCure, 0, -200, {10}, {50, 0, 300, 480}, 25, {"", "アンは0回復！"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunField([&](Field& f, CDungeonMain& game) {
      BuildCommandTable();
      CommandRecord self;
      self.setEffect(0, kEffectAmount, 40);
      self.description = "【回復】CP: 5 自分\nＨＰを回復させる。";
      DefineCommand("セルフキュア", self, kSelfCure, 5, kCommandKindRecovery, 4);
      const CommandRecord command = GetCommandById(c.id);
      ASSERT_EQ(command.targetMode, c.id == kSelfCure ? 4 : 3);
      CDungeonCharacter* ann = f.addMember("アン", 50, 500, 30, 50);
      CDungeonCharacter* cathy = f.addMember("キャシー", 0, 300, 10, 50);
      CDungeonCharacter* bob = f.addMember("ボブ", 300, 500, 10, 50);
      CDungeonCharacter* dan = f.addMember("ダン", 480, 500, 10, 50);
      ann->setStatus(3, c.light);
      CDungeonItem ring = Item("呪いの指輪", 5);
      ring.bonuses[3] = c.lightBonus;
      ann->setEquip(4, ring);
      ann->setCommand(0, c.id);
      OpenCamp(f);
      f.choose(1);
      f.choose(0);
      GameRandom() = tove_testing::ScriptedRand(c.draws);
      f.choose(0);
      // No window was asked for: the report and its flash stand above the
      // walking state's place at once.
      auto* flash = dynamic_cast<CDungeonStateFlushAndSE*>(f.top());
      ASSERT_NE(flash, nullptr);
      EXPECT_EQ((std::vector<int>{flash->red, flash->green, flash->blue}), (std::vector<int>{64, 64, 224}));
      ASSERT_EQ(f.depth(), 2u);
      const std::vector<CDungeonCharacter*> members = {ann, cathy, bob, dan};
      for (std::size_t i = 0; i < members.size(); ++i) EXPECT_EQ(members[i]->getHp(), c.hpAfter[i]) << i;
      EXPECT_EQ(ann->getCp(), c.cpAfter);
      for (CDungeonCharacter* other : {cathy, bob, dan}) EXPECT_EQ(other->getCp(), 10);
      auto* report = dynamic_cast<CDungeonStateMessageForDamage*>(game.getStateStack()->entries()[0].state.get());
      ASSERT_NE(report, nullptr);
      const std::string title = command.displayName + "！";
      std::vector<std::string> want = {title, title};
      want.insert(want.end(), c.lines.begin(), c.lines.end());
      EXPECT_EQ(report->lines, want);
      ASSERT_GE(report->times.size(), 2u);
      EXPECT_EQ(report->times[1], CDungeonStateMessageForDamage::kHeader);
    });
  }
}

// The sheet opened from the camp steps through the party with clicks on
// its left and right edges in mouse mode (a fifth of the screen wide, above
// the buttons); the arrow keys do not step there, a click elsewhere does
// nothing, and the right button closes the sheet.
TEST(CampMenu, TheSheetStepsThroughThePartyWithClicksOnItsEdges) {
  struct Step {
    const char* what;
    int x, y;
    int button;  // 0 left, 1 right; -1 the left arrow key instead
    int cursor;  // the cursor picture over the point
    int position;
    std::vector<int> effects;
  };
  const Step steps[] = {
      {"the left edge steps back", 10, 90, 0, 3, 0, {0}},
      {"back from the first is the last", 63, 179, 0, 3, 2, {0}},
      {"the right edge steps on, from the last to the first", 256, 0, 0, 4, 0, {0}},
      {"and on", 319, 100, 0, 4, 1, {0}},
      {"the middle of the sheet is no edge", 160, 90, 0, 0, 1, {}},
      {"below the edge zone", 10, 200, 0, 0, 1, {}},
      {"the left key does not step in mouse mode", 10, 90, -1, 3, 1, {}},
  };
  RunField([&](Field& f, CDungeonMain& game) {
    f.addMember("アン", 10, 10);
    f.addMember("ボブ", 10, 10);
    f.addMember("キャシー", 10, 10);
    OpenCamp(f);
    f.choose(2);
    f.choose(1);
    auto* sheet = dynamic_cast<CDungeonStateShowStatus*>(f.top());
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->position, 1);
    game.getInput()->setMouseMode(true);
    for (const Step& s : steps) {
      SCOPED_TRACE(s.what);
      ASSERT_TRUE(PushMouseMotion(GetHWnd(), s.x, s.y, 0));
      f.frames(3);
      EXPECT_EQ(game.getInput()->getCursor(), s.cursor);
      f.devices.takeEffects();
      if (s.button < 0) {
        f.tap(kDikLeft);
      } else {
        ASSERT_TRUE(PushMouseButton(GetHWnd(), s.button, true, s.x, s.y));
        f.frame();
        ASSERT_TRUE(PushMouseButton(GetHWnd(), s.button, false, s.x, s.y));
        f.frame();
      }
      EXPECT_EQ(sheet->position, s.position);
      EXPECT_EQ(sheet->mode, CDungeonStateShowStatus::Browsing);
      EXPECT_EQ(f.devices.takeEffects(), s.effects);
      ASSERT_EQ(f.top(), sheet);
    }
    ASSERT_TRUE(PushMouseButton(GetHWnd(), 1, true, 160, 90));
    f.frame();
    ASSERT_TRUE(PushMouseButton(GetHWnd(), 1, false, 160, 90));
    f.frame();
    EXPECT_EQ(f.devices.takeEffects(), std::vector<int>{2});
    EXPECT_EQ(f.depth(), 0u);
  });
}

TEST(CampMenu, TheSacrificeFellsTheUserAndHealsEveryoneElse) {
  RunField([](Field& f, CDungeonMain& game) {
    BuildCommandTable();
    CDungeonCharacter* ann = f.addMember("アン", 30, 40, 20, 50);
    CDungeonCharacter* bob = f.addMember("ボブ", 0, 70);
    CDungeonCharacter* cat = f.addMember("キャシー", 3, 60);
    ann->setCommand(0, kCommandSacrifice);
    ASSERT_EQ(GetCommandById(kCommandSacrifice).kind, kCommandKindRecovery);
    OpenCamp(f);
    f.choose(1);
    f.choose(0);
    f.choose(0);
    EXPECT_EQ(ann->getHp(), 0);
    EXPECT_EQ(ann->getCp(), 0);
    EXPECT_EQ(bob->getHp(), 70);
    EXPECT_EQ(cat->getHp(), 60);
    ASSERT_NE(f.topMessage(), nullptr);
    EXPECT_TRUE(f.topMessage()->message.lineMode);
    EXPECT_EQ(f.topText(), "サクリファイス！\nパーティは全回復！\nアンは気絶！");
    (void)game;
  });
}

TEST(CampMenu, StatusOpensTheSheetAtTheChosenMember) {
  RunField([](Field& f, CDungeonMain& game) {
    f.addMember("アン", 10, 10);
    f.addMember("ボブ", 10, 10);
    game.m_characters.insert(game.m_characters.begin(), game.m_characters[0]);  // a character not in the party
    game.m_party = {2, 1};
    OpenCamp(f);
    f.choose(2);
    f.choose(1);
    auto* sheet = dynamic_cast<CDungeonStateShowStatus*>(f.top());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->position, 1);
    EXPECT_TRUE(sheet->dungeonBackground);
    ASSERT_EQ(sheet->characters.size(), 2u);
    EXPECT_EQ(sheet->characters[0]->getName(), "ボブ");
    EXPECT_EQ(f.depth(), 1u);  // in the camp menu's place
  });
}

}  // namespace
