/*
 * Holds the town's rules apart from its screens, as functions that draw nothing and work on the
 * records they are given. Texts are looked up by number, and the class change, roster and party
 * functions alter the caller's objects in place. The catalogue goes from the file's text to names,
 * to known items and then to list labels. The quest functions turn clear masks and key presses
 * into the types on offer. Checks and changes are separate, so a caller asks CanChangeClass and
 * WearsNothing before it uses ApplyClassChange.
 */
#include <algorithm>
#include <cstdio>

#include "game/flow/Globals.h"
#include "game/rules/DungeonClass.h"
#include "game/town/Town.h"
#include "toveSDK/frame/StringHelpers.h"

namespace {

const char* const kEntryHelp[10] = {
    "冒険に出掛けます。",
    "アイテムを売買します。",
    "ステータスを表示します。",
    "持っているコマンドを\n確認します。",
    "クラスチェンジを行います。",
    "新しいキャラクターを作成します。",
    "キャラクターを削除します。",
    "データをセーブします。",
    "データをロードします。",
    "タイトルに戻ります。",
};

// The index is the message number minus 100, so the order must follow the TownMessage enum.
const char* const kTownMessages[17] = {
    "Riaが足りません。",
    "名前を入力。\n（全角１６文字まで）",
    "愛称を入力。\n（全角６文字まで）",
    "ボーナスポイントを\n振り分けて下さい。",
    "クラスの選択。",
    "これでよろしいですか？",
    "パーティを編成して\nください。",
    "データがありません。",
    "キャラがいません。",
    "セーブしました。",
    "持ちきれません。",
    "キャラクターが\n多すぎます。",
    "ロードしました。",
    "チェンジ可能なクラスが\nありません。",
    "アイテムを買いました。",
    "アイテムを売りました。",
    // A save that could not be written says so (the slot keeps its old
    // save).
    "セーブできませんでした。",
};

}  // namespace

const char* TownHelpText(int number) {
  if (number >= 0 && number < 10) return kEntryHelp[number];
  // The upper bound is the enum's last message. A message added after it needs its text in the
  // table and this bound moved with it.
  if (number >= 100 && number <= kTownSaveFailed) return kTownMessages[number - 100];
  return "";
}

// --- bonus points -----------------------------------------------------------------

int RollBonusPoints(std::int32_t* createdCounter) {
  const int r = static_cast<int>(Random(18));
  // A draw of 0 to 17 becomes 0 to 5 by the division, each value equally likely: 17 gives 5 + 5 =
  // 10.
  int points = r / 3 + 5;
  const std::int32_t n = *createdCounter;
  // The counter is read before it grows. 0 has to be excluded because 0 % 16 is also 0; with a
  // draw of 17, a counter of 16 gives 20 and one of 64 gives 30.
  if (n > 0 && n % 16 == 0) {
    points = r / 3 + 15;
    if (n % 64 == 0) points += 10;
  }
  ++*createdCounter;
  return points;
}

// --- class change -----------------------------------------------------------------

const ClassChangeRow ClassChangeTable[kClassChangeRows] = {
    {"ATHENA", {40, 40, 0, 40, 40, 0}}, {"BERSERK", {40, 0, 0, 0, 0, 0}}, {"DRAGOON", {0, 80, 0, 0, 0, 0}},
    {"HAWKEYE", {0, 0, 40, 0, 0, 0}},   {"MESSIAH", {0, 0, 0, 40, 0, 0}}, {"NEMESIS", {60, 0, 0, 0, 60, 0}},
    {"PHOENIX", {60, 0, 60, 0, 0, 0}},  {"SHADOW", {0, 0, 60, 0, 60, 0}}, {"VAMPIRE", {0, 0, 0, 0, 80, 0}},
    {"WARLOCK", {0, 0, 0, 0, 40, 0}},   {"XANADU", {0, 0, 0, 80, 0, 0}},
};

bool CanChangeClass(const CDungeonCharacter* character, int row) {
  if (character == nullptr || row < 0 || row >= kClassChangeRows) return false;
  for (int i = 0; i < 6; ++i) {
    const int need = ClassChangeTable[row].minimum[i];
    // A requirement of 0 is skipped altogether. For PHOENIX only attack and agility are compared,
    // and exactly 60 in both is enough.
    if (need > 0 && character->getStatus(i, false) < need) return false;
  }
  return true;
}

bool WearsNothing(const CDungeonCharacter* character) {
  for (int j = 0; j < 6; ++j) {
    // A registration number of 0 marks an empty slot.
    if (character->getEquip(j).getRegistrationNumber() != 0) return false;
  }
  return true;
}

void ApplyClassChange(CDungeonCharacter* character, const std::string& className) {
  character->setClass(FindClass(className));
  character->setLevel(1);
  character->setExp(0);
  // The stored stat is read without bonuses, or they would be written into it for good. Odd values
  // lose their half: 41 becomes 20.
  for (int i = 0; i < 6; ++i) character->setStatus(i, character->getStatus(i, false) / 2);
  character->setHpMaxBase(character->getHpMaxBase() / 2);
  // The refill has to follow the halving of the base, since it takes the maximum as it stands at
  // that moment.
  character->setHp(character->getHpMax(true));
  character->setCpMaxBase(character->getCpMaxBase() / 2);
  character->setCp(character->getCpMax(true));
}

// --- roster -------------------------------------------------------------------------

void RemoveCharacter(std::vector<Count_Ptr<CDungeonCharacter>>& characters, std::vector<int>& party, int index) {
  if (index < 0 || index >= static_cast<int>(characters.size())) return;
  characters.erase(characters.begin() + index);
  // The party holds indexes into the list: the deleted one leaves it and
  // the ones behind it follow their characters down.
  party.erase(std::remove(party.begin(), party.end(), index), party.end());
  // With party {0, 2, 3} and character 2 removed, 3 becomes 2 and the party is {0, 2}.
  for (int& member : party) {
    if (member > index) --member;
  }
}

// Members stand in the order they joined: one taken out and added again goes to the end. With four
// members a further one is ignored.
void ToggleMember(std::vector<int>& party, int index) {
  const auto found = std::find(party.begin(), party.end(), index);
  if (found != party.end()) {
    party.erase(found);
  } else if (static_cast<int>(party.size()) < kPartySize) {
    party.push_back(index);
  }
}

// --- shop -----------------------------------------------------------------------------

std::vector<std::string> ShopCatalogueLines(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // The end of the text closes the last line too, so no final line feed is needed; start then
  // passes the size and the loop ends.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // This also removes the carriage return of files with CR LF line ends, which would otherwise
    // stay in the name and spoil the lookup.
    StrTrimRight(line, 0x20);
    if (!line.empty()) names.push_back(line);
    start = end + 1;
  }
  return names;
}

std::vector<CDungeonItem> ShopCatalogue(const std::string& text) {
  std::vector<CDungeonItem> items;
  for (const std::string& name : ShopCatalogueLines(text)) {
    CDungeonItem item = FindItem(name);
    if (item.getRegistrationNumber() != 0) items.push_back(item);
  }
  return items;
}

std::string ShopLabel(const CDungeonItem& item, int column, bool sell) {
  char tail[40];
  // The column markup has three digits, hence the limit to 0..999. A price of 25 in the sell list
  // at column 60 gives "|x060 12Ria".
  std::snprintf(tail, sizeof tail, "|x%03d %dRia", std::clamp(column, 0, 999),
                sell ? item.getPrice() / 2 : item.getPrice());
  return item.getDisplayName() + tail;
}

// --- quest types ----------------------------------------------------------------------

int QuestClearBit(int questNumber) { return std::clamp(questNumber, 0, 31); }

void QuestTypesOpen(int questCount, const std::uint32_t masks[3], bool network, bool* hard, bool* mirage) {
  if (network) {
    *hard = *mirage = true;
    return;
  }
  // Without this an empty list would ask for quest -1, which QuestClearBit turns into bit 0, and
  // an old clear of the first quest would open types.
  if (questCount <= 0) {
    *hard = *mirage = false;
    return;
  }
  // The masks are indexed by quest type. With five quests the last is number 4, so the bit is
  // 0x10.
  const std::uint32_t bit = 1u << QuestClearBit(questCount - 1);
  *hard = (masks[0] & bit) != 0;
  *mirage = (masks[1] & bit) != 0;
}

int QuestTypeKeyStep(int questType, int* typeStep, int direction) {
  *typeStep += direction;
  // Presses beyond the first or last type are dropped, so they need not be undone before the other
  // direction counts, and the result stays within 0..2.
  if ((questType == 0 && *typeStep < 0) || (questType == 2 && *typeStep > 0)) *typeStep = 0;
  // From type 1, a first press to the right leaves typeStep at 1 and returns -1; the second
  // returns 2. A press to the left in between cancels the first.
  if (*typeStep >= 2) {
    *typeStep = 0;
    return questType + 1;
  }
  if (*typeStep <= -2) {
    *typeStep = 0;
    return questType - 1;
  }
  return -1;
}
