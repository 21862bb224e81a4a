// The enemy reader over Shift-JIS fixtures; the registry is checked after
// loading.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "game/rules/CommandRecord.h"
#include "game/rules/DungeonEnemyReader.h"

namespace {

// --- enemies ---------------------------------------------------------------

void LoadEnemies(const std::string& text) {
  // Each call uses a new reader, and what it loads goes to the global EnemyRegistry, where the
  // tests look it up by full name.
  std::istringstream in(text);
  CDungeonEnemyReader reader;
  reader.load(in);
}

const char kEnemyBlock[] =
    "name=スライム@@一階\n"
    "ステータス=10,11,12,13,14,15\n"
    "コマンド=追加ＨＰ＋１００\n"
    "属性=3\n"
    "hp=300\n"
    "cp=20\n"
    "exp=15\n"
    "ria=-3\n"
    "img1=data/battle/slime.bmp\n"
    "img2=data/battle/slime2.bmp\n"
    "出現=4\n"
    "luc=40\n"
    "com2=かみつく,1.5,2,毒,麻痺,吸収,麻痺\n"
    "com1=通常攻撃\n"
    "com3=体当たり,2,9,紅,闇\n"
    "com4=謎,abc,xyz\n"
    "body=紅耐性,光弱点,8\n"
    "mes1=まだまだ！\n"
    "mes2=ぐふっ\n";

TEST(EnemyReader, ReadsEveryKey) {
  LoadEnemies(kEnemyBlock);
  ASSERT_EQ(EnemyRegistry.size(), 1u);
  Count_Ptr<CDungeonEnemy> found = FindEnemy("スライム@@一階");
  ASSERT_NE(found.Get(), nullptr);
  // Only the full name with its "@@" suffix is a key, so that enemies shown under one name can be
  // told apart.
  EXPECT_EQ(FindEnemy("スライム").Get(), nullptr);
  const CDungeonEnemy& e = *found.Get();
  EXPECT_EQ(e.getName(), "スライム");
  EXPECT_EQ(e.getShortName(), "スライム");
  EXPECT_EQ(e.getFullName(), "スライム@@一階");
  // The last value is 40, not 15: the luc line comes after the status line and replaces its sixth
  // number.
  const int status[6] = {10, 11, 12, 13, 14, 40};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(e.getStatus(i, false), status[i]);
  EXPECT_TRUE(e.hasCommand(3));
  EXPECT_EQ(e.getElement(), 3);
  // The passive command adds its 100 only when getHpMax is asked to include it. The base and the
  // starting hp stay at 300.
  EXPECT_EQ(e.getHpMaxBase(), 300);
  EXPECT_EQ(e.getHp(), 300);
  EXPECT_EQ(e.getHpMax(true), 400);
  EXPECT_EQ(e.getCp(), 20);
  EXPECT_EQ(e.getExp(), 15);
  EXPECT_EQ(e.getRia(), 0);
  EXPECT_EQ(e.getImage(0), "data/battle/slime.bmp");
  EXPECT_EQ(e.getImage(1), "data/battle/slime2.bmp");
  EXPECT_EQ(e.getImage(2), "");
  EXPECT_EQ(e.getAppearance(), 4);
  // The two words on the body line give 32 and 262144 between them, and the decimal 8 is taken as
  // it stands.
  EXPECT_EQ(e.getFlags(), 32u + 262144u + 8u);
  EXPECT_EQ(e.getMes1(), "まだまだ！");
  EXPECT_EQ(e.getMes2(), "ぐふっ");
  EXPECT_EQ(e.getLevel(), 1);
  EXPECT_EQ(e.face.Get(), nullptr);

  ASSERT_EQ(e.getActionCount(), 4);
  // Actions follow line order, not key numbers.
  const CommandRecord bite = e.getAction(0);
  EXPECT_EQ(bite.displayName, "かみつく");
  EXPECT_EQ(bite.id, kCommandIdCustomEnemyAction);
  EXPECT_EQ(bite.kind, kCommandKindPhysical);
  EXPECT_EQ(bite.animation, 56u);
  // A hit count of 2 becomes target mode 6; a count of 4 becomes 8 in the last test.
  EXPECT_EQ(bite.targetMode, 6);
  EXPECT_EQ(bite.getEffectKind(0), kEffectDamagePercent);
  // The factor is stored as a percentage: 1.5 becomes 150.
  EXPECT_EQ(bite.getEffectValue(0), 150);
  EXPECT_EQ(bite.getEffectKind(1), kEffectAilment);
  // Both ailments share one effect slot as bits. 麻痺 appears twice on the line, so adding instead
  // of ORing would give more than 9.
  EXPECT_EQ(bite.getEffectValue(1), 9);
  EXPECT_EQ(bite.getEffectKind(2), kEffectDrain);
  EXPECT_EQ(bite.cpCost, 0);

  const CommandRecord normal = e.getAction(1);
  // A known command name on its own yields that command, with its own id, not a custom enemy
  // action.
  EXPECT_EQ(normal.id, 0);
  EXPECT_EQ(normal.animation, GetCommand("通常攻撃").animation);

  const CommandRecord tackle = e.getAction(2);
  EXPECT_EQ(tackle.targetMode, 1) << "9 hits is outside 1 to 4: every member";
  EXPECT_EQ(tackle.getEffectValue(0), 200);
  EXPECT_EQ(tackle.element, 5) << "the later element word wins";

  const CommandRecord odd = e.getAction(3);
  EXPECT_EQ(odd.getEffectKind(0), kEffectDamagePercent);
  // Unreadable numbers do not drop the action: "abc" counts as factor 0, and "xyz" gives the same
  // target mode as a hit count out of range.
  EXPECT_EQ(odd.getEffectValue(0), 0);
  EXPECT_EQ(odd.targetMode, 1);

  EXPECT_EQ(e.getAction(4).id, 0) << "past the end: the normal attack";
  EXPECT_EQ(e.getAction(-1).id, 0);
}

TEST(EnemyReader, RequiredKeysRepeatsAndLimits) {
  LoadEnemies(
      // Missing com1: dropped, and nothing of it carries over.
      "name=幽霊\nhp=10\nexp=1\nria=1\nimg1=a.bmp\ncom2=通常攻撃\nmes1=残る？\nbody=超耐性\n\n"
      // Nine passive commands: the ninth is dropped. hp before the command.
      "name=ゴーレム\nhp=300\nexp=1\nria=1\nimg1=g.bmp\ncom1=集中\ncom1=全力攻撃\n"
      "コマンド=ディフレクト\nコマンド=追加ＨＰ＋１００\nコマンド=防御力アップＬ１\nコマンド=攻撃力アップＬ１\n"
      "コマンド=レスリミッター\nコマンド=存在しない\nコマンド=レゾリューション\nコマンド=リジェネレーション\n"
      "コマンド=マルチスウェー\nコマンド=ファーストアタック\n"
      "body=全属性無効,超耐性\n");
  EXPECT_EQ(FindEnemy("幽霊").Get(), nullptr);
  Count_Ptr<CDungeonEnemy> golem = FindEnemy("ゴーレム");
  ASSERT_NE(golem.Get(), nullptr);
  const CDungeonEnemy& g = *golem.Get();
  EXPECT_EQ(g.getMes1(), "");
  ASSERT_EQ(g.getActionCount(), 1) << "the repeated com1 line is dropped";
  EXPECT_EQ(g.getAction(0).id, kCommandIdFocus);
  // Ten command lines, one of them unknown. The unknown one takes no slot, so マルチスウェー lands in the
  // eighth and last, index 7, and ファーストアタック finds no room.
  EXPECT_EQ(g.getCommand(7), 313);
  EXPECT_FALSE(g.hasCommand(317));
  EXPECT_EQ(g.getHp(), 300);
  // The same 400 as in the first test, where hp came after the command: the order of the two lines
  // must not matter.
  EXPECT_EQ(g.getHpMax(true), 400);
  // 31745 is 0x7C01, bits 10 to 14 and bit 0, so a single word can set several flags.
  EXPECT_EQ(g.getFlags(), 31745u);
}

TEST(EnemyReader, MergeEffect) {
  CDungeonEnemyReader reader;
  CommandRecord action;
  action.setEffect(0, kEffectDamagePercent, 100);
  reader.mergeEffect(action, kEffectAilment, 1);
  // An ailment joins the slot that already holds one, 1 | 64 = 65, which leaves the third slot
  // free for the drain.
  reader.mergeEffect(action, kEffectAilment, 64);
  reader.mergeEffect(action, kEffectDrain, 0);
  reader.mergeEffect(action, kEffectCure, 3);  // no empty slot left
  EXPECT_EQ(action.getEffectKind(1), kEffectAilment);
  EXPECT_EQ(action.getEffectValue(1), 65);
  EXPECT_EQ(action.getEffectKind(2), kEffectDrain);
  EXPECT_EQ(action.getEffectValue(0), 100);

  CommandRecord plain;
  // An element word sets a field and uses no effect slot, and an unknown word does nothing, so 致死毒
  // still finds slot 0 empty.
  reader.parseAttackAttribute("光", plain);
  reader.parseAttackAttribute("何か", plain);
  reader.parseAttackAttribute("致死毒", plain);
  EXPECT_EQ(plain.element, 4);
  EXPECT_EQ(plain.getEffectKind(0), kEffectAilment);
  EXPECT_EQ(plain.getEffectValue(0), 4);
}

TEST(EnemyReader, HugeFactorsStayDefined) {
  // A factor of 1e300 as a percentage is far beyond int, and converting such a double to int is
  // undefined in C++. The test therefore asks only that both actions are there, not what value the
  // first one got.
  LoadEnemies("name=巨人\nhp=1\nexp=1\nria=1\nimg1=a\ncom1=踏む,1e300,2\ncom2=蹴る,-1.5,4\n");
  Count_Ptr<CDungeonEnemy> giant = FindEnemy("巨人");
  ASSERT_NE(giant.Get(), nullptr);
  ASSERT_EQ(giant.Get()->getActionCount(), 2);
  // The factor -1.5 gives -150, which reads back as 65386.
  EXPECT_EQ(giant.Get()->getAction(1).getEffectValue(0), 65536 - 150) << "-150 keeps its low 16 bits";
  EXPECT_EQ(giant.Get()->getAction(1).targetMode, 8);
}

}  // namespace
