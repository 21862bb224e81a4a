// Reader of the enemy definition file ("data/define/enemy.txt").
#pragma once

#include <istream>
#include <string>

#include "game/rules/CommandRecord.h"
#include "game/rules/DungeonEnemy.h"
#include "toveSDK/frame/TextDefine.h"

class CDungeonEnemyReader : public CTextDefineFileConvert {
 public:
  CDungeonEnemyReader();
  ~CDungeonEnemyReader() override;

  // Empties the enemy registry and fills it from the stream.
  void load(std::istream& in);

  void OnParam(int index, int number, std::string& text, bool valueEmpty, bool* present) override;

  // One attack attribute word of a custom action: an element, "吸収" (drain)
  // or an ailment; other words do nothing.
  void parseAttackAttribute(const std::string& word, CommandRecord& action);
  // ORs value into the first slot of that effect kind, else fills the first
  // empty slot; with no such slot nothing changes.
  void mergeEffect(CommandRecord& action, int kind, int value);

 private:
  void addAction(const std::string& value);

  CDungeonEnemy m_record;      // the record under construction
  CommandRecord m_actionTemplate;  // the custom action being built
};
