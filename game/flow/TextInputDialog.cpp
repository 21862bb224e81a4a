#include "game/flow/TextInputDialog.h"

#include <algorithm>
#include <cstdio>

#include "game/flow/DungeonInput.h"
#include "platform/core/Window.h"
#include "platform/dialog/Form.h"
#include "platform/video/DesktopWindow.h"
#include "toveSDK/frame/AppBase.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/StringHelpers.h"

namespace {

constexpr const char* kCaption = "入力してください";
constexpr int kWidthDu = 178, kHeightDu = 28;
const std::string kEdit = "1000";
const std::string kOk = "1";
const std::string kCancel = "2";

struct ControlRow {
  const std::string& name;
  ControlKind kind;
  const char* text;
  int x, y, w, h;  // dialog units
};

// Remembers whether the input method was open and closes it, so that the
// next input opens it again only when the player had it open.
void SaveAndCloseIME(IForm& form) {
  TextInputState().imeOpen = form.InputMethodOpen(kEdit) ? 1 : 0;
  form.SetInputMethodOpen(kEdit, false);
}

}  // namespace

RECT GameWindowRect() {
  RECT window{0, 0, 0, 0};
  VideoWindowFrameRect(GetHWnd(), window);
  return window;
}

TextInputShared& TextInputState() {
  static TextInputShared shared;
  return shared;
}

void BuildTextInputDialog(IForm& form) {
  form.SetCaption(kCaption);
  const ControlRow rows[] = {
      {kEdit, ControlKind::Edit, "", 0, 0, 176, 14},
      {kOk, ControlKind::Button, "OK", 59, 16, 26, 11},
      {kCancel, ControlKind::Button, "ｷｬﾝｾﾙ", 101, 16, 26, 11},
  };
  for (const ControlRow& row : rows) AddDialogControl(form, row.name, row.kind, row.text, row.x, row.y, row.w, row.h);
  form.SetDefaultButton(kOk);
  form.SetCancelButton(kCancel);
  // The close box cancels, through the same handler.
  form.SetCloseBoxButton(kCancel);
  // Shown above the game, full screen or not.
  form.SetKeepAbove(true);
}

void InitTextInputDialog(IForm& form, const RECT& centre, int& result) {
  BuildTextInputDialog(form);
  TextInputShared& shared = TextInputState();
  form.CentreOn(centre.left, centre.top, centre.right, centre.bottom);
  form.SetCaption(shared.prompt);
  form.SetText(kEdit, shared.text);
  form.SetFocus(kEdit);
  form.SetInputMethodOpen(kEdit, shared.imeOpen != 0);

  result = -1;
  form.OnClick(kOk, [&form, &shared, &result] {
    // One line: text pasted with line breaks is taken up to the first, as
    // a one-line edit box takes it. A name, chat line or net name with a
    // break in it would add lines of its own to a save file's character
    // block or to a network message.
    std::string typed = form.Text(kEdit);
    typed.resize(std::min(typed.find_first_of("\r\n"), typed.size()));
    shared.text = StrTruncateBytes(typed, kTextInputMaxBytes);
    result = 0;
    SaveAndCloseIME(form);
    form.Close();
  });
  form.OnClick(kCancel, [&form, &result] {
    result = -1;
    SaveAndCloseIME(form);
    form.Close();
  });
}

int RunTextInputDialog(IForm& form, const RECT& centre) {
  int result = -1;
  InitTextInputDialog(form, centre, result);
  form.Run();
  return result;
}

bool InputText(const std::string& prompt, std::string& result, const std::string& initial, CDungeonInput* input,
               const RECT& windowRect, std::unique_ptr<IForm> form) {
  TextInputShared& shared = TextInputState();
  shared.prompt = prompt;
  shared.text = initial;

  // The software cursor gives way to the system's while the dialog is up.
  const bool layerShown = input != nullptr && input->getCursorLayer().IsShown();
  if (input != nullptr) input->getCursorLayer().Show(false);
  CAppBase* app = CAppManager::GetApp();
  CWindow* window = app != nullptr ? app->GetMyWindow() : nullptr;
  const bool cursorShown = window != nullptr && window->IsCursorShown();
  if (window != nullptr) window->ShowCursor(true);

  if (!form) form = CreateForm(DialogUnitsToPixelsX(kWidthDu), DialogUnitsToPixelsY(kHeightDu));
  int ended = -1;
  if (form) {
    ended = RunTextInputDialog(*form, windowRect);
  } else {
    Err.Out("InputText: 入力ダイアログを表示できません");
  }
  result = shared.text;

  if (window != nullptr) window->ShowCursor(cursorShown);
  if (input != nullptr) input->getCursorLayer().Show(layerShown);
  return ended == 0;
}
