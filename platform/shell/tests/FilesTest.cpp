#include "platform/shell/Files.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/shell/Cp932.h"
#include "platform/shell/ShellFolders.h"
#include "testing/TempGameFolder.h"
#include "testing/Utf8.h"

using tove_testing::U8;

using namespace tove_shell;

namespace {
void Write(const std::string& native, const std::string& bytes) { std::ofstream(native, std::ios::binary) << bytes; }
std::string Read(const std::string& native) {
  std::ifstream f(native, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
}  // namespace

TEST(NativePath, BackslashesOnWholeCharactersOnly) {
  // "ソ" has a 0x5C trail byte that must survive.
  EXPECT_EQ(NativePath("/tmp\\a\\ソ"), U8(u8"/tmp/a/ソ"));
  EXPECT_EQ(SlashPath("a\\b"), "a/b");
}

TEST(Files, FoldersAreMadeAndRemovedOnlyWhenEmpty) {
  tove_testing::TempGameFolder t;
  std::string deep = SjisPath(t.Path()) + "\\a\\ソ\\c";
  ASSERT_TRUE(ForceFolders(deep));
  EXPECT_TRUE(FolderExists(deep));
  EXPECT_TRUE(std::filesystem::is_directory(t / U8(u8"a/ソ/c")));
  Write(t / U8(u8"a/ソ/c/f.txt"), "x");
  EXPECT_FALSE(RemoveEmptyFolder(deep));
  EXPECT_TRUE(DeleteFilePath(deep + "\\f.txt"));
  EXPECT_TRUE(RemoveEmptyFolder(deep));
  EXPECT_FALSE(FolderExists(deep));
  EXPECT_FALSE(DeleteFilePath(SjisPath(t.Path()) + "/a"));  // never a folder
}

TEST(Files, CopyReplacesThroughTemporaryFile) {
  tove_testing::TempGameFolder t;
  for (size_t size : {size_t(0), size_t(1), size_t(32767), size_t(32768), size_t(32769), size_t(100000)}) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7);
    Write(t / "src", data);
    ::chmod((t / "src").c_str(), 0751);
    Write(t / "dst", "old contents");
    int pumps = 0;
    ASSERT_EQ(CopyFileReplacing(t / "src", t / "dst", 32768, [&] { ++pumps; }), CopyResult::Copied);
    EXPECT_EQ(Read(t / "dst"), data);
    // A block is pumped before each read: full blocks plus the short last read.
    EXPECT_EQ(pumps, static_cast<int>(size / 32768 + 1)) << size;
    EXPECT_EQ(FileWriteTime(t / "src"), FileWriteTime(t / "dst"));
    struct stat st;
    ::stat((t / "dst").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0751u);
  }
  // Only src and dst are left: no temporary file stays behind.
  EXPECT_EQ(ListFolder(SjisPath(t.Path())).size(), 2u);
}

TEST(Files, FailedCopyLeavesTheTargetAlone) {
  tove_testing::TempGameFolder t;
  Write(t / "dst", "keep");
  EXPECT_EQ(CopyFileReplacing(t / "missing", t / "dst", 32768, nullptr), CopyResult::SourceMissing);
  EXPECT_EQ(Read(t / "dst"), "keep");
  Write(t / "src", "new");
  EXPECT_EQ(CopyFileReplacing(t / "src", t / "nofolder/dst", 32768, nullptr), CopyResult::CannotCreate);
  // A source that cannot be read through (a folder) is no source.
  EXPECT_EQ(CopyFileReplacing(t.Path(), t / "dst", 32768, nullptr), CopyResult::SourceMissing);
  EXPECT_EQ(ListFolder(SjisPath(t.Path())).size(), 2u);
}

// A copy killed between its first block and its rename leaves a temporary
// that a later run must know by name, and nothing else may be taken for one.
TEST(Files, StaleTemporariesAreKnownByName) {
  tove_testing::TempGameFolder t;
  std::string left;
  Write(t / "src", std::string(70000, 'a'));
  // Stop the copy in its second block by throwing out of the pump: the
  // temporary stays, as after a kill.
  int pumps = 0;
  try {
    CopyFileReplacing(t / "src", t / "game.bin", 32768, [&] {
      if (++pumps == 2) throw 1;
    });
  } catch (int) {
  }
  for (const FolderEntry& e : ListFolder(SjisPath(t.Path())))
    if (e.name != "src") left = e.name;
  EXPECT_TRUE(IsTemporaryName(left)) << left;
  EXPECT_EQ(left.rfind(".game.bin.tove-part-", 0), 0u) << left;
  struct Case {
    const char* name;
    bool temporary;
  } cases[] = {
      {".a.tove-part-Qx81Zk", true},   {".UNINST.UIS.tove-part-000000", true},
      {".tove-part-abcdef", false},    // no target name
      {"a.tove-part-abcdef", false},   // not hidden
      {".a.tove-part-abcde", false},   // five letters
      {".a.tove-part-abc_ef", false},  // not mkstemp's letters
      {".a.tove-part-abcdefg", false}, {".a.XXXXXX", false}, {".bashrc", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsTemporaryName(c.name), c.temporary) << c.name;
    Write(t / c.name, "x");
  }
  ::mkdir((t / ".b.tove-part-folder").c_str(), 0755);  // a folder is never one
  EXPECT_EQ(RemoveStaleTemporaries(SjisPath(t.Path())), 3);
  for (const Case& c : cases) EXPECT_EQ(PathExists(SjisPath(t / c.name)), !c.temporary) << c.name;
  EXPECT_FALSE(PathExists(SjisPath(t / left)));
  EXPECT_TRUE(FolderExists(SjisPath(t / ".b.tove-part-folder")));
}

TEST(Files, ReadOnlyAndTimes) {
  tove_testing::TempGameFolder t;
  Write(t / "f", "x");
  ::chmod((t / "f").c_str(), 0444);
  EXPECT_TRUE(IsReadOnlyFile(t / "f"));
  EXPECT_TRUE(ClearReadOnly(t / "f"));
  EXPECT_FALSE(IsReadOnlyFile(t / "f"));
  ASSERT_TRUE(SetFileWriteTime(t / "f", 1000000000LL * 1234567 + 89));
  EXPECT_EQ(FileWriteTime(t / "f"), 1000000000LL * 1234567 + 89);
  EXPECT_EQ(FileSize(t / "f"), 1);
  EXPECT_EQ(FileSize(t / "nothing"), -1);
}

TEST(Files, FreeSpaceOfMissingFolderIsItsParents) {
  tove_testing::TempGameFolder t;
  EXPECT_GT(FreeBytes(t / "not/yet/made"), 0);
  // Same file system; other programs may write meanwhile, so only roughly equal.
  EXPECT_LT(std::llabs(FreeBytes(t / "not/yet/made") - FreeBytes(t.Path())), 256LL << 20);
  EXPECT_FALSE(MountPointOf(t / "x").empty());
}

TEST(ShellFolders, FollowXdgAndHome) {
  tove_testing::TempGameFolder t;
  std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", t.Path().c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(ConfigHome(), t.Path() + "/.config");
  EXPECT_EQ(ApplicationsFolder(), t.Path() + "/.local/share/applications");
  EXPECT_EQ(AutostartFolder(), t.Path() + "/.config/autostart");
  EXPECT_EQ(WindowsFolder(), t.Path() + "/.local/lib/tove-setup");
  EXPECT_EQ(DesktopFolder(), t.Path() + "/Desktop");
  std::filesystem::create_directories(t / ".config");
  Write(t / ".config/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  EXPECT_EQ(DesktopFolder(), t.Path() + "/Schreibtisch");
  setenv("XDG_DATA_HOME", (t / "data").c_str(), 1);
  EXPECT_EQ(ApplicationsFolder(), t.Path() + "/data/applications");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", oldHome.c_str(), 1);
}

// A folder typed as a shell takes it: "~" and "~/..." are $HOME, "~name"
// that user's home from the password database; "~" anywhere else, and the
// name of no user, stay as typed.
TEST(ShellFolders, HomeIsExpandedAsAShellExpandsIt) {
  tove_testing::TempGameFolder t;
  std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
  const std::string home = t.Path() + U8(u8"/José");
  setenv("HOME", home.c_str(), 1);
  const struct passwd* me = getpwuid(getuid());
  ASSERT_NE(me, nullptr);
  const std::string user = me->pw_name, userHome = me->pw_dir;
  struct Case {
    std::string typed, expanded;  // UTF-8
  } cases[] = {
      {"~", home},
      {"~/", home + "/"},
      {U8(u8"~/Jeux/Донжон ゲーム"), home + U8(u8"/Jeux/Донжон ゲーム")},
      {"~" + user, userHome},
      {"~" + user + "/games", (userHome == "/" ? "" : userHome) + "/games"},
      {"~no-such-user-of-tove/x", "~no-such-user-of-tove/x"},
      {"Spiele/~/x", "Spiele/~/x"},
      {"/opt/~", "/opt/~"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PathToNative(ExpandHome(PathFromNative(c.typed))), c.expanded) << c.typed;
  // A home of "/" gives no "//".
  setenv("HOME", "/", 1);
  EXPECT_EQ(ExpandHome("~/x"), "/x");
  EXPECT_EQ(ExpandHome("~"), "/");
  setenv("HOME", oldHome.c_str(), 1);
}
