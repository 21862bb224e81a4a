/*
 * Turns the numbered item text files into entries of ItemTable. The constructor registers the
 * words and keys the files may use; while a file is parsed, OnParam receives each value by key
 * index and gathers it in one reused record, which a reset clears and a commit registers. load
 * empties the table once and then feeds the files in order, so the numbering and the table carry
 * over from one file to the next.
 */
#include "game/rules/DungeonItemReader.h"


#include "game/rules/DefineValues.h"
#include "game/rules/RuleDefinitions.h"
#include "toveSDK/frame/File.h"

namespace {

// The position is the category value, 0 for "刀" to 27 for "魔法足", so a word inserted in the middle
// would shift the categories after it.
const char* const kCategoryWords[] = {
    "刀",   "長剣", "短剣",   "斧",   "槍",   "杖",     "射撃", "投",   "格闘",   "聖剣", "魔剣",
    "重鎧", "軽鎧", "魔法鎧", "服",   "装飾", "重盾",   "軽盾", "魔法盾", "重頭", "軽頭", "魔法頭",
    "重腕", "軽腕", "魔法腕", "重足", "軽足", "魔法足",
};

// Foot gear has two words each; "消費" closes the list.
const struct {
  const char* word;
  int value;
} kExtraCategoryWords[] = {{"重靴", 25}, {"軽靴", 26}, {"魔法靴", 27}, {"消費", 28}};

// Position plus one is the special's value: "二回攻撃" is 8 and "ＨＰ回復１" is 20, matching ItemSpecial.
// The order must stay in step with that enum.
const char* const kSpecialWords[] = {
    "紅魔法", "蒼魔法", "碧魔法", "光魔法", "闇魔法", "追加攻撃", "衝撃波", "二回攻撃",
    "三回攻撃", "紅耐性", "蒼耐性", "碧耐性", "光耐性", "闇耐性", "超耐性", "毒耐性",
    "麻痺耐性", "精神耐性", "気絶耐性", "ＨＰ回復１", "ＨＰ回復ＡＬＬ", "ＣＰ回復１", "ＣＰ回復ＡＬＬ",
};

// The six bonus keys must stay consecutive and in the order of CDungeonItem::bonuses, since
// OnParam subtracts kBonusFirst: "敏" is key 6 and sets bonus 2.
enum Key {
  kName = 0,
  kPow = 1,
  kRia = 2,
  kKind = 3,
  kBonusFirst = 4,  // 攻 防 敏 聖 邪 運
  kBonusLast = 9,
  kSpecial = 10,
  kDescription = 11,
};

}  // namespace

CDungeonItemReader::CDungeonItemReader() {
  int value = 0;
  for (const char* word : kCategoryWords) RegisterSymbol(word, value++);
  for (const auto& extra : kExtraCategoryWords) RegisterSymbol(extra.word, extra.value);
  value = 1;
  for (const char* word : kSpecialWords) RegisterSymbol(word, value++);

  // Blocks need the English keys; the Japanese ones stand beside them.
  RegisterKey("name", kName, false, false);
  RegisterKey("名前", kName, true, false);
  RegisterKey("pow", kPow, false, false);
  RegisterKey("ステータス", kPow, true, false);
  RegisterKey("ria", kRia, false, true);
  RegisterKey("値段", kRia, true, true);
  RegisterKey("kind", kKind, false, true);
  RegisterKey("種別", kKind, true, true);
  const char* const bonusKeys[] = {"攻", "防", "敏", "聖", "邪", "運"};
  for (int i = 0; i < 6; ++i) RegisterKey(bonusKeys[i], kBonusFirst + i, true, true);
  RegisterKey("sp1", kSpecial, true, true);
  RegisterKey("説明", kDescription, true, false);
  RegisterKey("desc", kDescription, true, false);
}

CDungeonItemReader::~CDungeonItemReader() = default;

void CDungeonItemReader::OnParam(int index, int number, std::string& text, bool /*valueEmpty*/,
                                 bool* /*present*/) {
  switch (index) {
    case kClearAll:
      // load has already emptied the table; clearing it here could drop the items of earlier
      // files.
      break;
    case kReset:
      m_record.clear();
      break;
    case kCommit:
      m_record.setRegistrationNumber(number);
      if (!RegisterItem(m_record)) {
        Warning("登録番号 " + std::to_string(number) + " は範囲外のため登録されませんでした。");
      }
      break;
    case kName:
      m_record.setName(text);
      break;
    case kDescription:
      m_record.setDescription(text);
      break;
    case kPow: {
      // Sets all six bonuses at once, while a single bonus key changes just its own; whichever
      // arrives later wins.
      const std::array<int, 6> values = ReadSixNumbers(*this, text);
      for (int i = 0; i < 6; ++i) m_record.setBonus(i, values[i]);
      break;
    }
    case kRia:
      m_record.setPrice(number);
      break;
    case kKind:
      m_record.setCategory(number);
      break;
    case kSpecial:
      m_record.setSpecial(number);
      if (number >= kItemSpecialHpOne && number <= kItemSpecialCpAll) {
        int amount = 0;
        // For the recovery specials the same text also carries the amount, and text without a
        // usable number counts as 0. Other specials leave the amount at the 0 set by the reset.
        if (!ParseNumber(text, amount, false)) amount = 0;
        m_record.setRecoveryAmount(amount);
      }
      break;
    default:
      if (index >= kBonusFirst && index <= kBonusLast) m_record.setBonus(index - kBonusFirst, number);
      break;
  }
}

void CDungeonItemReader::load(std::vector<std::string>* faults) {
  // Numbering starts at 1 because 0 marks the empty item. It is not set again inside the loop, so
  // numbers run on across files.
  SetRegistNumber(1);
  CloseOutputs();
  ClearItemTable();
  for (int n = 1; n <= 10; ++n) {
    const std::string name = "data/define/item" + std::to_string(n) + ".txt";
    SetFileName(name);
    CFile file;
    if (!ReadDefinitionFile(file, name, faults)) break;  // later files are not tried
    const char* bytes = static_cast<const char*>(file.GetMemory());
    loadFile(n, bytes != nullptr ? std::string_view(bytes, file.GetSize()) : std::string_view());
  }
  CloseOutputs();
}

void CDungeonItemReader::loadFile(int n, std::string_view bytes) {
  Parse(bytes, true, false);
  // Must follow Parse, when the counter stands one past the last item: if item1.txt ends with
  // number 5, entry 0 becomes 6.
  SetItemFileEnd(n - 1, GetRegistNumber());
}
