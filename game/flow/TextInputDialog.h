// Dialog 101: one line of text (names, chat). A modal dialog with an edit
// box (1000), "OK" (1, the default button) and "ｷｬﾝｾﾙ" (2), captioned with
// the prompt and centred on the game window. The input method's open state
// is kept across inputs: the next input opens it again when it was open at
// the last OK or Cancel, so Japanese names are typed without switching
// every time.
#pragma once

#include <memory>
#include <string>

#include "platform/core/wintypes.h"
#include "platform/dialog/Form.h"

class CDungeonInput;

// The three values the input and its dialog share, program-wide.
struct TextInputShared {
  std::string prompt;
  std::string text;
  int imeOpen = 0;  // 0 closed at program start
};
TextInputShared& TextInputState();

// The dialog's controls, in dialog units, and the longest text taken.
constexpr int kTextInputEdit = 1000;
constexpr std::size_t kTextInputMaxBytes = 1022;

// Puts dialog 101's controls on the form (caption "入力してください" until
// the prompt replaces it).
void BuildTextInputDialog(IForm& form);
// The game window's rectangle on the screen with its frame, as the
// system's GetWindowRect gives it: what the game's dialogs are centred on.
RECT GameWindowRect();

// Builds the dialog on the form and readies it as it opens: centred (with
// its frame) on `centre`, the shared prompt as caption and the shared text in the edit
// box, the input method as it was left. OK takes the edit box's text up to
// its first line break (at most 1022 bytes, never half a double-byte
// character) and sets result
// to 0; Cancel and the close box set -1; both close the form.
void InitTextInputDialog(IForm& form, const RECT& centre, int& result);
// InitTextInputDialog, then runs the form until it closes: 0 OK, -1 not.
int RunTextInputDialog(IForm& form, const RECT& centre);

// The game's text input: hides the cursor layer and shows the system cursor
// while the dialog is open, then puts both back. result = the text after
// OK, the initial text after Cancel; true on OK. form: the form to use
// (null: the process's own, GTK or the scripted one of TOVE_DIALOG_SCRIPT).
bool InputText(const std::string& prompt, std::string& result, const std::string& initial, CDungeonInput* input,
               const RECT& windowRect, std::unique_ptr<IForm> form = nullptr);
