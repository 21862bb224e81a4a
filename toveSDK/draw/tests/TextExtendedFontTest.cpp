#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/font/Font.h"
#include "toveSDK/draw/DIB32.h"
#include "toveSDK/draw/ExtendedFont.h"
#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/draw/Font.h"

namespace {

// Cell metrics of a font as GDI reports them: half-width advance and cell height.
struct Cell {
  int half = 0;
  int height = 0;
};
Cell CellOf(int size, int face = 0) {
  Cell c;
  HFONT f = CreateFontA(size, 0, 0, 0, 300, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 2, FF_MODERN, GetFontFaceName(face));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, f);
  SIZE s{};
  GetTextExtentPoint32A(dc, "A", 1, &s);
  c.half = s.cx;
  c.height = s.cy;
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(f));
  return c;
}

TEST(TextFaces, NumbersAndQualities) {
  EXPECT_STREQ(GetFontFaceName(0), "ＭＳ ゴシック");
  EXPECT_STREQ(GetFontFaceName(3), "ＭＳ Ｐ明朝");
  EXPECT_STREQ(GetFontFaceName(4), "");
  EXPECT_STREQ(GetFontFaceName(-1), "");
  const int expected[] = {0, 1, 2, 4, 3};
  for (int o = 0; o < 5; ++o) EXPECT_EQ(GetFontQuality(o, 9), expected[o]);
  EXPECT_EQ(GetFontQuality(5, 9), 9);
  // The face name: two full-width letters, an ASCII space, full-width characters.
  EXPECT_EQ(std::string(GetFontFaceName(1)).substr(4, 1), " ");
}

// The markup grammar on the fixed face at size 16: width in half cells plus
// pixels, lines with their alignment.
TEST(TextMarkupLayout, TableOfTexts) {
  const Cell c = CellOf(16);
  const Cell big = CellOf(24);
  ASSERT_GT(c.half, 0);
  struct Case {
    const char* text;
    int wrap;
    int halves;  // width in half-width cells
    int extra;   // plus pixels
    std::vector<int> heights;
    std::vector<int> aligns;
  } cases[] = {
      {"AB", 0, 2, 0, {c.height}, {0}},
      {"A\nBCD", 0, 3, 0, {c.height, c.height}, {0, 0}},
      {"A\n", 0, 1, 0, {c.height, c.height}, {0, 0}},
      {"|BA|bB", 0, 2, 1, {c.height}, {0}},  // synthetic bold: a pixel wider
      {"A||B", 0, 3, 0, {c.height}, {0}},
      {"A|QB", 0, 2, 0, {c.height}, {0}},
      {"A|表B", 0, 2, 0, {c.height}, {0}},
      {"AB|", 0, 2, 0, {c.height}, {0}},
      {"|x120A", 0, 1, 120, {c.height}, {0}},
      {"A|cFF0000B", 0, 2, 0, {c.height}, {0}},
      {"A|UB|uC|TD|tE|JF|jG", 0, 7, 0, {c.height}, {0}},
      {"A\nB|CC\nD", 0, 2, 0, {c.height, c.height, c.height}, {0, 1, 1}},
      {"|RA\nB", 0, 1, 0, {c.height, c.height}, {2, 2}},
      {"|IAB", 0, 2, 4, {c.height}, {0}},
      {"A|s24B", 0, 1 + 0, big.half, {big.height}, {0}},
      {"ABCD", 2 * c.half, 0, 2 * c.half, {c.height, c.height}, {0, 0}},
      {"ABC", 1, 0, 1, {c.height, c.height, c.height}, {0, 0, 0}},
      {"ソ表魔法", 0, 8, 0, {c.height}, {0}},
      {"ソ\\|C表", 0, 5, 0, {c.height}, {1}},
  };
  for (const Case& k : cases) {
    CExtendedFont font;
    font.SetText(k.text);
    int w = -1, h = -1;
    ASSERT_EQ(font.GetSize(w, h, k.wrap), 0) << k.text;
    EXPECT_EQ(w, k.halves * c.half + k.extra) << k.text;
    int sum = 0;
    for (int lh : k.heights) sum += lh;
    EXPECT_EQ(h, sum) << k.text;
    const auto& lines = font.GetLines();
    // One record more than lines: the one opened by the last line end.
    ASSERT_EQ(lines.size(), k.heights.size() + 1) << k.text;
    for (std::size_t i = 0; i < k.heights.size(); ++i) {
      EXPECT_EQ(lines[i].height, k.heights[i]) << k.text << " line " << i;
      EXPECT_EQ(lines[i].align, k.aligns[i]) << k.text << " line " << i;
    }
  }
}

// A used save slot's label in the selection windows' font (height 12,
// face 1): the file name, then the date from x 60 on. The window stands at
// x 158, so the whole label must fit into the 162 pixels left of the
// screen's edge (the figures are half-width: 12 figures, two slashes, a
// blank and a colon).
TEST(TextMarkupLayout, SaveSlotDateLabelFitsBesideItsWindow) {
  CExtendedFont font;
  font.SetSize(12);
  font.SetFace(1);
  int name = 0, label = 0, h = 0;
  font.SetText("ファイル4");
  ASSERT_EQ(font.GetSize(name, h, 0), 0);
  EXPECT_LT(name, 60);
  for (const char* date : {"2004/07/09 21:05", "2088/08/28 08:58", "2000/00/00 00:00"}) {
    font.SetText(std::string("ファイル4|x060") + date);
    ASSERT_EQ(font.GetSize(label, h, 0), 0);
    EXPECT_LE(label, 320 - 158) << date;
    EXPECT_GE(label, 60 + 12 * CellOf(12, 0).half) << date;
  }
}

// Wrapping, line by line: a character that would run past the wrap width
// starts the next line, also as the first character after a pen jump; only
// a character too wide even for an empty line stays where it is. Drawing
// breaks at the same places: no ink on a line measured as empty, none past
// the wrap width.
TEST(TextMarkupLayout, WrappedLineWidths) {
  const Cell c = CellOf(16);
  ASSERT_EQ(c.half, 8);  // the widths below are in pixels of this face
  struct Case {
    const char* text;
    int wrap;
    std::vector<int> widths;
    std::vector<bool> inked;  // lines drawn with characters (empty: not looked at)
  } cases[] = {
      {"|x170AB", 175, {170, 16}, {false, true}},
      {"AB\n|x170AB", 175, {16, 170, 16}, {true, false, true}},
      {"|x100|IA", 110, {100, 12}, {false, true}},  // italic: 4 pixels of overhang
      {"|x159AB", 175, {175}, {true}},              // both fit: 159 + 8 + 8
      {"ABCD", 16, {16, 16}, {true, true}},
      {"ABC", 1, {8, 8, 8}, {}},                    // wider than the wrap width: a line each
      {"|x005ABC", 1, {5, 8, 8, 8}, {}},
  };
  for (const Case& k : cases) {
    CExtendedFont font;
    font.SetText(k.text);
    int w = 0, h = 0;
    ASSERT_EQ(font.GetSize(w, h, k.wrap), 0) << k.text;
    const auto& lines = font.GetLines();
    ASSERT_EQ(lines.size(), k.widths.size() + 1) << k.text;
    for (std::size_t i = 0; i < k.widths.size(); ++i) {
      EXPECT_EQ(lines[i].width, k.widths[i]) << k.text << " line " << i;
    }
    if (k.inked.empty()) continue;

    font.SetColor(RGB(255, 255, 255));
    font.SetBackColor(RGB(0, 0, 0));
    CDIB32 picture;
    font.DrawToDIB(&picture, 0, k.wrap);
    int pw = 0, ph = 0;
    picture.GetSize(&pw, &ph);
    ASSERT_EQ(pw, k.wrap) << k.text;
    ASSERT_EQ(ph, static_cast<int>(k.widths.size()) * c.height) << k.text;
    CDIB32Base* impl = picture.GetDIB32BasePtr();
    ASSERT_NE(impl, nullptr);
    for (std::size_t line = 0; line < k.inked.size(); ++line) {
      int ink = 0;
      for (int y = static_cast<int>(line) * c.height; y < static_cast<int>(line + 1) * c.height; ++y) {
        for (int x = 0; x < pw; ++x) ink += (impl->GetRow(y)[x] & 0xFFFFFF) != 0;
      }
      EXPECT_EQ(ink > 0, k.inked[line]) << k.text << " line " << line;
    }
  }
}

TEST(TextMarkupLayout, EmptyTextAndSettingsUntouched) {
  CExtendedFont font;
  int w = 5, h = 5;
  EXPECT_EQ(font.GetSize(w, h), 1);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  font.SetWeight(700);
  font.SetText("|bA");
  EXPECT_EQ(font.GetSize(w, h), 0);
  EXPECT_EQ(font.GetWeight(), 700);
}

TEST(TextMarkupLayout, LineSpacingBetweenLinesOnly) {
  const Cell c = CellOf(16);
  CExtendedFont font;
  font.SetLineSpacing(3);
  font.SetText("A\nB\nC");
  int w = 0, h = 0;
  ASSERT_EQ(font.GetSize(w, h), 0);
  EXPECT_EQ(h, 3 * c.height + 2 * 3);
}

TEST(TextMarkupLayout, SetTextfIsBoundedAndKeepsWholeCharacters) {
  CExtendedFont font;
  font.SetTextf("%s=%d", "HP", 42);
  EXPECT_EQ(font.GetText(), "HP=42");
  const std::string longText(600, 'a');
  font.SetTextf("%s", longText.c_str());
  EXPECT_EQ(font.GetText().size(), 511u);
  // 'a' then two-byte characters: the cut at 511 bytes would split one.
  std::string kanji = "a";
  for (int i = 0; i < 300; ++i) kanji += "表";
  font.SetTextf("%s", kanji.c_str());
  EXPECT_EQ(font.GetText().size(), 511u);
  font.SetTextf("%s", kanji.substr(1).c_str());
  EXPECT_EQ(font.GetText().size(), 510u);
}

// Text drawn through a plane's device context, in each format.
class TextPlaneDraw : public ::testing::TestWithParam<int> {};

TEST_P(TextPlaneDraw, ColourMarkupAndCentredLines) {
  CExtendedFont font;
  font.SetColor(RGB(255, 255, 255));
  font.SetText("ソ|cFF0000表\n|CA");
  int w = 0, h = 0;
  ASSERT_EQ(font.GetSize(w, h), 0);
  CFastPlane plane;
  ASSERT_EQ(plane.CreateSurfaceOfType(w, h, GetParam()), 0);
  plane.SetFillColor(0);
  plane.Clear();
  HDC dc = plane.BeginPaint();
  ASSERT_NE(dc, nullptr);
  font.DrawToDC(dc, 0, 0, w, 0);
  plane.EndPaint();
  const Cell c = CellOf(16);
  int white = 0, red = 0, other = 0, secondLineLeft = w;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const COLORREF p = plane.GetPixel(x, y);
      if (p == 0) continue;
      if ((p & 0xF8F8F8) == 0xF8F8F8) {
        ++white;
        EXPECT_LT(x, c.half * 2) << "ソ stays in its cell";
      } else if ((p & 0xFFFF00) == 0 && (p & 0xF8) == 0xF8) {
        ++red;
        if (y >= c.height) secondLineLeft = std::min(secondLineLeft, x);
      } else {
        ++other;
      }
    }
  }
  EXPECT_GT(white, 10);
  EXPECT_GT(red, 20);
  EXPECT_EQ(other, 0) << "monochrome text has no gray edges";
  // "A" centred in the 4-cell width starts past the first cell and a half.
  EXPECT_GE(secondLineLeft, (4 * c.half - c.half) / 2);
}

INSTANTIATE_TEST_SUITE_P(Formats, TextPlaneDraw, ::testing::Values(3 /* RGB565 */, 7 /* XRGB8888 */));

TEST(TextPictureDraw, DrawToDIBWithBackground) {
  CExtendedFont font;
  font.SetColor(RGB(0, 0, 255));
  font.SetBackColor(RGB(0, 255, 0));
  font.SetText("魔法");
  CDIB32 picture;
  font.DrawToDIB(&picture);
  int w = 0, h = 0;
  picture.GetSize(&w, &h);
  const Cell c = CellOf(16);
  EXPECT_EQ(w, 4 * c.half);
  EXPECT_EQ(h, c.height);
  CDIB32Base* impl = picture.GetDIB32BasePtr();
  ASSERT_NE(impl, nullptr);
  int blue = 0, green = 0, other = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const DWORD p = impl->GetRow(y)[x] & 0xFFFFFF;
      if (p == 0x0000FF) ++blue;
      else if (p == 0x00FF00) ++green;
      else ++other;
    }
  }
  EXPECT_GT(blue, 30);
  EXPECT_GT(green, blue);
  EXPECT_EQ(other, 0);
  EXPECT_TRUE(font.GetLines().empty());

  font.SetText("");
  font.DrawToDIB(&picture);
  picture.GetSize(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST(TextPictureDraw, EmptyTextReleasesThePlane) {
  CFastPlane plane;
  ASSERT_EQ(plane.CreateSurfaceOfType(8, 8, 7), 0);
  CExtendedFont font;
  font.DrawToPlane(&plane);
  int w = -1, h = -1;
  plane.GetSize(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST(TextFontMeasure, TwoLinesWithPitch) {
  const Cell c = CellOf(16);
  CFont font;
  font.SetText("AB\nC");
  int w = 0, h = 0;
  ASSERT_EQ(font.GetSize(w, h), 0);
  EXPECT_EQ(w, 2 * c.half + 3);
  EXPECT_EQ(h, 20 + c.height + 3);
  font.SetItalic(true);
  ASSERT_EQ(font.GetSize(w, h), 0);
  EXPECT_EQ(w, 2 * c.half + 4 + 3);
  font.SetText("");
  EXPECT_EQ(font.GetSize(w, h), 1);
  EXPECT_EQ(w, 0);
}

TEST(TextFontMeasure, LongLinesAreMeasuredWhole) {
  const Cell c = CellOf(16);
  CFont font;
  font.SetText(std::string(400, 'A') + "\n" + "B");
  int w = 0, h = 0;
  ASSERT_EQ(font.GetSize(w, h), 0);
  EXPECT_EQ(w, 400 * c.half + 3);
}

}  // namespace
