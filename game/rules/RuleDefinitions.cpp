#include "game/rules/RuleDefinitions.h"

#include <sstream>

#include "game/rules/DungeonClassReader.h"
#include "game/rules/DungeonEnemyReader.h"
#include "game/rules/DungeonItemReader.h"
#include "game/rules/DungeonQuestDefineReader.h"
#include "toveSDK/frame/File.h"

std::string ReadDefinitionText(const std::string& name) {
  CFile file;
  if (file.Read(name) != 0 || file.GetMemory() == nullptr) return std::string();
  return std::string(static_cast<const char*>(file.GetMemory()), file.GetSize());
}

void LoadRuleDefinitions() {
  {
    std::istringstream in(ReadDefinitionText("data/define/enemy.txt"));
    CDungeonEnemyReader reader;
    reader.load(in);
  }
  {
    std::istringstream in(ReadDefinitionText("data/define/class.txt"));
    CDungeonClassReader reader;
    reader.load(in);
  }
  {
    CDungeonItemReader reader;
    reader.load();
  }
  CDungeonQuestDefineReader quests;
  {
    std::istringstream in(ReadDefinitionText("data/define/quest.txt"));
    quests.load(in, QuestList);
  }
  {
    std::istringstream in(ReadDefinitionText("data/define/netquest.txt"));
    quests.load(in, NetQuestList);
  }
}
