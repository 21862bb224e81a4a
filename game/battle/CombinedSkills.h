// The six combined skills: a member who has one may choose the four
// commands of its page in the command window (and a network client may
// send them).
#pragma once

struct CombinedSkill {
  int id;                   // the skill's command id
  const char* commands[4];  // command names, Shift-JIS
};

extern const CombinedSkill kCombinedSkills[6];

// The combined skill of command id; null when id is not one.
const CombinedSkill* FindCombinedSkill(int id);
