// Items: one type for an item definition and for an item a character carries
// or wears, plus the program-wide item table filled from the item files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "toveSDK/frame/Holders.h"

// Item categories (CDungeonItem::category).
enum ItemCategory : int32_t {
  kItemWeaponFirst = 0,  // 刀 長剣 短剣 斧 槍 杖 射撃 投 格闘 聖剣 魔剣
  kItemWeaponLast = 10,
  kItemBodyArmourFirst = 11,  // 重鎧 軽鎧 魔法鎧
  kItemClothes = 14,          // 服
  kItemAccessory = 15,        // 装飾
  kItemShieldFirst = 16,      // 重盾 軽盾 魔法盾
  kItemHeadGearFirst = 19,    // 重頭 軽頭 魔法頭
  kItemArmGuardFirst = 22,    // 重腕 軽腕 魔法腕
  kItemFootGearFirst = 25,    // 重靴 軽靴 魔法靴
  kItemConsumable = 28,       // 消費
  kItemCategoryCount = 29,
};

// Item specials (CDungeonItem::special). 1 to 7 select the weapon add-on
// command 1099 + special; 20 to 23 are the recovery items.
enum ItemSpecial : int32_t {
  kItemSpecialNone = 0,
  kItemSpecialTwoHits = 8,
  kItemSpecialThreeHits = 9,
  kItemSpecialHpOne = 20,
  kItemSpecialHpAll = 21,
  kItemSpecialCpOne = 22,
  kItemSpecialCpAll = 23,
};

class CDungeonItem {
 public:
  std::string name;         // full name, may carry an "@@" suffix
  std::string description;  // may be empty
  int32_t category;         // 0 to 28, never negative
  int32_t bonuses[6];       // attack, defence, agility, light, dark, luck
  int32_t price;            // Ria, never negative
  int32_t special;          // 0 none, 1 to 23
  int32_t recoveryAmount;   // amount of specials 20 to 23
  int32_t registrationNumber;  // index in ItemTable; 0 is the empty item

  CDungeonItem() { clear(); }
  virtual ~CDungeonItem() = default;
  CDungeonItem(const CDungeonItem&) = default;
  CDungeonItem& operator=(const CDungeonItem&) = default;

  void clear();
  void setName(const std::string& text) { name = text; }
  void setDescription(const std::string& text) { description = text; }
  // Negative values become 0.
  void setCategory(int v);
  void setPrice(int v);
  void setRegistrationNumber(int v) { registrationNumber = v; }
  void setSpecial(int v) { special = v; }
  void setRecoveryAmount(int v) { recoveryAmount = v; }
  // Bonus i = v for i 0 to 5, other indexes ignored; returns i.
  int setBonus(int i, int v);
  // Bonus i for i 0 to 5, else 0.
  int getBonus(int i) const;

  const std::string& getName() const { return name; }
  // The name cut at its first "@@"; the name itself stays.
  std::string getDisplayName() const;
  std::string getDescription() const { return description; }
  int getCategory() const { return category; }
  int getPrice() const { return price; }
  int getSpecial() const { return special; }
  int getRecoveryAmount() const { return recoveryAmount; }
  int getRegistrationNumber() const { return registrationNumber; }
  // "刀" ... "消費" for 0 to 28, "不明" for any other value.
  std::string getCategoryName() const;

  // Category tests; every one is false for the empty item.
  bool isWeapon() const;
  bool isBodyArmour() const;
  bool isClothes() const;
  bool isAccessory() const;
  bool isShield() const;
  bool isHeadGear() const;
  bool isArmGuard() const;
  bool isFootGear() const;

  // Category name, a blank, the six bonuses separated by "/" for equipment,
  // and a line feed and the description when there is one; "" for the empty item.
  std::string getInfoText() const;

 private:
  bool isRegisteredIn(int first, int last) const;
};

// The definitions by registration number. It reads like an array running to
// the highest number registered (entry 0 and the gaps are empty holders), but
// keeps only the entries that exist: a file naming a few items with large
// numbers costs those few entries, not a table up to the largest number.
class CDungeonItemTable {
 public:
  // One past the highest registration number; 0 for an empty table.
  std::size_t size() const { return m_entries.empty() ? 0 : static_cast<std::size_t>(m_entries.rbegin()->first) + 1; }
  bool empty() const { return m_entries.empty(); }
  // The holder of number n; an empty holder for a gap or a number past the end.
  const Count_Ptr<CDungeonItem>& operator[](std::size_t n) const;
  void set(int n, Count_Ptr<CDungeonItem> item) { m_entries[n] = std::move(item); }
  void clear() { m_entries.clear(); }

 private:
  std::map<int, Count_Ptr<CDungeonItem>> m_entries;
};

// Entry n holds the definition of registration number n; entry 0 and gaps are empty.
extern CDungeonItemTable ItemTable;
// Full name -> ItemTable index.
extern std::map<std::string, int> ItemIndexByName;
// Entry n-1: the registration number after the last definition of item file n.
extern int ItemFileEnds[10];

// The largest registration number the table accepts. The item files hold a
// few hundred definitions; a larger number is a mistyped "registnumber", and
// such definitions are refused.
constexpr int kMaxItemRegistrationNumber = 65535;

// Stores a copy under its registration number and maps its full name to that number. Returns false (and stores nothing)
// for a registration number outside 1 to kMaxItemRegistrationNumber.
bool RegisterItem(const CDungeonItem& item);
// A copy of the definition at the index, or the empty item.
CDungeonItem GetItemByIndex(int index);
// The definition of exactly that full name, or the empty item.
CDungeonItem FindItem(const std::string& fullName);
// The price at the index; -1 for an empty table, an index outside 1 to
// size - 1, or an empty entry.
int GetItemPriceByIndex(int index);
// Entry n (0 to 9) = value, returns n; any other n writes entry 0 and returns 0.
int SetItemFileEnd(int n, int value);
// Entry n for 0 to 9, entry 0 for any other n.
int GetItemFileEnd(int n);
// Empties ItemTable and ItemIndexByName and zeroes ItemFileEnds.
void ClearItemTable();
