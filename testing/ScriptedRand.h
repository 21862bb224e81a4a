// Random numbers a test decides. The game's generator (CRand, MT19937) hands
// out the words of its state one by one, tempered, and only mixes a new
// state after the last; a state whose next words are the untempered wanted
// values therefore gives exactly those values, in order, and afterwards goes
// on as a generator would from there (no special case in the game's code).
//
//   CRand dice = tove_testing::ScriptedRand({0, 5, 99});
//   dice.Get();  // 0, then 5, then 99, then ordinary numbers
//
// Code that keeps its generator in a save file can be given the scripted one
// through CRand::Serialize as well.
#pragma once

#include <initializer_list>
#include <vector>

#include "toveSDK/frame/Rand.h"

namespace tove_testing {

// A generator whose next Get() calls give `values` (at most CRand::kWords,
// more throw std::invalid_argument).
CRand ScriptedRand(const std::vector<DWORD>& values);
inline CRand ScriptedRand(std::initializer_list<DWORD> values) { return ScriptedRand(std::vector<DWORD>(values)); }

}  // namespace tove_testing
