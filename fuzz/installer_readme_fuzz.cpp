// The installer's read-me file: any bytes are cut into the lines its box
// lists, put into the box, and turned into the UTF-8 the box shows.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzFail.h"
#include "installer/MainForm.h"
#include "platform/dialog/Form.h"
#include "platform/shell/Cp932.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = ReadMeLines(text);
  // No line holds a line break, and the lines hold every other byte.
  std::size_t kept = 0, breaks = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      ++breaks;
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      ++kept;
    }
  }
  std::size_t total = 0;
  for (const std::string& line : lines) {
    if (line.find_first_of("\r\n") != std::string::npos) Fail(__LINE__);
    total += line.size();
  }
  if (total != kept || lines.empty()) Fail(__LINE__);
  // One line per break, and one more unless the text ends with its break.
  const bool endsWithBreak = !text.empty() && (text.back() == '\r' || text.back() == '\n');
  if (lines.size() != breaks + (endsWithBreak ? 0 : 1) && !(text.empty() && lines.size() == 1)) Fail(__LINE__);

  CScriptedForm form;
  ControlSpec memo;
  memo.name = "mmReadMe";
  memo.kind = ControlKind::Memo;
  form.AddControl(memo);
  form.SetItems("mmReadMe", lines);
  if (form.Items("mmReadMe").size() != lines.size()) Fail(__LINE__);
  // What the box shows: every line at the Linux boundary.
  for (const std::string& line : lines) tove_shell::SjisToUtf8(line);
  return 0;
}
