// The random source of the rules (level-up growth).
//
// The game has one program-wide generator; its game-flow code installs its
// draw function here at start-up so that every rule draws from that one
// stream, and tests install a scripted source to pin the order of draws.
// Until something is installed the rules draw from a private MT19937 with
// its standard default seed.
#pragma once

#include <functional>

// A draw returns 0 .. n - 1; callers pass n >= 1.
using RulesRandomFunction = std::function<unsigned(unsigned n)>;

// Installs the draw function; an empty function restores the private default.
void SetRulesRandom(RulesRandomFunction draw);
// One draw, 0 .. n - 1 (0 for n == 0, which no rule passes).
unsigned RulesRandom(unsigned n);
