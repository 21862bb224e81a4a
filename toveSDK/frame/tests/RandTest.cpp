// MT19937 with the 1998 seeding against its reference numbers and against a
// separately written Python generator; the stored state; the cosine table.
#include "toveSDK/frame/Rand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The system's python3 when there is one: a version-manager shim in PATH can
// take seconds to start.
std::string Python() {
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}
}  // namespace

TEST(CRandSequence, ReferenceNumbersForSeed4357) {
  // Without a seed the first draw must behave as if 4357 had been given, so both generators are
  // held to the same numbers.
  CRand unseeded;
  CRand seeded(4357);
  const DWORD expected[] = {2867219139u, 1585203162u, 3113124129u};
  for (DWORD e : expected) {
    EXPECT_EQ(unseeded.Get(), e);
    EXPECT_EQ(seeded.Get(), e);
  }
}

// An independent MT19937 (1998 seeding) in Python, run as a separate program.
TEST(CRandSequence, MatchesAnIndependentGenerator) {
  // Prints one line of 1300 numbers per seed. The seeds must stand in the same order here as in
  // the loop that reads the lines back.
  const char* script =
      "import sys\n"
      "def gen(seed, n):\n"
      "    mt = []\n"
      "    for i in range(624):\n"
      "        hi = seed & 0xffff0000; seed = (69069 * seed + 1) & 0xffffffff\n"
      "        mt.append(hi | ((seed & 0xffff0000) >> 16)); seed = (69069 * seed + 1) & 0xffffffff\n"
      "    out = []; idx = 624\n"
      "    for _ in range(n):\n"
      "        if idx >= 624:\n"
      "            for k in range(624):\n"
      "                y = (mt[k] & 0x80000000) | (mt[(k + 1) % 624] & 0x7fffffff)\n"
      "                mt[k] = mt[(k + 397) % 624] ^ (y >> 1) ^ (0x9908b0df if y & 1 else 0)\n"
      "            idx = 0\n"
      "        y = mt[idx]; idx += 1\n"
      "        y ^= y >> 11; y ^= (y << 7) & 0x9d2c5680; y ^= (y << 15) & 0xefc60000; y ^= y >> 18\n"
      "        out.append(y & 0xffffffff)\n"
      "    return out\n"
      "for s in (4357, 1, 0xdeadbeef, 0):\n"
      "    print(' '.join(map(str, gen(s, 1300))))\n";
  // The script travels inside double quotes in a shell command, so it must not contain a double
  // quote, dollar sign, backquote or backslash.
  std::string cmd = Python() + " -c \"" + std::string(script) + "\"";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // A missing or failing Python gives a nonzero exit status and ends the test here, before any
  // numbers are compared.
  ASSERT_EQ(pclose(p), 0);
  std::istringstream lines(out);
  for (DWORD seed : {4357u, 1u, 0xdeadbeefu, 0u}) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    std::istringstream nums(line);
    CRand r(seed);
    unsigned long long v;
    int count = 0;
    while (nums >> v) {
      ASSERT_EQ(r.Get(), static_cast<DWORD>(v)) << "seed " << seed << " number " << count;
      ++count;
    }
    // Two blocks of 624 cover 1248 numbers, so 1300 reach into a third. The count also catches a
    // line that was cut short, which would end the loop early without a mismatch.
    EXPECT_EQ(count, 1300);  // past the second regeneration
  }
}

TEST(CRandState, StoredFormContinuesExactly) {
  // The counts sit around the block edge: nothing drawn, one before the end of a block, exactly at
  // its end, and inside the second block.
  for (int drawn : {0, 5, 623, 624, 1000}) {
    CRand a(20240101u);
    for (int i = 0; i < drawn; ++i) a.Get();
    CArchiveStream out;
    ASSERT_TRUE(a.Serialize(out));
    // 624 state words and the index, four bytes each: 625 * 4 = 2500.
    ASSERT_EQ(out.GetBuffer().size(), 2500u);
    // The index is the last word, least significant byte first.
    EXPECT_EQ(out.GetBuffer()[2496], static_cast<BYTE>(drawn == 0 ? 624 : (drawn - 1) % 624 + 1));
    CArchiveStream in(out.GetBuffer().data(), out.GetBuffer().size());
    CRand b;
    ASSERT_TRUE(b.Serialize(in));
    EXPECT_EQ(in.GetReadPosition(), 2500u);
    // 700 draws are more than one block, so both generators also have to regenerate from the
    // restored words.
    for (int i = 0; i < 700; ++i) ASSERT_EQ(a.Get(), b.Get()) << drawn;
  }
  CRand never;  // an unseeded generator stores index 625 and stays unseeded
  CArchiveStream out;
  never.Serialize(out);
  CArchiveStream in(out.GetBuffer().data(), out.GetBuffer().size());
  // Seeded on purpose: loading has to replace this state with the unseeded one, whose first number
  // is that of seed 4357.
  CRand restored(1);
  ASSERT_TRUE(restored.Serialize(in));
  EXPECT_EQ(restored.Get(), 2867219139u);
}

TEST(CRandState, DamagedStateIsRefused) {
  CRand a(7);
  CArchiveStream out;
  a.Serialize(out);
  std::vector<BYTE> bad = out.GetBuffer();
  // 0x0272 is 626, one more than 625, the index that marks an unseeded generator.
  bad[2496] = 0x72;  // index 626
  bad[2497] = 0x02;
  CRand b(99);
  CRand reference(99);
  CArchiveStream badIndex(bad.data(), bad.size());
  EXPECT_FALSE(b.Serialize(badIndex));
  // One byte short of the full 2500, so the index cannot be read completely.
  CArchiveStream shortStream(out.GetBuffer().data(), 2499);
  EXPECT_FALSE(b.Serialize(shortStream));
  std::vector<BYTE> negative = out.GetBuffer();
  // Sets the top bit of the index, which makes it negative as a signed number; a check against the
  // upper limit alone would let it pass.
  negative[2499] = 0x80;
  CArchiveStream neg(negative.data(), negative.size());
  EXPECT_FALSE(b.Serialize(neg));
  // After three refused loads the generator must still run level with an untouched one of the same
  // seed, so a refusal may not leave a half-loaded state behind.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(b.Get(), reference.Get());
  DWORD v = 5;
  CArchiveStream empty(nullptr, 0);
  // A failed read sets the target to 0 and does not leave the old 5 in it.
  EXPECT_FALSE(empty.Transfer4(&v));
  EXPECT_EQ(v, 0u);
}

TEST(CosTable, ListedEntriesAndWrapping) {
  CCosTable table;
  struct Entry {
    int index;
    int value;
  } entries[] = {{0, 65536}, {1, 65531}, {64, 46340}, {128, 0}, {192, -46340}, {256, -65536}, {384, 0}, {511, 65531}};
  // A full turn is 512 steps and 65536 stands for 1. Step 64 is 45 degrees: 65536 * 0.70711 is
  // about 46340.95, cut to 46340; the negative side is cut towards zero as well.
  for (const Entry& e : entries) EXPECT_EQ(table[e.index], e.value) << e.index;
  EXPECT_EQ(CCosTable::Sin(0), 0);
  EXPECT_EQ(CCosTable::Sin(128), 65536);
  // Indexes wrap in both directions: 576 becomes 64 and -1 becomes 511.
  EXPECT_EQ(CCosTable::Cos(512 + 64), 46340);
  EXPECT_EQ(CCosTable::Cos(-1), 65531);
  CCosTable again;  // later constructions change nothing
  EXPECT_EQ(CCosTable::Table()[256], -65536);
}
