// The port and connection dialogs on the scripted form: what they show,
// where they open, and what OK and Cancel leave in the network object.
#include <gtest/gtest.h>

#include <vector>

#include "net/play/DungeonNetwork.h"
#include "net/play/NetworkDialogs.h"

namespace {

const RECT kWindow{100, 50, 740, 530};  // a 640 x 480 game window

struct Dialog {
  std::vector<Count_Ptr<CDungeonCharacter>> none;
  CDungeonNetwork net{&none};
  CScriptedForm form;
  int result = 99;
};

TEST(NetworkDialogs, ThePortDialogTakesOnlyPortsThatExist) {
  struct Case {
    const char* typed;
    int port;
  };
  // What atoi would have taken: "80x" as 80, "4294977296" wrapped to 10000,
  // " +80" as 80. Only digits that make a port are a port.
  const Case cases[] = {{"10000", 10000}, {"0", 4321},     {"70000", 4321},      {"abc", 4321},
                        {"65535", 65535}, {"1", 1},        {"-5", 4321},         {"", 4321},
                        {" 8080 ", 8080}, {"80x", 4321},   {"4294977296", 4321}, {"+80", 4321},
                        {"00080", 80},    {"65536", 4321}, {"99999999999999999999", 4321}};
  for (const Case& k : cases) {
    Dialog d;
    d.net.listenPort = 4321;
    InitListenPortDialog(d.form, kWindow, d.net, d.result);
    EXPECT_EQ(d.form.Text(kNetEditPort), "4321");
    d.form.SetText(kNetEditPort, k.typed);
    d.form.Click(kNetOk);
    EXPECT_EQ(d.result, 0) << k.typed;
    EXPECT_TRUE(d.form.Closed());
    EXPECT_EQ(d.net.listenPort, k.port) << k.typed;
    // A refused port says so in the message log, naming what was typed.
    std::string line;
    const bool told = d.net.popMessage(line);
    const bool taken = k.port != 4321 || std::string(k.typed) == "4321";
    EXPECT_EQ(told, !taken) << k.typed;
    if (told) {
      EXPECT_NE(line.find(std::string("「") + k.typed + "」は使えません"), std::string::npos) << line;
    }
  }
  Dialog d;
  InitListenPortDialog(d.form, kWindow, d.net, d.result);
  EXPECT_EQ(d.form.Caption(), "ポート設定");
  EXPECT_EQ(d.form.FocusedControl(), kNetEditPort);
  // Centred on the window.
  int left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_TRUE(d.form.Centring(left, top, right, bottom));
  EXPECT_EQ((std::vector<int>{left, top, right, bottom}),
            (std::vector<int>{kWindow.left, kWindow.top, kWindow.right, kWindow.bottom}));
  d.form.SetText(kNetEditPort, "1234");
  d.form.Click(kNetCancel);
  EXPECT_EQ(d.result, -1);
  EXPECT_EQ(d.net.listenPort, CDungeonNetwork::kDefaultPort);
}

TEST(NetworkDialogs, TheConnectionDialogStoresHostAndProxy) {
  Dialog d;
  d.net.useProxy = false;
  d.net.proxyPort = 3128;
  InitServerAddressDialog(d.form, kWindow, d.net, d.result);
  EXPECT_EQ(d.form.Caption(), "接続先設定");
  // After a reset both addresses are empty; the ports show their values.
  EXPECT_EQ(d.form.Text(kNetEditAddress), "");
  EXPECT_EQ(d.form.Text(kNetEditServerPort), "9348");
  EXPECT_EQ(d.form.Text(kNetEditProxyPort), "3128");
  EXPECT_FALSE(d.form.Checked(kNetCheckProxy));
  // The proxy fields are grey without the box, and still stored on OK.
  EXPECT_FALSE(d.form.Enabled(kNetEditProxyAddress));
  EXPECT_FALSE(d.form.Enabled(kNetEditProxyPort));
  d.form.SetText(kNetEditAddress, "game.example");
  d.form.SetText(kNetEditServerPort, "9350");
  d.form.SetText(kNetEditProxyAddress, "proxy.example");
  d.form.SetText(kNetEditProxyPort, "8081");
  d.form.Click(kNetOk);
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.net.serverAddress, "game.example");
  EXPECT_EQ(d.net.serverPort, 9350);
  EXPECT_EQ(d.net.proxyAddress, "proxy.example");
  EXPECT_EQ(d.net.proxyPort, 8081);
  EXPECT_FALSE(d.net.useProxy);
}

// A port that is no port refuses the whole entry with a line in the message
// log: nothing is stored and the dialog ends as cancelled, so no connection
// is tried with a port nobody typed. A greyed proxy port is not in use: when
// it is no port the one before stays.
TEST(NetworkDialogs, TheConnectionDialogRefusesPortsThatDoNotExist) {
  struct Case {
    const char* server;
    const char* proxy;
    bool useProxy;
    int result, serverPort, proxyPort;
  };
  const Case cases[] = {
      {"70000", "8081", false, -1, 9348, 3128},      {"4294977296", "8081", false, -1, 9348, 3128},
      {"9350", "0", true, -1, 9348, 3128},           {"9350", "80 80", true, -1, 9348, 3128},
      {"9350", "abc", false, 0, 9350, 3128},         {"9350", "65535", true, 0, 9350, 65535},
      {"-1", "8081", false, -1, 9348, 3128},         {"", "8081", false, -1, 9348, 3128},
  };
  for (const Case& k : cases) {
    Dialog d;
    d.net.useProxy = k.useProxy;
    d.net.proxyPort = 3128;
    InitServerAddressDialog(d.form, kWindow, d.net, d.result);
    d.form.SetText(kNetEditAddress, "game.example");
    d.form.SetText(kNetEditServerPort, k.server);
    d.form.SetText(kNetEditProxyPort, k.proxy);
    d.form.Click(kNetOk);
    const std::string what = std::string(k.server) + " / " + k.proxy;
    EXPECT_TRUE(d.form.Closed()) << what;
    EXPECT_EQ(d.result, k.result) << what;
    EXPECT_EQ(d.net.serverPort, k.serverPort) << what;
    EXPECT_EQ(d.net.proxyPort, k.proxyPort) << what;
    EXPECT_EQ(d.net.serverAddress, k.result == 0 ? "game.example" : "") << what;
    std::string line;
    EXPECT_EQ(d.net.popMessage(line), k.result != 0) << what;
    if (k.result != 0) {
      EXPECT_NE(line.find("は使えません"), std::string::npos) << line;
    }
  }
}

TEST(NetworkDialogs, TheProxyBoxTakesEffectAtOnceEvenWhenCancelled) {
  Dialog d;
  InitServerAddressDialog(d.form, kWindow, d.net, d.result);
  d.form.Click(kNetCheckProxy);
  EXPECT_TRUE(d.net.useProxy);
  EXPECT_TRUE(d.form.Enabled(kNetEditProxyAddress));
  EXPECT_TRUE(d.form.Enabled(kNetEditProxyPort));
  d.form.SetText(kNetEditAddress, "ignored");
  d.form.Click(kNetCancel);
  EXPECT_EQ(d.result, -1);
  EXPECT_TRUE(d.net.useProxy);
  EXPECT_EQ(d.net.serverAddress, "");
  // Opened again, the box shows ticked and the proxy fields enabled.
  Dialog again;
  again.net.useProxy = true;
  InitServerAddressDialog(again.form, kWindow, again.net, again.result);
  EXPECT_TRUE(again.form.Checked(kNetCheckProxy));
  EXPECT_TRUE(again.form.Enabled(kNetEditProxyAddress));
}

TEST(NetworkDialogs, AScriptDrivesTheDialogAsAPlayerWould) {
  Dialog d;
  d.form.SetScript("set:1000=127.0.0.1 set:1001=9350 click:1007 set:1002=127.0.0.1 set:1003=3128 click:1");
  InitServerAddressDialog(d.form, kWindow, d.net, d.result);
  d.form.Run();
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.net.serverAddress, "127.0.0.1");
  EXPECT_EQ(d.net.serverPort, 9350);
  EXPECT_TRUE(d.net.useProxy);
  EXPECT_EQ(d.net.proxyPort, 3128);
}

// Return presses the button that has the focus, and the default OK from
// any other control: the edit boxes and the proxy box.
TEST(NetworkDialogs, ReturnPressesTheFocusedButtonElseOk) {
  struct Case {
    const char* script;
    int result;
    int port;
  };
  const Case cases[] = {
      {"set:1000=1234 enter", 0, 1234},          // in the edit box: OK
      {"set:1000=1234 focus:1 enter", 0, 1234},  // on OK
      {"set:1000=1234 focus:2 enter", -1, 4321}, // on Cancel: cancelled
  };
  for (const Case& c : cases) {
    Dialog d;
    d.net.listenPort = 4321;
    d.form.SetScript(c.script);
    InitListenPortDialog(d.form, kWindow, d.net, d.result);
    d.form.Run();
    EXPECT_EQ(d.result, c.result) << c.script;
    EXPECT_EQ(d.net.listenPort, c.port) << c.script;
  }
  for (const char* focus : {"1000", "1001", "1007"}) {
    Dialog d;
    d.form.SetScript(std::string("set:1000=example.org set:1001=9350 focus:") + focus + " enter");
    InitServerAddressDialog(d.form, kWindow, d.net, d.result);
    d.form.Run();
    EXPECT_EQ(d.result, 0) << focus;
    EXPECT_EQ(d.net.serverAddress, "example.org") << focus;
  }
  Dialog d;
  d.form.SetScript("set:1000=example.org set:1001=9350 focus:2 enter");
  InitServerAddressDialog(d.form, kWindow, d.net, d.result);
  d.form.Run();
  EXPECT_EQ(d.result, -1);
  EXPECT_EQ(d.net.serverAddress, "");
}

}  // namespace
