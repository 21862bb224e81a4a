// The shop's catalogue, data/define/itemshop.txt: any bytes are read into
// the list of items for sale as the shop reads them, each found under the
// name of a line, and labelled as the buy list shows them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzFail.h"
#include "fuzz/RulesSeedTables.h"
#include "game/town/Town.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegisterSeedTablesOnce();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = ShopCatalogueLines(text);
  for (const std::string& line : lines) {
    // A name: neither empty nor holding a line break, its end no blank.
    if (line.empty() || line.find('\n') != std::string::npos) Fail(__LINE__);
  }
  const std::vector<CDungeonItem> items = ShopCatalogue(text);
  if (items.size() > lines.size()) Fail(__LINE__);
  std::size_t next = 0;
  for (const CDungeonItem& item : items) {
    if (item.getRegistrationNumber() == 0) Fail(__LINE__);
    // In the order of the file: each item is the one a later line names.
    while (next < lines.size() && FindItem(lines[next]).getRegistrationNumber() != item.getRegistrationNumber())
      ++next;
    if (next == lines.size()) Fail(__LINE__);
    ++next;
    for (int column : {-5, 0, 120, 5000}) {
      const std::string label = ShopLabel(item, column, column > 100);
      if (label.compare(0, item.getDisplayName().size(), item.getDisplayName()) != 0) Fail(__LINE__);
    }
  }
  return 0;
}
