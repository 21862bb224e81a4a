// The items and the class the rules harnesses' seeds name, registered once
// per process, so that carried items and characters read from the seeds are
// kept and written out again.
#pragma once

#include "game/rules/CommandRecord.h"
#include "game/rules/DungeonClass.h"
#include "game/rules/tests/StarterItems.h"

inline void RegisterSeedTablesOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterStarterItems();
  CDungeonClass cls;
  cls.name = "BERSERK";
  for (int i = 0; i < 6; ++i) cls.setGrowth(i, 10);
  RegisterClass(cls);
  GetCommandId("");  // builds the command table
}
