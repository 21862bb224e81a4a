// Classes: equipment masks, growth, learnable commands and the registry.
#include <gtest/gtest.h>

#include "game/rules/DungeonClass.h"

namespace {

TEST(DungeonClass, CanEquipTestsTheCategoryBitOfTheSlot) {
  CDungeonClass cls;
  // Bit n of a slot's mask allows category n, so this mask lets slot 0 take categories 0 and 10.
  cls.setEquipMask(0, (1u << 0) | (1u << 10));
  EXPECT_TRUE(cls.canEquip(0, 0));
  EXPECT_TRUE(cls.canEquip(0, 10));
  EXPECT_FALSE(cls.canEquip(0, 1));
  // 32 AND 31 is 0, so category 32 is answered by bit 0, which is set.
  EXPECT_TRUE(cls.canEquip(0, 32)) << "the category is taken AND 31";
  EXPECT_FALSE(cls.canEquip(1, 0)) << "a slot without a mask allows nothing";
  EXPECT_FALSE(cls.canEquip(6, 0));
  EXPECT_FALSE(cls.canEquip(-1, 0));
  cls.setEquipMask(6, ~0u);  // ignored
  cls.setEquipMask(-1, ~0u);
  for (int slot = 1; slot < 6; ++slot) EXPECT_EQ(cls.getEquipMask(slot), 0u);
}

TEST(DungeonClass, GrowthAndLearnList) {
  CDungeonClass cls;
  EXPECT_EQ(cls.getGrowth(0), 0);
  EXPECT_EQ(cls.getGrowth(6), -1);
  EXPECT_EQ(cls.getGrowth(-1), -1);
  // The arguments are level, then command. Entries keep the order in which they were added, and
  // one level may teach several commands, as level 5 does here. An index outside the list gives 0.
  cls.addLearnCommand(1, 1);
  cls.addLearnCommand(5, 4);
  cls.addLearnCommand(5, 9);
  ASSERT_EQ(cls.getLearnCount(), 3);
  EXPECT_EQ(cls.getLearnLevel(1), 5);
  EXPECT_EQ(cls.getLearnCommand(2), 9);
  EXPECT_EQ(cls.getLearnLevel(3), 0);
  EXPECT_EQ(cls.getLearnCommand(-1), 0);
  cls.name = "X";
  cls.setGrowth(2, 7);
  cls.setEquipMask(3, 5);
  cls.reset();
  EXPECT_EQ(cls.getLearnCount(), 0);
  EXPECT_EQ(cls.getGrowth(2), 0);
  EXPECT_EQ(cls.getEquipMask(3), 0u);
  EXPECT_EQ(cls.getName(), "");
}

TEST(ClassRegistry, FindGivesTheRegisteredObjectOrAFreshEmptyOne) {
  ClassRegistry.clear();
  CDungeonClass record;
  record.name = "BERSERK";
  record.setGrowth(0, 12);
  record.addLearnCommand(1, 1);
  // The registry stores a copy, so the later change to record does not reach the entry until it is
  // registered again.
  RegisterClass(record);
  Count_Ptr<CDungeonClass> a = FindClass("BERSERK");
  ASSERT_NE(a.Get(), nullptr);
  EXPECT_EQ(a.Get(), FindClass("BERSERK").Get());
  EXPECT_EQ(a.Get()->getGrowth(0), 12);
  EXPECT_EQ(a.Get()->getLearnCommand(0), 1);

  // A second definition replaces the entry; holders keep the first object.
  record.setGrowth(0, 3);
  RegisterClass(record);
  EXPECT_EQ(FindClass("BERSERK").Get()->getGrowth(0), 3);
  // A character that already holds the class therefore goes on with the old growth after a
  // redefinition, until it looks the class up again.
  EXPECT_EQ(a.Get()->getGrowth(0), 12);

  Count_Ptr<CDungeonClass> x = FindClass("");
  Count_Ptr<CDungeonClass> y = FindClass("");
  ASSERT_NE(x.Get(), nullptr);
  // Each failed lookup makes its own object, so a change to one empty class can't show up in
  // another.
  EXPECT_NE(x.Get(), y.Get());
  EXPECT_EQ(x.Get()->getName(), "");
  EXPECT_EQ(ClassRegistry.size(), 1u) << "missing names are not registered";
  ClassRegistry.clear();
}

}  // namespace
