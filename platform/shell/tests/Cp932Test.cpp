#include "platform/shell/Cp932.h"
#include "testing/Utf8.h"

#include <gtest/gtest.h>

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
