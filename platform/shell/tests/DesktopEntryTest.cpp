/*
 * Checks desktop entries, command line splitting and menu group files by writing into a temporary
 * folder and reading the results back. Plain literals hold Shift-JIS, as the library takes its
 * text, while U8 literals hold the UTF-8 expected in the written files. SjisPath and NativePath
 * convert between the library's paths and the system's bytes. Two tests point HOME at the
 * temporary folder before they ask for any shell folder, and set it back at their end.
 */
#include "platform/shell/DesktopEntry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/shell/Cp932.h"
#include "platform/shell/Files.h"
#include "platform/shell/ShellFolders.h"
#include "testing/TempGameFolder.h"
#include "testing/Utf8.h"

using tove_testing::U8;

using namespace tove_shell;

namespace {
// Makes the parent folders first, since ofstream creates none. The stream is a temporary object,
// so the bytes are flushed and the file closed when the statement ends.
void Write(const std::string& native, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(native).parent_path());
  std::ofstream(native, std::ios::binary) << bytes;
}
}  // namespace

TEST(DesktopEntry, QuotesExecArgumentsAndPassesTheValidator) {
  tove_testing::TempGameFolder t;
  DesktopEntry e;
  // The last character ends in byte 0x5C in Shift-JIS, so escaping byte by byte before the
  // conversion to UTF-8 would damage the name.
  e.name = "ダンジョン ソ";
  e.comment = "テスト";
  // One argument for each quoting case: a space, a percent sign, a double quote, a dollar sign and
  // a word that needs nothing.
  e.command = {t.Path() + "/My Game/Dungeon", "100%", "a\"b", "$HOME", "plain"};
  e.workFolder = t.Path() + "\\My Game";
  std::string text = DesktopEntryText(e);
  EXPECT_NE(text.find(U8(u8"Name=ダンジョン ソ\n")), std::string::npos) << text;
  // Two layers of escaping apply: the quote in a"b gets a backslash for the Exec quoting, and that
  // backslash is doubled for the string value, so the file holds "a\\"b". The percent sign is
  // doubled instead, because a single one starts a field code.
  EXPECT_NE(text.find("Exec=\"" + t.Path() + "/My Game/Dungeon\" 100%% \"a\\\\\"b\" \"\\\\$HOME\" plain\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Path=" + t.Path() + "/My Game\n"), std::string::npos) << text;
  std::string file = t / "game.desktop";
  ASSERT_TRUE(WriteDesktopEntry(file, e));
  // The validator is optional: where the shell does not find it, only the text checks above count.
  if (std::system("command -v desktop-file-validate >/dev/null") == 0) {
    EXPECT_EQ(std::system(("desktop-file-validate '" + file + "'").c_str()), 0);
  }
}

// Quotes switch grouping on and off, even inside a word, so a"b c"d becomes the one argument "ab
// cd". An empty pair still gives an empty argument, while an empty line gives none.
TEST(CommandLine, SplitsLikeWindowsProgramsWithoutEscapes) {
  struct Case {
    std::string line;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"a b  c", {"a", "b", "c"}},
      {"/x/zvunin \"/opt/My Game\\UNINST.UIS\"", {"/x/zvunin", "/opt/My Game\\UNINST.UIS"}},
      {"\"\"", {""}},
      {"a\"b c\"d", {"ab cd"}},
      // A trail byte 0x5C before a quote is no escape.
      {"\"ソ\" x", {"ソ", "x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(MenuGroup, SubMenuFollowsTheGroupFolder) {
  tove_testing::TempGameFolder t;
  // Copied into a string, because the pointer from getenv may not outlive the setenv below.
  std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", t.Path().c_str(), 1);
  // The XDG variables take precedence over HOME and would lead the test out of its temporary
  // folder.
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
  // The characters & < > must be escaped in the menu's XML but stand as they are in the directory
  // file.
  std::string group = "ゲーム & <Co>";
  std::string folder = t.Path() + "/.local/share/applications/" + SjisToUtf8(group);
  std::filesystem::create_directories(folder + "/Tools");
  DesktopEntry e;
  e.name = "x";
  e.command = {"/bin/true"};
  ASSERT_TRUE(WriteDesktopEntry(SjisPath(folder) + "/Play.desktop", e));
  // An entry in a subfolder gets its folders joined by hyphens in the menu, here
  // group-Tools-Edit.desktop.
  ASSERT_TRUE(WriteDesktopEntry(SjisPath(folder) + "/Tools/Edit.desktop", e));
  // While each file's new text sits in its temporary the step runs: a
  // kill there leaves that temporary, which the next run takes away.
  std::vector<std::string> temporaries;
  auto step = [&] {
    for (const std::string& f : {MenuGroupFile(group), MenuGroupDirectoryFile(group)})
      for (const FolderEntry& e : ListFolder(f.substr(0, f.rfind('/'))))
        if (IsTemporaryName(e.name)) temporaries.push_back(e.name);
  };
  ASSERT_TRUE(UpdateMenuGroup(group, step));
  // Each step lists both folders, so a temporary that outlived its own step would be counted again
  // and give more than two.
  ASSERT_EQ(temporaries.size(), 2u);
  // A rfind from position 0 that returns 0 means "starts with": the first temporary is a dot and
  // then the menu file's name.
  EXPECT_EQ(temporaries[0].rfind("." + MenuGroupFile(group).substr(MenuGroupFile(group).rfind('/') + 1), 0), 0u);
  std::string menu, dir;
  ASSERT_TRUE(ReadWholeFile(MenuGroupFile(group), menu));
  ASSERT_TRUE(ReadWholeFile(MenuGroupDirectoryFile(group), dir));
  EXPECT_NE(menu.find(U8(u8"<Name>ゲーム &amp; &lt;Co&gt;</Name>")), std::string::npos) << menu;
  EXPECT_NE(menu.find(U8(u8"<Filename>ゲーム &amp; &lt;Co&gt;-Play.desktop</Filename>")), std::string::npos) << menu;
  EXPECT_NE(menu.find("-Tools-Edit.desktop</Filename>"), std::string::npos) << menu;
  EXPECT_NE(dir.find(U8(u8"Name=ゲーム & <Co>\n")), std::string::npos);
  if (std::system("command -v desktop-file-validate >/dev/null") == 0) {
    EXPECT_EQ(std::system(("desktop-file-validate '" + NativePath(MenuGroupDirectoryFile(group)) + "'").c_str()), 0);
  }
  // With the group's folder gone, the next update deletes the group's two files instead of
  // rewriting them.
  std::filesystem::remove_all(folder);
  // Temporaries of killed rewrites go with the files; the folders stay,
  // emptied, with what else they hold: they may be the user's.
  const std::string merged = t.Path() + "/.config/menus/applications-merged";
  const std::string directories = t.Path() + "/.local/share/desktop-directories";
  EXPECT_EQ(MenuGroupFolders(), (std::vector<std::string>{SjisPath(merged), SjisPath(directories)}));
  Write(merged + "/.tove-6162.menu.tove-part-Ab12Cd", "<Menu>");
  Write(directories + "/.tove-6162.directory.tove-part-Zz90aB", "[Desktop Entry]");
  Write(merged + "/other.menu", "not ours");
  int steps = 0;
  ASSERT_TRUE(UpdateMenuGroup(group + "\\", [&] { ++steps; }));  // the same group
  EXPECT_FALSE(FileExists(MenuGroupFile(group)));
  EXPECT_FALSE(FileExists(MenuGroupDirectoryFile(group)));
  EXPECT_TRUE(std::filesystem::is_empty(directories));
  // The one entry left is other.menu, so the planted temporary is gone too.
  EXPECT_EQ(ListFolder(SjisPath(merged)).size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(merged + "/other.menu"));
  EXPECT_EQ(steps, 2);  // the two files deleted
  setenv("HOME", oldHome.c_str(), 1);
}

// Under a HOME named outside Shift-JIS the entries go in that very HOME and
// name the game's folder by its own bytes; a folder whose name is no UTF-8
// cannot be named in the UTF-8 format, and no entry is written at all.
TEST(DesktopEntry, FoldersNamedOutsideShiftJisOrUtf8) {
  tove_testing::TempGameFolder t;
  const std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
  // The é has no Shift-JIS code, so this path survives only if SjisPath and NativePath undo each
  // other exactly.
  const std::string home = t.Path() + U8(u8"/José/home");
  std::filesystem::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(NativePath(ApplicationsFolder()), home + "/.local/share/applications");
  EXPECT_EQ(NativePath(ConfigHome()), home + "/.config");

  const std::string game = t.Path() + U8(u8"/café2/ゲーム");
  DesktopEntry e;
  e.name = "ゲーム";
  e.command = {SjisPath(game + "/Dungeon"), SjisPath(game + "/UNINST.UIS")};
  e.workFolder = SjisPath(game);
  ASSERT_TRUE(ForceFolders(ApplicationsFolder()));
  const std::string file = ApplicationsFolder() + "/game.desktop";
  ASSERT_TRUE(WriteDesktopEntry(file, e));
  std::string text;
  ASSERT_TRUE(ReadWholeFile(file, text));
  // Neither é nor the kana calls for quotes, so both arguments stand bare.
  EXPECT_NE(text.find("Exec=" + game + "/Dungeon " + game + "/UNINST.UIS\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Path=" + game + "\n"), std::string::npos) << text;
  if (std::system("command -v desktop-file-validate >/dev/null") == 0) {
    EXPECT_EQ(std::system(("desktop-file-validate '" + NativePath(file) + "'").c_str()), 0);
  }

  // Byte E9 at the end of a name starts a UTF-8 sequence that never continues, and FF occurs
  // nowhere in UTF-8.
  for (const std::string& latin1 : {t.Path() + "/caf\xE9", t.Path() + "/\xFF"}) {
    DesktopEntry bad = e;
    bad.command = {SjisPath(latin1 + "/Dungeon")};
    EXPECT_FALSE(WriteDesktopEntry(ApplicationsFolder() + "/bad.desktop", bad));
    // Starts again from the good entry, so that the work folder alone causes the refusal.
    bad = e;
    bad.workFolder = SjisPath(latin1);
    EXPECT_FALSE(WriteDesktopEntry(ApplicationsFolder() + "/bad.desktop", bad));
  }
  EXPECT_FALSE(std::filesystem::exists(home + "/.local/share/applications/bad.desktop"));
  // Only game.desktop is there: a refused entry leaves no temporary either.
  EXPECT_EQ(ListFolder(ApplicationsFolder()).size(), 1u);
  setenv("HOME", oldHome.c_str(), 1);
}
