/*
 * Checks CAntialiasedFont at three levels: the grey palette, the text layout and the finished
 * picture. Layout measures the text and leaves the glyph cache and line records to inspect,
 * whereas RenderToDIB paints into a CDIB32 and leaves both empty, so the layout tests read them
 * straight after Layout. Most render tests reduce the picture to its distinct pixel values with
 * Values, which keeps them independent of the exact glyph shapes.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "toveSDK/draw/AntialiasedFont.h"
#include "toveSDK/draw/DIB32.h"

namespace {

// Every pixel of a rendered picture, with the set of its distinct values.
std::set<DWORD> Values(CDIB32& picture, DWORD mask = 0xFFFFFFFF) {
  std::set<DWORD> v;
  int w = 0, h = 0;
  // A zero-sized picture gives an empty set, and GetRow is not reached.
  picture.GetSize(&w, &h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v.insert(picture.GetDIB32BasePtr()->GetRow(y)[x] & mask);
  return v;
}

TEST(TextGrayPalette, RampFromGradientToText) {
  CAntialiasedFont font;
  DWORD table[65];
  font.MakeGrayPalette32(table, 0xFFFFFFFF, RGB(200, 100, 0), RGB(0, 0, 100));
  EXPECT_EQ(table[0], 0u);                 // no background: black
  EXPECT_EQ(table[64], 0xC86400u);         // the text colour
  EXPECT_EQ(table[32], 0x643232u);         // the mean of gradient and text
  // Entry 0 is the background, so the blend starts at entry 1, close to the gradient colour.
  // Division truncates: 200/64 = 3 and 100/64 = 1, giving red 3, green 1, blue 99.
  EXPECT_EQ(table[1], (200 * 1 / 64u) << 16 | (100 * 1 / 64u) << 8 | (100 - 100 * 1 / 64u));
  font.SetGrayMode(0);
  font.MakeGrayPalette32(table, RGB(1, 2, 3), RGB(255, 255, 255), RGB(0, 0, 0));
  EXPECT_EQ(table[0], 0x010203u);
  // Mode 0 has 4 levels, so the text colour sits at entry 4 and the middle is 255 * 2 / 4 = 127,
  // or 0x7F.
  EXPECT_EQ(table[2], 0x7F7F7Fu);
  EXPECT_EQ(table[4], 0xFFFFFFu);
  font.SetGrayMode(7);  // ignored
  EXPECT_EQ(font.GetLevels(), 4);
}

TEST(TextAntialiasedRender, GrayLevelsWithoutAlphaAreTheRamp) {
  CAntialiasedFont font;
  font.SetHeight(24);
  font.SetGradientColor(RGB(0, 0, 0));
  font.SetText("魔法");
  CDIB32 picture;
  font.RenderToDIB(&picture, false);
  std::set<DWORD> ramp;
  // The text colour is left unset, so a ramp up to 255 relies on white being the default.
  for (int v = 0; v <= 64; ++v) {
    const DWORD c = static_cast<DWORD>(255 * v / 64);
    ramp.insert(c << 16 | c << 8 | c);
  }
  int intermediate = 0;
  for (DWORD p : Values(picture, 0xFFFFFF)) {
    EXPECT_TRUE(ramp.count(p)) << std::hex << p;
    intermediate += p != 0 && p != 0xFFFFFF;
  }
  EXPECT_GT(intermediate, 3) << "edges are anti-aliased";
  EXPECT_TRUE(font.GetGlyphCache().empty());
  EXPECT_TRUE(font.GetLines().empty());
}

TEST(TextAntialiasedRender, AlphaPathCarriesCoverage) {
  CAntialiasedFont font;
  font.SetHeight(24);
  font.SetFace(1);
  font.SetItalic(true);
  font.SetColor(RGB(255, 255, 255));
  font.SetGradientColor(RGB(0, 0, 0));
  font.SetText("Quest 表");
  CDIB32 picture;
  font.RenderToDIB(&picture, true);
  EXPECT_TRUE(picture.GetDIB32BasePtr()->GetAlphaFlagRef());
  std::set<DWORD> alphas;
  // Coverage v of 64 becomes alpha v * 255 / 64, for example 32 gives 127 and 63 gives 251; full
  // coverage is 255.
  for (int v = 0; v < 64; ++v) alphas.insert(static_cast<DWORD>(v * 255 / 64));
  alphas.insert(255);
  bool zero = false;
  for (DWORD p : Values(picture)) {
    const DWORD a = p >> 24;
    EXPECT_TRUE(alphas.count(a)) << std::hex << p;
    if (a == 0) {
      zero = true;
      EXPECT_EQ(p, 0u);
    } else {
      // The black gradient must not darken edge pixels here: they keep the full text colour, and
      // only alpha tells the coverage.
      EXPECT_EQ(p & 0xFFFFFF, 0xFFFFFFu);
    }
  }
  EXPECT_TRUE(zero);
}

TEST(TextAntialiasedLayout, CacheKeepsTheFirstOutlineAndSpacesDrawNothing) {
  CAntialiasedFont font;
  font.SetText("A|BA");
  int w = 0, h = 0;
  ASSERT_EQ(font.Layout(w, h), 0);
  // The cache is keyed by character alone, so the A after |B shares the first one's entry.
  EXPECT_EQ(font.GetGlyphCache().size(), 1u);
  const int oneA = font.GetGlyphCache().at('A')->advance;
  // A line ends at its last glyph's extent, not its advance: with advance 8 and extent 10 the
  // width is 16 + 2 = 18.
  EXPECT_EQ(font.GetLines()[0].width, 2 * oneA + (font.GetGlyphCache().at('A')->extent - oneA));

  font.SetText(" 　");  // ASCII and full-width spaces
  ASSERT_EQ(font.Layout(w, h), 0);
  EXPECT_GT(w, 0);
  CDIB32 picture;
  font.SetColor(RGB(255, 0, 0));
  font.RenderToDIB(&picture, true);
  for (DWORD p : Values(picture)) EXPECT_EQ(p, 0u);
}

TEST(TextAntialiasedLayout, MarkupTable) {
  CAntialiasedFont plain;
  plain.SetText("AB");
  int w0 = 0, h0 = 0;
  ASSERT_EQ(plain.Layout(w0, h0), 0);
  // Markup takes no width, even with an unknown letter or a lone bar at the end. Alignment set in
  // mid-line applies to that whole line, and |C carries over the line end.
  struct Case {
    const char* text;
    int width;  // -1: as "AB"
    int lines;
    int align;  // of the last line
  } cases[] = {
      {"A|cFF0000B", -1, 1, 0}, {"A|a00FF00B", -1, 1, 0}, {"A|QB", -1, 1, 0},
      {"AB|", -1, 1, 0},        {"|CAB\nA", -1, 2, 1},     {"A|RB", -1, 1, 2},
  };
  for (const Case& c : cases) {
    CAntialiasedFont font;
    font.SetText(c.text);
    int w = 0, h = 0;
    ASSERT_EQ(font.Layout(w, h), 0) << c.text;
    if (c.width < 0) {
      EXPECT_EQ(w, w0) << c.text;
    }
    EXPECT_EQ(h, c.lines * h0) << c.text;
    EXPECT_EQ(font.GetLines()[static_cast<std::size_t>(c.lines - 1)].align, c.align) << c.text;
  }
  CAntialiasedFont font;
  font.SetText("|x100A");
  int w = 0, h = 0;
  ASSERT_EQ(font.Layout(w, h), 0);
  EXPECT_GE(w, 100 + font.GetGlyphCache().at('A')->advance);
}

TEST(TextAntialiasedRender, ColourMarkupInThePicturePath) {
  CAntialiasedFont font;
  font.SetHeight(20);
  font.SetColor(RGB(255, 255, 255));
  font.SetGradientColor(RGB(255, 255, 255));
  font.SetText("A|c0000FFB");
  CDIB32 picture;
  font.RenderToDIB(&picture, true);
  int w = 0, h = 0;
  picture.GetSize(&w, &h);
  bool white = false, blue = false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const DWORD p = picture.GetDIB32BasePtr()->GetRow(y)[x];
      if (p >> 24 == 0) continue;
      white |= (p & 0xFFFFFF) == 0xFFFFFF;
      // Picture pixels hold blue in the low byte, unlike COLORREF, so swapped channels would fail
      // here.
      blue |= (p & 0xFFFFFF) == 0x0000FF;
    }
  EXPECT_TRUE(white);
  EXPECT_TRUE(blue);
}

TEST(TextAntialiasedRender, MonochromeModeAndEmptyText) {
  CAntialiasedFont font;
  font.SetGrayMode(3);
  font.SetGradientColor(0);
  font.SetText("表");
  CDIB32 picture;
  font.RenderToDIB(&picture, false);
  const auto v = Values(picture, 0xFFFFFF);
  EXPECT_TRUE(v.count(0xFFFFFF));
  for (DWORD p : v) EXPECT_TRUE(p == 0 || p == 0xFFFFFF) << std::hex << p;

  font.SetText("");
  // The picture still holds the previous text, so this also shows that empty text resets it to 0 x
  // 0.
  font.RenderToDIB(&picture, true);
  int w = -1, h = -1;
  picture.GetSize(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(font.Layout(w, h), 1);
}

}  // namespace
