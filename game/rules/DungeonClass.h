// Character classes: equipment masks, growth values and learnable commands,
// and the program-wide registry of classes by name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "toveSDK/frame/Holders.h"

class CDungeonClass {
 public:
  struct LearnEntry {
    int32_t level;
    int32_t commandId;
  };

  uint32_t equipMasks[6];  // per equipment slot: bit c allows item category c
  int32_t growth[6];       // per stat: attack, defence, agility, light, dark, luck
  std::string name;        // registry key and the "Class=" value of a character block
  std::vector<LearnEntry> learnCommands;  // in file order

  CDungeonClass() { reset(); }
  virtual ~CDungeonClass() = default;
  CDungeonClass(const CDungeonClass&) = default;
  CDungeonClass& operator=(const CDungeonClass&) = default;

  // Masks and growth 0, no commands, empty name.
  void reset();
  std::string getName() const { return name; }
  void setName(const std::string& text) { name = text; }
  // False for a slot outside 0 to 5; else bit (category & 31) of the slot's mask.
  bool canEquip(int slot, int category) const;
  // Slot outside 0 to 5 ignored.
  void setEquipMask(int slot, uint32_t mask);
  uint32_t getEquipMask(int slot) const { return (slot >= 0 && slot < 6) ? equipMasks[slot] : 0u; }
  // growth[i]; -1 for i outside 0 to 5.
  int getGrowth(int i) const;
  // i outside 0 to 5 ignored.
  void setGrowth(int i, int v);
  void addLearnCommand(int level, int id);
  int getLearnCount() const { return static_cast<int>(learnCommands.size()); }
  // Level and command id of entry i; 0 outside the list.
  int getLearnLevel(int i) const;
  int getLearnCommand(int i) const;
};

// Class name -> shared class object.
extern std::map<std::string, Count_Ptr<CDungeonClass>> ClassRegistry;

// A new reference to the registered class of exactly that name, or a new
// empty class of its own (not registered) for any other name.
Count_Ptr<CDungeonClass> FindClass(const std::string& name);
// Stores a new copy of the record under its name, replacing an earlier one.
void RegisterClass(const CDungeonClass& record);
