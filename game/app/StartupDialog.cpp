/*
 * Loads the stored settings and lets the player change them in a modal form before the game
 * starts. ReadStartupSettings fills the struct first; ShowStartupDialog then creates the form and
 * hands it to StartupDialogProc, which has BuildStartupDialog lay out the rows of Controls and
 * attach the click handlers. Choices reach the caller's settings only through the start handler,
 * while the outcome travels through a result variable that the handlers hold by reference.
 */
#include "game/app/StartupDialog.h"

#include <cstdio>

#include "platform/dialog/Form.h"

StartupSettings g_startupSettings;

// displayMode is not touched here and stays as the caller had it.
void ReadStartupSettings(StartupSettings& settings) {
  settings.speed = 0;
  SystemData data;
  ReadSystemData(data);  // a missing file leaves the defaults
  settings.progress = data;
  settings.soundMode = data.soundMode;
  settings.mouseInput = data.mouseInput;
}

namespace tove_startup_dialog {

const std::vector<ControlRow>& Controls() {
  // Built on the first call and kept from then on, so references to it stay valid. The order
  // matters: a group box is named by its place.
  static const std::vector<ControlRow> rows = {
      {0, 0, "速度", 7, 7, 179, 26, false, false},
      {kSpeed60, 1, "MAX(FPS:60)", 14, 19, 54, 10, true, false},
      {kSpeed30, 1, "50%(FPS:30)", 69, 19, 51, 10, false, false},
      {kSpeed15, 1, "25%(FPS:15)", 124, 19, 51, 10, false, false},
      {0, 0, "表示", 7, 42, 179, 26, false, false},
      {kDisplay320, 1, "３２０×２４０", 14, 53, 50, 10, true, false},
      {kDisplay640, 1, "６４０×４８０", 69, 53, 50, 10, false, false},
      {kFullScreen, 1, "フルスクリーン", 124, 53, 58, 10, false, false},
      {0, 0, "音声", 7, 77, 179, 26, false, false},
      {kSoundMp3, 1, "ＭＰ３", 14, 88, 32, 10, true, false},
      {kSoundMidi, 1, "ＭＩＤＩ", 69, 88, 31, 10, false, false},
      {kSoundOff, 1, "ＯＦＦ", 124, 88, 31, 10, false, false},
      {0, 0, "入力", 7, 112, 179, 26, false, false},
      {kKeyboard, 1, "キーボード or ジョイパッド", 28, 123, 91, 10, true, false},
      {kMouse, 1, "マウス", 129, 123, 35, 10, false, false},
      {kStart, 2, "ゲームスタート", 34, 148, 54, 14, false, true},
      {kCancel, 2, "キャンセル", 104, 148, 54, 14, false, false},
  };
  return rows;
}

// Row 1 has id 1009 and becomes "1009"; row 4, a group box, becomes "group4". The index must be a
// valid row, as it is not checked.
std::string ControlName(int index) {
  const ControlRow& row = Controls()[static_cast<size_t>(index)];
  return row.id != 0 ? std::to_string(row.id) : "group" + std::to_string(index);
}

}  // namespace tove_startup_dialog

namespace {

std::string Id(int id) { return std::to_string(id); }

}  // namespace

void BuildStartupDialog(IForm& form, StartupSettings& settings, int& result) {
  using namespace tove_startup_dialog;
  form.SetCaption(kCaption);
  const std::vector<ControlRow>& rows = Controls();
  for (size_t i = 0; i < rows.size(); ++i) {
    const ControlRow& row = rows[i];
    ControlSpec spec;
    spec.name = ControlName(static_cast<int>(i));
    spec.kind = row.kind == 0 ? ControlKind::GroupBox : row.kind == 1 ? ControlKind::RadioButton : ControlKind::Button;
    spec.text = row.text;
    spec.x = DialogUnitsToPixelsX(row.x, kLayoutFont);
    spec.y = DialogUnitsToPixelsY(row.y, kLayoutFont);
    spec.w = DialogUnitsToPixelsX(row.w, kLayoutFont);
    spec.h = DialogUnitsToPixelsY(row.h, kLayoutFont);
    spec.groupStart = row.groupStart;
    form.AddControl(spec);
  }

  // WM_INITDIALOG: the current settings checked; streamed MP3 cannot be
  // chosen here.
  form.SetChecked(Id(settings.speed == 1 ? kSpeed30 : settings.speed == 2 ? kSpeed15 : kSpeed60), true);
  form.SetChecked(Id(settings.displayMode == 1 ? kDisplay640 : settings.displayMode == 2 ? kFullScreen : kDisplay320),
                  true);
  // A stored 0 (MP3) checks MIDI, since the MP3 button is disabled below; starting then sets
  // soundMode to 1.
  form.SetChecked(Id(settings.soundMode == 2 ? kSoundOff : kSoundMidi), true);
  form.SetChecked(Id(settings.mouseInput ? kMouse : kKeyboard), true);
  form.SetEnabled(Id(kSoundMp3), false);

  // Set before the form runs, so one that ends without a click on either button counts as
  // cancelled.
  result = 1;
  form.OnClick(Id(kStart), [&form, &settings, &result] {
    // Each choice starts from a base value that a checked button overrides: with kSpeed30 checked,
    // speed goes to 0, then 1.
    settings.speed = 0;
    if (form.Checked(Id(kSpeed30))) settings.speed = 1;
    if (form.Checked(Id(kSpeed15))) settings.speed = 2;
    settings.displayMode = 0;
    if (form.Checked(Id(kDisplay640))) settings.displayMode = 1;
    if (form.Checked(Id(kFullScreen))) settings.displayMode = 2;
    settings.soundMode = 1;
    if (form.Checked(Id(kSoundOff))) settings.soundMode = 2;
    settings.mouseInput = form.Checked(Id(kMouse));
    result = 0;
    form.Close();
  });
  form.OnClick(Id(kCancel), [&form, &result] {
    result = 1;
    form.Close();
  });
  form.SetDefaultButton(Id(kStart));
  form.SetCancelButton(Id(kCancel));
  form.SetCloseBoxButton(Id(kCancel));  // the close box counts as "キャンセル"
  form.SetKeepAbove(true);
}

int StartupDialogProc(IForm& form, StartupSettings& settings, const RECT& desktop) {
  // The handlers keep a reference to this local, so the form must not deliver clicks after this
  // function returns.
  int result = 1;
  BuildStartupDialog(form, settings, result);
  form.CentreOn(desktop.left, desktop.top, desktop.right, desktop.bottom);
  form.Run();
  return result;
}

int ShowStartupDialog(StartupSettings& settings, const RECT& desktop) {
  using namespace tove_startup_dialog;
  std::unique_ptr<IForm> form = CreateForm(DialogUnitsToPixelsX(kWidthDu, kLayoutFont), DialogUnitsToPixelsY(kHeightDu, kLayoutFont));
  if (!form) {
    std::fprintf(stderr, "Dungeon: no display to show the start-up dialog on\n");
    return -1;
  }
  // The form is owned here and destroyed on return, once the result has been taken.
  return StartupDialogProc(*form, settings, desktop);
}
