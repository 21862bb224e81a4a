// Item files are data of the game, edited by hand and shipped in archives:
// any bytes as an item file must load into a table the game can use, each
// registered item readable by its index and its name.
#include <cstdint>
#include <string>

#include "game/rules/DungeonItem.h"
#include "game/rules/DungeonItemReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CDungeonItemReader reader;
  reader.SetRegistNumber(1);
  ClearItemTable();
  // The bytes as the first file, and again as the second, so numbering
  // that runs on across files is read too.
  reader.loadFile(1, text);
  reader.loadFile(2, text);
  for (int i = -1; i <= static_cast<int>(ItemTable.size()); ++i) {
    CDungeonItem item = GetItemByIndex(i);
    (void)GetItemPriceByIndex(i);
    (void)item.getName();
  }
  for (int n = 0; n < 10; ++n) (void)GetItemFileEnd(n);
  return 0;
}
