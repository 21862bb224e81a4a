/*
 * Turns enemy definition text into registered templates. The constructor gives the base parser its
 * words and keys, and load runs the parse, which calls OnParam for each event or value. One
 * m_record is built up between kReset and kCommit, which stores a copy of it. Action lines go
 * through addAction, which builds each custom attack in m_actionTemplate and appends a copy to the
 * record, so the line order is the order of the enemy's actions.
 */
#include "game/rules/DungeonEnemyReader.h"

#include <climits>
#include <locale>
#include <sstream>

#include "game/rules/DefineValues.h"

namespace {

// The values are EnemyFlag bits, one step per element from each first element bit. The last three
// words set five bits at once: 全属性耐性 is 32 + 64 + 128 + 256 + 512 = 992.
const struct {
  const char* word;
  uint32_t value;
} kFlagWords[] = {
    {"超耐性", 1},         {"毒耐性", 2},         {"麻痺耐性", 4},       {"精神耐性", 8},
    {"気絶耐性", 16},      {"紅耐性", 32},        {"蒼耐性", 64},        {"碧耐性", 128},
    {"光耐性", 256},       {"闇耐性", 512},       {"紅無効", 1024},      {"蒼無効", 2048},
    {"碧無効", 4096},      {"光無効", 8192},      {"闇無効", 16384},     {"紅弱点", 32768},
    {"蒼弱点", 65536},     {"碧弱点", 131072},    {"光弱点", 262144},    {"闇弱点", 524288},
    {"ボス音楽", 1048576}, {"全属性耐性", 992},   {"全属性無効", 31744}, {"全属性弱点", 1015808},
};

enum Key {
  kName = 0,
  kStatus = 1,
  kCommand = 2,
  kElement = 3,
  kHp = 4,
  kCp = 5,
  kExp = 6,
  kRia = 7,
  kImage1 = 8,
  kAppearance = 9,
  kStr = 10,
  kGrd = 11,
  kDex = 12,
  kLuc = 13,
  kActionFirst = 14,  // com1 to com8
  kActionLast = 21,
  kBody = 22,
  kMes1 = 23,
  kMes2 = 24,
  kImage2 = 25,
};

// The image of an enemy's custom attack over the party's status area.
constexpr uint32_t kCustomActionAnimation = 56;

// A number as the standard formatted input reads it; 0 when none can be read.
template <class T>
T ReadLeading(const std::string& word) {
  // Text after the number is ignored, so "3x" read as an int gives 3. The classic locale keeps the
  // point as the decimal sign whatever the global locale is.
  std::istringstream in(word);
  in.imbue(std::locale::classic());
  T v{};
  if (!(in >> v)) return T{};
  return v;
}

// The damage percentage f x 100, truncated toward zero; a factor too large
// for an int (only a broken file has one) is pinned to the int range.
int PercentOf(double f) {
  const double p = f * 100.0;
  // Only a NaN differs from itself. It has to be caught here because it would pass both range
  // tests below, and casting it to int is undefined.
  if (!(p == p)) return 0;
  if (p >= 2147483647.0) return INT_MAX;
  if (p <= -2147483648.0) return INT_MIN;
  return static_cast<int>(p);
}

}  // namespace

CDungeonEnemyReader::CDungeonEnemyReader() {
  for (const auto& flag : kFlagWords) RegisterSymbol(flag.word, static_cast<int>(flag.value));
  RegisterKey("name", kName, false, false);
  RegisterKey("ステータス", kStatus, true, false);
  RegisterKey("コマンド", kCommand, true, false);
  RegisterKey("属性", kElement, true, true);
  RegisterKey("hp", kHp, false, true);
  RegisterKey("cp", kCp, true, true);
  RegisterKey("exp", kExp, false, true);
  RegisterKey("ria", kRia, false, true);
  RegisterKey("img1", kImage1, false, false);
  RegisterKey("出現", kAppearance, true, true);
  RegisterKey("str", kStr, true, true);
  RegisterKey("grd", kGrd, true, true);
  RegisterKey("dex", kDex, true, true);
  RegisterKey("luc", kLuc, true, true);
  for (int i = 0; i < 8; ++i) RegisterKey("com" + std::to_string(i + 1), kActionFirst + i, i != 0, false);
  RegisterKey("body", kBody, true, false);
  RegisterKey("mes1", kMes1, true, false);
  RegisterKey("mes2", kMes2, true, false);
  RegisterKey("img2", kImage2, true, false);
}

CDungeonEnemyReader::~CDungeonEnemyReader() = default;

void CDungeonEnemyReader::load(std::istream& in) {
  SetFileName("Enemy.txt");
  SetRegistNumber(1);
  CloseOutputs();
  Parse(in, true, false);
  CloseOutputs();
}

void CDungeonEnemyReader::OnParam(int index, int number, std::string& text, bool /*valueEmpty*/, bool* present) {
  switch (index) {
    case kClearAll:
      EnemyRegistry.clear();
      break;
    case kReset:
      m_actionTemplate.clear();
      m_record.clear();
      break;
    case kCommit:
      RegisterEnemy(m_record);
      break;
    case kName:
      m_record.setName(text);
      break;
    case kStatus: {
      const std::array<int, 6> values = ReadSixNumbers(*this, text);
      for (int i = 0; i < 6; ++i) m_record.setStatus(i, values[i]);
      break;
    }
    case kCommand: {
      // A passive skill; the key may repeat. It takes the first free slot.
      if (present != nullptr) *present = false;
      const int id = GetCommandId(text);
      if (id <= 0) break;
      // With all eight slots taken the skill is dropped.
      for (int slot = 0; slot < 8; ++slot) {
        if (m_record.getCommand(slot) <= 0) {
          m_record.setCommand(slot, id);
          break;
        }
      }
      break;
    }
    case kElement:
      m_record.setElement(number);
      break;
    case kHp:
      // The maximum goes first because setHp clamps to it; in the other order the HP would be cut
      // to the maximum held before this line. CP below follows the same rule.
      m_record.setHpMaxBase(number);
      m_record.setHp(number);
      break;
    case kCp:
      m_record.setCpMaxBase(number);
      m_record.setCp(number);
      break;
    case kExp:
      m_record.setExp(number);
      break;
    case kRia:
      m_record.setRia(number);
      break;
    case kImage1:
      m_record.setImage(0, text);
      break;
    case kImage2:
      m_record.setImage(1, text);
      break;
    case kAppearance:
      m_record.setAppearance(number);
      break;
    case kStr:
      // This and the next three keys write the same stats as ステータス, so whichever is handled later
      // wins. Light and dark have no key of their own and come only from ステータス.
      m_record.setStatus(kStatAttack, number);
      break;
    case kGrd:
      m_record.setStatus(kStatDefence, number);
      break;
    case kDex:
      m_record.setStatus(kStatAgility, number);
      break;
    case kLuc:
      m_record.setStatus(kStatLuck, number);
      break;
    case kBody:
      m_record.setFlags(ReadWordMask(*this, text));
      break;
    case kMes1:
      m_record.setMes1(text);
      break;
    case kMes2:
      m_record.setMes2(text);
      break;
    default:
      // The key number does not place the action: actions go in line order.
      if (index >= kActionFirst && index <= kActionLast) addAction(text);
      break;
  }
}

// Reads a line as name, damage factor, hit count and then attributes. For the words X, 1.5, 2, 毒,
// 吸収 the attack is named X with 150 percent damage, target mode 2 + 4 = 6, the ailment bit 1 and a
// drain effect.
void CDungeonEnemyReader::addAction(const std::string& value) {
  m_actionTemplate.clear();
  std::string rest = value;
  std::string word;
  SplitFirst(word, rest);
  m_actionTemplate.displayName = word;
  // These three names stand for ready-made commands: the command's own record is added, and the
  // rest of the line is not read.
  if (word == "通常攻撃" || word == "全力攻撃" || word == "集中") {
    m_record.addAction(GetCommand(word));
    return;
  }

  m_actionTemplate.animation = kCustomActionAnimation;
  m_actionTemplate.kind = kCommandKindPhysical;
  m_actionTemplate.id = kCommandIdCustomEnemyAction;

  SplitFirst(word, rest);
  // Damage takes slot 0 before any attribute is parsed, so mergeEffect finds it occupied and puts
  // drain and ailments in other slots. A word that is no number gives 0 percent.
  m_actionTemplate.setEffect(0, kEffectDamagePercent, PercentOf(ReadLeading<double>(word)));

  SplitFirst(word, rest);
  // An unreadable word counts as 0 hits and, like 5, gives target mode 1; 3 hits give mode 7.
  const int hits = ReadLeading<int>(word);
  // 1 to 4 hits on members picked at random, else every member.
  m_actionTemplate.targetMode = (hits >= 1 && hits <= 4) ? hits + 4 : 1;

  // The loop ends only because SplitFirst takes each word off rest.
  while (!rest.empty()) {
    SplitFirst(word, rest);
    parseAttackAttribute(word, m_actionTemplate);
  }
  m_record.addAction(m_actionTemplate);
}

// An attack has one element, so a later element word replaces an earlier one, while ailments add
// up. A word found in none of the lists changes nothing.
void CDungeonEnemyReader::parseAttackAttribute(const std::string& word, CommandRecord& action) {
  const char* const elements[] = {"紅", "蒼", "碧", "光", "闇"};
  for (int e = 0; e < 5; ++e) {
    if (word == elements[e]) {
      action.element = e + 1;
      return;
    }
  }
  if (word == "吸収") {
    // Drain carries no value; a repeated word ORs 0 into its slot and changes nothing.
    mergeEffect(action, kEffectDrain, 0);
    return;
  }
  const struct {
    const char* word;
    int bit;
  } ailments[] = {{"毒", 1}, {"猛毒", 2}, {"致死毒", 4}, {"麻痺", 8}, {"睡眠", 16}, {"混乱", 32}, {"気絶", 64}};
  for (const auto& a : ailments) {
    if (word == a.word) {
      mergeEffect(action, kEffectAilment, a.bit);
      return;
    }
  }
}

// Looks for a slot of the same kind before a free one, so that all ailments share one slot: 毒 and
// then 気絶 leave 1 | 64 = 65 there. Taking a free slot first would spread them over several. Since
// addAction uses one slot for damage, the other two are enough for one ailment effect and one
// drain; with no slot free, the effect would be dropped.
void CDungeonEnemyReader::mergeEffect(CommandRecord& action, int kind, int value) {
  for (int slot = 0; slot < 3; ++slot) {
    if (action.getEffectKind(slot) == kind) {
      action.setEffect(slot, kind, action.getEffectValue(slot) | value);
      return;
    }
  }
  for (int slot = 0; slot < 3; ++slot) {
    if (action.getEffectKind(slot) == 0) {
      action.setEffect(slot, kind, value);
      return;
    }
  }
}
