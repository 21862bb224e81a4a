/*
 * Keeps the item definitions in a table by registration number, with a second map from full name
 * to that number. RegisterItem fills both; a lookup by name goes through the number and hands out
 * a copy, so callers can change it without touching the definition. A failed lookup yields a
 * cleared item, whose number 0 makes the category tests and the info text treat it as nothing.
 */
#include "game/rules/DungeonItem.h"

#include "toveSDK/frame/StringHelpers.h"

CDungeonItemTable ItemTable;
std::map<std::string, int> ItemIndexByName;
int ItemFileEnds[10];

namespace {

// Indexed by category, so the order must follow ItemCategory. A name too few would leave a null
// pointer at the end, from which getCategoryName would build a string.
const char* const kCategoryNames[kItemCategoryCount] = {
    "刀",   "長剣", "短剣", "斧",   "槍",   "杖",     "射撃", "投",   "格闘", "聖剣",
    "魔剣", "重鎧", "軽鎧", "魔法鎧", "服", "装飾",   "重盾", "軽盾", "魔法盾", "重頭",
    "軽頭", "魔法頭", "重腕", "軽腕", "魔法腕", "重靴", "軽靴", "魔法靴", "消費",
};

}  // namespace

// Uses find, so reading a gap adds no entry and size() stays put. The range test precedes the
// narrowing to int, which could turn a huge n into a valid key.
const Count_Ptr<CDungeonItem>& CDungeonItemTable::operator[](std::size_t n) const {
  static const Count_Ptr<CDungeonItem> kEmpty;
  if (n > static_cast<std::size_t>(kMaxItemRegistrationNumber)) return kEmpty;
  auto it = m_entries.find(static_cast<int>(n));
  return it != m_entries.end() ? it->second : kEmpty;
}

void CDungeonItem::clear() {
  name.clear();
  description.clear();
  category = 0;
  price = 0;
  registrationNumber = 0;
  special = 0;
  recoveryAmount = 0;
  for (int32_t& b : bonuses) b = 0;
}

void CDungeonItem::setCategory(int v) { category = v < 0 ? 0 : v; }

void CDungeonItem::setPrice(int v) { price = v < 0 ? 0 : v; }

int CDungeonItem::setBonus(int i, int v) {
  if (i >= 0 && i < 6) bonuses[i] = v;
  return i;
}

int CDungeonItem::getBonus(int i) const { return (i >= 0 && i < 6) ? bonuses[i] : 0; }

std::string CDungeonItem::getDisplayName() const {
  std::string shown = name;
  StripAtAtSuffix(shown);
  return shown;
}

std::string CDungeonItem::getCategoryName() const {
  if (category >= 0 && category < kItemCategoryCount) return kCategoryNames[category];
  return "不明";
}

// A cleared item has category 0, the same as 刀, so only the number test keeps it from counting as
// a weapon.
bool CDungeonItem::isRegisteredIn(int first, int last) const {
  return registrationNumber != 0 && category >= first && category <= last;
}

bool CDungeonItem::isWeapon() const { return isRegisteredIn(0, 10); }
bool CDungeonItem::isBodyArmour() const { return isRegisteredIn(11, 13); }
bool CDungeonItem::isClothes() const { return isRegisteredIn(14, 14); }
bool CDungeonItem::isAccessory() const { return isRegisteredIn(15, 15); }
bool CDungeonItem::isShield() const { return isRegisteredIn(16, 18); }
bool CDungeonItem::isHeadGear() const { return isRegisteredIn(19, 21); }
bool CDungeonItem::isArmGuard() const { return isRegisteredIn(22, 24); }
bool CDungeonItem::isFootGear() const { return isRegisteredIn(25, 27); }

std::string CDungeonItem::getInfoText() const {
  if (registrationNumber == 0) return std::string();
  std::string text = getCategoryName() + " ";
  // Consumables and unknown categories get no bonuses: category 0 with 5, 0, 0, 0, 0, 1 gives "刀
  // 5/0/0/0/0/1", category 28 just "消費 ".
  if (isRegisteredIn(0, 27)) {
    for (int i = 0; i < 6; ++i) {
      if (i > 0) text += "/";
      text += std::to_string(bonuses[i]);
    }
  }
  if (!description.empty()) {
    text += "\n";
    text += description;
  }
  return text;
}

bool RegisterItem(const CDungeonItem& item) {
  const int n = item.registrationNumber;
  // Entry 0 stays the empty item; negative and huge numbers have no entry.
  if (n < 1 || n > kMaxItemRegistrationNumber) return false;
  ItemTable.set(n, Count_Ptr<CDungeonItem>(new CDungeonItem(item)));
  // When two items share a full name, the later one is found by name; the earlier stays reachable
  // by its number.
  ItemIndexByName[item.name] = n;
  return true;
}

CDungeonItem GetItemByIndex(int index) {
  if (index > 0 && static_cast<size_t>(index) < ItemTable.size()) {
    CDungeonItem* found = ItemTable[static_cast<size_t>(index)].Get();
    if (found != nullptr) return *found;
  }
  return CDungeonItem();
}

CDungeonItem FindItem(const std::string& fullName) {
  auto it = ItemIndexByName.find(fullName);
  if (it == ItemIndexByName.end()) return CDungeonItem();
  return GetItemByIndex(it->second);
}

int GetItemPriceByIndex(int index) {
  if (ItemTable.empty()) return -1;
  if (index < 1 || static_cast<size_t>(index) >= ItemTable.size()) return -1;
  CDungeonItem* found = ItemTable[static_cast<size_t>(index)].Get();
  // setPrice stores nothing below 0, so -1 stays distinct from a price set through it, even a
  // price of 0.
  return found != nullptr ? found->price : -1;
}

int SetItemFileEnd(int n, int value) {
  if (n < 0 || n > 9) n = 0;
  ItemFileEnds[n] = value;
  return n;
}

int GetItemFileEnd(int n) {
  if (n < 0 || n > 9) n = 0;
  return ItemFileEnds[n];
}

void ClearItemTable() {
  ItemIndexByName.clear();
  ItemTable.clear();
  for (int& end : ItemFileEnds) end = 0;
}
