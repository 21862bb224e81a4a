/*
 * Checks the installer's text, disk, folder, shortcut and process helpers against literal expected
 * results. The first three tests pass plain values in and compare what comes back. The Macros
 * tests run in the installer sandbox, whose home folder prefixes most expected paths; they first
 * write registry values or files there, then call the helper that looks them up. Text is
 * Shift-JIS, where the second byte of a character can equal an ASCII separator, so several cases
 * use such characters on purpose.
 */
#include "installer/SystemAPI.h"

#include <gtest/gtest.h>

#include <regex>

#include "installer/RegAPI.h"
#include "installer/SetupFile.h"
#include "installer/tests/InstallerFixture.h"
#include "platform/shell/DesktopEntry.h"
#include "platform/shell/ShellFolders.h"

// In Shift-JIS ポ ends in byte 0x7C, the same as '|', and ソ ends in 0x5C, the same as a backslash.
// A search byte by byte would cut them in half. Fields count from 1; index 0 or one past the last
// gives an empty string.
TEST(Fields, SplitOnWholeCharacters) {
  struct Case {
    std::string text;
    int index;
    std::string field;
  } cases[] = {
      {"a|b|c", 1, "a"}, {"a|b|c", 3, "c"}, {"a|b|c", 4, ""},   {"a|b|c", 0, ""}, {"", 1, ""},
      {"|", 2, ""},      {"a||c", 2, ""},   {"ポ|x", 1, "ポ"}, {"ポ|x", 2, "x"}, {"ソ|ポ", 2, "ポ"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetField(c.text, '|', c.index), c.field) << c.text << " " << c.index;
  // The default comes before the index here: 9 is returned when field 2 is not a number or is
  // empty.
  EXPECT_EQ(GetIntField("1|x|3", '|', 9, 2), 9);
  EXPECT_EQ(GetIntField("1||3", '|', 9, 2), 9);
  // A leading $ marks hexadecimal, so $10 reads as 16.
  EXPECT_EQ(GetIntField("1|$10|3", '|', 9, 2), 16);
  EXPECT_EQ(GetField("a\\ソ\\b", '\\', 2), "ソ");
  EXPECT_EQ(TextAfterSeparator("ソ\\b", '\\'), "b");
  EXPECT_EQ(TextAfterSeparator("none", '\\'), "none");
}

TEST(TextRoutines, ContainsAndReplace) {
  // The text looked for comes first, and case is ignored. An empty one is found in any non-empty
  // text but not in an empty one.
  EXPECT_TRUE(ContainsText("%windir%", "x%WINDIR%y"));
  EXPECT_TRUE(ContainsText("", "x"));
  EXPECT_FALSE(ContainsText("", ""));
  EXPECT_FALSE(ContainsText("a", ""));
  // 'a' matches no trail byte: 0x83 0x61 is one character.
  EXPECT_FALSE(ContainsText("a", "\x83\x61"));
  EXPECT_EQ(ReplaceAllText("%InstallDir%\\a;%INSTALLDIR%", "%installdir%", "/opt/x"), "/opt/x\\a;/opt/x");
  // Replaced text is not scanned again: three letters become six, where rescanning would never
  // end.
  EXPECT_EQ(ReplaceAllText("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(ReplaceAllText("abc", "", "x"), "abc");
  EXPECT_EQ(ExtractFileName("dir\\ソ"), "ソ");
  EXPECT_EQ(ExtractFileName("/a/b.txt"), "b.txt");
  EXPECT_EQ(ExtractFilePath("/a/b.txt"), "/a/");
  // The delimiter added is a backslash even after a path with slashes, so mixed paths are normal
  // in the results below.
  EXPECT_EQ(IncludeTrailingDelimiter("/a"), "/a\\");
  EXPECT_EQ(ExcludeTrailingDelimiter("/a/"), "/a");
  EXPECT_EQ(ExcludeTrailingDelimiter("ソ"), "ソ");  // its trail byte is no separator
  // The root keeps its slash, since removing it would leave an empty path.
  EXPECT_EQ(ExcludeTrailingDelimiter("/"), "/");
}

TEST(FreeSpace, Units) {
  struct Case {
    long long bytes;
    std::string text;
  } cases[] = {{-1, "Unknown Disk Free Size"}, {0, "0byte"},           {1048575, "1048575byte"},
               {1048576, "1024KB"},            {1073741823, "1048575KB"}, {1073741824, "1024MB"}};
  // A unit is used from 1024 of it upwards, and the division rounds down: 1048576 bytes show as
  // 1024KB, and 1073741823, one byte short of 1024MB, as 1048575KB.
  for (const Case& c : cases) EXPECT_EQ(FreeSpaceTextOf(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(DriveNumber("c:\\x"), 3);
  EXPECT_EQ(DriveNumber("/opt"), 0);
}

class Macros : public InstallerSandbox {};

TEST_F(Macros, FolderMacroExpandsOneMacro) {
  std::string win = GetWindowsFolder();
  EXPECT_EQ(win, home + "/.local/lib/tove-setup");
  EXPECT_EQ(ExpandFolderMacro("%WINDIR%\\sub"), win + "\\sub");
  EXPECT_EQ(ExpandFolderMacro("%windir%\\sub"), win + "\\sub");
  // One macro is expanded per call; the second stays as literal text.
  EXPECT_EQ(ExpandFolderMacro("%WINDIR%\\%SYSTEMDIR%"), win + "\\%SYSTEMDIR%");
  EXPECT_EQ(ExpandFolderMacro("%PROGRAMFILESDIR%\\Game"), home + "/opt\\Game");
  // This macro expands to nothing, leaving a path that starts with the separator.
  EXPECT_EQ(ExpandFolderMacro("%SYSTEMROOTDIR%\\srv"), "\\srv");
  EXPECT_EQ(ExpandFolderMacro("%SYSTEMDIR%"), win + "/system");
  // Without a macro the first element goes: an absolute path comes back relative.
  EXPECT_EQ(ExpandFolderMacro("C:\\Games\\X"), "Games\\X");
  EXPECT_EQ(ExpandFolderMacro("nothing"), "nothing");
}

TEST_F(Macros, RegistryAndSearchMacros) {
  // Root 2 is the one read back as HKEY_CURRENT_USER. The macro's path joins key, section and
  // value name with backslashes; the same path under the other root finds nothing and gives an
  // empty string.
  RegistryWriteString(2, "Software\\Co", "App", "Path", "/srv/app");
  EXPECT_EQ(ExpandFolderMacro("%REGISTRY%\\HKEY_CURRENT_USER\\Software\\Co\\App\\Path"), "/srv/app");
  EXPECT_EQ(ExpandFolderMacro("%REGISTRY%\\HKEY_LOCAL_MACHINE\\Software\\Co\\App\\Path"), "");
  WriteFile(home + "/opt/Old/bin/marker.dat", "x");
  WriteFile(home + "/opt/Temp/marker2.dat", "x");
  EXPECT_EQ(ExpandFolderMacro("%SEARCHFILEDIR%\\marker.dat"), home + "/opt/Old/bin");
  // Folders named Temp (in any case) are never entered.
  EXPECT_EQ(SearchFileFolder("marker2.dat"), "");
  WriteFile(home + "/opt/x/tEmP/m3", "x");
  EXPECT_EQ(SearchFileInFolder(home + "/opt", "m3", true), "");
  EXPECT_EQ(SearchFileInFolder(home + "/opt/Old/bin/", "marker.dat", false), home + "/opt/Old/bin");
  // A link back to a parent folder ends no search.
  std::filesystem::create_directory_symlink(home + "/opt", home + "/opt/Old/loop");
  // The name exists nowhere, so the search must walk the whole tree, link included, and still
  // return.
  EXPECT_EQ(SearchFileInFolder(home + "/opt", "nowhere.dat", true), "");
}

TEST_F(Macros, InstallMacros) {
  EXPECT_EQ(ExpandInstallMacros("%InstallDir%\\data", "/opt/g"), "/opt/g\\data");
  EXPECT_EQ(ExpandInstallMacros("%WINDIR%", "/opt/g"), GetWindowsFolder());
  EXPECT_TRUE(std::regex_match(ExpandInstallMacros("%INSTALLDATE%", ""), std::regex("\\d{4}/\\d{2}/\\d{2}")));
  EXPECT_TRUE(std::regex_match(ExpandInstallMacros("%INSTALLTIME%", ""), std::regex("\\d{1,2}:\\d{2}:\\d{2}")));
  // The time is optional in this pattern, so a date alone passes too.
  EXPECT_TRUE(std::regex_match(ExpandInstallMacros("%INSTALLDATETIME%", ""),
                               std::regex("\\d{4}/\\d{2}/\\d{2}( \\d{1,2}:\\d{2}:\\d{2})?")));
}

TEST_F(Macros, ShellFoldersFollowXdgUnlessTheRegistrySaysOtherwise) {
  EXPECT_EQ(GetShellFolder(0), home + "/Desktop");
  EXPECT_EQ(GetShellFolder(1), home + "/.local/share/applications");
  EXPECT_EQ(GetShellFolder(2), home + "/.local/share/applications");
  EXPECT_EQ(GetShellFolder(3), home + "/.config/autostart");
  // The default was already returned once above, so the override must take effect on a later call
  // in the same process.
  RegistryWriteString(0, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", "Shell Folders", "Common Desktop",
                      "/srv/desk");
  EXPECT_EQ(GetShellFolder(0), "/srv/desk");
}

TEST_F(Macros, ShortcutsAreValidDesktopEntries) {
  WriteFile(home + "/opt/G/game", "#!/bin/sh\n");
  // The last argument picks the folder by GetShellFolder's numbers, and 1 puts the file under its
  // group. %InstallDir% takes the argument after the work folder.
  std::string file =
      CreateShortcut("グループ", "Tools\\エディタ", home + "/opt/G\\game", "-a \"b c\"", "%InstallDir%\\w", home + "/opt/G", 0, 1);
  EXPECT_EQ(file, home + "/.local/share/applications\\グループ\\Tools\\エディタ.desktop");
  // The returned path mixes slashes and backslashes; it must be converted before it is used to
  // open the file.
  std::string native = tove_shell::NativePath(file);
  ASSERT_TRUE(Exists(native));
  std::string text = ReadFile(native);
  EXPECT_NE(text.find("Exec=" + home + "/opt/G/game -a \"b c\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Path=" + home + "/opt/G/w\n"), std::string::npos) << text;
  // Desktop (0) and startup (3) take no group; an empty work folder is the target's.
  std::string desk = CreateShortcut("グループ", "Game", home + "/opt/G/game", "", "", "", 0, 0);
  EXPECT_EQ(desk, home + "/Desktop\\Game.desktop");
  EXPECT_NE(ReadFile(tove_shell::NativePath(desk)).find("Path=" + home + "/opt/G\n"), std::string::npos);
  EXPECT_EQ(CreateShortcut("g", "Auto", home + "/opt/G/game", "", "", "", 0, 3), home + "/.config/autostart\\Auto.desktop");
  // The send-to folder (4) takes no group either; a work folder with a
  // folder macro goes through the macro (with a separator added and taken
  // off again).
  std::string sendTo = CreateShortcut("g", "Send", home + "/opt/G/game", "", "%WINDIR%\\work", "", 0, 4);
  EXPECT_EQ(sendTo, home + "/.local/share/tove-setup/sendto\\Send.desktop");
  EXPECT_NE(ReadFile(tove_shell::NativePath(sendTo)).find("Path=" + home + "/.local/lib/tove-setup/work\n"),
            std::string::npos)
      << ReadFile(tove_shell::NativePath(sendTo));

  // Every file written is executable, describes itself and has an icon:
  // the program's own picture once one is installed beside it.
  Settings.SoftName = "ゲーム";
  // The picture is created only now: the first shortcut's text was read before it existed, so that
  // one is expected to name the generic icon.
  WriteFile(home + "/opt/G/game.png", "png");
  // Same name and folder as the earlier desktop shortcut, so this writes the same Game.desktop
  // again.
  std::string withIcon = CreateShortcut("", "Game", home + "/opt/G/game", "", "", "", 0, 0);
  std::string iconText = ReadFile(tove_shell::NativePath(withIcon));
  EXPECT_NE(iconText.find("Icon=" + home + "/opt/G/game.png\n"), std::string::npos) << iconText;
  // The file is UTF-8.
  EXPECT_NE(iconText.find(reinterpret_cast<const char*>(u8"Comment=ゲーム: Gameを起動します\n")), std::string::npos)
      << iconText;
  EXPECT_NE(text.find("Icon=application-x-executable\n"), std::string::npos) << text;
  std::vector<std::string> written = {native, tove_shell::NativePath(withIcon),
                                      home + "/.config/autostart/Auto.desktop",
                                      tove_shell::NativePath(tove_shell::MenuGroupDirectoryFile("グループ"))};
  for (const std::string& f : written) {
    SCOPED_TRACE(f);
    ASSERT_TRUE(Exists(f));
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    // The group's directory file is in the list as well; only names ending in .desktop need all
    // three execute bits.
    if (f.size() > 8 && f.compare(f.size() - 8, 8, ".desktop") == 0) { EXPECT_EQ(st.st_mode & 0111, 0111u); }
    // Without the validator installed this check is skipped and the test can still pass.
    if (std::system("command -v desktop-file-validate >/dev/null") == 0) {
      // No error and no warning: the validator prints nothing.
      std::string out = home + "/validate.out";
      EXPECT_EQ(std::system(("desktop-file-validate '" + f + "' >'" + out + "' 2>&1").c_str()), 0);
      EXPECT_EQ(ReadFile(out), "");
    }
  }
}

TEST_F(Macros, RunAndWaitTakesACommandLineWithoutAShell) {
  WriteFile(home + "/p.sh", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$HOME/out\"\n");
  chmod((home + "/p.sh").c_str(), 0755);
  // Quotes group words, but ; and $HOME arrive as plain text, giving three arguments. The script
  // ends each with '|', and its output can be read at once because the call waits for it to exit.
  EXPECT_TRUE(RunAndWait(home + "/p.sh \"a b\" ;ls $HOME"));
  EXPECT_EQ(ReadFile(home + "/out"), "a b|;ls|$HOME|");
  EXPECT_FALSE(RunAndWait(home + "/missing"));
}
