// The installer and uninstaller: started alone it installs the package
// beside it (its setup file "UNINST.UIS"); started with the path of an
// installed setup file it removes what that installation put in place.
#include <cstdio>
#include <string>
#include <vector>

#include "installer/MainForm.h"
#include "installer/SystemAPI.h"
#include "platform/dialog/Form.h"
#include "platform/shell/Cp932.h"
#include "platform/shell/Files.h"

int main(int argc, char** argv) {
  std::unique_ptr<IForm> form = CreateForm(502, 295);
  if (!form) {
    std::fprintf(stderr, "install: no display to show the setup window on\n");
    return 1;
  }
  std::vector<std::string> args;
  // The argument is a path (the installed setup file): carried losslessly,
  // as the program's own path is.
  for (int i = 1; i < argc; ++i) args.push_back(tove_shell::PathFromNative(argv[i]));
  TfrmMainForm main(*form);
  main.BuildControls();
  main.FormCreate();
  form->Show();
  main.FormActivate(args, tove_shell::ExecutableFile());
  if (!form->Closed()) form->Run();
  SetUiForm(nullptr);
  // 0 only after a finished install or uninstall, or a cancel the user chose.
  return main.ExitCode;
}
