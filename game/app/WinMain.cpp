// Entry of the game program.
//
// Order of start-up and shut-down: store the start-up arguments, take the
// single-instance guard (a second start only brings the running window to the
// front and ends), build the application and run it; when the window has been
// closed and the main routine has returned, the application is destroyed and
// the guard is released.
#include <string>

#include "platform/core/Process.h"
#include "platform/core/wintypes.h"
#include "toveSDK/frame/AppBase.h"
#include "toveSDK/frame/Thread.h"

namespace {

int WinMain(HINSTANCE instance, HINSTANCE previous, char* commandLine, int showCommand) {
  SetStartupArgs(instance, previous, commandLine, showCommand);
  CSingleInstanceGuard guard;
  if (!guard.IsValid()) return 0;
  {
    CAppBase app;
    app.Run();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
