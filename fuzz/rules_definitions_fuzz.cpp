// Definition files are data of the game, but a damaged or edited file must
// still load without undefined behaviour: the same bytes go to the class,
// enemy and quest readers, and the registries are then used as the game does.
#include <cstdint>
#include <sstream>
#include <string>

#include "game/rules/DungeonClassReader.h"
#include "game/rules/DungeonEnemyReader.h"
#include "game/rules/DungeonQuestDefineReader.h"

namespace {

// The bytes as the stream a reader loads from. One stream and one reader of
// each kind serve every input, as the game reads both quest files with one
// reader: each load starts from the reader's reset, and building a reader's
// key and word tables anew would cost more than most inputs.
std::istream& Stream(const uint8_t* data, size_t size) {
  static std::istringstream in;
  in.str(std::string(reinterpret_cast<const char*>(data), size));
  in.clear();
  return in;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CDungeonEnemyReader enemies;
  static CDungeonClassReader classes;
  static CDungeonQuestDefineReader quests;
  enemies.load(Stream(data, size));
  for (const auto& [name, enemy] : EnemyRegistry) {
    CDungeonEnemy copy(*enemy.Get());
    for (int i = -1; i <= copy.getActionCount(); ++i) (void)copy.getAction(i).getEffectValue(i);
    (void)copy.getName();
    (void)copy.getHpMax(true);
  }
  classes.load(Stream(data, size));
  for (const auto& [name, cls] : ClassRegistry) {
    for (int i = -1; i <= cls.Get()->getLearnCount(); ++i) (void)cls.Get()->getLearnCommand(i);
    (void)cls.Get()->canEquip(static_cast<int>(size % 7), static_cast<int>(size));
  }
  quests.load(Stream(data, size), QuestList);
  // Emptied again, so the input frees what it made: an input that keeps
  // memory past its end sends the fuzzer on a leak search.
  EnemyRegistry.clear();
  ClassRegistry.clear();
  QuestList.clear();
  return 0;
}
