// The generated enemy roster: it loads through the game's enemy reader with
// no error and no warning, and between them its enemies use every action
// form, attack attribute, body flag word, appearance effect and message the
// reader knows, with a boss among them.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>

#include "game/rules/CommandRecord.h"
#include "game/rules/DungeonEnemy.h"
#include "game/rules/DungeonEnemyReader.h"
#include "platform/fs/Codepage.h"
#include "tools/tovedata/tests/GeneratorTestKit.h"

namespace {

// The source as the maker ships it: Shift-JIS with CR LF line ends.
std::string RosterText() {
  const std::string utf8 = tove_generator_test::Slurp(tove_generator_test::DataSource() + "/define/enemy.txt");
  const std::string sjis = platform::fs::Utf8ToCp932(utf8, platform::fs::BadInput::kReplace);
  // Nothing of the source may be lost in the conversion.
  EXPECT_EQ(platform::fs::Cp932ToUtf8(sjis), utf8);
  std::string crlf;
  for (char c : sjis) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

class EnemyRoster : public ::testing::Test {
 protected:
  void SetUp() override {
    text_ = RosterText();
    ASSERT_FALSE(text_.empty());
    std::istringstream in(text_);
    CDungeonEnemyReader reader;
    // The reader's own load closes the outputs; the same steps with the
    // report and error outputs attached.
    reader.SetFileName("Enemy.txt");
    reader.SetRegistNumber(1);
    reader.SetOutputs(&report_, &errors_);
    reader.Parse(in, true, false);
    reader.SetOutputs(nullptr, nullptr);
  }

  std::string text_;
  std::ostringstream report_;
  std::ostringstream errors_;
};

TEST_F(EnemyRoster, LoadsWithoutErrorOrWarning) {
  EXPECT_TRUE(errors_.str().empty()) << platform::fs::Cp932ToUtf8(errors_.str());
  EXPECT_EQ(report_.str().find("［警告］"), std::string::npos) << platform::fs::Cp932ToUtf8(report_.str());
  EXPECT_EQ(EnemyRegistry.size(), 17u);
  // Every enemy can fight: pictures named, actions, HP, rewards.
  for (const auto& [name, enemy] : EnemyRegistry) {
    SCOPED_TRACE(platform::fs::Cp932ToUtf8(name));
    EXPECT_EQ(enemy->getImage(0).rfind("data/battle/enemy/", 0), 0u);
    EXPECT_GE(enemy->getActionCount(), 2);
    EXPECT_GT(enemy->getHpMaxBase(), 0);
    EXPECT_GT(enemy->getExp(), 0);
    EXPECT_GT(enemy->getRia(), 0);
    EXPECT_GT(enemy->getStatus(kStatAttack, false), 0);
  }
  // Two definitions share a display name and differ in their "@@" part.
  ASSERT_NE(FindEnemy("スケルトン").Get(), nullptr);
  ASSERT_NE(FindEnemy("スケルトン@@闘技場").Get(), nullptr);
  EXPECT_EQ(FindEnemy("スケルトン@@闘技場")->getName(), "スケルトン");
}

TEST_F(EnemyRoster, UsesEveryActionFormAndAttribute) {
  std::set<int32_t> ids;
  std::set<int> targetModes, elements;
  int ailments = 0;
  bool drain = false, fraction = false;
  for (const auto& [name, enemy] : EnemyRegistry) {
    for (int i = 0; i < enemy->getActionCount(); ++i) {
      const CommandRecord action = enemy->getAction(i);
      ids.insert(action.id);
      if (action.id != kCommandIdCustomEnemyAction) continue;
      targetModes.insert(action.targetMode);
      elements.insert(action.element);
      EXPECT_EQ(action.getEffectKind(0), kEffectDamagePercent);
      EXPECT_GT(action.getEffectValue(0), 0) << "a readable factor";
      fraction |= action.getEffectValue(0) % 100 != 0;
      for (int slot = 1; slot < 3; ++slot) {
        if (action.getEffectKind(slot) == kEffectAilment) ailments |= action.getEffectValue(slot);
        drain |= action.getEffectKind(slot) == kEffectDrain;
      }
    }
  }
  EXPECT_EQ(ids, (std::set<int32_t>{kCommandIdNormalAttack, kCommandIdCustomEnemyAction, kCommandIdFocus,
                                    kCommandIdAllOut}));
  EXPECT_EQ(targetModes, (std::set<int>{1, 5, 6, 7, 8})) << "every member and 1 to 4 random hits";
  EXPECT_EQ(elements, (std::set<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(ailments, 127) << "poison, strong and deadly poison, paralysis, sleep, confusion, faint";
  EXPECT_TRUE(drain);
  EXPECT_TRUE(fraction);
}

TEST_F(EnemyRoster, UsesEveryFlagWordAppearanceAndMessage) {
  uint32_t flags = 0;
  std::set<int> appearances;
  bool mes1 = false, mes2 = false, image2 = false, passive = false, boss = false;
  for (const auto& [name, enemy] : EnemyRegistry) {
    flags |= enemy->getFlags();
    appearances.insert(enemy->getAppearance());
    mes1 |= !enemy->getMes1().empty();
    mes2 |= !enemy->getMes2().empty();
    image2 |= !enemy->getImage(1).empty();
    for (int slot = 0; slot < 8; ++slot) passive |= enemy->getCommand(slot) > 0;
    if (enemy->getFlags() & kEnemySuperResist) {
      boss = true;
      EXPECT_FALSE(enemy->getMes1().empty());
      EXPECT_FALSE(enemy->getMes2().empty());
    }
  }
  EXPECT_EQ(flags, (1u << 21) - 1) << "every flag bit";
  EXPECT_EQ(appearances, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(mes1 && mes2 && image2 && passive && boss);

  // The combined words overlap the single ones: each of the 24 words must
  // stand in some body line itself.
  const char* const words[] = {"超耐性",   "毒耐性",   "麻痺耐性", "精神耐性",   "気絶耐性",   "紅耐性",
                               "蒼耐性",   "碧耐性",   "光耐性",   "闇耐性",     "紅無効",     "蒼無効",
                               "碧無効",   "光無効",   "闇無効",   "紅弱点",     "蒼弱点",     "碧弱点",
                               "光弱点",   "闇弱点",   "ボス音楽", "全属性耐性", "全属性無効", "全属性弱点"};
  std::set<std::string> used;
  std::istringstream lines(text_);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("body=", 0) != 0) continue;
    std::string rest = line.substr(5), word;
    while (!rest.empty()) {
      CTextDefineFileConvert::SplitFirst(word, rest);
      used.insert(word);
    }
  }
  for (const char* word : words) EXPECT_TRUE(used.count(word)) << platform::fs::Cp932ToUtf8(word);
}

}  // namespace
