// Walking on a floor: the state at the bottom of the stack while the party
// is in the dungeon. It turns and steps the party by the keys, the pad or
// four mouse zones over the view, blocks it at walls, marks the automap,
// starts the event runner on event cells and counts the steps to the next
// random encounter. Beside it the automap display.
#pragma once

#include "game/flow/StateStack.h"

class CDungeonStateMove : public CDungeonStateBase {
 public:
  // The mouse zones over the 180 x 180 view at (5, 5): forward, back, turn
  // left, turn right (their values), each with its cursor picture.
  static constexpr int kZoneForward = 0, kZoneBack = 1, kZoneLeft = 2, kZoneRight = 3;

  ~CDungeonStateMove() override;
  int enter() override;
  int update() override;
  // A weighted draw from the floor's encounter table, unless the party is
  // hidden or the table is empty.
  void startRandomBattle();

  int zoneGroup = -1;

 private:
  void step(bool forward);
};

// The automap of the floor fades in over the view until decide or cancel.
class CDungeonStateShowMap : public CDungeonStateBase {
 public:
  int enter() override;
  int update() override;
};
