// The definition files of the rules and the item shop's catalogue: UTF-8
// sources under data/define/ become the Shift-JIS files the game reads,
// with CR LF line ends as the files of a Windows game have them.
//
// Each text must survive the conversion unchanged: a character without a
// Shift-JIS form would silently become '?' in a name that other files refer
// to, so it fails the run instead, with its line.
#include <string>
#include <string_view>

#include "platform/fs/Codepage.h"
#include "tools/tovedata/Generator.h"

namespace tove_data {

namespace defs {

// The item files the game tries, in its order: "item1.txt" .. "item10.txt";
// the first missing one ends its reading, so the sources must have no gap.
constexpr int kMaxItemFiles = 10;

// Line (from 1) of the first character of utf8 that has no Shift-JIS form,
// 0 when every character converts and comes back unchanged.
int FirstUnconvertibleLine(const std::string& utf8) {
  namespace pfs = platform::fs;
  int line = 1;
  std::size_t start = 0;
  while (start <= utf8.size()) {
    std::size_t end = utf8.find('\n', start);
    if (end == std::string::npos) end = utf8.size();
    const std::string_view text(utf8.data() + start, end - start);
    if (pfs::Cp932ToUtf8(pfs::Utf8ToCp932(text)) != text) return line;
    start = end + 1;
    ++line;
  }
  return 0;
}

// Reads data/define/<name> (UTF-8) and writes data/define/<name> in
// Shift-JIS with CR LF line ends. False (with a recorded failure) when the
// source is missing or holds an unconvertible character.
bool ConvertDefinition(Output& out, const std::string& name) {
  std::string utf8;
  if (!out.ReadSource("define/" + name, utf8)) return false;
  // Sources are kept with LF ends; a CR LF source must not become CR CR LF.
  std::string text;
  text.reserve(utf8.size());
  for (char c : utf8) {
    if (c != '\r') text += c;
  }
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);  // no byte-order mark in the game's files
  if (const int line = FirstUnconvertibleLine(text)) {
    out.Fail("define/%s line %d: a character has no Shift-JIS form", name.c_str(), line);
    return false;
  }
  // Names are ASCII here, so the Shift-JIS path is the same text.
  return out.WriteText("data/define/" + name, text, true);
}

}  // namespace defs

// Classes, item files (item1.txt and on, as many as the sources hold) and
// the shop's catalogue. The enemy and quest files are written by their own
// areas' makers.
TOVE_DATA_MAKER(MakeDefinitions, 100) {
  defs::ConvertDefinition(out, "class.txt");
  int items = 0;
  const std::vector<std::string> sources = out.ListSources("define");
  for (int n = 1; n <= defs::kMaxItemFiles; ++n) {
    const std::string name = "item" + std::to_string(n) + ".txt";
    bool present = false;
    for (const std::string& source : sources) present = present || source == name;
    if (!present) break;
    defs::ConvertDefinition(out, name);
    ++items;
  }
  if (items == 0) out.Fail("define/item1.txt is missing: the game would have no items");
  // A later item file past a gap would never be read by the game.
  for (const std::string& source : sources) {
    if (source.compare(0, 4, "item") == 0 && source != "itemshop.txt") {
      bool used = false;
      for (int n = 1; n <= items; ++n) used = used || source == "item" + std::to_string(n) + ".txt";
      if (!used) out.Fail("define/%s follows a gap in the item files and would never be read", source.c_str());
    }
  }
  defs::ConvertDefinition(out, "itemshop.txt");
}

}  // namespace tove_data
