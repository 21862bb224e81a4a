#include "game/flow/Globals.h"

#include "game/rules/RulesRandom.h"
#include "platform/core/Clock.h"

namespace {
// Constructing it fills the shared cosine table at program load.
const CCosTable g_cosTable;
}  // namespace

CRand& GameRandom() {
  // Made on first use, so draws during static initialisation find it.
  static CRand generator;
  return generator;
}

void SeedRandom() {
  GameRandom().SetSeed(GetTickCount());
  SetRulesRandom([](unsigned n) { return Random(n); });
}

unsigned Random(unsigned n) {
  if (n == 0) return 0;
  return GameRandom().Get() % n;
}

int SinTable(unsigned a) {
  (void)g_cosTable;
  return CCosTable::Sin(static_cast<int>(a & 511u));
}
