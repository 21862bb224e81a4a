// Quests: what the player picks before entering the dungeon. The lists keep
// file order; the quest selection indexes them by position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QuestDefinition {
  std::string name;    // as listed
  std::string normal;  // map file of difficulty 0
  std::string hard;    // difficulty 1; may be empty
  std::string mirage;  // difficulty 2; may be empty
  std::string text;    // description, lines joined by line feeds
  int32_t level = 1;   // 1 or more; picks the picture shown with the quest
};

// From "data/define/quest.txt".
extern std::vector<QuestDefinition> QuestList;
// From "data/define/netquest.txt".
extern std::vector<QuestDefinition> NetQuestList;
