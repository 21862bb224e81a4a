// The setup-file reader: any bytes are read into the fixed tables without
// writing past them, rewritten, and read again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "installer/MainForm.h"
#include "installer/SetupFile.h"
#include "installer/SystemAPI.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  ResetSetupData();
  TSetupIni ini;
  ini.LoadFromText(text);
  ReadSetupText(ini);
  if (Settings.FileCount > kMaxFiles || Settings.StartMenuCount > kMaxStartMenus ||
      Settings.RegistryCount > kMaxRegistryItems || Settings.DeleteKeyCount > kMaxDeleteKeys ||
      Settings.RunProgramCount > kMaxRunPrograms)
    __builtin_trap();
  // The targets of every row, as the passes work them out (no file is touched
  // by these: only texts without macros that search or read).
  for (int i = 0; i < Settings.FileCount; ++i) {
    TFileInfo f = FileInfos[i];
    if (ContainsText("%SEARCHFILEDIR%", f.BaseFolder) || ContainsText("%REGISTRY%", f.BaseFolder)) continue;
    TfrmMainForm::TargetFolder(f, "/opt/x");
  }
  ini.WriteString("UnInstall", "InstalledFolder", "/opt/x");
  TSetupIni again;
  again.LoadFromText(ini.Text());
  if (again.ReadString("UnInstall", "InstalledFolder", "") != "/opt/x" && !again.SectionExists("UnInstall"))
    __builtin_trap();
  for (int i = 1; i < 10; ++i) GetIntField(text, '|', 0, i);
  return 0;
}
