// The items and the class the rules harnesses' seeds name, registered once
// per process, so that carried items and characters read from the seeds are
// kept and written out again.
#pragma once

#include "game/rules/CommandRecord.h"
#include "game/rules/DungeonClass.h"
#include "game/rules/DungeonItem.h"

inline void RegisterSeedTablesOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  CDungeonItem item;
  item.name = "スティレット";
  item.category = 2;
  item.registrationNumber = 1;
  RegisterItem(item);
  item.name = "布服@@初期";
  item.category = 14;
  item.registrationNumber = 2;
  RegisterItem(item);
  CDungeonClass cls;
  cls.name = "BERSERK";
  for (int i = 0; i < 6; ++i) cls.setGrowth(i, 10);
  RegisterClass(cls);
  GetCommandId("");  // builds the command table
}
