/*
 * Checks that the four version numbers are read from a PE image, in memory and from disk, and that
 * other or damaged files are refused.
 */
#include "platform/shell/FileVersion.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/shell/testing/PeFixture.h"
#include "testing/TempGameFolder.h"

using namespace tove_shell;

TEST(FileVersion, ReadsTheFixedFileVersion) {
  // The largest 16-bit value next to a 1 shows up swapped halves or a sign extension.
  std::string pe = tove_pe_fixture::MakePE(2, 0, 65535, 1);
  uint16_t w[4] = {};
  ASSERT_TRUE(ParsePEFileVersion(reinterpret_cast<const uint8_t*>(pe.data()), pe.size(), w));
  EXPECT_EQ(w[0], 2);
  EXPECT_EQ(w[1], 0);
  EXPECT_EQ(w[2], 65535);
  EXPECT_EQ(w[3], 1);
  tove_testing::TempGameFolder t;
  std::ofstream(t / "a.dll", std::ios::binary) << pe;
  uint16_t v[4] = {};
  EXPECT_TRUE(ReadPEFileVersion(t / "a.dll", v));
  EXPECT_EQ(v[0], 2);
}

TEST(FileVersion, NoVersionForOtherFilesOrDamagedOnes) {
  uint16_t w[4];
  EXPECT_FALSE(ReadPEFileVersion("/proc/self/exe", w));  // an ELF program
  EXPECT_FALSE(ParsePEFileVersion(nullptr, 0, w));
  std::string pe = tove_pe_fixture::MakePE(1, 2, 3, 4);
  // Every truncation is refused without reading past the end.
  for (size_t n = 0; n < pe.size(); ++n) {
    // A copy of exactly n bytes, so that a memory checker can notice a read past the cut.
    std::vector<uint8_t> cut(pe.begin(), pe.begin() + static_cast<long>(n));
    EXPECT_FALSE(ParsePEFileVersion(cut.data(), cut.size(), w)) << n;
  }
  std::string bad = pe;
  // Flipping one bit makes the signature differ whatever its value.
  bad[0x200 + 0x58 + 40] ^= 1;  // the fixed-info signature
  EXPECT_FALSE(ParsePEFileVersion(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), w));
  // Back to the intact image, so that the changed type id is the only damage.
  bad = pe;
  tove_pe_fixture::Put32(bad, 0x200 + 16, 3);  // no RT_VERSION
  EXPECT_FALSE(ParsePEFileVersion(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), w));
}
