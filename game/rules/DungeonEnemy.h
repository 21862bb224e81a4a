// Enemies: templates read from the enemy definition file, kept in a registry
// by full name; the battle fights a private copy of a template.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/rules/CommandRecord.h"
#include "game/rules/DungeonCharacter.h"
#include "toveSDK/frame/Holders.h"

// Body flags (CDungeonEnemy::flags).
enum EnemyFlag : uint32_t {
  kEnemySuperResist = 1,  // every ailment; also marks a boss
  kEnemyResistPoison = 2,
  kEnemyResistParalysis = 4,
  kEnemyResistMind = 8,   // sleep and confusion
  kEnemyResistFaint = 16,
  kEnemyResistElement1 = 32,     // << (element - 1) for 紅 蒼 碧 光 闇
  kEnemyNullifyElement1 = 1024,  // << (element - 1)
  kEnemyWeakElement1 = 32768,    // << (element - 1)
  kEnemyBossMusic = 1048576,     // stored only
};

class CDungeonEnemy : public CDungeonCharacter {
 public:
  std::vector<CommandRecord> actions;  // one per turn, cycling
  std::string images[2];               // 0 battle picture ("img1"), 1 "img2"
  int32_t element = 0;                 // stored, not used by the battle
  int32_t ria = 0;                     // money paid when defeated
  int32_t appearance = 0;              // appearance transition 0 to 8
  uint32_t flags = 0;                  // EnemyFlag bits
  std::string mes1;                    // words at a quarter of its HP
  std::string mes2;                    // last words

  CDungeonEnemy();
  CDungeonEnemy(const CDungeonEnemy&) = default;
  CDungeonEnemy& operator=(const CDungeonEnemy&) = default;
  ~CDungeonEnemy() override;

  // The character part cleared, no actions, everything of its own 0 or empty.
  void clear();
  // The name cut at its first "@@".
  std::string getName() const override;
  virtual std::string getShortName() const;
  // The registry key: the name with its "@@" part.
  const std::string& getFullName() const { return name; }

  void setImage(int i, const std::string& path);
  std::string getImage(int i) const;
  int setElement(int v);
  int getElement() const { return element; }
  void setRia(int v);
  int getRia() const { return ria; }
  void setAppearance(int v) { appearance = v; }
  int getAppearance() const { return appearance; }
  void setFlags(uint32_t v) { flags = v; }
  uint32_t getFlags() const { return flags; }

  // A copy of action index; the normal attack for an index outside the list.
  CommandRecord getAction(int index) const;
  int getActionCount() const { return static_cast<int>(actions.size()); }
  void addAction(const CommandRecord& action) { actions.push_back(action); }
  std::string getMes1() const { return mes1; }
  std::string getMes2() const { return mes2; }
  void setMes1(const std::string& text) { mes1 = text; }
  void setMes2(const std::string& text) { mes2 = text; }
};

// Full name (with any "@@" part) -> template.
extern std::map<std::string, Count_Ptr<CDungeonEnemy>> EnemyRegistry;

// A new reference to the template of exactly that name; empty when there is none.
Count_Ptr<CDungeonEnemy> FindEnemy(const std::string& name);
// Stores a new copy of the record under its full name, replacing an earlier one.
void RegisterEnemy(const CDungeonEnemy& record);
