// The two items a new character starts with in the character fixtures and
// seeds (a stiletto and plain clothes), registered under the numbers the
// fixtures' text blocks name them by.
#pragma once

#include "game/rules/DungeonItem.h"

inline void RegisterStarterItems() {
  CDungeonItem item;
  item.name = "スティレット";
  item.category = 2;
  item.registrationNumber = 1;
  RegisterItem(item);
  item.name = "布服@@初期";
  item.category = 14;
  item.registrationNumber = 2;
  RegisterItem(item);
}
