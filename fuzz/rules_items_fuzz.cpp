// Item files are data of the game, edited by hand and shipped in archives:
// any bytes as an item file must load into a table the game can use, each
// registered item readable by its index and its name.
#include <cstdint>
#include <string_view>

#include "game/rules/DungeonItem.h"
#include "game/rules/DungeonItemReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // One reader for every input, as the game keeps one for all its files:
  // each parse starts from its reset, and building the reader's word and
  // key tables anew would cost more than most inputs.
  static CDungeonItemReader reader;
  reader.SetRegistNumber(1);
  ClearItemTable();
  // The first half of the bytes as the first file and the rest as the
  // second, so numbering that runs on across files is read too (the cut
  // may fall anywhere, even inside a character, as a file may end there).
  reader.loadFile(1, text.substr(0, size / 2));
  reader.loadFile(2, text.substr(size / 2));
  // Every registered item by its name and its index, and the table's edges
  // (the table runs to the highest number: walking all of it would make
  // every input cost 65536 look-ups).
  const int count = static_cast<int>(ItemTable.size());
  for (const auto& [name, index] : ItemIndexByName) {
    CDungeonItem item = FindItem(name);
    if (GetItemByIndex(index).getName() != item.getName()) __builtin_trap();
    (void)GetItemPriceByIndex(index);
  }
  for (int i : {-1, 0, 1, count - 1, count, count + 1}) {
    (void)GetItemByIndex(i).getName();
    (void)GetItemPriceByIndex(i);
  }
  for (int n = 0; n < 10; ++n) (void)GetItemFileEnd(n);
  // Emptied again, so the input frees what it made: an input that keeps
  // memory past its end sends the fuzzer on a leak search every time.
  ClearItemTable();
  return 0;
}
