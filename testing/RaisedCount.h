// An archive whose entry count alone is wrong: the same bytes with the
// count raised while every entry stays intact, the cases of the tests that
// hand such an archive to the game and its tools.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toveSDK/frame/File.h"

namespace tove_testing {

struct RaisedCount {
  std::string what;     // "+1", "+2", "+100", "+258" or "to 1000"
  std::string archive;  // the archive's bytes with that count
};

// The archive's own count raised by 1, 2, 100 and 258, and set to 1000.
// Up to +258 the entries the count claims still lie inside the archive (a
// case where they do not fails the test); at 1000 they run past its end.
inline std::vector<RaisedCount> RaisedCounts(const std::string& archive) {
  if (archive.size() < static_cast<size_t>(tove_pack::kHeaderSize)) {
    ADD_FAILURE() << "no archive header in " << archive.size() << " bytes";
    return {};
  }
  const BYTE* header = reinterpret_cast<const BYTE*>(archive.data());
  const DWORD count = tove_pack::ReadLE32(header + 8);
  const size_t entry = tove_pack::KindOfMagic(archive.data()) == 2 ? tove_pack::kEntrySizePacked
                                                                    : tove_pack::kEntrySizePlain;
  std::vector<RaisedCount> cases;
  for (DWORD raise : {1u, 2u, 100u, 258u}) {
    EXPECT_LE(tove_pack::kHeaderSize + (count + raise) * entry, archive.size())
        << "+" << raise << " runs past the end of the archive";
    cases.push_back({"+" + std::to_string(raise), archive});
    tove_pack::WriteLE32(reinterpret_cast<BYTE*>(&cases.back().archive[8]), count + raise);
  }
  cases.push_back({"to 1000", archive});
  tove_pack::WriteLE32(reinterpret_cast<BYTE*>(&cases.back().archive[8]), 1000);
  return cases;
}

}  // namespace tove_testing
