// Entry of the game program.
//
// Start-up, in this order: seed the game's random generator, store the
// start-up arguments, take the single-instance guard (a second start only
// brings the running window to the front and ends), read systemdata.dat,
// show the start-up dialog (Cancel ends here, before any window exists;
// without a display to show it on the program ends with 1),
// then run the application; when its window has gone the application is
// destroyed and the guard released. Damaged game data stops the game at
// start with a message and exit code 1.
#include <string>

#include "game/app/AppMainWindow.h"
#include "game/app/StartupDialog.h"
#include "game/app/StartupSettings.h"
#include "game/flow/Globals.h"
#include "game/save/SystemData.h"
#include "platform/core/Process.h"
#include "platform/core/wintypes.h"
#include "platform/dialog/Form.h"
#include "platform/video/DesktopWindow.h"
#include "toveSDK/frame/AppBase.h"
#include "toveSDK/frame/Thread.h"

namespace {

// Every dialog and message box the game opens belongs to the game's window
// (the start-up dialog, which comes before the window, to none): on the
// same windowing system, transient for it, and given the focus with the
// time of the key press or click that opened it.
DialogOwner GameWindowOwner() {
  DialogOwner owner;
  switch (VideoDesktopSystem()) {
    case DesktopSystem::X11:
      owner.system = DialogWindowSystem::X11;
      break;
    case DesktopSystem::Wayland:
      owner.system = DialogWindowSystem::Wayland;
      break;
    default:
      break;
  }
  DesktopWindowInfo window;
  if (VideoDesktopWindow(GetHWnd(), window)) {
    owner.x11Window = window.x11Window;
    owner.userTime = window.userTime;
  }
  return owner;
}

int WinMain(HINSTANCE instance, HINSTANCE previous, char* commandLine, int showCommand) {
  SeedRandom();
  SetStartupArgs(instance, previous, commandLine, showCommand);
  CSingleInstanceGuard guard;
  if (!guard.IsValid()) return 0;
  ReadStartupSettings(g_startupSettings);
  SetDialogOwnerSource(&GameWindowOwner);
  // The start-up dialog is centred on the desktop.
  RECT desktop{0, 0, 0, 0};
  VideoDesktopRect(desktop);
  const int dialog = ShowStartupDialog(g_startupSettings, desktop);
  // Without a display the program ends at once and says so (1), rather than
  // as a cancelled dialog does (0).
  if (dialog < 0) return 1;
  if (dialog != 0) return 0;
  // A game that stopped at start on damaged data ends with 1.
  int exitCode = 0;
  {
    CAppMainWindow app(g_startupSettings);
    app.Run();
    exitCode = app.GetExitCode();
  }
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  // SIGTERM, SIGINT and SIGHUP end the game within a second in every state:
  // the window closes as its close box does, long walks give up, and a
  // program that does neither in time is ended by the signal.
  InstallTerminationHandler();
  // When the game's thread cannot take the request up (held in a dialog's
  // own loop or in a blocked write), the watchdog still writes the
  // settings and counters the game last published, after the write of the
  // file that is under way, if any, has ended.
  SetTerminationFlush([] { WritePublishedSystemData(kTerminationFlushMs); });
  // The command line as one string, as the entry function receives it (the
  // game reads none of it).
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  constexpr int kShowNormal = 1;
  return WinMain(GetModuleHandle(nullptr), nullptr, commandLine.data(), kShowNormal);
}
