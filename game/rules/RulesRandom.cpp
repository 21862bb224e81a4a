#include "game/rules/RulesRandom.h"

#include <random>

namespace {

RulesRandomFunction& InstalledDraw() {
  static RulesRandomFunction draw;
  return draw;
}

unsigned DefaultDraw(unsigned n) {
  static std::mt19937 generator;  // default seed 5489
  return static_cast<unsigned>(generator() % n);
}

}  // namespace

void SetRulesRandom(RulesRandomFunction draw) { InstalledDraw() = std::move(draw); }

unsigned RulesRandom(unsigned n) {
  if (n == 0) return 0;
  const RulesRandomFunction& draw = InstalledDraw();
  unsigned value = draw ? draw(n) : DefaultDraw(n);
  // An installed source that strays out of range must not push a stat past
  // what the rule allows.
  return value < n ? value : value % n;
}
