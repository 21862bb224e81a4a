/*
 * Loads the rule files in a fixed order, handing each text to its reader. A file that cannot be
 * read becomes an empty text, so its reader still runs. Faults are gathered along the way and
 * decide the result only at the end, so one bad file does not stop the rest from being tried.
 */
#include "game/rules/RuleDefinitions.h"

#include <sstream>

#include "game/rules/DungeonClassReader.h"
#include "game/rules/DungeonEnemyReader.h"
#include "game/rules/DungeonItemReader.h"
#include "game/rules/DungeonQuestDefineReader.h"
#include "toveSDK/frame/File.h"

bool ReadDefinitionFile(CFile& file, const std::string& name, std::vector<std::string>* faults) {
  if (file.Read(name) == 0) return true;
  // Returns false just as a damaged file does; only the entry in faults tells the two apart.
  if (file.IsReadMissing()) return false;
  ReportRefusedFile("LoadRuleDefinitions", name, file.GetReadFault());
  if (faults != nullptr) faults->push_back(name + ": " + file.GetReadFault());
  return false;
}

std::string ReadDefinitionText(const std::string& name, std::vector<std::string>* faults) {
  CFile file;
  if (!ReadDefinitionFile(file, name, faults) || file.GetMemory() == nullptr) return std::string();
  // Copied with its size, as the buffer belongs to the local file and may contain zero bytes.
  return std::string(static_cast<const char*>(file.GetMemory()), file.GetSize());
}

bool LoadRuleDefinitions(std::vector<std::string>* faults) {
  std::vector<std::string> found;
  {
    std::istringstream in(ReadDefinitionText("data/define/enemy.txt", &found));
    CDungeonEnemyReader reader;
    reader.load(in);
  }
  {
    std::istringstream in(ReadDefinitionText("data/define/class.txt", &found));
    CDungeonClassReader reader;
    reader.load(in);
  }
  {
    CDungeonItemReader reader;
    reader.load(&found);
  }
  CDungeonQuestDefineReader quests;
  {
    std::istringstream in(ReadDefinitionText("data/define/quest.txt", &found));
    quests.load(in, QuestList);
  }
  {
    std::istringstream in(ReadDefinitionText("data/define/netquest.txt", &found));
    quests.load(in, NetQuestList);
  }
  // Judged by this call's own list, so it holds when the caller passes null or a list that already
  // has entries.
  const bool whole = found.empty();
  if (faults != nullptr) faults->insert(faults->end(), found.begin(), found.end());
  return whole;
}
