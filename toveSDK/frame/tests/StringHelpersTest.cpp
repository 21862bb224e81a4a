// Shift-JIS helpers: trimming, wide conversion, character codes, "@@",
// replacing and byte budgets.
#include "toveSDK/frame/StringHelpers.h"

#include <gtest/gtest.h>

TEST(StrTrim, BoundDecidesWhatGoes) {
  std::string s = "  abc \t\r\n";
  StrTrimRight(s, 0x20);
  EXPECT_EQ(s, "  abc");
  StrTrimLeft(s, 0x20);
  EXPECT_EQ(s, "abc");
  std::string t = "abc  \r\n";
  StrTrimRight(t, 0x1F);
  EXPECT_EQ(t, "abc  ");
  std::string all = " \t ";
  StrTrimRight(all, 0x20);
  EXPECT_EQ(all, "");
  std::string jp = "ソ\r\n";  // second byte 0x5C is above any bound
  StrTrimRight(jp, 0x20);
  EXPECT_EQ(jp, "ソ");
}

// Trimming looks at bytes only: a stray lead byte (0x81 with nothing valid
// after it) does not shield the blank or the line end that follows it.
TEST(StrTrim, WorksOnBytesNotCharacters) {
  struct Case {
    const char* in;
    unsigned char bound;
    bool right;
    const char* out;
  };
  const Case cases[] = {
      {"ab\x81 ", 0x20, true, "ab\x81"},      {"ab\x81\r\n", 0x1F, true, "ab\x81"},
      {"ab\x81 ", 0x1F, true, "ab\x81 "},     {"\x81 ", 0x20, true, "\x81"},
      {" \x81 a", 0x20, false, "\x81 a"},     {"\t\x81", 0x20, false, "\x81"},
      {"\x81\x40 ", 0x20, true, "\x81\x40"}, {"\x20\x20", 0x20, false, ""},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    if (c.right) {
      StrTrimRight(s, c.bound);
    } else {
      StrTrimLeft(s, c.bound);
    }
    EXPECT_EQ(s, c.out) << c.in << (c.right ? " right " : " left ") << int{c.bound};
  }
}

TEST(WideText, RoundTripsAndStopsAtNul) {
  EXPECT_EQ(ToWide("クラス名ソポ表"), u"クラス名ソポ表");
  EXPECT_EQ(ToMultiByte(u"クラス名ソポ表"), "クラス名ソポ表");
  EXPECT_EQ(ToWide(std::string("ab\0cd", 5)), u"ab");
  EXPECT_EQ(ToWide("ｶﾀｶﾅ"), u"ｶﾀｶﾅ");
  // A lead byte right before the end does not read past it.
  std::u16string w = ToWide("a\x83");
  EXPECT_EQ(w.size(), 2u);
  EXPECT_EQ(ToMultiByte(w), "a\x83");
}

TEST(CharCodes, SingleDoubleAndInvalid) {
  EXPECT_EQ(CharCodeToWide('A'), u'A');
  EXPECT_EQ(CharCodeToWide(0x835C), u'ソ');
  EXPECT_EQ(CharCodeToWide(0xB1), u'ｱ');
  EXPECT_EQ(WideToCharCode(u'ｱ'), 0xB1);
  EXPECT_EQ(WideToCharCode(u'ｿ'), 0xBF);
  EXPECT_EQ(WideToCharCode(u'ソ'), 0x835C);
  EXPECT_EQ(WideToCharCode(u'A'), 'A');
  EXPECT_EQ(static_cast<unsigned>(CharCodeToWide(0x8120)) >> 16, 0xFFFFu);  // no such pair
  EXPECT_EQ(static_cast<unsigned>(CharCodeToWide(0x80)) >> 16, 0xFFFFu);
}

TEST(StripAtAt, CutsAtTheFirstMarkOnCharacters) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"name", "name"},
      {"name@@2", "name"},
      {"@@x", ""},
      {"a@@b@@c", "a"},
      {"\x81\x40@x", "\x81\x40@x"},  // full-width space (81 40) then one '@'
      {"ソポ@@表", "ソポ"},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    StripAtAtSuffix(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

TEST(WReplace, RestartsFromTheStart) {
  std::u16string t = u"aaaa";
  WStrReplaceAll(t, u"aa", u"a");
  EXPECT_EQ(t, u"a");
  std::u16string msg = u"一行目\\n二行目\\n";
  WStrReplaceAll(msg, u"\\n", u"\n");
  EXPECT_EQ(msg, u"一行目\n二行目\n");
  // Patterns that would never end are made safe.
  std::u16string e = u"abc";
  WStrReplaceAll(e, u"", u"x");
  EXPECT_EQ(e, u"abc");
  std::u16string g = u"aXa";
  WStrReplaceAll(g, u"a", u"aa");
  EXPECT_EQ(g, u"aaXaa");
}

TEST(Truncate, NeverSplitsACharacter) {
  EXPECT_EQ(StrTruncateBytes("ソポ表", 5), "ソポ");
  EXPECT_EQ(StrTruncateBytes("ソポ表", 6), "ソポ表");
  EXPECT_EQ(StrTruncateBytes("ソポ表", 0), "");
  EXPECT_EQ(StrTruncateBytes("aソb", 2), "a");
  EXPECT_EQ(StrTruncateBytes("ｱｲｳ", 2), "ｱｲ");
}
