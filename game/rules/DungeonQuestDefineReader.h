// Reader of the quest files ("data/define/quest.txt" and
// "data/define/netquest.txt").
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "game/rules/QuestDefinition.h"
#include "toveSDK/frame/TextDefine.h"

class CDungeonQuestDefineReader : public CTextDefineFileConvert {
 public:
  CDungeonQuestDefineReader();
  ~CDungeonQuestDefineReader() override;

  // Empties the target list and fills it from the stream, in file order.
  void load(std::istream& in, std::vector<QuestDefinition>& target);

  void OnParam(int index, int number, std::string& text, bool valueEmpty, bool* present) override;

 private:
  QuestDefinition m_record;
  std::vector<QuestDefinition>* m_target = nullptr;
};
