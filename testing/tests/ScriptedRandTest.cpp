// Scripted generators give the scripted numbers, then ordinary ones, and
// keep doing so through a save file.
#include "testing/ScriptedRand.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

TEST(ScriptedRand, GivesTheScriptInOrder) {
  const std::vector<std::vector<DWORD>> scripts = {
      {},
      {0},
      {0xFFFFFFFFu, 0, 0x80000000u, 1, 6, 0x12345678u},
      std::vector<DWORD>(CRand::kWords, 0xDEADBEEFu),
  };
  // The last script fills the whole state with one value, and the empty one only has to build a
  // generator.
  for (const std::vector<DWORD>& script : scripts) {
    CRand dice = tove_testing::ScriptedRand(script);
    for (size_t i = 0; i < script.size(); ++i) ASSERT_EQ(dice.Get(), script[i]) << "value " << i << " of " << script.size();
  }
  std::vector<DWORD> counting(CRand::kWords);
  // The odd multiplier gives 624 different words modulo 2^32 (1 gives 2654435761, 2 gives
  // 1013904226), so a word stored in the wrong place shows, which the repeated value above cannot
  // reveal.
  for (size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<DWORD>(i * 2654435761u);
  CRand dice = tove_testing::ScriptedRand(counting);
  for (DWORD expected : counting) ASSERT_EQ(dice.Get(), expected);
}

TEST(ScriptedRand, GoesOnAsAGeneratorAfterTheScript) {
  CRand a = tove_testing::ScriptedRand({3, 1, 4});
  CRand b = tove_testing::ScriptedRand({3, 1, 4});
  for (int i = 0; i < 3; ++i) a.Get(), b.Get();
  std::vector<DWORD> after;
  // With the 3 scripted draws this makes 2003, so the 624-word state is mixed anew three times.
  for (int i = 0; i < 2000; ++i) {  // past the state's next mixing
    after.push_back(a.Get());
    ASSERT_EQ(after.back(), b.Get());
  }
  // Not stuck: the numbers after the script vary.
  EXPECT_NE(after[0], after[1]);
  // Draws 703 and 704 counted from 0, both from the first newly mixed state.
  EXPECT_NE(after[700], after[701]);
}

TEST(ScriptedRand, SurvivesTheSaveFile) {
  CRand dice = tove_testing::ScriptedRand({10, 20, 30});
  EXPECT_EQ(dice.Get(), 10u);
  CArchiveStream stored;
  ASSERT_TRUE(dice.Serialize(stored));
  // Seeded differently, so 20 can only come from the stream; a lost index would give 10 again.
  CRand restored(1);
  CArchiveStream reading(stored.GetBuffer().data(), stored.GetBuffer().size());
  ASSERT_TRUE(restored.Serialize(reading));
  EXPECT_EQ(restored.Get(), 20u);
  EXPECT_EQ(restored.Get(), 30u);
}

TEST(ScriptedRand, RefusesALongerScriptThanTheState) {
  // One value over the limit; the full 624 are accepted in the first test.
  EXPECT_THROW(tove_testing::ScriptedRand(std::vector<DWORD>(CRand::kWords + 1, 0)), std::invalid_argument);
}

}  // namespace
