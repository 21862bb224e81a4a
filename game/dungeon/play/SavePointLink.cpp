// What the save point needs of the save files. Until the save files are
// part of the game there is nothing to write into: the slot list shows the
// five slots and every save reports that it did not happen, so the player
// is never told a game was saved when it was not.
#include "game/flow/DungeonMain.h"
#include "game/flow/DungeonSelect.h"
#include "toveSDK/frame/ErrorLog.h"

void CDungeonMain::listSaveSlots(CDungeonSelect* window, int x, int y) {
  for (int slot = 0; slot < 5; ++slot) window->addItem(0, "ファイル" + std::to_string(slot), "", slot, true);
  window->open(x, y, true, -1);
}

bool CDungeonMain::saveIntoSlot(int slot) {
  Err.Out("CDungeonMain::saveIntoSlotでスロット%dに書けない（セーブファイルがない）", slot);
  return false;
}
