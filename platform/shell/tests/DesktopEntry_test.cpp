/*
 * Checks the text of a desktop entry, the file written from it and the splitting of command lines,
 * using a TempDir that is removed when the test ends.
 */
#include "platform/shell/DesktopEntry.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/shell/Cp932.h"
#include "platform/shell/tests/TempDir.h"

using namespace tove_shell;

TEST(DesktopEntry, QuotesExecArgumentsAndPassesTheValidator) {
  TempDir t;
  DesktopEntry e;
  e.name = "ダンジョン ソ";
  e.comment = "テスト";
  e.command = {t.path() + "/My Game/Dungeon", "100%", "a\"b", "$HOME", "plain"};
  // The backslash before the folder name must come out as a slash in the Path line.
  e.workFolder = t.path() + "\\My Game";
  std::string text = DesktopEntryText(e);
  EXPECT_NE(text.find(U8(u8"Name=ダンジョン ソ\n")), std::string::npos) << text;
  // In the file the dollar sign follows two backslashes: one quotes it for Exec, the other escapes
  // that backslash in the string value.
  EXPECT_NE(text.find("Exec=\"" + t.path() + "/My Game/Dungeon\" 100%% \"a\\\\\"b\" \"\\\\$HOME\" plain\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Path=" + t.path() + "/My Game\n"), std::string::npos) << text;
  std::string file = t / "game.desktop";
  ASSERT_TRUE(WriteDesktopEntry(file, e));
  if (std::system("command -v desktop-file-validate >/dev/null") == 0) {
    EXPECT_EQ(std::system(("desktop-file-validate '" + file + "'").c_str()), 0);
  }
}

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
  // Runs of spaces part arguments only once, so "a b  c" gives three.
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}
