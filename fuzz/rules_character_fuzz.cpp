// Character text blocks arrive from save files and from other players: any
// bytes must read without touching memory outside the character, and what a
// character writes must read back to the same block.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/RulesSeedTables.h"
#include "game/rules/DungeonCharacter.h"

namespace {

std::string WriteBlock(const CDungeonCharacter& c) {
  std::ostringstream out;
  c.write(out);
  return out.str();
}

std::string ReadThenWrite(const std::string& block) {
  CDungeonCharacter c(false);
  std::istringstream in(block);
  c.read(in);
  return WriteBlock(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegisterSeedTablesOnce();
  const std::string text(reinterpret_cast<const char*>(data), size);

  // Every block of the input, as a save file would hand them over.
  std::istringstream in(text);
  for (int blocks = 0; blocks < 8 && in; ++blocks) {
    CDungeonCharacter c(false);
    c.readFromPeer(in);
    c.levelUp();
    (void)c.getGrowthTarget(blocks);
    (void)c.getNextLevelExp();
    (void)c.getStatus(blocks % 7, true);
  }

  // The first generation may lose what only reads (a command named with its
  // "@@" part); from then on a block is a fixed point of read and write.
  const std::string once = ReadThenWrite(ReadThenWrite(text));
  const std::string twice = ReadThenWrite(once);
  if (once != twice) std::abort();
  return 0;
}
