// The town's work records and the rules behind its screens: the bonus-point
// roll of a new character, the class change table, the shop's catalogue and
// labels, and which quest types are open. The screens themselves are the
// main object's methods (TownMenu.cpp, CharacterCreation.cpp, ItemShop.cpp,
// QuestSelect.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/rules/DungeonCharacter.h"
#include "game/rules/DungeonItem.h"
#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/frame/Holders.h"

class CDungeonMain;

// Pushes a "はい" (0) / "いいえ" (-1) window on the menu stack, both with
// the help text, cancellable with -1.
void PushConfirmation(CDungeonMain* main, int x, int y, const std::string& help);

// The town's help texts: entries 0..9 and town messages 100..116 ("" for
// any other number).
const char* TownHelpText(int number);
// Town message numbers the sub-screens return.
enum TownMessage {
  kTownNoRia = 100,
  kTownAskName = 101,
  kTownAskNickname = 102,
  kTownAskBonus = 103,
  kTownAskClass = 104,
  kTownAskConfirm = 105,
  kTownFormParty = 106,
  kTownNoData = 107,
  kTownNoCharacter = 108,
  kTownSaved = 109,
  kTownCannotCarry = 110,
  kTownTooManyCharacters = 111,
  kTownLoaded = 112,
  kTownNoClassChange = 113,
  kTownBought = 114,
  kTownSold = 115,
  kTownSaveFailed = 116,
};

// The character list's limit and the shop's inventory limit.
constexpr int kMaxCharacters = 20;
constexpr int kMaxInventory = 50;
constexpr int kPartySize = 4;

// Work record of the character creation, lent also to the party formation
// (its pictures) and the class change.
struct TownWork {
  std::int32_t step = 0;       // creation step; 99 or more: a character is ready
  std::int32_t cursor = 0;     // bonus row under the cursor (0..5, -1 none)
  std::int32_t pulseClock = 0; // ms
  CFastPlane sheetPicture;     // creation: the sheet text; party: the panel background
  CFastPlane panelBackground;  // creation: the bonus panel background; party: the panel text
  CFastPlane panelText;        // creation: the bonus panel text
  Count_Ptr<CDungeonCharacter> character;
  std::int32_t pointsLeft = 0;
  std::int32_t zoneGroup = -1;

  ~TownWork();
  // Name, nickname and class, with the six stats when withStats.
  void drawSheet(bool withStats);
  // Points left and the six bonuses, one per line.
  void drawBonusPanel();
  // Rolls the pool into pointsLeft from the characters-created counter,
  // which grows by one.
  void rollBonusPoints(std::int32_t* createdCounter);
};

// The bonus-point pool of one roll: 5..10, 15..20 when the counter is a
// positive multiple of 16, 25..30 when it is also a multiple of 64. Draws
// one Random(18) and counts the roll.
int RollBonusPoints(std::int32_t* createdCounter);

// The classes a character may change into and their minimum stored stats
// (attack, defence, agility, light, dark, luck; 0 no requirement).
struct ClassChangeRow {
  const char* className;
  int minimum[6];
};
constexpr int kClassChangeRows = 11;
extern const ClassChangeRow ClassChangeTable[kClassChangeRows];
// false for a row outside the table; else every requirement met by the
// stored stats (no skill bonuses).
bool CanChangeClass(const CDungeonCharacter* character, int row);
// Nothing worn in any equipment slot.
bool WearsNothing(const CDungeonCharacter* character);
// The change itself: the class by name, level 1, no EXP, the six stored
// stats halved, HP and CP maxima halved and refilled. Commands and bonus
// points stay.
void ApplyClassChange(CDungeonCharacter* character, const std::string& className);

// Removes character `index` from the list and mends the party: the member
// goes, later indexes move down with their characters. Nothing for an
// index outside the list.
void RemoveCharacter(std::vector<Count_Ptr<CDungeonCharacter>>& characters, std::vector<int>& party, int index);
// Adds a non-member to the party (up to four) or takes a member out.
void ToggleMember(std::vector<int>& party, int index);

// Work record of the item shop, for one run of the town menu.
struct ShopWork {
  std::int32_t buyColumn = 0;   // x of the price in the buy list's labels
  std::int32_t sellColumn = 0;  // the same in the sell list
  std::int32_t mode = 0;        // -1 leaving, 0 top menu, 1 sell list, 2 buy list
  std::vector<CDungeonItem> catalogue;
};
constexpr const char* kShopCatalogueFile = "data/define/itemshop.txt";
constexpr int kShopPerPage = 7;
constexpr int kShopMaxItems = 70;  // seven items on each of ten pages
// The catalogue file's names in order: lines end at a line feed, trailing
// bytes 0x20 and below are cut, empty lines skipped.
std::vector<std::string> ShopCatalogueLines(const std::string& text);
// The items of the names that the item definitions know, in order.
std::vector<CDungeonItem> ShopCatalogue(const std::string& text);
// A list label: display name, the price column, the price in Ria (half,
// rounded down, for the sell list).
std::string ShopLabel(const CDungeonItem& item, int column, bool sell);

// Quest-clear masks: the bit that stands for a quest. The masks have 32
// bits; every quest from 31 on shares the last one, so a long list still
// has a bit for its last quest.
int QuestClearBit(int questNumber);
// Which types the quest selection opens: all in network play; else hard
// once the list's last quest is cleared in normal, mirage once it is
// cleared in hard.
void QuestTypesOpen(int questCount, const std::uint32_t masks[3], bool network, bool* hard, bool* mirage);
// The pending type after one more step of the keys (-1 left, +1 right):
// typeStep moves; the wanted type (or -1 for none yet) is returned and
// typeStep reset when a second press in one direction wants a change.
int QuestTypeKeyStep(int questType, int* typeStep, int direction);
