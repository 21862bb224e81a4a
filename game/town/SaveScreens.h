// Pieces of the save, load, command and status screens that the camp menu
// and the character sheet share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toveSDK/frame/Holders.h"

class CDungeonCharacter;
class CDungeonSelect;

// The slot list's label of slot n: "ファイル" + full-width n + 1, the column
// markup "|x060", then the file's last-write time in local time
// ("2004/07/09 21:05") or "未使用" when the slot has no file.
std::string SaveSlotLabel(int slot, bool exists, std::int64_t modifiedSeconds);

// Moves the command at `position` of the gathered (non-empty) command slots
// to the front; the slots are closed up in their order. Nothing when the
// position is 0 or less.
void MoveCommandToFront(CDungeonCharacter* character, int position);
// The position among the non-empty slots of the command in `slot` (what
// MoveCommandToFront takes); -1 when that slot is empty or out of range.
int CommandPositionOfSlot(const CDungeonCharacter* character, int slot);

// Appends a new window (opening time 3) and gives it.
CDungeonSelect* PushSelectWindow(std::vector<CDungeonSelect*>& windows);

// The network party status: the characters of the occupied slots in slot
// order, and the index in that list of the chosen slot's character (the
// first occupied slot at or after it; 0 when none).
struct PartyStatusList {
  std::vector<Count_Ptr<CDungeonCharacter>> characters;
  int start = 0;
};
PartyStatusList MapPartyStatusSlots(const std::vector<Count_Ptr<CDungeonCharacter>>& slots, int chosenSlot);
