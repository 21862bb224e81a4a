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
  const Case cases[] = {{"10000", 10000}, {"0", 4321}, {"70000", 4321}, {"abc", 4321}, {"65535", 65535},
                        {"1", 1},         {"-5", 4321}, {"", 4321}};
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
  }
  Dialog d;
  InitListenPortDialog(d.form, kWindow, d.net, d.result);
  EXPECT_EQ(d.form.Caption(), "ポート設定");
  EXPECT_EQ(d.form.FocusedControl(), kNetEditPort);
  // Centred on the window: 101 x 42 dialog units.
  int x = 0, y = 0;
  ASSERT_TRUE(d.form.Position(x, y));
  EXPECT_EQ(x, 100 + (640 - DialogUnitsToPixelsX(101)) / 2);
  EXPECT_EQ(y, 50 + (480 - DialogUnitsToPixelsY(42)) / 2);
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
  d.form.SetText(kNetEditServerPort, "70000");
  d.form.SetText(kNetEditProxyAddress, "proxy.example");
  d.form.SetText(kNetEditProxyPort, "8081");
  d.form.Click(kNetOk);
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.net.serverAddress, "game.example");
  EXPECT_EQ(d.net.serverPort, 70000);  // not tested here: the connection fails later
  EXPECT_EQ(d.net.proxyAddress, "proxy.example");
  EXPECT_EQ(d.net.proxyPort, 8081);
  EXPECT_FALSE(d.net.useProxy);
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

}  // namespace
