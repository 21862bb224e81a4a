// The command record, its registries and the rows of the table. The rows are
// checked against the rules their own texts follow and against the ids and
// names the rest of the game uses, not against a second copy of the table.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/rules/CommandRecord.h"
#include "platform/fs/Codepage.h"

namespace {

// Registries are program-wide; every case starts from the empty state.
class CommandTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CommandsByName.clear();
    CommandNamesById.clear();
  }
};

// Position of pattern in a Shift-JIS text, matched only at character starts.
using platform::fs::FindChars;

bool Has(const std::string& text, const std::string& pattern) {
  return FindChars(text, pattern) != std::string::npos;
}

TEST_F(CommandTableTest, RecordEffectSlotsPackKindLowValueHigh) {
  CommandRecord r;
  EXPECT_EQ(r.setEffect(0, 3, 70000), 0);
  EXPECT_EQ(r.getEffectKind(0), 3);
  EXPECT_EQ(r.getEffectValue(0), 4464);  // only the low 16 bits of the value survive
  r.setEffect(1, 0x12345, 65535);
  EXPECT_EQ(r.getEffectKind(1), 0x2345);
  EXPECT_EQ(r.getEffectValue(1), 65535);

  const CommandRecord before = r;
  EXPECT_EQ(r.setEffect(3, 1, 1), 3);
  EXPECT_EQ(r.setEffect(-1, 1, 1), -1);
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(r.effects[slot], before.effects[slot]);
  EXPECT_EQ(r.getEffectKind(-1), 0);
  EXPECT_EQ(r.getEffectValue(3), 0);
}

TEST_F(CommandTableTest, MemberAnimationKeepsTheEnemyHalf) {
  CommandRecord r;
  r.animation = 16;
  r.setMemberAnimation(309);
  EXPECT_EQ(r.getEnemyAnimation(), 16);
  EXPECT_EQ(r.getMemberAnimation(), 309);
  EXPECT_EQ(r.animation, (309u << 16) | 16u);
}

TEST_F(CommandTableTest, ClearEmptiesEverything) {
  CommandRecord r;
  r.id = 5;
  r.cpCost = 2;
  r.kind = 3;
  r.targetMode = 4;
  r.element = 1;
  r.description = "x";
  r.displayName = "y";
  r.setEffect(2, 7, 9);
  r.animation = 77;
  r.clear();
  EXPECT_EQ(r.id, 0);
  EXPECT_EQ(r.cpCost, 0);
  EXPECT_EQ(r.kind, 0);
  EXPECT_EQ(r.targetMode, 0);
  EXPECT_EQ(r.element, 0);
  EXPECT_TRUE(r.description.empty());
  EXPECT_TRUE(r.displayName.empty());
  for (uint32_t e : r.effects) EXPECT_EQ(e, 0u);
  EXPECT_EQ(r.animation, 0u);
}

TEST_F(CommandTableTest, FirstLookupBuildsTheWholeTableOnce) {
  std::vector<std::string> names;
  GetAllCommandNames(names, false);
  EXPECT_TRUE(names.empty()) << "listing alone must not build the table";

  EXPECT_EQ(GetCommandId("クラッシュ"), 1);
  EXPECT_EQ(CommandsByName.size(), 163u);
  EXPECT_EQ(CommandNamesById.size(), 163u);  // no two rows share a name or an id

  // A later lookup builds nothing more: a row changed by hand stays changed.
  CommandsByName["クラッシュ"].cpCost = 99;
  EXPECT_EQ(GetCommand("クラッシュ").cpCost, 99);

  GetAllCommandNames(names, false);
  ASSERT_EQ(names.size(), 163u);
  EXPECT_EQ(names.front(), "通常攻撃");
  EXPECT_EQ(names.back(), "防御");
}

TEST_F(CommandTableTest, MissingNamesAndIdsGiveTheEmptyRecord) {
  EXPECT_EQ(GetCommandId(""), -1);
  EXPECT_EQ(GetCommandName(12345, true), "");
  const CommandRecord r = GetCommandById(-5);
  EXPECT_EQ(r.id, -1);
  EXPECT_EQ(r.kind, 0);
  EXPECT_TRUE(r.displayName.empty());
  // Display names of suffixed rows do not find them.
  EXPECT_EQ(GetCommandId("紅魔法追加攻撃"), -1);
}

TEST_F(CommandTableTest, SuffixIsKeptInTheKeyAndCutForDisplay) {
  EXPECT_EQ(GetCommandName(1100, false), "紅魔法追加攻撃");
  EXPECT_EQ(GetCommandName(1100, true), "紅魔法追加攻撃@@武器用");
  const CommandRecord r = GetCommandById(1105);
  EXPECT_EQ(r.id, 1105);
  EXPECT_EQ(r.displayName, "追加攻撃");
  EXPECT_EQ(GetCommandName(1105, true), "追加攻撃@@武器用");

  std::vector<std::string> full;
  GetAllCommandNames(full, true);
  EXPECT_NE(std::find(full.begin(), full.end(), "衝撃波@@武器用"), full.end());
}

TEST_F(CommandTableTest, AddAndDefineReplaceEntries) {
  CommandRecord tmpl;
  tmpl.element = 3;
  tmpl.description = "d";
  tmpl.setEffect(1, 5, 1);
  tmpl.animation = 7;
  DefineCommand("試験@@内部", tmpl, 42, 6, 2, 3);
  CommandRecord r = CommandsByName.at("試験@@内部");
  EXPECT_EQ(r.id, 42);
  EXPECT_EQ(r.cpCost, 6);
  EXPECT_EQ(r.kind, 2);
  EXPECT_EQ(r.targetMode, 3);
  EXPECT_EQ(r.element, 3);
  EXPECT_EQ(r.description, "d");
  EXPECT_EQ(r.getEffectKind(1), 5);
  EXPECT_EQ(r.animation, 7u);
  EXPECT_EQ(r.displayName, "試験");
  EXPECT_EQ(CommandNamesById.at(42), "試験@@内部");

  // Same id under another name: the id now names the new row.
  r.description = "e";
  AddCommand("別名", r);
  EXPECT_EQ(CommandNamesById.at(42), "別名");
  EXPECT_EQ(CommandsByName.at("別名").description, "e");
}

// --- the rows -------------------------------------------------------------

class CommandRowsTest : public CommandTableTest {
 protected:
  void SetUp() override {
    CommandTableTest::SetUp();
    BuildCommandTable();
  }
};

TEST_F(CommandRowsTest, IdsLieInTheirRangesAndKeysMatchRecords) {
  const std::set<int32_t> fixed = {kCommandIdGuard, kCommandIdEvade, kCommandIdFlee, kCommandIdAllOut,
                                   kCommandIdFocus};
  for (const auto& [id, name] : CommandNamesById) {
    const bool inRange = (id >= 0 && id <= 1024) || (id >= 1100 && id <= 1106) || fixed.count(id);
    EXPECT_TRUE(inRange) << id;
    const CommandRecord& r = CommandsByName.at(name);
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(r.effects[2], 0u) << id << ": slot 2 is empty in every row";
    std::string shown = name;
    const size_t mark = shown.find("@@");
    if (mark != std::string::npos) shown.erase(mark);
    EXPECT_EQ(r.displayName, shown);
    EXPECT_GE(r.kind, 0);
    EXPECT_LE(r.kind, 6);
    EXPECT_GE(r.element, 0);
    EXPECT_LE(r.element, 5);
  }
}

TEST_F(CommandRowsTest, DescribedCostEqualsCost) {
  int described = 0;
  for (const auto& [name, r] : CommandsByName) {
    const size_t at = FindChars(r.description, "CP:");
    if (at == std::string::npos) continue;
    ++described;
    const std::string cost = r.description.substr(at + 3, 2);
    if (name == "サクリファイス") {
      EXPECT_EQ(cost, "**");
      EXPECT_EQ(r.cpCost, 1);
      continue;
    }
    char expected[3];
    std::snprintf(expected, sizeof expected, "%2d", r.cpCost);
    EXPECT_EQ(cost, expected) << r.id;
  }
  EXPECT_GT(described, 100);
  // Rows without a cost in their text cost nothing.
  for (const auto& [name, r] : CommandsByName) {
    if (!Has(r.description, "CP:")) {
      EXPECT_EQ(r.cpCost, 0) << r.id;
    }
  }
}

TEST_F(CommandRowsTest, TargetWordsMatchTargetModes) {
  struct Word {
    const char* text;
    int mode;
  };
  const Word words[] = {{"味方単体", 2}, {"味方全体", 3}, {"自分", 4}};
  // The three rows whose text says otherwise than their mode; the mode rules.
  const std::set<std::string> exceptions = {"ドラゴンアーマー", "サクリファイス", "破邪分身"};
  for (const auto& [name, r] : CommandsByName) {
    if (exceptions.count(name)) continue;
    // The target word stands on the heading line, after the cost.
    const std::string heading = r.description.substr(0, r.description.find('\n'));
    for (const Word& w : words) {
      if (Has(heading, w.text)) {
        EXPECT_EQ(r.targetMode, w.mode) << r.id;
      }
      if (r.targetMode == w.mode) {
        EXPECT_TRUE(Has(heading, w.text)) << r.id;
      }
    }
    EXPECT_TRUE(r.targetMode == 0 || r.targetMode == 2 || r.targetMode == 3 || r.targetMode == 4) << r.id;
  }
  EXPECT_EQ(CommandsByName.at("ドラゴンアーマー").targetMode, 0);
  EXPECT_EQ(CommandsByName.at("サクリファイス").targetMode, 4);
  EXPECT_EQ(CommandsByName.at("破邪分身").targetMode, 0);
}

TEST_F(CommandRowsTest, ElementWordsMatchElements) {
  const char* const elements[] = {"", "紅", "蒼", "碧", "光", "闇"};
  for (const auto& [name, r] : CommandsByName) {
    const size_t at = FindChars(r.description, "属性:");
    if (at == std::string::npos) {
      // Attack magic without an element word has no element.
      if (Has(r.description, "【攻撃】")) {
        EXPECT_EQ(r.element, 0) << r.id;
      }
      continue;
    }
    ASSERT_GE(r.element, 1) << r.id;
    EXPECT_EQ(r.description.compare(at + std::string("属性:").size(), 2, elements[r.element]), 0) << r.id;
  }
}

TEST_F(CommandRowsTest, HeadingTagsMatchKinds) {
  for (const auto& [name, r] : CommandsByName) {
    const std::string& d = r.description;
    if (Has(d, "【攻撃】")) {
      EXPECT_TRUE(r.kind >= 1 && r.kind <= 3) << r.id;
      // Every attack adds an amount in slot 0.
      EXPECT_EQ(r.getEffectKind(0), kEffectAmount) << r.id;
    }
    if (Has(d, "【回復】")) {
      EXPECT_EQ(r.kind, kCommandKindRecovery) << r.id;
    }
    if (Has(d, "【補助】")) {
      EXPECT_TRUE(r.kind == 5 || r.kind == 6) << r.id;
    }
    for (const char* passive : {"【ステータス】", "【宝箱】", "【奥義】", "【追加行動】", "【戦術】"}) {
      if (Has(d, passive)) {
        EXPECT_EQ(r.kind, kCommandKindNone) << r.id;
      }
    }
    if (r.kind == kCommandKindLightMagic) {
      EXPECT_EQ(r.element == 4 || r.element == 0, true) << r.id;
    }
  }
}

TEST_F(CommandRowsTest, AilmentWordsMatchAilmentEffects) {
  struct Word {
    const char* text;
    int bits;
  };
  // The word after the cost on the heading line names what the attack inflicts.
  const Word words[] = {{" 致死毒\n", 4}, {" 猛毒\n", 2}, {" 毒\n", 1},    {" 麻痺\n", 8},
                        {" 睡眠\n", 16},  {" 混乱\n", 32}, {" 気絶\n", 64}, {" 呪詛\n", 58}};
  int checked = 0;
  for (const auto& [name, r] : CommandsByName) {
    if (!Has(r.description, "【攻撃】")) continue;
    int bits = 0;
    for (const Word& w : words) {
      if (Has(r.description, w.text)) bits = w.bits;
    }
    const int slotBits = r.getEffectKind(1) == kEffectAilment ? r.getEffectValue(1) : 0;
    EXPECT_EQ(slotBits, bits) << r.id;
    if (bits) ++checked;
    EXPECT_EQ(Has(r.description, " 吸収\n"), r.getEffectKind(1) == kEffectDrain) << r.id;
  }
  EXPECT_GE(checked, 14);
}

// Ids and names that the battle, the characters, the classes, the enemies and
// the menus use together.
TEST_F(CommandRowsTest, NamesAndIdsOtherRulesUseAgree) {
  struct Pair {
    int id;
    const char* name;
  };
  const Pair pairs[] = {
      {0, "通常攻撃"}, {1, "クラッシュ"}, {2, "ディフレクト"}, {3, "追加ＨＰ＋１００"},
      {16, "レスリミッター"}, {17, "レゾリューション"}, {203, "ブロッキング"}, {204, "ドラゴンチャージ"},
      {207, "ドラゴンアーマー"}, {300, "ナビゲーション"}, {302, "トラップ解除Ｌ１"},
      {303, "トラップ解除Ｌ２"}, {304, "トラップ解除Ｌ３"}, {313, "マルチスウェー"},
      {317, "ファーストアタック"}, {319, "インビジビリティ"}, {321, "マルチカウンター"},
      {322, "テレポーテーション"}, {323, "マスタートラップ"}, {410, "ヒーリング"},
      {414, "リンカネーション"}, {415, "サクリファイス"}, {416, "リジェネレーション"},
      {430, "レジスタンスＲ"}, {431, "レジスタンスＧ"}, {432, "レジスタンスＢ"},
      {433, "ライフセービング"}, {509, "魔法追加攻撃"}, {609, "体術追加攻撃"}, {630, "リヴァイヴァル"},
      {701, "基本忍術"}, {900, "マジックミサイル"}, {901, "ファイアストーム"}, {930, "マスタースペルＲ"},
      {931, "マスタースペルＧ"}, {932, "マスタースペルＢ"}, {1010, "マスタースペルＬ"},
      {1020, "エーテルソード"}, {1021, "エーテルシールド"}, {1022, "ホーリーソード"},
      {1023, "ホーリーシールド"}, {1024, "ホーリーブレス"},
      {1100, "紅魔法追加攻撃@@武器用"}, {1101, "蒼魔法追加攻撃@@武器用"}, {1102, "碧魔法追加攻撃@@武器用"},
      {1103, "光魔法追加攻撃@@武器用"}, {1104, "闇魔法追加攻撃@@武器用"}, {1105, "追加攻撃@@武器用"},
      {1106, "衝撃波@@武器用"}, {kCommandIdGuard, "防御"}, {kCommandIdEvade, "回避"},
      {kCommandIdFlee, "逃げる"}, {kCommandIdAllOut, "全力攻撃"}, {kCommandIdFocus, "集中"},
  };
  for (const Pair& p : pairs) {
    EXPECT_EQ(GetCommandId(p.name), p.id) << p.name;
    EXPECT_EQ(GetCommandName(p.id, true), p.name) << p.id;
  }
  // Weapon add-ons: element of the magic ones follows the item special.
  for (int s = 1; s <= 5; ++s) EXPECT_EQ(GetCommandById(kWeaponAddOnBase + s).element, s);
}

// The skill bonuses of characters name their commands by id; each of those
// rows is a passive stat skill whose text names the value it raises.
TEST_F(CommandRowsTest, SkillBonusIdsArePassiveStatRows) {
  struct Bonus {
    int ids[4];
    const char* raises;
  };
  const Bonus bonuses[] = {
      {{3, 8, 13, -1}, "ＨＰＭＡＸ"},   {{400, 401, 402, 403}, "ＣＰＭＡＸ"},
      {{4, 9, 14, -1}, "攻撃が"},        {{5, 10, 15, -1}, "防御が"},
      {{309, 310, 311, -1}, "敏捷が"},   {{100, 101, 102, 103}, "光術と闇術"},
  };
  for (const Bonus& b : bonuses) {
    for (int id : b.ids) {
      if (id < 0) continue;
      const CommandRecord r = GetCommandById(id);
      EXPECT_EQ(r.id, id);
      EXPECT_EQ(r.kind, kCommandKindNone) << id;
      EXPECT_TRUE(Has(r.description, "【ステータス】")) << id;
      EXPECT_TRUE(Has(r.description, b.raises)) << id;
    }
  }
}

TEST_F(CommandRowsTest, DescriptionsAreEmptyExactlyForInternalRows) {
  for (const auto& [name, r] : CommandsByName) {
    const bool internal = r.id == 0 || r.id == 509 || r.id == 609 || (r.id >= 1100 && r.id <= 1106) ||
                          r.id >= kCommandIdFocus;
    EXPECT_EQ(r.description.empty(), internal) << r.id;
    if (!r.description.empty()) {
      // One heading line, one text line.
      EXPECT_EQ(std::count(r.description.begin(), r.description.end(), '\n'), 1) << r.id;
    }
  }
}

}  // namespace
