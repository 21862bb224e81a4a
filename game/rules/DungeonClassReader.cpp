/*
 * Turns class definition text into registered classes. The constructor gives the base parser its
 * words and keys, load runs the parse, and the parse reports back through OnParam. There a single
 * m_record is reused: kReset empties it, the key cases fill it, and kCommit stores a copy of it in
 * the registry.
 */
#include "game/rules/DungeonClassReader.h"

#include "game/rules/CommandRecord.h"
#include "game/rules/DefineValues.h"

namespace {

// Item category words; each stands for the one-bit mask of its category.
// Consumables (28) have no word, so no class allows them through words.
const char* const kCategoryWords[] = {
    "刀",   "長剣", "短剣",   "斧",   "槍",   "杖",     "射撃", "投",   "格闘",   "聖剣",
    "魔剣", "重鎧", "軽鎧",   "魔法鎧", "服", "装飾",   "重盾", "軽盾", "魔法盾", "重頭",
    "軽頭", "魔法頭", "重腕", "軽腕", "魔法腕", "重靴", "軽靴", "魔法靴",
};

enum Key {
  kName = 0,
  kGrowth = 1,
  kCommand = 2,
  kEquipFirst = 3,  // slots 0 to 5
  kEquipLast = 8,
};

}  // namespace

CDungeonClassReader::CDungeonClassReader() {
  int category = 0;
  // A word's place in the table is its category number: 刀 gets 1 << 0, 長剣 1 << 1, and 魔法靴, the
  // 28th word, 1 << 27. Moving a word would change what classes may equip.
  for (const char* word : kCategoryWords) RegisterSymbol(word, 1 << category++);
  RegisterKey("クラス名", kName, false, false);
  RegisterKey("ボーナス", kGrowth, false, false);
  RegisterKey("コマンド", kCommand, true, true);
  RegisterKey("装備腕", kEquipFirst + 0, true, false);
  RegisterKey("装備補助", kEquipFirst + 1, true, false);
  RegisterKey("装備体", kEquipFirst + 2, true, false);
  RegisterKey("装備服", kEquipFirst + 3, true, false);
  RegisterKey("装備アクセサリ１", kEquipFirst + 4, true, false);
  RegisterKey("装備アクセサリ２", kEquipFirst + 5, true, false);
}

CDungeonClassReader::~CDungeonClassReader() = default;

void CDungeonClassReader::load(std::istream& in) {
  SetFileName("Class.txt");
  SetRegistNumber(1);
  CloseOutputs();
  Parse(in, true, false);
  CloseOutputs();
}

void CDungeonClassReader::OnParam(int index, int number, std::string& text, bool /*valueEmpty*/, bool* present) {
  switch (index) {
    case kClearAll:
      ClassRegistry.clear();
      break;
    case kReset:
      m_record.reset();
      break;
    case kCommit:
      RegisterClass(m_record);
      break;
    case kName:
      m_record.setName(text);
      break;
    case kGrowth: {
      const std::array<int, 6> values = ReadSixNumbers(*this, text);
      for (int i = 0; i < 6; ++i) m_record.setGrowth(i, values[i]);
      break;
    }
    case kCommand: {
      // The key may stand any number of times in one block.
      if (present != nullptr) *present = false;
      const int id = GetCommandId(text);
      // Here number is the level at which the command is learned; an id of 0 or less adds no
      // entry.
      if (id > 0) m_record.addLearnCommand(number, id);
      break;
    }
    default:
      if (index >= kEquipFirst && index <= kEquipLast) {
        // The equipment keys run in slot order, so index 5 (装備体) is slot 5 - 3 = 2.
        m_record.setEquipMask(index - kEquipFirst, ReadWordMask(*this, text));
      }
      break;
  }
}
