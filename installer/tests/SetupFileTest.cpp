/*
 * Checks how setup text becomes the installer's global tables, in three layers. The SetupIni tests
 * give TSetupIni raw bytes and look at lines, keys, numbers and the rewritten text. The SetupText
 * tests pass such an object to ReadSetupText and inspect Settings and the row tables, which are
 * globals and so are reset before each test. The last test covers ReadSetupFile and its choice of
 * the file to read, which needs the sandbox's folders.
 */
#include "installer/SetupFile.h"

#include <gtest/gtest.h>

#include "installer/SystemAPI.h"
#include "installer/tests/InstallerFixture.h"

namespace {

// Parses text held in memory, so a test can choose the exact bytes, such as a lone CR or half of a
// double-byte character.
TSetupIni Ini(const std::string& text) {
  TSetupIni ini;
  ini.LoadFromText(text);
  return ini;
}

class SetupText : public ::testing::Test {
 protected:
  // Settings and the row tables outlive a test; without this reset, rows and flags from an earlier
  // one could answer for the defaults.
  void SetUp() override { ResetSetupData(); }
  void Read(const std::string& text) { ReadSetupText(Ini(text)); }
};

}  // namespace

TEST(SetupIni, KeysSectionsAndLines) {
  TSetupIni ini = Ini(
      "ignored=before any section\r\n"
      "[Install]\r\n"
      "softname=first\r\n"
      "SoftName=second\r\n"
      "Title =blank before equals\r\n"
      " License=blank before key\r\n"
      "\x85=key=pair\r\n"  // 85 3D is one character: the key's '=' is the next one
      "; a comment\r\n"
      "\r\n"
      "[Install\r\n"  // no closing bracket: an ordinary line
      "Value=a=b\r"
      "Cr=only\n"
      "Lf=only\n"
      "[ install ]\n"
      "Other=1\n"
      "[INSTALL]\n"
      "Later=ignored\n");
  // Lookup ignores case and the first matching line wins, so "SoftName=second" is never returned.
  EXPECT_EQ(ini.ReadString("install", "SOFTNAME", "-"), "first");
  // Blanks around a key belong to it: the line's key is "Title " with its blank, which "Title"
  // does not match.
  EXPECT_EQ(ini.ReadString("Install", "Title", "-"), "-");
  EXPECT_EQ(ini.ReadString("Install", "License", "-"), "-");
  EXPECT_EQ(ini.ReadString("Install", "Value", "-"), "a=b");
  EXPECT_EQ(ini.ReadString("Install", "\x85=key", "-"), "pair");
  EXPECT_EQ(ini.ReadString("Install", "Cr", "-"), "only");
  EXPECT_EQ(ini.ReadString("Install", "Lf", "-"), "only");
  // Of two sections whose names differ only in case, the first answers; keys under [INSTALL] are
  // not merged into [Install].
  EXPECT_EQ(ini.ReadString("Install", "Later", "-"), "-");
  // Blanks inside the brackets count as well, so "[ install ]" is a section of its own.
  EXPECT_EQ(ini.ReadString(" install ", "Other", "-"), "1");
  EXPECT_EQ(ini.ReadString("Install", "ignored", "-"), "-");
  // Whole keys only: neither a key's start nor a longer key answers.
  EXPECT_EQ(ini.ReadString("Install", "Soft", "-"), "-");
  EXPECT_EQ(ini.ReadString("Install", "SoftNames", "-"), "-");
  // The nine are the eight lines with a key, softname counted twice, and the unclosed "[Install"
  // line. The comment and the empty line are left out.
  EXPECT_EQ(ini.ReadSection("Install").size(), 9u);
}

TEST(SetupIni, NulEndsTheText) {
  // The length is given because a plain literal would already end at the NUL when the string is
  // built; 13 bytes include the "L=w" line after it.
  TSetupIni ini = Ini(std::string("[A]\nK=v\0\nL=w\n", 13));
  EXPECT_EQ(ini.ReadString("A", "K", "-"), "v");
  EXPECT_EQ(ini.ReadString("A", "L", "-"), "-");
}

TEST(SetupIni, NumbersAndFlags) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {"12", 12},   {"  12", 12},        {"-5", -5},      {"+7", 7},         {"$400", 1024}, {"0x400", 1024},
      {"0X1f", 31}, {"$FFFFFFFF", -1},   {"12KB", 99},    {"", 99},          {" ", 99},      {"1 ", 99},
      {"0x", 99},   {"2147483647", 2147483647},           {"2147483648", 99}, {"-2147483648", -2147483647 - 1},
      {"$1FFFFFFFF", 99},
  };
  // A result of 99 means the text was refused. Leading blanks are accepted, but anything after the
  // digits is not, so "12KB" and "1 " fail. Hexadecimal may fill all 32 bits, which makes
  // $FFFFFFFF -1, while $1FFFFFFFF needs 33 and decimal 2147483648 is one above the largest int.
  for (const Case& c : cases) {
    TSetupIni ini = Ini(std::string("[S]\nN=") + c.text + "\n");
    EXPECT_EQ(ini.ReadInteger("S", "N", 99), c.expected) << '"' << c.text << '"';
  }
  TSetupIni ini = Ini("[S]\nA=0\nB=2\nC=x\n");
  EXPECT_FALSE(ini.ReadBool("S", "A", true));
  EXPECT_TRUE(ini.ReadBool("S", "B", false));
  EXPECT_TRUE(ini.ReadBool("S", "C", true));
  EXPECT_FALSE(ini.ReadBool("S", "Missing", false));
}

TEST(SetupIni, SectionBracketIsAWholeCharacter) {
  // 0x83 0x5D is a double-byte character ending in the byte of ']'.
  TSetupIni ini = Ini("[A]\n[B\x83\x5D\nK=v\n");
  // A search for the bare byte 0x5D would close the bracket here and open a section "B\x83". The
  // line stays an ordinary one in [A] instead, which is why K is found there.
  EXPECT_FALSE(ini.SectionExists("B\x83"));
  EXPECT_EQ(ini.ReadString("A", "K", "-"), "v");
}

TEST(SetupIni, RewriteKeepsSectionsDropsCommentsAndUsesCrLf) {
  TSetupIni ini = Ini("; head\n[Install]\nSoftName=x\n;c\nPackegeMethod=1\n[File]\na=1\n[file]\nb=2\n");
  // An existing key is found without regard to case and replaced in its place, taking the spelling
  // of the call.
  ini.WriteString("Install", "packegemethod", "2");
  // A section that does not exist yet is added at the end of the text.
  ini.WriteString("UnInstall", "InstalledFolder", "/opt/x");
  // The new key joins the first [File]; the later [file] stays separate and unchanged.
  ini.WriteString("File", "c", "3");
  EXPECT_EQ(ini.Text(),
            "[Install]\r\nSoftName=x\r\npackegemethod=2\r\n\r\n"
            "[File]\r\na=1\r\nc=3\r\n\r\n"
            "[file]\r\nb=2\r\n\r\n"
            "[UnInstall]\r\nInstalledFolder=/opt/x\r\n\r\n");
}

TEST_F(SetupText, InstallDefaults) {
  // Only the name is given, so the other values checked below are what a setup file gets by
  // leaving a key out.
  Read("[Install]\nsoftname=Game\n");
  EXPECT_EQ(Settings.SoftName, "Game");
  EXPECT_EQ(Settings.Title, "インストーラへようこそ");
  EXPECT_EQ(Settings.RunProgramMessage, "プログラムの実行(&R)");
  EXPECT_EQ(Settings.InstallVersion, 31);
  EXPECT_EQ(Settings.PackegeMethod, 1);
  EXPECT_TRUE(Settings.UnInstall);
  EXPECT_TRUE(Settings.ConfirmationGroupAuto);
  EXPECT_TRUE(Settings.LogoStretch);
  EXPECT_TRUE(SFFileNoDelete);
  EXPECT_FALSE(UninstallRegistry);
  EXPECT_TRUE(ShowCopyright);
  EXPECT_EQ(Settings.FileCount, 0);
}

TEST_F(SetupText, InstallValues) {
  // LogoNoResize and NoCopyright2 are stored the other way round: 1 in the text turns LogoStretch
  // and ShowCopyright off.
  Read("[Install]\nInstallSizeInt=0x400\nLogoNoResize=1\nNoCopyright2=1\nTitle=T\n[UnInstallOption]\nRegistry=1\n"
       "SFFileNoDelete=0\n[LicenseInfo]\nUseLicenseInfo=1\nPublisher=P\n");
  EXPECT_EQ(Settings.InstallSizeInt, 1024);
  EXPECT_FALSE(Settings.LogoStretch);
  EXPECT_FALSE(ShowCopyright);
  EXPECT_TRUE(UninstallRegistry);
  EXPECT_FALSE(SFFileNoDelete);
  EXPECT_TRUE(SupportInfo.UseLicenseInfo);
  EXPECT_EQ(SupportInfo.Publisher, "P");
  // A size that is no number gives 0 and does not keep the 1024 of the read before.
  Read("[Install]\nInstallSizeInt=12KB\n");
  EXPECT_EQ(Settings.InstallSizeInt, 0);
}

TEST_F(SetupText, ResetEmptiesEveryRowRead) {
  Read("[File]\na.txt=%INSTALLDIR%|sub|1\nb.txt=|x\n"
       "[StartMenuItem]\nGame=|game.exe|-w|0|2\n"
       "[Registry]\nv=1|Software\\Co\\App\\Value|0|1|2\n"
       "[DeleteKey]\nk=0|Software\\Co\n"
       "[RunProgram]\nr=w|run.sh|-x|1|1|3\n");
  ASSERT_EQ(Settings.FileCount, 2);
  ASSERT_EQ(Settings.StartMenuCount + Settings.RegistryCount + Settings.DeleteKeyCount + Settings.RunProgramCount, 4);
  ASSERT_EQ(RunPrograms[0].FileName, "run.sh");
  ResetSetupData();
  EXPECT_EQ(Settings.FileCount + Settings.StartMenuCount + Settings.RegistryCount + Settings.DeleteKeyCount +
                Settings.RunProgramCount,
            0);
  // The rows are examined although the counts are already 0, since a stale row would show up again
  // once a later read raised the count.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(FileInfos[i].SourceName, "") << i;
    EXPECT_EQ(FileInfos[i].SubFolder, "") << i;
    EXPECT_EQ(FileInfos[i].OSMask, 31) << i;
  }
  EXPECT_EQ(StartMenus[0].TargetFile, "");
  // An empty row is not all zeros: the folder kind returns to 1, the data size to 4 and the root
  // to 2.
  EXPECT_EQ(StartMenus[0].FolderKind, 1);
  EXPECT_EQ(RegistryItems[0].Key, "");
  EXPECT_EQ(RegistryItems[0].DataSize, 4);
  EXPECT_EQ(DeleteRegistryKeys[0].Key, "");
  EXPECT_EQ(DeleteRegistryKeys[0].RootKey, 2);
  EXPECT_EQ(RunPrograms[0].FileName, "");
  EXPECT_EQ(RunPrograms[0].ShowMode, 0);
}

TEST_F(SetupText, FileEntries) {
  Read("[File]\n"
       "data\\a?b.txt=%INSTALLDIR%|sub?x|1|Shown|0|0|7|dest?.txt\n"
       "plain.txt\n"
       "dup.txt=|one\n"
       "dup.txt=|two\n"
       "data\\ソ=|ポ|x\n"
       "[File]\n"
       "later.txt=|\n");
  // The second [File] section adds nothing, so later.txt is not among the five.
  ASSERT_EQ(Settings.FileCount, 5);
  const TFileInfo& a = FileInfos[0];
  // The folder part of the key is dropped, and "?" is turned into "=", a character that would
  // otherwise end the key.
  EXPECT_EQ(a.SourceName, "a=b.txt");
  EXPECT_EQ(a.BaseFolder, "%INSTALLDIR%");
  EXPECT_EQ(a.SubFolder, "sub=x");
  EXPECT_EQ(a.AskOverwrite, 1);
  EXPECT_EQ(a.DisplayName, "Shown");
  EXPECT_EQ(a.OSMask, 7);
  EXPECT_EQ(a.DestName, "dest=.txt");
  // A line without "=" has no key and takes the default value "|||".
  EXPECT_EQ(FileInfos[1].SourceName, "");
  EXPECT_EQ(FileInfos[1].DestName, "");
  EXPECT_EQ(FileInfos[1].OSMask, 31);
  EXPECT_EQ(FileInfos[1].AskOverwrite, 0);
  // A key twice: two entries, both with the first line's value.
  EXPECT_EQ(FileInfos[2].SubFolder, "one");
  EXPECT_EQ(FileInfos[3].SubFolder, "one");
  // Trail bytes 0x5C and 0x7C split nothing; "x" is no number.
  EXPECT_EQ(FileInfos[4].SourceName, "ソ");
  EXPECT_EQ(FileInfos[4].SubFolder, "ポ");
  EXPECT_EQ(FileInfos[4].AskOverwrite, 0);
}

TEST_F(SetupText, StartMenuRegistryDeleteKeyRunProgram) {
  Read("[StartMenuItem]\n"
       "1=Game|dir\\game?.exe|-x|0\n"
       "2=Tools\\Editor|editor|a|3|2|%InstallDir%\\w?d\n"
       "[Registry]\n"
       "1=data|Software\\Co\\App\\Value|0|1|2\n"
       "2=d|Sub\\Name\n"
       "3=d|Software\\ソ\\ポ\n"
       "[DeleteKey]\n"
       "1=0|Software\\a?b\n"
       "2=nothing\n"
       "[RunProgram]\n"
       "1=%INSTALLDIR%|game.exe|a?b|1|1|2\n");
  ASSERT_EQ(Settings.StartMenuCount, 2);
  // Here the target loses its folder, has "?" turned into "=" and is put in capitals:
  // "dir\game?.exe" becomes "GAME=.EXE".
  EXPECT_EQ(StartMenus[0].TargetFile, "GAME=.EXE");
  EXPECT_EQ(StartMenus[0].FolderKind, 0);
  EXPECT_EQ(StartMenus[1].Name, "Tools\\Editor");
  EXPECT_EQ(StartMenus[1].WorkFolder, "%InstallDir%\\w=d");
  EXPECT_EQ(StartMenus[1].ShowMode, 2);
  EXPECT_TRUE(AllShortcutsOutsideGroup);  // kinds 0 and 3 only

  ASSERT_EQ(Settings.RegistryCount, 3);
  // The path is split from its right end: the last part is the value name, the one before it the
  // subkey, and whatever is left the key.
  EXPECT_EQ(RegistryItems[0].Key, "Software\\Co");
  EXPECT_EQ(RegistryItems[0].SubKey, "App");
  EXPECT_EQ(RegistryItems[0].ValueName, "Value");
  EXPECT_EQ(RegistryItems[0].RootKey, 0);
  EXPECT_EQ(RegistryItems[0].ValueType, 1);
  EXPECT_EQ(RegistryItems[0].DataSize, 2);
  // "Sub\Name" has only two parts, so the key stays empty, and the fields left out fall back to
  // root 2 and size 4.
  EXPECT_EQ(RegistryItems[1].Key, "");
  EXPECT_EQ(RegistryItems[1].SubKey, "Sub");
  EXPECT_EQ(RegistryItems[1].RootKey, 2);
  EXPECT_EQ(RegistryItems[1].DataSize, 4);
  EXPECT_EQ(RegistryItems[2].SubKey, "ソ");
  EXPECT_EQ(RegistryItems[2].ValueName, "ポ");

  ASSERT_EQ(Settings.DeleteKeyCount, 2);
  EXPECT_EQ(DeleteRegistryKeys[0].RootKey, 0);
  EXPECT_EQ(DeleteRegistryKeys[0].Key, "Software\\a=b");
  // "nothing" is no root number and no key follows it, so the row still counts, with the default
  // root 2 and an empty key.
  EXPECT_EQ(DeleteRegistryKeys[1].RootKey, 2);
  EXPECT_EQ(DeleteRegistryKeys[1].Key, "");

  ASSERT_EQ(Settings.RunProgramCount, 1);
  EXPECT_EQ(RunPrograms[0].Parameters, "a=b");
  EXPECT_EQ(RunPrograms[0].Run, 1);
  EXPECT_EQ(RunPrograms[0].ShowMode, 2);
}

TEST_F(SetupText, GroupKindsClearTheOutsideFlag) {
  // One row of another kind is enough: kind 0 alone would leave the flag set, kind 5 clears it.
  Read("[StartMenuItem]\n1=a|a|x|0\n2=b|b|x|5\n");
  EXPECT_FALSE(AllShortcutsOutsideGroup);
}

TEST_F(SetupText, TablesNeverOverflow) {
  std::string text = "[StartMenuItem]\n";
  // Ten rows more than the table holds; those past the limit are dropped and the count stops at
  // kMaxStartMenus.
  for (int i = 0; i < kMaxStartMenus + 10; ++i) text += "k" + std::to_string(i) + "=n|t\n";
  Read(text);
  EXPECT_EQ(Settings.StartMenuCount, kMaxStartMenus);
}

TEST(OSMask, Masks) {
  struct Case {
    int mask;
    int bit;
    bool unsupported;
  } cases[] = {
      {31, 2, false}, {31, 16, false}, {0, 2, true},  {32, 2, true}, {33, 1, true}, {3, 1, false},
      {3, 2, false},  {3, 4, true},    {2, 2, false}, {2, 1, true},  {4, 4, false}, {4, 8, true},
      {8, 8, false},  {8, 4, true},    {-1, 2, true},
  };
  // The mask must contain the running system's bit, as 3 does for 1 and 2 but not for 4. Having
  // the bit is not enough outside the range up to 31: 33 is refused on bit 1 and -1 on bit 2.
  for (const Case& c : cases) {
    SetRunningOSBit(c.bit);
    EXPECT_EQ(IsOSUnsupported(c.mask), c.unsupported) << c.mask << " on " << c.bit;
  }
  // The bit is global and outlives this test, so it goes back to 2, the value the sandbox sets
  // too.
  SetRunningOSBit(2);
}

class SetupFileChoice : public InstallerSandbox {};

TEST_F(SetupFileChoice, BesideOrArgument) {
  // The package folder is still without UNINST.UIS, and with no argument there is nothing else to
  // read.
  EXPECT_FALSE(ReadSetupFile("", false));
  WriteFile(package + "/UNINST.UIS", "[Install]\nSoftName=beside\n");
  EXPECT_TRUE(ReadSetupFile("", false));
  EXPECT_EQ(Settings.SoftName, "beside");
  EXPECT_EQ(SetupFilePath, package + "/UNINST.UIS");
  // A named file that is missing is a failure; the UNINST.UIS beside the installer does not stand
  // in for it.
  EXPECT_FALSE(ReadSetupFile(tmp.Path() + "/none.uis", true));
  WriteFile(tmp.Path() + "/other.uis", "[Install]\nSoftName=other\n");
  // Quotes around the argument are removed before the file is opened.
  EXPECT_TRUE(ReadSetupFile("\"" + tmp.Path() + "/other.uis\"", true));
  EXPECT_EQ(Settings.SoftName, "other");
}
