// The start-up dialog (dialog 106): speed, screen size, music and input,
// "ゲームスタート" or "キャンセル". Built from its control table on a form
// (platform/dialog), so tests drive it by control id without a display.
#pragma once

#include <string>
#include <vector>

#include "game/app/StartupSettings.h"
#include "platform/core/wintypes.h"
#include "platform/dialog/Form.h"

class IForm;

namespace tove_startup_dialog {

enum ControlId {
  kStart = 1,
  kCancel = 2,
  kDisplay320 = 1001,
  kDisplay640 = 1002,
  kFullScreen = 1003,
  kSoundMp3 = 1004,
  kSoundMidi = 1005,
  kSoundOff = 1006,
  kKeyboard = 1007,
  kMouse = 1008,
  kSpeed60 = 1009,
  kSpeed30 = 1010,
  kSpeed15 = 1011,
};

// One control of the dialog's table; position and size in dialog units.
struct ControlRow {
  int id;              // 0 for the group boxes, which have none
  int kind;            // 0 group box, 1 radio button, 2 push button
  const char* text;
  int x, y, w, h;
  bool groupStart;     // radio buttons: begins a group
  bool isDefault;      // the default push button
};
const std::vector<ControlRow>& Controls();

constexpr const char* kCaption = "クイルマーシュ";
constexpr int kWidthDu = 193, kHeightDu = 169;
// The layout's units measured in a font 8 pixels wide and 14 high (2 and
// 1.75 pixels a unit): wide enough for every text beside GTK's radio marks
// at the form's 12-pixel font.
inline constexpr DialogFont kLayoutFont{8, 14};

// A control's name on the form: its id in decimal, or "group" plus its
// place in the table for a group box.
std::string ControlName(int index);

}  // namespace tove_startup_dialog

// Builds the dialog and its handlers on the form: the current settings
// checked, "ゲームスタート" takes the choices and sets result 0, "キャンセル"
// and the close box set 1; both close the form. settings and result must
// outlive the form's run.
void BuildStartupDialog(IForm& form, StartupSettings& settings, int& result);
// Builds the dialog on the form, centred (with its frame) on the desktop's
// rectangle, shows the settings, runs it modally and takes the choices on
// "ゲームスタート". 0 start, 1 cancel (also the close box).
int StartupDialogProc(IForm& form, StartupSettings& settings, const RECT& desktop);
// The dialog on the form of this process (scripted under
// $TOVE_DIALOG_SCRIPT, else GTK); -1 (and a message on stderr) when there
// is no display to show it on.
int ShowStartupDialog(StartupSettings& settings, const RECT& desktop);
