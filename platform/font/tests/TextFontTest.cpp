/*
 * Checks font mapping, metrics, drawing and glyph bitmaps by running the text calls on small
 * in-memory pictures and reading back measures or pixels. Make builds a font from the few
 * arguments the tests vary, and FontDC ties it to a DC over its own buffer and takes both down
 * again; tests that need another pixel format or no font at all create the DC by hand. The width
 * checks rely on fontconfig finding the IPA families, as a substitute face would bring other
 * metrics.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/font/Font.h"

namespace {

// The default weight of 300 lies below 600, where synthetic bold starts, so only a test that asks
// for bold gets it. The result may be null and belongs to the caller.
HFONT Make(int height, int weight = 300, bool italic = false, const char* face = "ＭＳ ゴシック",
           DWORD charSet = SHIFTJIS_CHARSET) {
  return CreateFontA(height, 0, 0, 0, weight, italic, 0, 0, charSet, 0, 0, PROOF_QUALITY, FF_MODERN, face);
}

// A memory DC over a picture of our own with one font selected.
struct FontDC {
  // The buffer is zero-filled before the DC is created over it, so any nonzero colour found later
  // was drawn. Rows are w * 4 bytes apart whatever the format.
  explicit FontDC(HFONT f, int w = 64, int h = 32, int format = GDI_FORMAT_XRGB8888)
      : font(f), pixels(static_cast<std::size_t>(w * h)), width(w), height(h) {
    dc = CreatePlaneDC(pixels.data(), w * 4, w, h, format);
    old = SelectObject(dc, font);
  }
  ~FontDC() {
    // The cast picks the HFONT overload, which takes the font out when given null. This must come
    // before DeleteObject, which refuses a font that is still selected.
    SelectObject(dc, static_cast<HFONT>(nullptr));  // the DC started without a font
    EXPECT_TRUE(DeleteObject(font));
    DeleteDC(dc);
  }
  int Inked() const {
    int n = 0;
    for (auto p : pixels) n += (p & 0xFFFFFF) != 0;
    return n;
  }
  HFONT font;
  std::vector<std::uint32_t> pixels;
  int width, height;
  HDC dc;
  HGDIOBJ old = nullptr;
};

TEST(TextFontFaces, SystemFaceNamesMapToTheIpaFamilies) {
  EXPECT_STREQ(FontFamilyOf("ＭＳ ゴシック"), "IPAGothic");
  EXPECT_STREQ(FontFamilyOf("ＭＳ Ｐゴシック"), "IPAPGothic");
  EXPECT_STREQ(FontFamilyOf("ＭＳ 明朝"), "IPAMincho");
  EXPECT_STREQ(FontFamilyOf("ＭＳ Ｐ明朝"), "IPAPMincho");
  // Names not in the table, and null, fall through to the proportional gothic family.
  EXPECT_STREQ(FontFamilyOf(""), "IPAPGothic");
  EXPECT_STREQ(FontFamilyOf(nullptr), "IPAPGothic");
}

// Three 12-pixel lines fill the 42-pixel message window and four do not.
TEST(TextFontMetrics, TwelvePixelLineKeepsTheMessageWindowLayout) {
  for (const char* face : {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "ＭＳ Ｐ明朝"}) {
    FontDC f(Make(12, 300, false, face));
    ASSERT_NE(f.font, nullptr);
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(f.dc, &tm));
    EXPECT_GE(tm.tmHeight, 11) << face;
    EXPECT_LE(tm.tmHeight, 14) << face;
    // A positive height is taken as the cell height, so 12 gives 3 * 12 = 36, which fits 42, and 4
    // * 12 = 48, which does not.
    EXPECT_LE(3 * tm.tmHeight, 42);
    EXPECT_GT(4 * tm.tmHeight, 42);
    EXPECT_GT(tm.tmAscent, tm.tmDescent);
    SIZE s;
    // Lengths count Shift-JIS bytes, so this one character has length 2; the literals have to be
    // compiled into that encoding.
    ASSERT_TRUE(GetTextExtentPoint32A(f.dc, "魔", 2, &s));
    EXPECT_EQ(s.cy, tm.tmHeight);
    EXPECT_GE(s.cx, 10);
    EXPECT_LE(s.cx, 13);
  }
}

TEST(TextFontMetrics, NegativeHeightIsTheEmAndCellIsAtLeastAsHigh) {
  // Minus 16 fixes the em at 16 pixels, and the cell is scaled from it by the face's ascent plus
  // descent over its units per em.
  FontDC f(Make(-16));
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(f.dc, &tm));
  EXPECT_GE(tm.tmHeight, 16);
  EXPECT_LE(tm.tmHeight, 18);
}

TEST(TextFontMetrics, FixedFaceGivesHalfAndFullWidths) {
  FontDC f(Make(16));
  SIZE a, k, mixed;
  ASSERT_TRUE(GetTextExtentPoint32A(f.dc, "A", 1, &a));
  ASSERT_TRUE(GetTextExtentPoint32A(f.dc, "ソ", 2, &k));
  ASSERT_TRUE(GetTextExtentPoint32A(f.dc, "Aソ表", 5, &mixed));
  // In a fixed face both widths come from one rounded value, (em + 1) / 2, so the ratio is exactly
  // two even for an odd em: 15 gives 8 and 16.
  EXPECT_EQ(k.cx, 2 * a.cx);
  // The trail bytes 0x5C and 0x40 belong to their characters: two full widths, not more.
  EXPECT_EQ(mixed.cx, a.cx + 2 * k.cx);
}

// The proportional faces keep their figures on the fixed face's
// half-width grid at every size, ink inside each figure's own cell; the
// other characters stay proportional.
TEST(TextFontMetrics, ProportionalFacesKeepFiguresHalfWidth) {
  struct Case {
    const char* proportional;
    const char* fixed;
    int height;
  };
  for (const Case& c : {Case{"ＭＳ Ｐゴシック", "ＭＳ ゴシック", 12}, Case{"ＭＳ Ｐゴシック", "ＭＳ ゴシック", 16},
                        Case{"ＭＳ Ｐ明朝", "ＭＳ 明朝", 12}, Case{"ＭＳ Ｐ明朝", "ＭＳ 明朝", 24}}) {
    FontDC fixed(Make(c.height, 300, false, c.fixed));
    FontDC prop(Make(c.height, 300, false, c.proportional), 200, 40);
    SIZE half, figures, one, narrow, wide;
    // The fixed face's "A" supplies the expected half width; the proportional face works out its
    // own from its em, and the two must agree.
    ASSERT_TRUE(GetTextExtentPoint32A(fixed.dc, "A", 1, &half));
    ASSERT_TRUE(GetTextExtentPoint32A(prop.dc, "0123456789", 10, &figures));
    ASSERT_TRUE(GetTextExtentPoint32A(prop.dc, "1", 1, &one));
    ASSERT_TRUE(GetTextExtentPoint32A(prop.dc, "i", 1, &narrow));
    ASSERT_TRUE(GetTextExtentPoint32A(prop.dc, "W", 1, &wide));
    EXPECT_EQ(figures.cx, 10 * half.cx) << c.height;
    EXPECT_EQ(one.cx, half.cx) << c.height;
    EXPECT_LT(narrow.cx, wide.cx) << c.height;
    // "8" twice from x 10: each one's ink within its own half-width cell.
    SetTextColor(prop.dc, RGB(255, 255, 255));
    SetBkMode(prop.dc, TRANSPARENT);
    // Starting at x 10 leaves room for ink that strays left to be counted instead of clipped. With
    // a half width of 6, the cells are x 10 to 15 and 16 to 21.
    ASSERT_TRUE(TextOutA(prop.dc, 10, 2, "88", 2));
    int first = 0, second = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 200; ++x) {
        if ((GdiReadPixel(prop.dc, x, y) & 0xFFFFFF) == 0) continue;
        if (x >= 10 && x < 10 + half.cx) ++first;
        else if (x >= 10 + half.cx && x < 10 + 2 * half.cx) ++second;
        else ++outside;
      }
    EXPECT_GT(first, 5) << c.height;
    // Both figures are the same cached glyph moved by a whole-pixel advance, so their ink counts
    // must match exactly.
    EXPECT_EQ(first, second) << c.height;
    EXPECT_EQ(outside, 0) << c.height;
  }
}

TEST(TextFontMetrics, BoldIsWiderItalicKeepsAdvances) {
  FontDC plain(Make(16, 300, false, "ＭＳ Ｐゴシック"));
  FontDC bold(Make(16, 700, false, "ＭＳ Ｐゴシック"));
  FontDC italic(Make(16, 300, true, "ＭＳ Ｐゴシック"));
  SIZE p, b, i;
  GetTextExtentPoint32A(plain.dc, "abc", 3, &p);
  GetTextExtentPoint32A(bold.dc, "abc", 3, &b);
  GetTextExtentPoint32A(italic.dc, "abc", 3, &i);
  // Bold strength is max(64, em * 64 / 24) in 64ths of a pixel; at an em of 16 the minimum wins
  // and each letter grows by one pixel. The slant changes only the outline, not the advance.
  EXPECT_GT(b.cx, p.cx);
  EXPECT_EQ(i.cx, p.cx);
}

TEST(TextFontErrors, NoFontNoMetricsAndAbsurdHeightsRefused) {
  std::vector<std::uint32_t> px(16);
  HDC dc = CreatePlaneDC(px.data(), 16, 4, 4, GDI_FORMAT_XRGB8888);
  TEXTMETRICA tm;
  SIZE s;
  GLYPHMETRICS gm;
  // No font is selected here, so each of these calls must fail before it looks at any glyph.
  EXPECT_FALSE(GetTextMetricsA(dc, &tm));
  EXPECT_FALSE(GetTextExtentPoint32A(dc, "a", 1, &s));
  EXPECT_FALSE(TextOutA(dc, 0, 0, "a", 1));
  EXPECT_EQ(GetGlyphOutlineA(dc, 'a', GGO_GRAY8_BITMAP, &gm, 0, nullptr, nullptr), GDI_ERROR);
  DeleteDC(dc);
  EXPECT_EQ(Make(100000), nullptr);
}

TEST(TextFontDraw, MonochromeInkInTheTextColourOnlyTransparent) {
  for (int format : {GDI_FORMAT_XRGB8888, GDI_FORMAT_RGB565}) {
    const int w = 40, h = 20;
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w * h), 0);
    // An RGB565 row takes two bytes a pixel, so the pitch halves and the 32-bit vector is larger
    // than that format needs.
    HDC dc = CreatePlaneDC(px.data(), format == GDI_FORMAT_RGB565 ? w * 2 : w * 4, w, h, format);
    HFONT font = Make(16);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    ASSERT_TRUE(TextOutA(dc, 2, 2, "表A", 3));
    int ink = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::uint32_t p = GdiReadPixel(dc, x, y) & 0xFFFFFF;
        if (p == 0) continue;
        // Never a gray edge: the text colour as the format holds it.
        EXPECT_EQ(p, format == GDI_FORMAT_RGB565 ? 0xF80000u : 0xFF0000u) << x << "," << y;
        ++ink;
        EXPECT_GE(x, 2);
        EXPECT_GE(y, 2);
      }
    }
    EXPECT_GT(ink, 30);
    SelectObject(dc, old);
    DeleteDC(dc);
    // Deleted last, once the DC that held the font is gone.
    EXPECT_TRUE(DeleteObject(font));
  }
}

TEST(TextFontDraw, OpaqueFillsTheCells) {
  FontDC f(Make(16), 64, 32);
  SetBkMode(f.dc, OPAQUE);
  SetBkColor(f.dc, RGB(0, 0, 255));
  SetTextColor(f.dc, RGB(255, 255, 255));
  // Spaces have no ink, so whatever colour appears comes from the background fill alone.
  TextOutA(f.dc, 0, 0, "  ", 2);
  SIZE s;
  GetTextExtentPoint32A(f.dc, "  ", 2, &s);
  EXPECT_EQ(f.pixels[0] & 0xFFFFFF, 0x0000FFu);
  // The last pixel of the filled box, its bottom right corner; 64 is the picture's width. The next
  // check looks one pixel past the right edge of the top row.
  EXPECT_EQ(f.pixels[static_cast<std::size_t>((s.cy - 1) * 64 + s.cx - 1)] & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(f.pixels[static_cast<std::size_t>(s.cx)] & 0xFFFFFF, 0u);
}

TEST(TextFontGlyphs, GrayLevelsAndBoxes) {
  FontDC f(Make(24));
  struct Case {
    UINT format;
    // The value of a fully covered pixel: (255 * 4 + 127) / 255 is 4 for GGO_GRAY2_BITMAP. The
    // 1-bit format packs eight pixels into a byte, so there only nonzero is checked.
    int top;
  } cases[] = {{GGO_GRAY2_BITMAP, 4}, {GGO_GRAY4_BITMAP, 16}, {GGO_GRAY8_BITMAP, 64}, {GGO_BITMAP, 1}};
  for (const Case& c : cases) {
    GLYPHMETRICS gm{};
    const DWORD size = GetGlyphOutlineA(f.dc, 0x955C /* 表 */, c.format, &gm, 0, nullptr, nullptr);
    ASSERT_NE(size, GDI_ERROR);
    ASSERT_GT(size, 0u);
    // For a box 22 pixels wide, the 1-bit row is (22 + 31) / 32 * 4 = 4 bytes and the gray row (22
    // + 3) & ~3 = 24.
    const UINT stride = c.format == GGO_BITMAP ? (gm.gmBlackBoxX + 31) / 32 * 4 : (gm.gmBlackBoxX + 3) & ~3u;
    EXPECT_EQ(size, stride * gm.gmBlackBoxY);
    EXPECT_GT(gm.gmBlackBoxX, 12u);
    EXPECT_GT(gm.gmptGlyphOrigin.y, 10);
    EXPECT_GE(gm.gmCellIncX, 20);  // the em of a 24-pixel cell
    EXPECT_LE(gm.gmCellIncX, 24);
    std::vector<std::uint8_t> buf(size);
    EXPECT_EQ(GetGlyphOutlineA(f.dc, 0x955C, c.format, &gm, size, buf.data(), nullptr), size);
    int maxV = 0;
    for (auto v : buf) maxV = std::max<int>(maxV, v);
    if (c.format == GGO_BITMAP) {
      EXPECT_GT(maxV, 0);
    } else {
      EXPECT_EQ(maxV, c.top);
    }
    // One byte short is an error, not a partial fill.
    EXPECT_EQ(GetGlyphOutlineA(f.dc, 0x955C, c.format, &gm, size - 1, buf.data(), nullptr), GDI_ERROR);
  }
  GLYPHMETRICS gm{};
  // A space answers 0 even as a size query, so 0 means no ink; the box is still 1 x 1 and the
  // advance is kept.
  EXPECT_EQ(GetGlyphOutlineA(f.dc, 0x20, GGO_GRAY8_BITMAP, &gm, 0, nullptr, nullptr), 0u);
  EXPECT_EQ(gm.gmBlackBoxX, 1u);
  EXPECT_GT(gm.gmCellIncX, 0);
  EXPECT_EQ(GetGlyphOutlineA(f.dc, 'a', 99, &gm, 0, nullptr, nullptr), GDI_ERROR);
}

TEST(TextFontDraw, EightBitDibThroughItsColourTable) {
  std::vector<std::uint32_t> px(16, 0);
  HDC dc = CreatePlaneDC(px.data(), 16, 4, 4, GDI_FORMAT_XRGB8888);
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD c[256];
  } info{};
  // Height -2 means two rows stored top first. Each row is two pixels padded to four bytes, the 9s
  // being padding.
  info.h = {40, 2, -2, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  // RGBQUAD holds blue, green, red, so this entry reads back as 0x102030.
  info.c[1] = {0x30, 0x20, 0x10, 0};
  const std::uint8_t bits[8] = {0, 1, 9, 9, 1, 0, 9, 9};
  EXPECT_EQ(SetDIBitsToDevice(dc, 1, 1, 2, 2, 0, 0, 0, 2, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 2);
  // Drawn at (1, 1) in a picture 4 wide, the first row lands on 5 and 6 and the second starts at
  // 9; a bottom-up reading would put colour at 5.
  EXPECT_EQ(px[5] & 0xFFFFFF, 0u);
  EXPECT_EQ(px[6] & 0xFFFFFF, 0x102030u);
  EXPECT_EQ(px[9] & 0xFFFFFF, 0x102030u);
  DeleteDC(dc);
}

}  // namespace
