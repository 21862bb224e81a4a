// The definition readers over Shift-JIS fixtures: item files on disk, the
// class and quest files as streams. Registries are checked after
// loading. Keys such as "ステータス" and "コマンド" have trail bytes in A-Z
// ('X', 'R'), which the key folding must leave alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "game/rules/CommandRecord.h"
#include "game/rules/DungeonClassReader.h"
#include "game/rules/DungeonItemReader.h"
#include "game/rules/DungeonQuestDefineReader.h"
#include "testing/TempGameFolder.h"
#include "toveSDK/frame/File.h"

namespace {

// --- items -----------------------------------------------------------------

// A temporary game folder with data/define, made current for the test.
class ItemFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reader opens data/define/item1.txt and its successors relative to the current folder, so
    // the folder must exist and be entered before Load runs.
    folder_.MakeFolder("data/define");
    folder_.Enter();
    ClearItemTable();
  }
  void TearDown() override {
    ClearItemTable();
    folder_.Leave();
  }
  void WriteItemFile(int n, const std::string& bytes) {
    folder_.Write("data/define/item" + std::to_string(n) + ".txt", bytes);
  }
  // The reader is discarded after each load; the tests see its results through the global item
  // table and the file ends.
  static void Load() {
    CDungeonItemReader reader;
    reader.load();
  }

  tove_testing::TempGameFolder folder_{"rules-items"};
};

TEST_F(ItemFilesTest, BlocksBecomeNumberedDefinitions) {
  // Empty lines separate the blocks. The fixture mixes LF with CRLF, lower with upper case keys,
  // and "=" with and without spaces, all of which must read alike.
  WriteItemFile(1,
                "// 武器\n"
                "name=ショートソード\n"
                "pow=10,0,5\n"
                "ria=-50\n"
                "kind=長剣\n"
                "\n"
                "NAME = 薬草@@宝箱\r\n"
                "pow=9,9,9,9,9,9\r\n"
                "ステータス=0,0,0,0,0,0\r\n"  // the later of the two keys wins
                "RIA=8\r\n"
                "kind=消費\r\n"
                "sp1=ＨＰ回復１,30\r\n"
                "説明=ＨＰを３０回復\r\n"
                "\r\n"
                "name=双剣\n"
                "pow=1,2,3,4,5,6,7\n"
                "ria=300\n"
                "kind=刀\n"
                "種別=斧\n"
                "攻=9\n"
                "sp1=二回攻撃,30\n"
                "\n"
                "name=革靴\n"
                "pow=0,1,x,0,0,0\n"
                "ria=20\n"
                "kind=重足\n"
                "\n"
                "name=表ソード能\n"  // 表, ソ and 能 end in the byte 0x5C
                "pow=0\n"
                "ria=1\n"
                "kind=刀\n"
                "desc=一行目\\n二行目 // 注釈\n");
  Load();
  // Five blocks numbered from 1, plus the unused entry 0.
  ASSERT_EQ(ItemTable.size(), 6u);
  // A file end is one past the last number given in that file, here 5 + 1. Slot 0 belongs to
  // item1.txt.
  EXPECT_EQ(GetItemFileEnd(0), 6);

  const CDungeonItem sword = FindItem("ショートソード");
  EXPECT_EQ(sword.registrationNumber, 1);
  EXPECT_EQ(sword.category, 1);
  EXPECT_EQ(sword.price, 0) << "a negative price is stored as 0";
  // The pow line has three values; the bonuses it does not reach stay 0.
  const int bonuses[6] = {10, 0, 5, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(sword.getBonus(i), bonuses[i]);

  const CDungeonItem herb = FindItem("薬草@@宝箱");
  EXPECT_EQ(herb.registrationNumber, 2);
  EXPECT_EQ(herb.category, 28);
  EXPECT_EQ(herb.special, 20);
  EXPECT_EQ(herb.recoveryAmount, 30);
  EXPECT_EQ(herb.description, "ＨＰを３０回復");
  EXPECT_EQ(herb.getDisplayName(), "薬草");
  // pow and ステータス fill the same six bonuses, so the zeros of the later line replace all the nines.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(herb.getBonus(i), 0);
  EXPECT_EQ(FindItem("薬草").registrationNumber, 0);

  const CDungeonItem twin = GetItemByIndex(3);
  EXPECT_EQ(twin.name, "双剣");
  EXPECT_EQ(twin.category, 3) << "the later of kind and 種別 wins";
  // 攻 sets the first bonus alone: pow had stored 1 there, and the other five keep their values
  // from pow.
  EXPECT_EQ(twin.getBonus(0), 9) << "攻 after pow";
  EXPECT_EQ(twin.getBonus(5), 6) << "values after the sixth are ignored";
  EXPECT_EQ(twin.special, 8);
  EXPECT_EQ(twin.recoveryAmount, 0) << "only the recovery specials read an amount";
  EXPECT_EQ(twin.description, "") << "no description carries over from the block before";

  const CDungeonItem boots = GetItemByIndex(4);
  EXPECT_EQ(boots.category, 25) << "重足 and 重靴 are both 25";
  EXPECT_EQ(boots.getBonus(1), 1);
  EXPECT_EQ(boots.getBonus(2), 0) << "an unreadable bonus counts as 0";
  EXPECT_EQ(boots.special, 0);

  // The lookup succeeds only if the name's bytes went through whole; treating 0x5C as a backslash
  // would damage three of its characters.
  const CDungeonItem sword2 = FindItem("表ソード能");
  EXPECT_EQ(sword2.registrationNumber, 5);
  EXPECT_EQ(sword2.description, "一行目\\n二行目") << "the two characters stay; the comment goes";
}

TEST_F(ItemFilesTest, DroppedBlocksTakeNoNumberAndLeaveNothingBehind) {
  WriteItemFile(1,
                "名前=名だけの品\n"  // no "name": dropped
                "pow=1,1,1,1,1,1\n"
                "ria=1\n"
                "kind=刀\n"
                "sp1=ＣＰ回復ＡＬＬ,99\n"
                "desc=残ってはいけない\n"
                "\n"
                "name=次の品\n"
                "pow=0\n"
                "ria=5\n"
                "kind=服\n"
                "name=二度目\n"  // repeated key: the first value stands
                "ria=abc\n"      // unreadable, but ria was already present
                "\n"
                "name=値段なし\n"
                "pow=0\n"
                "ria=abc\n"  // unreadable: the key stays missing, the block is dropped
                "kind=服\n");
  Load();
  // 名前 is not accepted in place of "name", so the block lacks a required key although everything
  // else is there.
  EXPECT_EQ(FindItem("名だけの品").registrationNumber, 0);
  const CDungeonItem next = FindItem("次の品");
  // The dropped block before it used up no number, so this item is the first.
  EXPECT_EQ(next.registrationNumber, 1);
  // The dropped block had set a recovery special, an amount of 99 and a description. The reader
  // has to reset its working item after a dropped block as well, or they would show up here.
  EXPECT_EQ(next.special, 0);
  EXPECT_EQ(next.recoveryAmount, 0);
  EXPECT_EQ(next.description, "");
  // The first readable ria stands. In the third block "abc" is the only ria line, so there the key
  // counts as missing.
  EXPECT_EQ(next.price, 5);
  EXPECT_EQ(FindItem("二度目").registrationNumber, 0);
  EXPECT_EQ(FindItem("値段なし").registrationNumber, 0);
  EXPECT_EQ(GetItemFileEnd(0), 2);
}

TEST_F(ItemFilesTest, NumberingRunsOnAcrossFilesAndStopsAtAMissingFile) {
  WriteItemFile(1, "name=a\npow=0\nria=1\nkind=刀\n\nname=b\npow=0\nria=1\nkind=刀\n");
  WriteItemFile(2, "name=c\npow=0\nria=1\nkind=刀\n\nregistnumber=10\nname=d\npow=0\nria=1\nkind=刀\n");
  WriteItemFile(4, "name=e\npow=0\nria=1\nkind=刀\n");  // after a missing item3: never read
  Load();
  EXPECT_EQ(FindItem("a").registrationNumber, 1);
  EXPECT_EQ(FindItem("b").registrationNumber, 2);
  EXPECT_EQ(FindItem("c").registrationNumber, 3);
  // registnumber moves the counter: without it d would be 4.
  EXPECT_EQ(FindItem("d").registrationNumber, 10);
  EXPECT_EQ(FindItem("e").registrationNumber, 0);
  EXPECT_EQ(GetItemFileEnd(0), 3);
  // The end follows the explicit number, 10 + 1, not the count of items in the file.
  EXPECT_EQ(GetItemFileEnd(1), 11);
  // Slots of files that were not read stay 0.
  for (int n = 2; n < 10; ++n) EXPECT_EQ(GetItemFileEnd(n), 0) << n;
}

TEST_F(ItemFilesTest, RegistrationNumbersWithoutAnEntryAreRefused) {
  WriteItemFile(1,
                "registnumber=-5\nname=neg\npow=0\nria=1\nkind=刀\n\n"
                "registnumber=100000000\nname=huge\npow=0\nria=1\nkind=刀\n\n"
                "registnumber=0\nname=zero\npow=0\nria=1\nkind=刀\n\n"
                "name=ok\npow=0\nria=1\nkind=刀\n");
  Load();
  EXPECT_EQ(FindItem("neg").registrationNumber, 0);
  EXPECT_EQ(FindItem("huge").registrationNumber, 0);
  EXPECT_EQ(FindItem("zero").registrationNumber, 0);
  // The refused numbers must not move the counter either. Had it followed them, this item would
  // have been numbered from -5, 100000000 or 0 onwards and not 1.
  EXPECT_EQ(FindItem("ok").registrationNumber, 1);
  EXPECT_EQ(ItemTable.size(), 2u);
  EXPECT_EQ(ItemTable[0].Get(), nullptr);
}

TEST_F(ItemFilesTest, NoFirstFileLeavesTheTableEmpty) {
  // An entry from an earlier load. The table has to be emptied even when there is no first file to
  // read, or old items would outlive their definitions.
  RegisterItem([] {
    CDungeonItem old;
    old.name = "前回";
    old.registrationNumber = 1;
    return old;
  }());
  Load();
  EXPECT_TRUE(ItemTable.empty());
  EXPECT_EQ(FindItem("前回").registrationNumber, 0);
  EXPECT_EQ(GetItemPriceByIndex(1), -1);
}

// --- classes ---------------------------------------------------------------

void LoadClasses(const std::string& text) {
  // Classes come from a stream, so these tests need no folder on disk; the result is in the global
  // ClassRegistry.
  std::istringstream in(text);
  CDungeonClassReader reader;
  reader.load(in);
}

TEST(ClassReader, ReadsEveryKey) {
  LoadClasses(
      "クラス名=BERSERK\n"
      "ボーナス=12,10,8,4,2,6\n"
      "コマンド=1,クラッシュ\n"
      "コマンド=5,攻撃力アップＬ１\n"
      "コマンド=7,存在しない技\n"
      "コマンド=9,追加ＨＰ＋１００\n"
      "装備腕=刀,長剣,斧\n"
      "装備補助=刀,1024\n"
      "装備体=重鎧,軽鎧\n"
      "装備服=服\n"
      "装備アクセサリ１=装飾\n"
      "装備アクセサリ２=装飾,消費\n"
      "\n"
      "クラス名=MESSIAH\n"
      "ボーナス=5,5\n");
  ASSERT_EQ(ClassRegistry.size(), 2u);
  Count_Ptr<CDungeonClass> berserk = FindClass("BERSERK");
  const CDungeonClass& b = *berserk.Get();
  const int growth[6] = {12, 10, 8, 4, 2, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b.getGrowth(i), growth[i]);
  // Four コマンド lines but three entries: the unknown command at level 7 is skipped and the one for
  // level 9 moves up to index 2. The key may repeat within a block, unlike ボーナス.
  ASSERT_EQ(b.getLearnCount(), 3);
  EXPECT_EQ(b.getLearnLevel(0), 1);
  EXPECT_EQ(b.getLearnCommand(0), 1);
  EXPECT_EQ(b.getLearnLevel(1), 5);
  EXPECT_EQ(b.getLearnCommand(1), 4);
  EXPECT_EQ(b.getLearnLevel(2), 9);
  EXPECT_EQ(b.getLearnCommand(2), 3);
  // Each word sets the bit of its item category: 刀 is 0, 長剣 is 1 and 斧 is 3.
  EXPECT_EQ(b.getEquipMask(0), (1u << 0) | (1u << 1) | (1u << 3));
  EXPECT_TRUE(b.canEquip(0, 0));
  EXPECT_EQ(b.getEquipMask(1), (1u << 0) | (1u << 10)) << "a decimal number is ORed in unchanged";
  EXPECT_EQ(b.getEquipMask(2), (1u << 11) | (1u << 12));
  EXPECT_EQ(b.getEquipMask(3), 1u << 14);
  EXPECT_EQ(b.getEquipMask(4), 1u << 15);
  EXPECT_EQ(b.getEquipMask(5), 1u << 15) << "consumables have no word";

  Count_Ptr<CDungeonClass> messiah = FindClass("MESSIAH");
  // Growth values missing from the line count as 0.
  const int messiahGrowth[6] = {5, 5, 0, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(messiah.Get()->getGrowth(i), messiahGrowth[i]);
  EXPECT_EQ(messiah.Get()->getLearnCount(), 0);
  // Without equipment lines every mask is 0, which refuses even category 0; that category has a
  // bit of its own and is not a "none" value.
  for (int slot = 0; slot < 6; ++slot) EXPECT_FALSE(messiah.Get()->canEquip(slot, 0));
}

TEST(ClassReader, RedefinitionsDroppedBlocksAndReloading) {
  const std::string file =
      "クラス名=A\nボーナス=1\n\n"
      "クラス名=A\nボーナス=2\nボーナス=3\n\n"  // the second definition wins; its repeated key is dropped
      "クラス名=B\nコマンド=1,クラッシュ\n装備腕=刀\n\n"  // no ボーナス: dropped
      "クラス名=C\nボーナス=4\n";
  LoadClasses(file);
  // The value comes from the second block's first ボーナス line. Between blocks the later definition
  // wins, within a block the earlier line does.
  EXPECT_EQ(FindClass("A").Get()->getGrowth(0), 2);
  EXPECT_EQ(ClassRegistry.count("B"), 0u);
  Count_Ptr<CDungeonClass> c = FindClass("C");
  EXPECT_EQ(c.Get()->getLearnCount(), 0) << "nothing of the dropped block carries over";
  EXPECT_EQ(c.Get()->getEquipMask(0), 0u);

  LoadClasses(file);  // loading again gives the same registry
  EXPECT_EQ(ClassRegistry.size(), 2u);
  // Loading replaces the registry and does not add to it, so an empty stream empties it.
  LoadClasses("");
  EXPECT_TRUE(ClassRegistry.empty());
}

TEST(ClassReader, BadLevelSkipsTheCommandLine) {
  LoadClasses("クラス名=A\nボーナス=1\nコマンド=abc,クラッシュ\nコマンド=長剣,クラッシュ\n");
  // "長剣" is a registered word (a category mask, 2), so that line is read.
  Count_Ptr<CDungeonClass> a = FindClass("A");
  // Only the second line counts. "abc" is neither a number nor a registered word, so its line is
  // skipped while the class itself is kept.
  ASSERT_EQ(a.Get()->getLearnCount(), 1);
  EXPECT_EQ(a.Get()->getLearnLevel(0), 2);
}

// --- quests ----------------------------------------------------------------

TEST(QuestReader, ListsFollowFileOrder) {
  // One reader serves both lists, since load is told which list to fill; nothing may pass from one
  // call to the next.
  CDungeonQuestDefineReader reader;
  std::istringstream quests(
      "name=Q1\nnormal=m1\nlevel=3\ntext=first line\ntext=second line\n\n"
      "name=Q2\nnormal=m2\nhard=h2\nmirage=x2\nlevel=0\n\n"
      "name=Q3\nnormal=m3\nlevel=-5\ntext=\ntext=only\n\n"
      "name=Q4\nnormal=m4\nlevel=abc\nlevel=4\n\n"
      "name=dropped\ntext=残らない\nlevel=2\n\n"  // no normal
      "name=Q1\nnormal=again\nlevel=1\n");
  reader.load(quests, QuestList);
  std::istringstream net("name=N1\nnormal=n1\nlevel=2\n");
  reader.load(net, NetQuestList);

  // Six blocks, less the one without "normal".
  ASSERT_EQ(QuestList.size(), 5u);
  EXPECT_EQ(QuestList[0].name, "Q1");
  EXPECT_EQ(QuestList[0].normal, "m1");
  EXPECT_EQ(QuestList[0].hard, "");
  EXPECT_EQ(QuestList[0].level, 3);
  // Repeated text lines are joined with a line feed, an exception to the rule that a repeated key
  // is ignored.
  EXPECT_EQ(QuestList[0].text, "first line\nsecond line");
  EXPECT_EQ(QuestList[1].hard, "h2");
  EXPECT_EQ(QuestList[1].mirage, "x2");
  // Levels start at 1: both the 0 here and the -5 of Q3 are raised to it.
  EXPECT_EQ(QuestList[1].level, 1);
  EXPECT_EQ(QuestList[1].text, "");
  EXPECT_EQ(QuestList[2].level, 1);
  EXPECT_EQ(QuestList[2].text, "only") << "an empty first line adds no line feed";
  // An unreadable level does not count as present, so the next level line is still taken.
  EXPECT_EQ(QuestList[3].level, 4);
  EXPECT_EQ(QuestList[4].name, "Q1") << "same names stay separate entries";
  EXPECT_EQ(QuestList[4].normal, "again");
  EXPECT_EQ(QuestList[4].text, "") << "nothing of the dropped block carries over";
  ASSERT_EQ(NetQuestList.size(), 1u);
  EXPECT_EQ(NetQuestList[0].name, "N1");

  std::istringstream empty("");
  // The list passed in is emptied first and refilled; the other one must keep its entry.
  reader.load(empty, QuestList);
  EXPECT_TRUE(QuestList.empty());
  EXPECT_EQ(NetQuestList.size(), 1u);
  // The lists are global, so the entry still in this one is removed before other tests run.
  NetQuestList.clear();
}

}  // namespace
