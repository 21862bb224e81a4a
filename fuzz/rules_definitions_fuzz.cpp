// Definition files are data of the game, but a damaged or edited file must
// still load without undefined behaviour: the same bytes go to the class,
// enemy and quest readers, and the registries are then used as the game does.
#include <cstdint>
#include <sstream>
#include <string>

#include "game/rules/DungeonClassReader.h"
#include "game/rules/DungeonEnemyReader.h"
#include "game/rules/DungeonQuestDefineReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::istringstream in(text);
    CDungeonEnemyReader reader;
    reader.load(in);
  }
  for (const auto& [name, enemy] : EnemyRegistry) {
    CDungeonEnemy copy(*enemy.Get());
    for (int i = -1; i <= copy.getActionCount(); ++i) (void)copy.getAction(i).getEffectValue(i);
    (void)copy.getName();
    (void)copy.getHpMax(true);
  }
  {
    std::istringstream in(text);
    CDungeonClassReader reader;
    reader.load(in);
  }
  for (const auto& [name, cls] : ClassRegistry) {
    for (int i = -1; i <= cls.Get()->getLearnCount(); ++i) (void)cls.Get()->getLearnCommand(i);
    (void)cls.Get()->canEquip(static_cast<int>(size % 7), static_cast<int>(size));
  }
  {
    std::istringstream in(text);
    CDungeonQuestDefineReader reader;
    reader.load(in, QuestList);
  }
  return 0;
}
