// Items: the value type, its category tests and info text, and the table.
#include <gtest/gtest.h>

#include <string>

#include "game/rules/DungeonItem.h"

namespace {

// The table functions share global state, ItemTable and ItemIndexByName, so the table is cleared
// before and after each test. An entry left behind would change the sizes and lookups that the
// next test expects. The plain DungeonItem tests use local items only and need no fixture.
class ItemTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearItemTable(); }
  void TearDown() override { ClearItemTable(); }

  // Category and price pass through the clamping setters, but the number is stored unchanged, so a
  // test can hand RegisterItem a negative or huge one.
  static CDungeonItem Make(const std::string& name, int number, int category, int price = 10) {
    CDungeonItem item;
    item.name = name;
    item.setCategory(category);
    item.setPrice(price);
    item.setRegistrationNumber(number);
    return item;
  }
};

TEST(DungeonItem, SettersClampAndIgnore) {
  CDungeonItem item;
  item.setCategory(-7);
  item.setPrice(-7);
  EXPECT_EQ(item.category, 0);
  EXPECT_EQ(item.price, 0);
  // setBonus returns the index it was given even when that index is outside 0 to 5, so the result
  // does not tell whether a bonus was stored. The loop below shows that 6 and -1 changed none of
  // the six.
  EXPECT_EQ(item.setBonus(6, 9), 6);
  EXPECT_EQ(item.setBonus(-1, 9), -1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(item.getBonus(i), 0);
  // Bonuses may be negative, unlike category and price, which stop at 0.
  EXPECT_EQ(item.setBonus(2, -4), 2);
  EXPECT_EQ(item.getBonus(2), -4);
  EXPECT_EQ(item.getBonus(6), 0);
  item.setRegistrationNumber(-3);
  EXPECT_EQ(item.registrationNumber, -3);  // stored unchanged
}

TEST(DungeonItem, CategoryTestsAndNames) {
  struct Case {
    int category;
    const char* name;
    int test;  // index into the eight tests, -1 for none
  };
  // The rows sit on the edges of the category ranges: 0 to 10 weapons, 11 to 13 body armour, 16 to
  // 18 shields, and so on up to 27. From 28 on no test may match.
  const Case cases[] = {
      {0, "刀", 0},      {10, "魔剣", 0},    {11, "重鎧", 1},   {13, "魔法鎧", 1}, {14, "服", 2},
      {15, "装飾", 3},   {16, "重盾", 4},    {18, "魔法盾", 4}, {19, "重頭", 5},   {21, "魔法頭", 5},
      {22, "重腕", 6},   {24, "魔法腕", 6},  {25, "重靴", 7},   {27, "魔法靴", 7}, {28, "消費", -1},
      {29, "不明", -1},  {35, "不明", -1},
  };
  for (const Case& c : cases) {
    CDungeonItem item;
    item.category = c.category;
    // The number must not be 0 here, since an item numbered 0 counts as empty and fails every
    // category test.
    item.registrationNumber = 1;
    const bool tests[8] = {item.isWeapon(),   item.isBodyArmour(), item.isClothes(),  item.isAccessory(),
                           item.isShield(),   item.isHeadGear(),   item.isArmGuard(), item.isFootGear()};
    for (int t = 0; t < 8; ++t) EXPECT_EQ(tests[t], t == c.test) << c.category << " test " << t;
    EXPECT_EQ(item.getCategoryName(), c.name) << c.category;
    // The empty item passes none of them.
    item.registrationNumber = 0;
    EXPECT_FALSE(item.isWeapon() || item.isBodyArmour() || item.isClothes() || item.isAccessory() ||
                 item.isShield() || item.isHeadGear() || item.isArmGuard() || item.isFootGear());
  }
}

TEST(DungeonItem, InfoText) {
  CDungeonItem item;
  EXPECT_EQ(item.getInfoText(), "");  // the empty item

  item.registrationNumber = 4;
  item.category = 1;
  const int bonuses[6] = {10, 0, -5, 0, 3, 0};
  for (int i = 0; i < 6; ++i) item.setBonus(i, bonuses[i]);
  // Category name, a space, then the six bonuses joined by slashes, with the sign kept on -5.
  EXPECT_EQ(item.getInfoText(), "長剣 10/0/-5/0/3/0");
  item.description = "よく切れる";
  EXPECT_EQ(item.getInfoText(), "長剣 10/0/-5/0/3/0\nよく切れる");

  item.category = 28;
  item.description.clear();
  // The bonuses set above are still in the item, yet a consumable shows none of them. The space
  // after the category name stays even with nothing behind it.
  EXPECT_EQ(item.getInfoText(), "消費 ");
  item.description = "薬";
  EXPECT_EQ(item.getInfoText(), "消費 \n薬");
  item.category = 35;
  item.description.clear();
  EXPECT_EQ(item.getInfoText(), "不明 ");
}

TEST(DungeonItem, DisplayNameCutsTheSuffixOnly) {
  CDungeonItem item;
  item.name = "ソード@@店売り";  // "ソ" ends in 0x5C: the cut must work on characters
  EXPECT_EQ(item.getDisplayName(), "ソード");
  // The cut is made on a returned copy; the stored name keeps its suffix, because lookups need it
  // whole.
  EXPECT_EQ(item.name, "ソード@@店売り");
  item.name = "@@だけ";
  EXPECT_EQ(item.getDisplayName(), "");
  // A trail byte 0x40 followed by '@' is no mark: Cyrillic "А" is 0x84 0x40.
  item.name = "А@x";
  // A byte search would see 0x40 0x40 and cut there, leaving the lone lead byte 0x84.
  EXPECT_EQ(item.getDisplayName(), "А@x");
}

TEST_F(ItemTableTest, RegisterGrowsAndLooksUp) {
  ASSERT_TRUE(RegisterItem(Make("剣", 3, 1, 100)));
  // The registration number is the index, so number 3 needs entries 0 to 3, and the skipped ones
  // hold null.
  EXPECT_EQ(ItemTable.size(), 4u);
  EXPECT_EQ(ItemTable[0].Get(), nullptr);
  EXPECT_EQ(ItemTable[1].Get(), nullptr);
  EXPECT_EQ(GetItemByIndex(3).name, "剣");
  EXPECT_EQ(FindItem("剣").registrationNumber, 3);
  EXPECT_EQ(GetItemPriceByIndex(3), 100);
  EXPECT_EQ(GetItemPriceByIndex(1), -1);  // a gap
  // The empty item, a negative index and the first index past the end. A price of -1 marks "no
  // item", which 0 could not do because it is a valid price.
  for (int index : {0, -1, 4}) {
    EXPECT_EQ(GetItemByIndex(index).registrationNumber, 0) << index;
    EXPECT_EQ(GetItemPriceByIndex(index), -1) << index;
  }
  EXPECT_EQ(FindItem("盾").registrationNumber, 0);

  // Copies are independent of the table.
  CDungeonItem copy = GetItemByIndex(3);
  copy.price = 1;
  EXPECT_EQ(GetItemPriceByIndex(3), 100);
}

TEST_F(ItemTableTest, ReplacingAnIndexOrAName) {
  RegisterItem(Make("剣", 2, 1, 100));
  RegisterItem(Make("斧", 2, 3, 50));
  EXPECT_EQ(GetItemByIndex(2).name, "斧");
  EXPECT_EQ(FindItem("斧").price, 50);
  // The same name under a second number: the name lookup must now lead to the newer entry, 5.
  RegisterItem(Make("斧", 5, 3, 70));
  EXPECT_EQ(FindItem("斧").registrationNumber, 5);
}

TEST_F(ItemTableTest, SuffixedNamesAreFoundOnlyWhole) {
  RegisterItem(Make("薬草@@宝箱", 1, 28));
  EXPECT_EQ(FindItem("薬草@@宝箱").registrationNumber, 1);
  EXPECT_EQ(FindItem("薬草").registrationNumber, 0);
}

TEST_F(ItemTableTest, NumbersWithoutAnEntryAreRefused) {
  // Entry 0 is the empty item; negative and huge numbers would write outside
  // the table or grow it without bound.
  for (int n : {0, -1, -2147483647 - 1, kMaxItemRegistrationNumber + 1, 2147483647}) {
    EXPECT_FALSE(RegisterItem(Make("x", n, 1))) << n;
  }
  // A refusal has to leave both containers alone; a name kept in the index would lead to an entry
  // that does not exist.
  EXPECT_TRUE(ItemTable.empty());
  EXPECT_TRUE(ItemIndexByName.empty());
  // The limit itself is still accepted. The size is one more than the limit because entry 0 takes
  // a place.
  EXPECT_TRUE(RegisterItem(Make("y", kMaxItemRegistrationNumber, 1)));
  EXPECT_EQ(ItemTable.size(), static_cast<size_t>(kMaxItemRegistrationNumber) + 1);
}

TEST_F(ItemTableTest, FileEnds) {
  EXPECT_EQ(SetItemFileEnd(3, 40), 3);
  EXPECT_EQ(GetItemFileEnd(3), 40);
  // An index outside the slots falls back to slot 0 when writing, and the return value is the slot
  // used. Reading does the same: after 8 is stored through -1, both 10 and -1 read 8.
  EXPECT_EQ(SetItemFileEnd(12, 7), 0);
  EXPECT_EQ(GetItemFileEnd(0), 7);
  EXPECT_EQ(SetItemFileEnd(-1, 8), 0);
  EXPECT_EQ(GetItemFileEnd(10), 8);
  EXPECT_EQ(GetItemFileEnd(-1), 8);
}

}  // namespace
