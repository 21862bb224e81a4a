/*
 * Holds what a character class may equip, how it grows and what it learns, plus a registry that
 * hands out shared handles, so a class found through FindClass is the registered object itself.
 */
#include "game/rules/DungeonClass.h"

std::map<std::string, Count_Ptr<CDungeonClass>> ClassRegistry;

void CDungeonClass::reset() {
  for (int i = 0; i < 6; ++i) {
    equipMasks[i] = 0;
    growth[i] = 0;
  }
  learnCommands.clear();
  name.clear();
}

bool CDungeonClass::canEquip(int slot, int category) const {
  if (slot < 0 || slot > 5) return false;
  // The & 31 keeps the shift inside the 32-bit mask: category 33 tests bit 1, and category -1
  // tests bit 31.
  return ((equipMasks[slot] >> (static_cast<unsigned>(category) & 31u)) & 1u) != 0;
}

void CDungeonClass::setEquipMask(int slot, uint32_t mask) {
  if (slot >= 0 && slot < 6) equipMasks[slot] = mask;
}

int CDungeonClass::getGrowth(int i) const { return (i >= 0 && i < 6) ? growth[i] : -1; }

void CDungeonClass::setGrowth(int i, int v) {
  if (i >= 0 && i < 6) growth[i] = v;
}

void CDungeonClass::addLearnCommand(int level, int id) { learnCommands.push_back({level, id}); }

int CDungeonClass::getLearnLevel(int i) const {
  if (i < 0 || static_cast<size_t>(i) >= learnCommands.size()) return 0;
  return learnCommands[static_cast<size_t>(i)].level;
}

int CDungeonClass::getLearnCommand(int i) const {
  if (i < 0 || static_cast<size_t>(i) >= learnCommands.size()) return 0;
  return learnCommands[static_cast<size_t>(i)].commandId;
}

Count_Ptr<CDungeonClass> FindClass(const std::string& name) {
  auto it = ClassRegistry.find(name);
  if (it != ClassRegistry.end()) return it->second;
  return Count_Ptr<CDungeonClass>(new CDungeonClass());
}

void RegisterClass(const CDungeonClass& record) {
  // A handle taken before a name is registered again keeps the older object; only later lookups
  // get the new one.
  ClassRegistry[record.name] = Count_Ptr<CDungeonClass>(new CDungeonClass(record));
}
