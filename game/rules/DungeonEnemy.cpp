/*
 * Resets and reads the data an enemy adds to a character, and keeps templates in a registry under
 * their full names. FindEnemy returns a shared handle to the template, so a change made through it
 * reaches every other holder.
 */
#include "game/rules/DungeonEnemy.h"

#include "toveSDK/frame/StringHelpers.h"

std::map<std::string, Count_Ptr<CDungeonEnemy>> EnemyRegistry;

CDungeonEnemy::CDungeonEnemy() : CDungeonCharacter(false) { clear(); }

CDungeonEnemy::~CDungeonEnemy() = default;

void CDungeonEnemy::clear() {
  CDungeonCharacter::clear();
  actions.clear();
  ria = 0;
  exp = 0;
  element = 0;
  appearance = 0;
  flags = 0;
  images[0].clear();
  images[1].clear();
  mes1.clear();
  mes2.clear();
}

std::string CDungeonEnemy::getName() const {
  // Cuts a copy, so the stored name stays whole as the registry key: "X@@1" and "X@@2" both show
  // as X but remain two templates.
  std::string shown = name;
  StripAtAtSuffix(shown);
  return shown;
}

std::string CDungeonEnemy::getShortName() const { return getName(); }

void CDungeonEnemy::setImage(int i, const std::string& path) {
  if (i == 0 || i == 1) images[i] = path;
}

std::string CDungeonEnemy::getImage(int i) const {
  if (i == 0 || i == 1) return images[i];
  return std::string();
}

int CDungeonEnemy::setElement(int v) {
  element = v < 0 ? 0 : v;
  return element;
}

void CDungeonEnemy::setRia(int v) { ria = v < 0 ? 0 : v; }

CommandRecord CDungeonEnemy::getAction(int index) const {
  // An enemy without actions gets the normal attack for every index.
  if (index < 0 || static_cast<size_t>(index) >= actions.size()) return GetCommandById(kCommandIdNormalAttack);
  return actions[static_cast<size_t>(index)];
}

Count_Ptr<CDungeonEnemy> FindEnemy(const std::string& name) {
  auto it = EnemyRegistry.find(name);
  if (it == EnemyRegistry.end()) return Count_Ptr<CDungeonEnemy>();
  return it->second;
}

void RegisterEnemy(const CDungeonEnemy& record) {
  EnemyRegistry[record.name] = Count_Ptr<CDungeonEnemy>(new CDungeonEnemy(record));
}
