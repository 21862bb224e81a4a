// A sandbox for installer tests: a temporary HOME (so every XDG folder,
// the registry store, "Program Files" and the Windows folder lie inside
// it), fresh setup tables, a scripted form and the main form on it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "installer/MainForm.h"
#include "installer/SetupFile.h"
#include "installer/SystemAPI.h"
#include "platform/dialog/Form.h"
#include "platform/fs/Path.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Files.h"
#include "testing/TempGameFolder.h"

class InstallerSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_home_ = getenv("HOME") ? getenv("HOME") : "";
    saved_cwd_ = platform::fs::CurrentDirectory();
    home = tmp.Path() + "/home";
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    unsetenv("TOVE_REGISTRY_DIR");
    RegSetStoreFolder("");
    // Program Files inside the sandbox, whoever runs the test.
    RegSetValue(RegRoot::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                RegValue::String(home + "/opt"));
    package = tmp.Path() + "/package";
    std::filesystem::create_directories(package);
    ResetSetupData();
    SetRunningOSBit(2);
    form = std::make_unique<CScriptedForm>();
    main = std::make_unique<TfrmMainForm>(*form);
    main->BuildControls();
    main->FormCreate();
    SetUiForm(form.get());
    InstallerFolder = package + "/";
  }
  void TearDown() override {
    SetUiForm(nullptr);
    SetDiskFreeBytesSource(nullptr);
    setenv("HOME", saved_home_.c_str(), 1);
    RegSetStoreFolder("");
    platform::fs::SetCurrentDirectory(saved_cwd_);
  }

  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
  static void SetTime(const std::string& path, long long seconds) {
    tove_shell::SetFileWriteTime(path, seconds * 1000000000LL);
  }
  // Writes the package's setup file and reads it as the installer would.
  void Setup(const std::string& text) {
    WriteFile(package + "/UNINST.UIS", text);
    ASSERT_TRUE(ReadSetupFile("", false));
  }
  void Activate(std::vector<std::string> args = {}) { main->FormActivate(args, package + "/install"); }
  // The wizard on a real GTK window of its client size (a display is
  // needed), built and created as the program makes it, not yet shown;
  // false when GTK cannot open the display.
  static bool MakeGtkWizard(std::unique_ptr<IForm>& gtk, std::unique_ptr<TfrmMainForm>& wizard) {
    gtk = CreateGtkForm(502, 295);
    if (!gtk) return false;
    wizard = std::make_unique<TfrmMainForm>(*gtk);
    wizard->BuildControls();
    wizard->FormCreate();
    return true;
  }

  tove_testing::TempGameFolder tmp;
  std::string home, package;
  std::unique_ptr<CScriptedForm> form;
  std::unique_ptr<TfrmMainForm> main;

 private:
  std::string saved_home_, saved_cwd_;
};
