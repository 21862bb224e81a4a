/*
 * Fills a quest list from a text stream. load points m_target at the caller's list for the length
 * of one parse, and OnParam builds each quest in m_record and appends a copy on commit. The same
 * reader can therefore serve both global lists, one after the other.
 */
#include "game/rules/DungeonQuestDefineReader.h"

std::vector<QuestDefinition> QuestList;
std::vector<QuestDefinition> NetQuestList;

namespace {

enum Key { kName = 0, kNormal = 1, kHard = 2, kMirage = 3, kLevel = 4, kText = 5 };

}  // namespace

CDungeonQuestDefineReader::CDungeonQuestDefineReader() {
  RegisterKey("name", kName, false, false);
  RegisterKey("normal", kNormal, false, false);
  RegisterKey("hard", kHard, true, false);
  RegisterKey("mirage", kMirage, true, false);
  RegisterKey("level", kLevel, false, true);
  RegisterKey("text", kText, true, false);
}

CDungeonQuestDefineReader::~CDungeonQuestDefineReader() = default;

void CDungeonQuestDefineReader::load(std::istream& in, std::vector<QuestDefinition>& target) {
  m_target = &target;
  SetFileName("quest.txt");  // the name in messages for both files
  SetRegistNumber(1);
  CloseOutputs();
  Parse(in, true, false);
  CloseOutputs();
  // Dropped so that no pointer to the caller's list outlives the call; OnParam tests for null
  // before using it.
  m_target = nullptr;
}

void CDungeonQuestDefineReader::OnParam(int index, int number, std::string& text, bool /*valueEmpty*/,
                                        bool* present) {
  switch (index) {
    case kClearAll:
      // The list is emptied by this callback, not by load itself.
      if (m_target != nullptr) m_target->clear();
      break;
    case kReset:
      m_record.hard.clear();
      m_record.mirage.clear();
      m_record.normal.clear();
      m_record.name.clear();
      m_record.text.clear();
      m_record.level = 1;
      break;
    case kCommit:
      // The registration number is not used: a quest's place in the list is simply the order of
      // commits.
      if (m_target != nullptr) m_target->push_back(m_record);
      break;
    case kName:
      m_record.name = text;
      break;
    case kNormal:
      m_record.normal = text;
      break;
    case kHard:
      m_record.hard = text;
      break;
    case kMirage:
      m_record.mirage = text;
      break;
    case kLevel:
      m_record.level = number < 1 ? 1 : number;
      break;
    case kText:
      // One line of the description; the key may repeat.
      if (present != nullptr) *present = false;
      // The break goes in only between lines: "A" then "B" gives "A\nB", with none at either end.
      if (!m_record.text.empty()) m_record.text += '\n';
      m_record.text += text;
      break;
    default:
      break;
  }
}
