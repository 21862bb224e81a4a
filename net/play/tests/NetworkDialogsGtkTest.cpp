// The port and connection dialogs as real GTK windows (run under testing/xvfb-session):
// values are typed and buttons pressed as X key and pointer events, and
// what the widgets show is read from GTK itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/play/DungeonNetwork.h"
#include "net/play/NetworkDialogs.h"
#include "platform/dialog/testing/GtkDriver.h"
#include "platform/shell/Cp932.h"
#include "testing/Desktop.h"

namespace {

namespace drive = tove_dialog_test;

const RECT kWindow{100, 50, 740, 530};  // a 640 x 480 game window
const std::string kPortCaption = "ポート設定";
const std::string kServerCaption = "接続先設定";

// One dialog on a GTK form of its own, shown.
struct GtkDialog {
  std::vector<Count_Ptr<CDungeonCharacter>> none;
  CDungeonNetwork net{&none};
  std::unique_ptr<IForm> form;
  int result = 99;
  bool Open(bool listen) {
    form = listen ? CreateGtkForm(DialogUnitsToPixelsX(101), DialogUnitsToPixelsY(42))
                  : CreateGtkForm(DialogUnitsToPixelsX(154), DialogUnitsToPixelsY(131));
    if (!form) return false;
    if (listen) {
      InitListenPortDialog(*form, kWindow, net, result);
    } else {
      InitServerAddressDialog(*form, kWindow, net, result);
    }
    form->Show();
    drive::Settle();
    return true;
  }
};

// Centred on the game window by the size the dialog shows at (grown from
// its template's where GTK's controls need more room), to the pixel the
// halving rounds to.
void ExpectCentred(const std::string& caption) {
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(drive::WindowPosition(caption, x, y));
  drive::ShownControls(caption, w, h);
  EXPECT_NEAR(x, kWindow.left + ((kWindow.right - kWindow.left) - w) / 2, 1) << w;
  EXPECT_NEAR(y, kWindow.top + ((kWindow.bottom - kWindow.top) - h) / 2, 1) << h;
}

TEST(NetworkDialogsGtk, ThePortTypedIntoDialog131IsTakenOnlyWhenItExists) {
  struct Case {
    const char* typed;
    const char* press;  // "ok" (pointer on OK), "return", "cancel" (pointer), "escape"
    int result;
    int port;
  };
  const Case cases[] = {
      {"10000", "ok", 0, 10000},   {"0", "ok", 0, 4321},         {"70000", "return", 0, 4321},
      {"abc", "ok", 0, 4321},      {"65535", "return", 0, 65535}, {"2000", "cancel", -1, 4321},
      {"3000", "escape", -1, 4321},
  };
  for (const Case& k : cases) {
    GtkDialog d;
    d.net.listenPort = 4321;
    if (!d.Open(true)) GTEST_SKIP() << "no display (run under testing/xvfb-session)";
    ASSERT_TRUE(drive::WindowShown(kPortCaption));
    EXPECT_EQ(drive::ShownText(kPortCaption, kNetEditPort), "4321");
    ASSERT_NO_FATAL_FAILURE(ExpectCentred(kPortCaption));
    ASSERT_TRUE(drive::Erase(kPortCaption, kNetEditPort));
    ASSERT_TRUE(drive::TypeInto(kPortCaption, kNetEditPort, k.typed));
    EXPECT_EQ(drive::ShownText(kPortCaption, kNetEditPort), k.typed);
    const std::string press = k.press;
    const bool pressed = press == "ok"       ? drive::ClickOn(kPortCaption, kNetOk)
                         : press == "cancel" ? drive::ClickOn(kPortCaption, kNetCancel)
                         : press == "return" ? drive::PressReturn(kPortCaption)
                                             : drive::PressEscape(kPortCaption);
    ASSERT_TRUE(pressed) << k.press;
    EXPECT_TRUE(d.form->Closed()) << k.typed << " " << k.press;
    EXPECT_FALSE(drive::WindowShown(kPortCaption)) << k.typed << " " << k.press;
    EXPECT_EQ(d.result, k.result) << k.typed << " " << k.press;
    EXPECT_EQ(d.net.listenPort, k.port) << k.typed << " " << k.press;
  }
}

// Under real window managers each dialog's frame is centred on the game
// window's rectangle (the frame of that window included, as the game hands
// it over): measured by xwininfo and the dialog's _NET_FRAME_EXTENTS. One
// window manager a process, as at a desktop: GDK keeps what it learnt of
// the window manager (its name, which decides the frame asked for) for a
// while, and would go on asking the next one for the frame of the last.
class NetworkDialogsUnder : public ::testing::TestWithParam<const char*> {};

TEST_P(NetworkDialogsUnder, TheirFramesAreCentredOnTheGameWindow) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run under testing/xvfb-session)";
  if (!tove_testing::DesktopToolsAvailable()) GTEST_SKIP() << "xprop, xdotool, xclip or xset is not installed";
  const tove_testing::ScreenRect area{kWindow.left, kWindow.top, kWindow.right, kWindow.bottom};
  const std::string manager = GetParam();
  tove_testing::WindowManager wm(manager);
  ASSERT_TRUE(wm.Ready()) << wm.Failure();
  for (bool listen : {true, false}) {
    GtkDialog d;
    ASSERT_TRUE(d.Open(listen));
    const std::string caption = tove_shell::SjisToUtf8(listen ? kPortCaption : kServerCaption);
    auto pumping = [&](auto&& done) {
      return tove_testing::WaitUntil([&] {
        d.form->PumpMessages();
        return done();
      });
    };
    const unsigned long window = tove_testing::ManagedWindow(caption, [&] { d.form->PumpMessages(); });
    ASSERT_NE(window, 0u) << manager << ": " << caption;
    // The kit's frame, several pixels wide on every side: a place found
    // without it is off by more than the check allows.
    EXPECT_TRUE(pumping([&] { return tove_testing::KitFrameError(window, manager).empty(); }))
        << tove_testing::KitFrameError(window, manager);
    // A dialog's frame: it cannot be minimised or maximised.
    for (const char* action : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ"})
      EXPECT_FALSE(tove_testing::HasValue(tove_testing::XPropertyList(window, "_NET_WM_ALLOWED_ACTIONS"), action))
          << manager << ": " << caption << ": " << action;
    EXPECT_TRUE(pumping([&] { return tove_testing::CentringError(window, area).empty(); }))
        << manager << ": " << caption << ": " << tove_testing::CentringError(window, area);
    d.form->Click(kNetCancel);
    d.form->PumpMessages();
  }
}

INSTANTIATE_TEST_SUITE_P(UnderWindowManagers, NetworkDialogsUnder, ::testing::Values("metacity", "openbox"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(NetworkDialogsGtk, Dialog132StoresHostAndProxyAsTyped) {
  GtkDialog d;
  d.net.serverPort = 9350;
  d.net.proxyPort = 3128;
  if (!d.Open(false)) GTEST_SKIP() << "no display (run under testing/xvfb-session)";
  // The address fields empty, the ports as they were, the proxy box clear
  // and its fields greyed.
  EXPECT_EQ(drive::ShownText(kServerCaption, kNetEditAddress), "");
  EXPECT_EQ(drive::ShownText(kServerCaption, kNetEditServerPort), "9350");
  EXPECT_EQ(drive::ShownText(kServerCaption, kNetEditProxyAddress), "");
  EXPECT_EQ(drive::ShownText(kServerCaption, kNetEditProxyPort), "3128");
  EXPECT_FALSE(drive::ShownTicked(kServerCaption, kNetCheckProxy));
  EXPECT_FALSE(drive::ShownSensitive(kServerCaption, kNetEditProxyAddress));
  EXPECT_FALSE(drive::ShownSensitive(kServerCaption, kNetEditProxyPort));
  EXPECT_TRUE(drive::ShownSensitive(kServerCaption, kNetEditAddress));
  ASSERT_NO_FATAL_FAILURE(ExpectCentred(kServerCaption));

  ASSERT_TRUE(drive::TypeInto(kServerCaption, kNetEditAddress, "127.0.0.5"));
  ASSERT_TRUE(drive::Erase(kServerCaption, kNetEditServerPort));
  ASSERT_TRUE(drive::TypeInto(kServerCaption, kNetEditServerPort, "9351"));
  // The box ticked with the pointer: the proxy fields open at once.
  ASSERT_TRUE(drive::ClickOn(kServerCaption, kNetCheckProxy));
  EXPECT_TRUE(drive::ShownTicked(kServerCaption, kNetCheckProxy));
  EXPECT_TRUE(d.net.useProxy);
  EXPECT_TRUE(drive::ShownSensitive(kServerCaption, kNetEditProxyAddress));
  EXPECT_TRUE(drive::ShownSensitive(kServerCaption, kNetEditProxyPort));
  ASSERT_TRUE(drive::TypeInto(kServerCaption, kNetEditProxyAddress, "proxy.example"));
  ASSERT_TRUE(drive::Erase(kServerCaption, kNetEditProxyPort));
  ASSERT_TRUE(drive::TypeInto(kServerCaption, kNetEditProxyPort, "8081"));
  // Untick again: greyed, yet still stored on OK.
  ASSERT_TRUE(drive::ClickOn(kServerCaption, kNetCheckProxy));
  EXPECT_FALSE(d.net.useProxy);
  EXPECT_FALSE(drive::ShownSensitive(kServerCaption, kNetEditProxyAddress));
  ASSERT_TRUE(drive::ClickOn(kServerCaption, kNetOk));
  EXPECT_TRUE(d.form->Closed());
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.net.serverAddress, "127.0.0.5");
  EXPECT_EQ(d.net.serverPort, 9351);
  EXPECT_EQ(d.net.proxyAddress, "proxy.example");
  EXPECT_EQ(d.net.proxyPort, 8081);
  EXPECT_FALSE(d.net.useProxy);
}

TEST(NetworkDialogsGtk, CancellingDialog132KeepsOnlyTheProxyBox) {
  GtkDialog d;
  d.net.serverPort = 9348;
  if (!d.Open(false)) GTEST_SKIP() << "no display (run under testing/xvfb-session)";
  ASSERT_TRUE(drive::TypeInto(kServerCaption, kNetEditAddress, "10.1.2.3"));
  ASSERT_TRUE(drive::ClickOn(kServerCaption, kNetCheckProxy));
  ASSERT_TRUE(drive::ClickOn(kServerCaption, kNetCancel));
  EXPECT_TRUE(d.form->Closed());
  EXPECT_EQ(d.result, -1);
  EXPECT_TRUE(d.net.useProxy);
  EXPECT_EQ(d.net.serverAddress, "");
  EXPECT_EQ(d.net.serverPort, 9348);

  // Opened again: ticked, its fields open; Escape cancels as well.
  GtkDialog again;
  again.net.useProxy = true;
  if (!again.Open(false)) GTEST_SKIP() << "no display";
  EXPECT_TRUE(drive::ShownTicked(kServerCaption, kNetCheckProxy));
  EXPECT_TRUE(drive::ShownSensitive(kServerCaption, kNetEditProxyPort));
  ASSERT_TRUE(drive::TypeInto(kServerCaption, kNetEditAddress, "10.9.9.9"));
  ASSERT_TRUE(drive::PressEscape(kServerCaption));
  EXPECT_EQ(again.result, -1);
  EXPECT_EQ(again.net.serverAddress, "");
  EXPECT_TRUE(again.net.useProxy);
}

}  // namespace
