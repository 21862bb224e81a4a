// The game's one-line text input (names, nicknames, chat, net names): any
// bytes typed into the edit box are taken by OK as the dialog takes them,
// then cut to a character's name and nickname as character creation cuts
// them, and written and read back in a character's text block.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/FuzzFail.h"
#include "game/flow/TextInputDialog.h"
#include "game/rules/DungeonCharacter.h"
#include "platform/dialog/Form.h"
#include "platform/fs/Codepage.h"
#include "toveSDK/frame/StringHelpers.h"

namespace {

// cut is whole (up to a NUL, where the text ends) cut at a character's end
// within bytes, and the next character would not have fitted.
void CheckCut(const std::string& cut, std::string whole, std::size_t bytes) {
  whole.resize(std::min(whole.find('\0'), whole.size()));
  if (cut.size() > bytes || whole.compare(0, cut.size(), cut) != 0) Fail(__LINE__);
  std::size_t i = 0;
  while (i < cut.size()) i += platform::fs::CharLength(whole, i);
  if (i != cut.size()) Fail(__LINE__);
  if (cut.size() < whole.size() && cut.size() + platform::fs::CharLength(whole, cut.size()) <= bytes) Fail(__LINE__);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string typed(reinterpret_cast<const char*>(data), size);
  const RECT window{0, 0, 640, 480};
  CScriptedForm form;
  TextInputState().prompt = "名前を入力（全角１６文字まで）";
  TextInputState().text.clear();
  int result = 5;
  InitTextInputDialog(form, window, result);
  form.SetText("1000", typed);
  form.Click("1");
  if (result != 0 || !form.Closed()) Fail(__LINE__);
  const std::string taken = TextInputState().text;
  // One line: what was typed up to its first break, cut to the limit.
  const std::string line = typed.substr(0, std::min(typed.find_first_of("\r\n"), typed.size()));
  CheckCut(taken, line, kTextInputMaxBytes);

  // Character creation: the name at most 32 bytes, the nickname 12.
  const std::string name = StrTruncateBytes(taken, 32);
  const std::string nickname = StrTruncateBytes(taken, 12);
  CheckCut(name, taken, 32);
  CheckCut(nickname, taken, 12);
  CDungeonCharacter character(false);
  character.setCharaName(name);
  character.setName(nickname);
  std::ostringstream out;
  character.write(out);
  CDungeonCharacter again(false);
  std::istringstream in(out.str());
  again.readFromPeer(in);
  // The name comes back as it was written (a name ending in a control
  // byte loses it to the reader's trimming of the line's end).
  if (!name.empty() && static_cast<unsigned char>(name.back()) > ' ' && again.getCharaName() != name) Fail(__LINE__);
  return 0;
}
