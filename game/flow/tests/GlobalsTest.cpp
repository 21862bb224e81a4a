/*
 * Checks the game's random numbers against a reference CRand with the same seed, and the sine
 * table against std::sin. GameRandom() is shared state, so the tests that compare with a reference
 * seed it first and then keep both sides drawing in step.
 */
#include "game/flow/Globals.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/rules/RulesRandom.h"

namespace {

TEST(GameGlobals, RandomStaysBelowItsBoundAndZeroIsSafe) {
  EXPECT_EQ(Random(0), 0u);  // no division by zero
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(Random(1), 0u);
    EXPECT_LT(Random(6), 6u);
  }
}

TEST(GameGlobals, RandomIsTheGeneratorsOutputModuloN) {
  GameRandom().SetSeed(12345);
  CRand reference(12345);
  for (unsigned n : {2u, 7u, 100u, 0xFFFFFFFFu}) EXPECT_EQ(Random(n), reference.Get() % n) << n;
}

TEST(GameGlobals, SeedRandomMakesTheRulesDrawFromTheGameGenerator) {
  SeedRandom();
  GameRandom().SetSeed(99);
  CRand reference(99);
  // RulesRandom takes the first draw and Random the second, which shows that both advance one
  // generator.
  EXPECT_EQ(RulesRandom(1000), reference.Get() % 1000);
  EXPECT_EQ(Random(1000), reference.Get() % 1000);
  SetRulesRandom({});
}

TEST(GameGlobals, SinTableIsTheSineOfA512StepAngle) {
  EXPECT_EQ(SinTable(0), 0);
  EXPECT_EQ(SinTable(128), 65536);
  EXPECT_EQ(SinTable(256 + 128), -65536);
  EXPECT_EQ(SinTable(512 + 128), 65536);  // wraps every turn
  for (unsigned a = 0; a < 512; a += 37) {
    const double expected = std::sin(a * M_PI / 256) * 65536;
    EXPECT_NEAR(SinTable(a), expected, 1.0) << a;
  }
}

}  // namespace
