// The two dialogs of network play: 131 the port the host listens on, 132
// the host to join and the optional HTTP proxy. Both are forms of the
// dialog interface (GTK, or the scripted form in tests), centred on the
// game window, and read and write the network object's fields.
#pragma once

#include <memory>

#include "platform/core/wintypes.h"
#include "platform/dialog/Form.h"

class CDungeonMain;
class CDungeonNetwork;

// Control names: the dialog's control ids.
constexpr const char* kNetEditPort = "1000";          // dialog 131
constexpr const char* kNetEditAddress = "1000";       // dialog 132
constexpr const char* kNetEditServerPort = "1001";
constexpr const char* kNetEditProxyAddress = "1002";
constexpr const char* kNetEditProxyPort = "1003";
constexpr const char* kNetCheckProxy = "1007";
constexpr const char* kNetOk = "1";
constexpr const char* kNetCancel = "2";

// A port as typed: decimal digits only (blanks around them allowed) giving
// 1 to 65535. False for anything else, a number too long for an int
// included (it is never wrapped into range).
bool ParsePortText(const std::string& text, int& port);

// Dialog 131 on the form: "ポート設定", the listen port in edit 1000. OK takes
// a port of 1 to 65535; anything else leaves the port as it was, with a line
// in the network's message log saying why. OK sets result 0; Cancel and the
// close box set -1.
void InitListenPortDialog(IForm& form, const RECT& centre, CDungeonNetwork& net, int& result);
// Dialog 132 on the form: "接続先設定", the host's address and port, the
// proxy check box and the proxy's address and port (enabled with the box).
// OK stores all four and sets result 0. A host port that is no port, or a
// proxy port that is none while the box is ticked, refuses the whole entry:
// nothing is stored, the message log says why and the result is -1. A
// greyed proxy port that is no port keeps the one before.
void InitServerAddressDialog(IForm& form, const RECT& centre, CDungeonNetwork& net, int& result);

// Opens dialog 131 (listen) or 132 over the game window with the system
// cursor shown, and runs it until it closes; true on OK. form: the form to
// use (null: the process's own, GTK or the scripted one).
bool RunNetworkDialog(CDungeonMain* main, bool listen, std::unique_ptr<IForm> form = nullptr);
