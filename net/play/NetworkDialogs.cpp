/*
 * Builds the two network-play dialogs on an abstract form and moves their values between the edit
 * boxes and the network object's public fields. RunNetworkDialog is the way in: it picks or makes
 * the form, lets one of the two Init functions add the controls, fill them from the network object
 * and attach the handlers, then runs the form. The handlers hold references to the form, the
 * network object and the caller's result, so those must outlive the run. The outcome travels back
 * through result alone: 0 is OK, -1 is everything else.
 */
#include "net/play/NetworkDialogs.h"

#include <string>

#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/TextInputDialog.h"
#include "net/play/DungeonNetwork.h"
#include "toveSDK/frame/AppBase.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/StringHelpers.h"

namespace {

struct ControlRow {
  const char* name;
  ControlKind kind;
  const char* text;
  int x, y, w, h;  // dialog units
};

// Unnamed rows are numbered from 1 in each call. In the server address dialog the group box is the
// third of them and becomes "static3". A second call on the same form would give out the same
// names again.
void AddControls(IForm& form, const ControlRow* rows, std::size_t count) {
  int statics = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const ControlRow& row = rows[i];
    // The labels and the group box have no id (-1): each gets a name of its
    // own so the form can tell them apart.
    const std::string name = row.name != nullptr ? row.name : "static" + std::to_string(++statics);
    AddDialogControl(form, name, row.kind, row.text, row.x, row.y, row.w, row.h);
  }
  form.SetDefaultButton(kNetOk);
  form.SetCancelButton(kNetCancel);
  form.SetCloseBoxButton(kNetCancel);
  form.SetKeepAbove(true);
}

void Centre(IForm& form, const RECT& centre) { form.CentreOn(centre.left, centre.top, centre.right, centre.bottom); }

// Cancel and the close box: result -1.
void OnCancel(IForm& form, int& result) {
  form.OnClick(kNetCancel, [&form, &result] {
    result = -1;
    form.Close();
  });
}

// What the edit box gives, as the dialog would read it: at most `bytes`
// bytes, never half a double-byte character.
std::string Field(IForm& form, const char* name, std::size_t bytes) {
  return StrTruncateBytes(form.Text(name), bytes);
}

// Refuses a typed port: the log and the player both hear which and why.
void RefusePort(CDungeonNetwork& net, const std::string& typed) {
  // The quoted input is cut to 32 bytes because the edit boxes let through far longer text than a
  // log line should carry.
  const std::string text = "ポート番号「" + StrTruncateBytes(typed, 32) + "」は使えません（1から65535までの数字）。";
  // The text goes in as an argument, not as the format, since the typed part may contain percent
  // signs.
  Err.Out("NetworkDialogs: %s", text.c_str());
  net.addMessage(text);
}

}  // namespace

// The caller's port is written only on success, so callers can pass a live setting and keep its
// old value on failure. " 80 " is narrowed to the two digits and gives 80; "65536" passes 6553 and
// fails at its last digit; "-1" fails at the sign.
bool ParsePortText(const std::string& text, int& port) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  if (begin == end) return false;
  long value = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
    if (value > 65535) return false;  // stops long before a long could overflow
  }
  if (value < 1) return false;
  port = static_cast<int>(value);
  return true;
}

void InitListenPortDialog(IForm& form, const RECT& centre, CDungeonNetwork& net, int& result) {
  form.SetCaption("ポート設定");
  const ControlRow rows[] = {
      {nullptr, ControlKind::Label, "待ち受けるポート：", 2, 6, 54, 8},
      {kNetEditPort, ControlKind::Edit, "", 57, 3, 40, 14},
      {kNetOk, ControlKind::Button, "OK", 11, 24, 34, 14},
      {kNetCancel, ControlKind::Button, "ｷｬﾝｾﾙ", 56, 24, 34, 14},
  };
  AddControls(form, rows, sizeof rows / sizeof rows[0]);
  Centre(form, centre);
  form.SetText(kNetEditPort, std::to_string(net.listenPort));
  form.SetFocus(kNetEditPort);
  // Set before the form runs, so a form that ends without any handler firing counts as cancelled.
  result = -1;
  form.OnClick(kNetOk, [&form, &net, &result] {
    const std::string typed = Field(form, kNetEditPort, 127);
    if (!ParsePortText(typed, net.listenPort)) RefusePort(net, typed);
    result = 0;
    form.Close();
  });
  OnCancel(form, result);
}

void InitServerAddressDialog(IForm& form, const RECT& centre, CDungeonNetwork& net, int& result) {
  form.SetCaption("接続先設定");
  const ControlRow rows[] = {
      {nullptr, ControlKind::Label, "アドレス：", 3, 6, 27, 8},
      {kNetEditAddress, ControlKind::Edit, "", 32, 3, 116, 14},
      {nullptr, ControlKind::Label, "ポート：", 8, 25, 22, 8},
      {kNetEditServerPort, ControlKind::Edit, "", 32, 22, 42, 14},
      {nullptr, ControlKind::GroupBox, "プロキシの設定", 2, 43, 150, 68},
      {kNetCheckProxy, ControlKind::CheckBox, "プロキシを使用する", 5, 55, 73, 10},
      {nullptr, ControlKind::Label, "アドレス：", 5, 73, 27, 8},
      {kNetEditProxyAddress, ControlKind::Edit, "", 33, 70, 116, 14},
      {nullptr, ControlKind::Label, "ポート：", 9, 92, 22, 8},
      {kNetEditProxyPort, ControlKind::Edit, "", 33, 89, 42, 14},
      {kNetOk, ControlKind::Button, "OK", 33, 116, 36, 14},
      {kNetCancel, ControlKind::Button, "ｷｬﾝｾﾙ", 85, 116, 36, 14},
  };
  AddControls(form, rows, sizeof rows / sizeof rows[0]);
  Centre(form, centre);
  form.SetText(kNetEditAddress, net.getServerAddress());
  form.SetText(kNetEditServerPort, std::to_string(net.serverPort));
  form.SetText(kNetEditProxyAddress, net.getProxyAddress());
  form.SetText(kNetEditProxyPort, std::to_string(net.proxyPort));
  form.SetChecked(kNetCheckProxy, net.useProxy);
  form.SetEnabled(kNetEditProxyAddress, net.useProxy);
  form.SetEnabled(kNetEditProxyPort, net.useProxy);
  form.SetFocus(kNetEditAddress);
  // The box takes effect at once, also when the dialog is then cancelled.
  auto proxyBox = [&form, &net] {
    net.useProxy = form.Checked(kNetCheckProxy);
    form.SetEnabled(kNetEditProxyAddress, net.useProxy);
    form.SetEnabled(kNetEditProxyPort, net.useProxy);
  };
  form.OnClick(kNetCheckProxy, proxyBox);
  form.OnChange(kNetCheckProxy, proxyBox);
  result = -1;
  form.OnClick(kNetOk, [&form, &net, &result] {
    const std::string serverPort = Field(form, kNetEditServerPort, 255);
    const std::string proxyPort = Field(form, kNetEditProxyPort, 255);
    // The proxy port starts from the stored one, so storing it back after a failed parse changes
    // nothing.
    int server = 0, proxy = net.proxyPort;
    // The parse must stand first: with the box unticked, the other order would skip it and lose a
    // valid port typed earlier.
    const bool proxyOk = ParsePortText(proxyPort, proxy) || !net.useProxy;
    if (!ParsePortText(serverPort, server) || !proxyOk) {
      // When both ports are bad, only the proxy port is reported.
      RefusePort(net, proxyOk ? serverPort : proxyPort);
      result = -1;
      form.Close();
      return;
    }
    net.serverAddress = Field(form, kNetEditAddress, 255);
    net.serverPort = server;
    net.proxyAddress = Field(form, kNetEditProxyAddress, 255);
    net.proxyPort = proxy;
    result = 0;
    form.Close();
  });
  OnCancel(form, result);
}

bool RunNetworkDialog(CDungeonMain* main, bool listen, std::unique_ptr<IForm> form) {
  CDungeonNetwork* net = main != nullptr ? main->getNetwork() : nullptr;
  if (net == nullptr) return false;
  const RECT window = GameWindowRect();
  // The system cursor shows while the dialog is open, full screen too.
  CAppBase* app = CAppManager::GetApp();
  CWindow* gameWindow = app != nullptr ? app->GetMyWindow() : nullptr;
  // Remembered so that the cursor goes back to its earlier state after the dialog, whichever that
  // was.
  const bool cursorShown = gameWindow != nullptr && gameWindow->IsCursorShown();
  if (gameWindow != nullptr) gameWindow->ShowCursor(true);
  if (!form) form = listen ? CreateForm(DialogUnitsToPixelsX(101), DialogUnitsToPixelsY(42))
                           : CreateForm(DialogUnitsToPixelsX(154), DialogUnitsToPixelsY(131));
  int result = -1;
  // Without a form, result keeps its -1 and the caller sees the same false as for a cancel.
  if (form) {
    if (listen) {
      InitListenPortDialog(*form, window, *net, result);
    } else {
      InitServerAddressDialog(*form, window, *net, result);
    }
    form->Run();
  } else {
    Err.Out("RunNetworkDialog: ダイアログを表示できません");
  }
  if (gameWindow != nullptr) gameWindow->ShowCursor(cursorShown);
  return result == 0;
}
