// The quest lists: data/define/quest.txt (single play) and
// data/define/netquest.txt (network play) are written from their UTF-8
// sources as Shift-JIS with CR LF line ends, like the other definition files.
// A network quest's map names are not floor files but the comma-separated
// enemies the party fights one after another.
#include <string>

#include "platform/fs/Codepage.h"
#include "tools/tovedata/Generator.h"

namespace tove_data {

TOVE_DATA_MAKER(MakeQuests, 110) {
  for (const char* name : {"quest.txt", "netquest.txt"}) {
    std::string text;
    if (!out.ReadSource(std::string("define/") + name, text)) continue;
    // A character without a Shift-JIS form would silently become '?'.
    const std::string sjis = platform::fs::Utf8ToCp932(text, platform::fs::BadInput::kKeep);
    if (platform::fs::Cp932ToUtf8(sjis) != text) {
      out.Fail("define/%s holds text without a Shift-JIS form", name);
      continue;
    }
    out.WriteText(std::string("data/define/") + name, text, true);
  }
}

}  // namespace tove_data
