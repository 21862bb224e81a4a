#include "platform/shell/Cp932.h"
#include "platform/shell/Files.h"
#include "testing/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

using tove_testing::U8;

using namespace tove_shell;

TEST(Cp932, ConvertsBothWaysLikeIconv) {
  // "ソポ" in Shift-JIS: trail bytes 0x5C and 0x7C.
  const std::string sjis = "\x83\x5C\x83\x7C" "abc";
  EXPECT_EQ(SjisToUtf8(sjis), U8(u8"ソポabc"));
  EXPECT_EQ(Utf8ToSjis(U8(u8"ソポabc")), sjis);
  // Literals of this build are CP932 already.
  EXPECT_EQ(std::string("ソポ"), std::string("\x83\x5C\x83\x7C"));
}

TEST(Cp932, BadBytesBecomeQuestionMarks) {
  EXPECT_EQ(SjisToUtf8(std::string("a\xA0z")), "a?z");
  EXPECT_EQ(Utf8ToSjis("a\xE2\x82z"), "a?z");
  EXPECT_EQ(SjisToUtf8(""), "");
}

TEST(Cp932, UpperCaseLeavesTrailBytesAlone) {
  // 0x83 0x61 is a double-byte character whose trail byte is 'a'.
  EXPECT_EQ(SjisUpper(std::string("ab\x83\x61" "c")), std::string("AB\x83\x61" "C"));
}

TEST(Cp932, CharLenStepsOverDoubleByteCharacters) {
  std::string s = "\x83\x5C\\";
  EXPECT_EQ(SjisCharLen(s, 0), 2u);
  EXPECT_EQ(SjisCharLen(s, 2), 1u);
  EXPECT_EQ(SjisCharLen(std::string("\x83"), 0), 1u);
}

// Paths go out to the system as the very bytes they came in as, whatever
// they hold; names Shift-JIS can hold keep the Shift-JIS form the stored
// files (registry, setup-file copies) always had; every name shows readably.
TEST(Cp932, PathsComeBackAsTheSameBytes) {
  struct Case {
    std::string native;
    bool shiftJis;  // Shift-JIS holds every character
    bool utf8;
  };
  const Case cases[] = {
      {U8(u8"/tmp/x/café/ゲーム"), false, true},
      {U8(u8"/home/José/game"), false, true},
      {U8(u8"/home/Müller/ß/ñ"), false, true},
      {U8(u8"/srv/\xF0\x9F\x8E\xAE/save0.dat"), false, true},  // an emoji
      {std::string("/raw/caf\xE9/\xFF\x80/x"), false, false},  // Latin-1 and stray bytes: no UTF-8
      {U8(u8"/srv/ゲーム/フォルダ/ソ表"), true, true},          // trail bytes 0x5C among them
      {"/opt/My Game/a-b_c.d", true, true},
      {"/a\\b", false, true},  // a backslash in a name is no separator here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.native);
    const std::string path = PathFromNative(c.native);
    EXPECT_EQ(PathToNative(path), c.native);
    EXPECT_EQ(NativePath(SjisPath(c.native)), c.native);
    EXPECT_EQ(path.find('?'), std::string::npos);
    EXPECT_EQ(IsUtf8(c.native), c.utf8);
    EXPECT_EQ(PathHasUtf8Form(path), c.utf8);
    if (c.shiftJis) {
      EXPECT_EQ(path, Utf8ToSjis(c.native));  // the stored form of old
    }
    // A path shows as its characters; only bytes that are no UTF-8 show as U+FFFD.
    if (c.utf8) {
      EXPECT_EQ(SjisToUtf8(path), c.native);
    }
    // The installer splits a path on its '/' and '\\' characters: only real
    // separators count.
    std::size_t separators = 0;
    for (std::size_t i = 0; i < path.size(); i += SjisCharLen(path, i))
      if (path[i] == '/' || path[i] == '\\') ++separators;
    EXPECT_EQ(separators, static_cast<std::size_t>(std::count(c.native.begin(), c.native.end(), '/')));
  }
  EXPECT_EQ(SjisToUtf8(PathFromNative("/raw/caf\xE9")), "/raw/caf\xEF\xBF\xBD");
  // The program's own Shift-JIS text goes out as it did.
  EXPECT_EQ(PathToNative("\x83\x5C\x83\x7C"), U8(u8"ソポ"));
}

TEST(Cp932, Utf8CheckRefusesWhatNoUtf8Is) {
  for (const char* bad : {"\x80", "\xC0\xAF", "\xC3", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xFE"})
    EXPECT_FALSE(IsUtf8(bad)) << bad;
  for (const std::string& good : {std::string(), U8(u8"é"), U8(u8"\uFFFD"), U8(u8"\U0010FFFF"), U8(u8"ゲーム")})
    EXPECT_TRUE(IsUtf8(good)) << good;
}
