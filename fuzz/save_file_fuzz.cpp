// Save files sit in the game folder, where anything may have been left or
// copied from another machine: any bytes must decode or be refused, the text
// must read without touching memory outside the record, and a record that
// reads must write out to a file that reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/RulesSeedTables.h"
#include "game/save/SaveFile.h"

namespace {

// The text a read record writes; false when the text does not read.
bool Rewritten(const std::string& text, std::string& out) {
  SaveGame game;
  if (ParseSaveText(text, game) != 0) return false;
  if (game.party.size() > 4) std::abort();
  for (int index : game.party) {
    if (index < 0 || static_cast<std::size_t>(index) >= game.characters.size()) std::abort();
  }
  out = BuildSaveText(game);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RegisterSeedTablesOnce();
  std::string text;
  if (DecodeSaveFile(data, size, text) != 0) return 0;
  // The first generation may lose what only reads (unknown items, a party
  // entry naming no character, a command named with its "@@" part); from
  // then on a save is a fixed point of reading and writing.
  std::string once, twice, thrice;
  if (!Rewritten(text, once)) return 0;
  if (!Rewritten(once, twice) || !Rewritten(twice, thrice) || twice != thrice) std::abort();
  // A text that fits the header makes a file that decodes to it.
  std::vector<BYTE> file;
  if (EncodeSaveFile(twice, file) == 0) {
    std::string back;
    if (DecodeSaveFile(file.data(), file.size(), back) != 0 || back != twice) std::abort();
  }
  return 0;
}
