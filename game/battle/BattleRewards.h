// The items of the seal menu that opens when a member who already holds
// eight commands learns one more: a heading, the new command (value -1,
// giving it up) and the member's commands by slot (value: the id to seal).
#pragma once

#include <string>
#include <vector>

class CDungeonCharacter;

struct SealMenuItem {
  std::string label;
  std::string help;  // "どれを封印しますか？\n" + the command's description
  int value;
  bool enabled;
  bool heading;  // the bright, not choosable heading
};

std::vector<SealMenuItem> SealMenuItems(const CDungeonCharacter& member, int newCommand);
