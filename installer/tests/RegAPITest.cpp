/*
 * Checks the numbered-root registry routines by writing through them and reading back, partly
 * through the platform's own RegQueryValue. The writers take the key in two parts, so "Software\T"
 * and "K" end up at "Software\T\K", with root 2 meaning the current user. The sandbox gives each
 * test a temporary home, so values written by one test are not there for the next.
 */
#include "installer/RegAPI.h"

#include <gtest/gtest.h>

#include "installer/tests/InstallerFixture.h"

class RegRoutines : public InstallerSandbox {};

TEST_F(RegRoutines, TypesAndDefaults) {
  RegistryWriteString(2, "Software\\T", "K", "s", "text");
  // The DWORD keeps the bit pattern of a negative number: -2 is read back as 0xFFFFFFFE.
  RegistryWriteInteger(2, "Software\\T", "K", "d", -2);
  // 258 is 0x0102; stored in two bytes, low byte first, it becomes 02 01.
  RegistryWriteBinaryInteger(2, "Software\\T", "K", "b", 258, 2);
  RegistryWriteBool(2, "Software\\T", "K", "f", 0x81);
  RegValue v;
  ASSERT_TRUE(RegQueryValue(RegRoot::CurrentUser, "Software\\T\\K", "d", v));
  EXPECT_EQ(v, RegValue::Dword(0xFFFFFFFEu));
  ASSERT_TRUE(RegQueryValue(RegRoot::CurrentUser, "Software\\T\\K", "b", v));
  EXPECT_EQ(v, RegValue::Binary({0x02, 0x01}));
  ASSERT_TRUE(RegQueryValue(RegRoot::CurrentUser, "Software\\T\\K", "f", v));
  EXPECT_EQ(v, RegValue::Dword(1));
  EXPECT_EQ(RegistryReadString(2, "Software\\T", "K", "s", "def"), "text");
  EXPECT_EQ(RegistryReadString(2, "Software\\T", "K", "d", "def"), "def");  // a DWORD is no text
  EXPECT_EQ(RegistryReadString(2, "Software\\T", "K", "none", "def"), "def");
  EXPECT_EQ(RegistryReadString(0, "Software\\T", "K", "s", "def"), "def");
}

TEST_F(RegRoutines, RootFourWritesUnderCurrentUser) {
  RegistryWriteString(4, "Software\\T", "K", "s", "x");
  EXPECT_TRUE(RegKeyExists(RegRoot::CurrentUser, "Software\\T\\K"));
  EXPECT_FALSE(RegKeyExists(RegRoot::DynData, "Software\\T\\K"));
  EXPECT_TRUE(RegistryKeyExists(2, "\\Software\\T"));
}

TEST_F(RegRoutines, DeleteKeyNeverTakesARoot) {
  RegistryWriteString(2, "Software\\T\\A", "B", "s", "x");
  RegistryWriteString(2, "Other", "K", "s", "x");
  RegistryDeleteKey(2, "\\");
  RegistryDeleteKey(2, "");
  EXPECT_TRUE(RegistryKeyExists(2, "Other\\K"));
  // Key names match without regard to case, and the keys below go too, here A\B.
  RegistryDeleteKey(2, "software\\t");
  EXPECT_FALSE(RegistryKeyExists(2, "Software\\T\\A\\B"));
  EXPECT_TRUE(RegistryKeyExists(2, "Other\\K"));
  RegistryDeleteValue(2, "Other\\K", "s");
  EXPECT_EQ(RegistryReadString(2, "Other", "K", "s", "gone"), "gone");
  RegistryDeleteValue(2, "Missing", "s");  // nothing happens
}

TEST_F(RegRoutines, UnwritableStoreRaisesAnErrorNamingTheValue) {
  // Nothing can create a folder under /proc, not even root, so the write fails whoever runs the
  // test.
  RegSetStoreFolder("/proc/no-such-folder");
  try {
    RegistryWriteString(2, "Software", "K", "MyValue", "x");
    FAIL() << "no error";
  } catch (const ERegistryError& e) {
    EXPECT_NE(std::string(e.what()).find("MyValue"), std::string::npos);
  }
}
