// CP932 conversions checked against the real iconv program.
#include "platform/fs/Codepage.h"
#include "testing/Iconv.h"
#include "testing/Utf8.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::fs;
using tove_testing::U8;

using tove_testing::HexBytes;
using tove_testing::Iconv;

// Texts whose second bytes look like ASCII signs: a byte-wise conversion or
// scan would split them.
TEST(Cp932, TrailByteTextsMatchIconv) {
  const char* texts[] = {
      "ソ",          // 83 5C: trail byte is '\'
      "ポ",          // 83 7C: trail byte is '|'
      "表",          // 95 5C
      "クラス名",    // trail bytes 0x4E, 0x89, 0x58, 0xBC
      "能力\\値",    // 94 5C then a real backslash
      "ｱｲｳｴｵ",      // half-width katakana, single bytes 0xB1-0xB5
      "①Ⅰ㈱￢∵",   // NEC rows and an IBM duplicate
      "～〜−",        // the CP932 choices for wave dash and minus
      "abc|~\\",
  };
  for (const char* t : texts) {
    std::string sjis(t);
    std::string viaIconv = Iconv(sjis, "CP932", "UTF-8");
    EXPECT_EQ(Cp932ToUtf8(sjis), viaIconv) << HexBytes(sjis);
    EXPECT_EQ(Utf8ToCp932(viaIconv), Iconv(viaIconv, "UTF-8", "CP932")) << HexBytes(sjis);
    EXPECT_EQ(Utf16ToCp932(Cp932ToUtf16(sjis)), sjis) << HexBytes(sjis);
  }
}

TEST(Cp932, LiteralBytesAreTheExpectedCodes) {
  EXPECT_EQ(std::string("ソ"), "\x83\x5C");
  EXPECT_EQ(Cp932ToUtf16("\x83\x5C"), u"ソ");
  EXPECT_EQ(Cp932ToUtf16("\x5C"), u"\\");  // not the yen sign
  EXPECT_EQ(Cp932ToUtf16("\x7E"), u"~");
}

// Every two-byte code the table knows, in one run of iconv each way.
TEST(Cp932, WholeDoubleByteTableMatchesIconv) {
  std::string all;
  std::u16string units;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      char two[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      char16_t u;
      if (Cp932DecodeChar(two, 2, &u) == 2 && !IsCp932Escape(u)) {
        all.append(two, 2);
        units += u;
      }
    }
  }
  ASSERT_GT(all.size(), 7000u * 2);
  std::string utf8 = Iconv(all, "CP932", "UTF-8");
  EXPECT_EQ(Cp932ToUtf8(all), utf8);
  EXPECT_EQ(Utf8ToCp932(utf8), Iconv(utf8, "UTF-8", "CP932"));
}

TEST(Cp932, SingleBytesMatchIconv) {
  std::string all;
  for (int b = 1; b < 256; ++b) {
    char16_t u;
    char c = static_cast<char>(b);
    if (!IsCp932LeadByte(static_cast<unsigned char>(b)) && Cp932DecodeChar(&c, 1, &u) == 1 &&
        !(u >= kEscapeBase && u <= kEscapeBase + 0xFF)) {
      all += c;
    }
  }
  EXPECT_EQ(all.size(), 127u + 63u);  // ASCII and half-width katakana
  EXPECT_EQ(Cp932ToUtf8(all), Iconv(all, "CP932", "UTF-8"));
}

TEST(Cp932, BytesWithoutAMappingSurviveTheRoundTrip) {
  // 0x80, 0xA0 and 0xFD-0xFF start no character; 0x81 0x20 is a lead byte
  // whose pair has no mapping (one character all the same); a lead byte at
  // the very end.
  const std::string odd("\x80\xA0\xFD\xFF\x81\x20x\x83", 8);
  std::u16string w = Cp932ToUtf16(odd);
  ASSERT_EQ(w.size(), 7u);
  EXPECT_EQ(w[0], kEscapeBase + 0x80);
  EXPECT_TRUE(IsCp932Escape(w[4]));
  EXPECT_EQ(w[5], u'x');
  EXPECT_EQ(w[6], kEscapeBase + 0x83);
  EXPECT_EQ(Utf16ToCp932(w), odd);
  EXPECT_EQ(Cp932ToUtf8(odd), odd);
  EXPECT_EQ(Utf8ToCp932(Cp932ToUtf8(odd)), odd);
}

// A lead byte and any byte but NUL are one character: every pair CP932
// leaves unassigned has a wide unit of its own that converts back to the
// same two bytes, and no Linux name can forge one.
TEST(Cp932, EveryUnassignedPairIsOneUnitOfItsOwn) {
  std::vector<bool> seen(0x10000, false);
  int unassigned = 0;
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    if (!IsCp932LeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x01; trail <= 0xFF; ++trail) {
      const char two[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      char16_t u = 0;
      ASSERT_EQ(Cp932DecodeChar(two, 2, &u), 2) << HexBytes(std::string(two, 2));
      if (!IsCp932Escape(u)) continue;
      ++unassigned;
      EXPECT_FALSE(seen[u]) << HexBytes(std::string(two, 2));
      seen[u] = true;
      char back[2] = {};
      ASSERT_EQ(Cp932EncodeChar(u, back), 2);
      EXPECT_EQ(std::string(back, 2), std::string(two, 2));
      std::string utf8;
      utf8 += static_cast<char>(0xE0 | (u >> 12));
      utf8 += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (u & 0x3F));
      if (u < 0xD800 || u > 0xDFFF) {
        EXPECT_EQ(Utf8ToCp932(utf8), "?") << HexBytes(std::string(two, 2));
      }
    }
  }
  // Glibc's CP932 leaves some 5700 of the 60 x 255 pairs unassigned.
  EXPECT_GT(unassigned, 5000);
  const char nul[2] = {'\x83', '\0'};
  char16_t u = 0;
  EXPECT_EQ(Cp932DecodeChar(nul, 2, &u), 1);  // a NUL is never a second byte
  EXPECT_EQ(u, kEscapeBase + 0x83);
}

TEST(Cp932, UnitsWithoutACp932FormBecomeQuestionMarks) {
  EXPECT_EQ(Utf16ToCp932(u"a\u00E9b"), "a?b");   // e acute has no CP932 form
  EXPECT_EQ(Utf8ToCp932("a\xF0\x9F\x98\x80"), "a?");  // an emoji
}

// Texts shown to people ask for '?' in place of what does not convert: one
// '?' per bad character, the good text around it unchanged.
TEST(Cp932, ReplacingGivesOneQuestionMarkPerBadCharacter) {
  const struct {
    std::string sjis, utf8;
  } toUtf8[] = {
      {"a\xA0z", "a?z"},
      {std::string("\x80\xFD\xFF", 3), "???"},
      {"\x81\x20x", "?x"},                 // a broken pair goes whole
      {"x\x83", "x?"},                     // a lead byte at the very end
      {"\x83\x5C\\", "\xE3\x82\xBD\\"},    // "ソ" and a real '\'
      {"", ""},
  };
  for (const auto& c : toUtf8) {
    EXPECT_EQ(Cp932ToUtf8(c.sjis, BadInput::kReplace), c.utf8) << HexBytes(c.sjis);
  }
  const struct {
    std::string utf8, sjis;
  } toSjis[] = {
      {"a\xE2\x82z", "a?z"},               // a sequence cut short
      {"\x80\x80\x80", "?"},               // stray continuation bytes
      {"\xC0\x80", "?"},                   // an over-long NUL
      {"\xED\xA0\x80", "?"},               // an encoded surrogate
      {"a\xF0\x9F\x98\x80", "a?"},         // an emoji: no CP932 form
      {"\xF0\x9F\x98\x80\x83\x88z", "?z"},  // ... with stray continuation bytes
      {"\xED\xA0\x80\x88", "?"},           // a surrogate, likewise
      {"\xE3\x82\xBD|", "\x83\x5C|"},      // "ソ" and a real '|'
  };
  for (const auto& c : toSjis) {
    EXPECT_EQ(Utf8ToCp932(c.utf8, BadInput::kReplace), c.sjis) << HexBytes(c.utf8);
  }
  // The default keeps the bytes instead.
  EXPECT_EQ(Utf8ToCp932("a\xE2\x82z"), "a\xE2\x82z");
  EXPECT_EQ(Cp932ToUtf8("a\xA0z"), "a\xA0z");
}

// iconv encodes a few characters one way only; taking those would turn a yen
// sign in a Linux file name into the program's path separator.
TEST(Cp932, OneWayMappingsOfIconvAreNotUsed) {
  const std::string yen = "\xC2\xA5", overline = "\xE2\x80\xBE";
  ASSERT_EQ(Iconv(yen, "UTF-8", "CP932"), "\\");
  ASSERT_EQ(Iconv(overline, "UTF-8", "CP932"), "~");
  for (BadInput bad : {BadInput::kKeep, BadInput::kReplace}) {
    EXPECT_EQ(Utf8ToCp932("a" + yen + "b", bad), "a?b");
    EXPECT_EQ(Utf8ToCp932("a" + overline + "b", bad), "a?b");
  }
  EXPECT_EQ(Utf16ToCp932(u"\u00A5\u301C"), "??");
}

// Names the system gives come back as the very same bytes, whatever they
// hold; what CP932 has stays CP932 (iconv's own bytes), the rest are name
// escapes, and a person sees the name as it was written.
TEST(Cp932, NamesComeBackAsTheSameBytes) {
  const std::string B = "\xEF\xBF\xBD";  // U+FFFD: a byte of no character
  const struct {
    std::string native;
    std::string shown;  // Cp932ToUtf8(kReplace)
  } cases[] = {
      {"plain/ascii name.txt", "plain/ascii name.txt"},
      {U8(u8"ゲーム/フォルダ"), U8(u8"ゲーム/フォルダ")},
      {U8(u8"café/ゲーム"), U8(u8"café/ゲーム")},
      {U8(u8"José"), U8(u8"José")},
      {U8(u8"Müller ß ñ ø Ω ж"), U8(u8"Müller ß ñ ø Ω ж")},
      {"\xF0\x9F\x8E\xAE game", "\xF0\x9F\x8E\xAE game"},    // an emoji
      {"\xC2\xA5 and \xE2\x80\xBE", "\xC2\xA5 and \xE2\x80\xBE"},  // iconv's one-way pair
      {"back\\slash", "back\\slash"},
      {std::string("\x82\xA0|\xFF\xFE\x80", 6), B + B + "|" + B + B + B},  // no UTF-8 at all
      {"\xE2\x82z", B + B + "z"},                                // a sequence cut short
      {"\xED\xA0\x80", B + B + B},                              // an encoded surrogate
      {"\xEE\x80\x80 private use", "\xEE\x80\x80 private use"},  // U+E000: CP932's own row F0
      {"\xEF\x9C\x80", "\xEF\x9C\x80"},                     // U+F700: a unit escaping bytes
      {std::string("\x01\x1F\x7F", 3), std::string("\x01\x1F\x7F", 3)},
  };
  for (const auto& c : cases) {
    const std::string program = NativeToCp932(c.native);
    EXPECT_EQ(Cp932ToUtf8(program), c.native) << HexBytes(c.native);
    EXPECT_EQ(Cp932ToUtf8(program, BadInput::kReplace), c.shown) << HexBytes(c.native);
    // A name is shown as GLib shows a file name (file choosers, Nautilus).
    gchar* glib = g_filename_display_name(c.native.c_str());
    EXPECT_EQ(c.shown, glib) << HexBytes(c.native);
    g_free(glib);
    EXPECT_EQ(Utf16ToCp932(Cp932ToUtf16(program)), program) << HexBytes(c.native);
    // Separators and letters are the name's own: no escape forges one.
    for (std::size_t i = 0; i < program.size(); i += CharLength(program, i)) {
      if (CharLength(program, i) == 2) {
        EXPECT_GE(static_cast<unsigned char>(program[i + 1]), 0x40) << HexBytes(c.native);
        EXPECT_NE(program[i + 1], '\\') << HexBytes(c.native);
      }
    }
  }
  // Characters CP932 has are CP932's bytes, as iconv makes them.
  EXPECT_EQ(NativeToCp932(U8(u8"ゲーム/フォルダ ①")), Iconv(U8(u8"ゲーム/フォルダ ①"), "UTF-8", "CP932"));
  EXPECT_EQ(NativeToCp932("caf\xC3\xA9"), "caf\x86\x83\x85\xA9");
  EXPECT_EQ(NativeToCp932("a\\b"), "a\x85\xC0" "b");
}

// Every byte but NUL alone, and every pair of bytes from a set that covers
// the lead bytes, the trail bytes and the UTF-8 starts, come back whole: no
// escape merges with what stands beside it.
TEST(Cp932, EveryByteAndPairComesBack) {
  for (int b = 1; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    ASSERT_EQ(Cp932ToUtf8(NativeToCp932(one)), one) << HexBytes(one);
  }
  const unsigned char some[] = {0x01, '/', '\\', 'A', 'z', 0x40, 0x5C, 0x7E, 0x7F, 0x80, 0x81, 0x85,
                                0x86, 0x9F, 0xA0, 0xA1, 0xBF, 0xC0, 0xC2, 0xC3, 0xDF, 0xE0, 0xE3,
                                0xEF, 0xF0, 0xF4, 0xF5, 0xFC, 0xFD, 0xFF};
  for (unsigned char a : some) {
    for (unsigned char b : some) {
      for (const std::string& s : {std::string{static_cast<char>(a), static_cast<char>(b)},
                                   std::string{static_cast<char>(a), static_cast<char>(b), '\xA9', 'x'}}) {
        ASSERT_EQ(Cp932ToUtf8(NativeToCp932(s)), s) << HexBytes(s);
      }
    }
  }
}

// The program's own texts do not change: only the two rows of name
// escapes mean something new, and only with a second byte 0x80-0xC0.
TEST(Cp932, OnlyNameEscapesTurnIntoBytes) {
  EXPECT_EQ(NameEscapeByte("\x85\x80", 2), 0x80);
  EXPECT_EQ(NameEscapeByte("\x85\xBF", 2), 0xBF);
  EXPECT_EQ(NameEscapeByte("\x86\x80", 2), 0xC0);
  EXPECT_EQ(NameEscapeByte("\x86\xBF", 2), 0xFF);
  EXPECT_EQ(NameEscapeByte("\x85\xC0", 2), '\\');
  // The rest of the two rows stays raw bytes, as before; the rows around
  // them are CP932's characters.
  for (const char* other : {"\x85\x7F", "\x85\xC1", "\x86\xC0", "\x86\x40"}) {
    EXPECT_EQ(NameEscapeByte(other, 2), -1) << HexBytes(other);
    EXPECT_EQ(Cp932ToUtf8(other), other) << HexBytes(other);
  }
  for (const char* other : {"\x84\x80", "\x87\x80"}) {
    EXPECT_EQ(NameEscapeByte(other, 2), -1) << HexBytes(other);
    EXPECT_EQ(Cp932ToUtf8(other), Iconv(other, "CP932", "UTF-8")) << HexBytes(other);
  }
  EXPECT_EQ(NameEscapeByte("\x85", 1), -1);
}
