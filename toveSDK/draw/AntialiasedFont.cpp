/*
 * Lays out and draws text with embedded "|" codes as antialiased glyphs. Layout walks the text,
 * has GDI rasterise each distinct character once into m_cache, and records the metrics of each
 * line in m_lines. DrawToPlane and DrawToDIB walk the same text again through WalkGlyphs and only
 * look glyphs up, so Layout must have run on that text first. RenderToDIB and Render carry out the
 * full sequence of measuring, creating the surface, drawing and emptying the cache. Pixel values
 * index a colour ramp that is rebuilt whenever the text changes its colour or gradient.
 */
#include "toveSDK/draw/AntialiasedFont.h"

#include <algorithm>
#include <cstring>

#include "platform/font/Font.h"
#include "toveSDK/draw/DIB32.h"
#include "toveSDK/draw/ExtendedFont.h"
#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/draw/PlaneBase.h"
#include "toveSDK/draw/TextWalk.h"

namespace {

// Indexed by m_grayMode in step with kLevels, which holds the highest pixel value each format
// yields. GGO_GRAY8_BITMAP gives 0 to 64, so colour tables need levels + 1 entries, at most 65.
const UINT kFormats[4] = {GGO_GRAY2_BITMAP, GGO_GRAY4_BITMAP, GGO_GRAY8_BITMAP, GGO_BITMAP};
const int kLevels[4] = {4, 16, 64, 1};

// A COLORREF is 0x00BBGGRR: shift 0 gives red, 8 green and 16 blue.
int Channel(COLORREF c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// Entry v of the ramp from the gradient colour (v = 0) to the text colour
// (v = levels), per channel, rounding toward zero; as r, g, b.
void RampEntry(int v, int levels, COLORREF text, COLORREF gradient, int rgb[3]) {
  for (int i = 0; i < 3; ++i) {
    const int g = Channel(gradient, i * 8);
    const int t = Channel(text, i * 8);
    // It is the difference that is truncated, so rising and falling ramps round differently. With
    // 4 levels and v = 1, 0 to 255 gives 63, while 255 to 0 gives 255 - 63 = 192.
    rgb[i] = g + (t - g) * v / levels;
  }
}

// An index past the recorded lines reads as 0, so the walk stays in bounds even when m_lines is
// empty.
int Line(const std::vector<GlyphLine>& lines, std::size_t i, int field) {
  if (i >= lines.size()) return 0;
  const GlyphLine& l = lines[i];
  switch (field) {
    case 0: return l.height;
    case 1: return l.ascent;
    case 2: return l.width;
    default: return l.align;
  }
}

// Centred (1) and right-aligned (2) lines ignore x. In an area of 100, a line of 40 starts at 30
// or 60; one of 140 starts at -20 or -40, so callers must cope with negative columns.
int LineStart(const std::vector<GlyphLine>& lines, std::size_t i, int x, int areaWidth) {
  const int align = Line(lines, i, 3);
  if (align == 1) return (areaWidth - Line(lines, i, 2)) / 2;
  if (align == 2) return areaWidth - Line(lines, i, 2);
  return x;
}

// The pen walk both drawers share: "|c"/"|a" change the colour or the
// gradient (then onColour() is called so the palette follows), "|x" sets the
// pen column, "|s" skips its two digits, "||" draws a bar; every glyph found
// in the cache goes to onGlyph(glyph, left, top) and advances the pen; a line
// break moves to the next line's start.
template <class OnColour, class OnGlyph>
void WalkGlyphs(const std::string& text, const std::map<unsigned, owner_ptr<GlyphInfo>>& cache,
                const std::vector<GlyphLine>& lines, int lineSpacing, int x, int y, int areaWidth, COLORREF& colour,
                COLORREF& gradient, OnColour onColour, OnGlyph onGlyph) {
  // Advances once per line break, as Layout adds one entry per break; the two must stay in step or
  // lines get another line's height and alignment.
  std::size_t lineIndex = 0;
  int penX = LineStart(lines, 0, x, areaWidth);
  int penY = y;
  TextWalk walk(text);
  int code = 0;
  for (TextWalk::Kind kind; (kind = walk.Next(&code)) != TextWalk::DONE;) {
    if (kind == TextWalk::CHAR && code == '|') {
      const int letter = walk.Take();
      if (letter < 0) continue;
      if (letter == 'c' || letter == 'a') {
        (letter == 'c' ? colour : gradient) = walk.TakeColour();
        onColour();
        continue;
      }
      if (letter == 'x') {
        // The column counts from x, not from the aligned start of the line: with x = 10, a column
        // of 50 puts the pen at 60.
        penX = x + walk.TakeDecimal(3);
        continue;
      }
      // The size itself was used up by Layout, but its digits must still be consumed or they would
      // be drawn as text.
      if (letter == 's') walk.Skip(2);
      // Only "||" falls through, with code still holding '|', so the bar is looked up and drawn
      // like any other character.
      if (letter != '|') continue;
    }
    if (kind == TextWalk::CHAR) {
      auto it = cache.find(static_cast<unsigned>(code));
      // A character without a cached glyph is passed over and does not move the pen.
      if (it == cache.end()) continue;
      const GlyphInfo* g = it->second.get();
      // originY is the height of the box top above the baseline. With an ascent of 12 and originY
      // 10, the box starts 2 below penY, so glyphs of different sizes share one baseline.
      onGlyph(g, penX + g->originX, penY + Line(lines, lineIndex, 1) - g->originY);
      penX += g->advance;
      continue;
    }
    penY += Line(lines, lineIndex, 0) + lineSpacing;
    ++lineIndex;
    penX = LineStart(lines, lineIndex, x, areaWidth);
  }
}

}  // namespace

CAntialiasedFont::CAntialiasedFont() : m_face(GetFontFaceName(0)) {}
CAntialiasedFont::~CAntialiasedFont() = default;

void CAntialiasedFont::SetFace(int face) { m_face = GetFontFaceName(face); }
void CAntialiasedFont::SetQuality(int option) { m_quality = GetFontQuality(option, m_quality); }
int CAntialiasedFont::GetLevels() const { return kLevels[m_grayMode]; }

// Fills levels + 1 entries: 0 is the background and the last is exactly the text colour. The pure
// gradient colour never appears, since the ramp is used only from v = 1.
void CAntialiasedFont::MakeGrayPalette(RGBQUAD* table, COLORREF background, COLORREF text, COLORREF gradient) const {
  const int levels = GetLevels();
  // 0xFFFFFFFF stands for no background; entry 0 is then black.
  const COLORREF back = background == 0xFFFFFFFF ? 0 : background;
  table[0] = RGBQUAD{static_cast<BYTE>(Channel(back, 16)), static_cast<BYTE>(Channel(back, 8)),
                     static_cast<BYTE>(Channel(back, 0)), 0};
  for (int v = 1; v <= levels; ++v) {
    int rgb[3];
    RampEntry(v, levels, text, gradient, rgb);
    table[v] = RGBQUAD{static_cast<BYTE>(rgb[2]), static_cast<BYTE>(rgb[1]), static_cast<BYTE>(rgb[0]), 0};
  }
}

void CAntialiasedFont::MakeGrayPalette32(DWORD* table, COLORREF background, COLORREF text, COLORREF gradient) const {
  RGBQUAD q[65];
  MakeGrayPalette(q, background, text, gradient);
  for (int v = 0; v <= GetLevels(); ++v) {
    // Reorders to 0x00RRGGBB and leaves the top byte zero, which lets DrawToDIB OR an alpha value
    // into it.
    table[v] = static_cast<DWORD>(q[v].rgbRed) << 16 | static_cast<DWORD>(q[v].rgbGreen) << 8 | q[v].rgbBlue;
  }
}

// Returns 0 on success. Empty text or a font that cannot be made gives 1 with both sizes 0, which
// is what the render methods test.
int CAntialiasedFont::Layout(int& width, int& height) {
  width = height = 0;
  m_cache.clear();
  m_lines.clear();
  if (m_text.empty()) return 1;
  HDC dc = CreateCompatibleDC(nullptr);
  // Style codes change these local copies only, so the object's settings survive and the next
  // layout starts from them again.
  int size = m_height, weight = m_weight;
  bool italic = m_italic, underline = m_underline, strikeOut = m_strikeOut, shiftJIS = m_shiftJIS;
  HFONT font = nullptr;
  if (!CreateGdiFont(font, size, weight, italic, underline, strikeOut, shiftJIS, m_quality, m_face.c_str())) {
    DeleteDC(dc);
    return 1;
  }
  SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // There is a line from the start, so m_lines.back() is valid throughout the loop.
  m_lines.push_back(GlyphLine{0, 0, 0, 0});
  int penX = 0, lastOverhang = 0, result = 0;
  const UINT format = kFormats[m_grayMode];
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  TextWalk walk(m_text);
  int code = 0;
  for (TextWalk::Kind kind; (kind = walk.Next(&code)) != TextWalk::DONE;) {
    if (kind == TextWalk::CHAR && code == '|') {
      const int letter = walk.Take();
      if (letter < 0) continue;
      bool remake = false;
      // Asks for a new font only if the flag really changes; a second "|I" in a row costs nothing.
      auto flag = [&](bool& field, bool on) {
        remake = field != on;
        field = on;
      };
      switch (letter) {
        case 'B': weight = 700; remake = true; break;
        case 'b': weight = 300; remake = true; break;
        case 'I': flag(italic, true); break;
        case 'i': flag(italic, false); break;
        case 'U': flag(underline, true); break;
        case 'u': flag(underline, false); break;
        case 'T': flag(strikeOut, true); break;
        case 't': flag(strikeOut, false); break;
        case 'J': flag(shiftJIS, true); break;
        case 'j': flag(shiftJIS, false); break;
        case 's': size = walk.TakeDecimal(2); remake = true; break;
        case 'x': penX = walk.TakeDecimal(3); break;
        case 'C': m_lines.back().align = 1; break;
        case 'R': m_lines.back().align = 2; break;
        case 'a':
        // Colours do not affect measuring, but their six digits must be consumed so that they are
        // not laid out as characters.
        case 'c': walk.Skip(6); break;
        default: break;
      }
      if (remake) {
        HFONT fresh = nullptr;
        // The new font is made before the old one is given up. On failure the break leaves the
        // text loop, and the old font is still there for the cleanup below.
        if (!CreateGdiFont(fresh, size, weight, italic, underline, strikeOut, shiftJIS, m_quality, m_face.c_str())) {
          result = 1;
          break;
        }
        SelectObject(dc, fresh);  // the old font is no longer selected
        DeleteObject(font);
        font = fresh;
        GetTextMetricsA(dc, &tm);
      }
      if (letter != '|') continue;
    }
    if (kind == TextWalk::CHAR) {
      const unsigned key = static_cast<unsigned>(code);
      // The key is the character code alone, the same key WalkGlyphs uses, so a repeated character
      // reuses the glyph made at its first appearance.
      if (m_cache.find(key) == m_cache.end()) {
        owner_ptr<GlyphInfo> info(new GlyphInfo);
        GLYPHMETRICS gm{};
        // Called without a buffer, GDI fills in the metrics and returns the bytes needed. Zero
        // bytes or an error leaves the bitmap null, which the drawers check.
        const DWORD bytes = GetGlyphOutlineA(dc, key, format, &gm, 0, nullptr, &identity);
        const int boxW = static_cast<int>(gm.gmBlackBoxX), boxH = static_cast<int>(gm.gmBlackBoxY);
        if (bytes != GDI_ERROR && bytes > 0) {
          // Rows are padded to 4 bytes: a box 5 wide has a stride of 8. The buffer takes the
          // larger of the two sizes because one-bit data needs fewer bytes than its expanded form.
          const std::size_t stride = (static_cast<std::size_t>(boxW) + 3) & ~static_cast<std::size_t>(3);
          info->bitmap.Resize(std::max<std::size_t>(bytes, stride * static_cast<std::size_t>(boxH)));
          if (m_grayMode == 3) {
            // Bit rows of whole DWORDs, expanded to one byte a pixel laid out
            // as the gray rows are ((box width + 3) & ~3 bytes apart), which
            // is what the drawing paths read.
            std::vector<BYTE> bits(bytes);
            GetGlyphOutlineA(dc, key, format, &gm, bytes, bits.data(), &identity);
            // One-bit rows are padded to 32 pixels: a width of 33 takes 8 bytes. The leftmost
            // pixel is the highest bit, so column 10 is bit 5 of byte 1.
            const std::size_t bitStride = (static_cast<std::size_t>(boxW) + 31) / 32 * 4;
            for (int r = 0; r < boxH; ++r)
              for (int c = 0; c < boxW; ++c)
                info->bitmap[static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(c)] =
                    (bits[static_cast<std::size_t>(r) * bitStride + static_cast<std::size_t>(c >> 3)] >> (7 - (c & 7))) & 1;
          } else {
            GetGlyphOutlineA(dc, key, format, &gm, bytes, info->bitmap.get(), &identity);
          }
          // Both the plain and the full-width space are blanked, so they advance the pen without
          // leaving marks.
          if (key == 0x20 || key == 0x8140) std::memset(info->bitmap.get(), 0, stride * static_cast<std::size_t>(boxH));
        }
        info->boxWidth = boxW;
        info->boxHeight = boxH;
        info->originX = gm.gmptGlyphOrigin.x;
        info->originY = gm.gmptGlyphOrigin.y;
        info->advance = gm.gmCellIncX;
        // The farther of the ink's right edge and the advance. A box of 9 at origin 2 with an
        // advance of 10 gives 11, an overhang of 1; the maximum keeps the overhang from going
        // negative.
        info->extent = std::max(boxW + info->originX, info->advance);
        m_cache[key] = info;
      }
      GlyphLine& line = m_lines.back();
      // A line takes the tallest height and ascent among the fonts used on it.
      line.height = std::max<int>(line.height, tm.tmHeight);
      line.ascent = std::max<int>(line.ascent, tm.tmAscent);
      const GlyphInfo* g = m_cache[key].get();
      penX += g->advance;
      lastOverhang = g->extent - g->advance;
      continue;
    }
    // Only the last glyph's overhang widens the line; earlier ones reach into the next glyph's
    // cell. Width and height are totalled here at the break, and nothing after the loop closes a
    // line.
    penX += lastOverhang;
    width = std::max(width, penX);
    GlyphLine& line = m_lines.back();
    // A line without characters takes the current font's metrics, so blank lines keep their
    // height.
    if (line.height < 1) line.height = tm.tmHeight;
    if (line.ascent < 1) line.ascent = tm.tmAscent;
    line.width = penX;
    height += line.height + m_lineSpacing;
    penX = 0;
    // Alignment carries over to following lines. It is copied first because push_back may
    // reallocate and invalidate the line reference.
    const int align = line.align;
    m_lines.push_back(GlyphLine{0, 0, 0, align});
  }
  SelectObject(dc, static_cast<HFONT>(nullptr));
  DeleteObject(font);
  DeleteDC(dc);
  if (result != 0) {
    width = height = 0;
    return 1;
  }
  // Spacing was added after every line, but belongs only between them: two lines of 16 with
  // spacing 2 make 36 - 2 = 34.
  height -= m_lineSpacing;
  return 0;
}

void CAntialiasedFont::EnsureSurface(CPlaneBase* plane, int width, int height) {
  if (plane == nullptr) return;
  int w = 0, h = 0;
  plane->GetSize(&w, &h);
  // A surface too small in either direction is remade at exactly the requested size, so a 10 x 20
  // one asked for 12 x 8 becomes 12 x 8.
  if (w < width || h < height) {
    plane->Release();
    plane->CreateSurface(width, height, false);
  }
}

void CAntialiasedFont::DrawToPlane(CFastPlane* plane, int x, int y, COLORREF colour) {
  if (m_text.empty() || plane == nullptr) return;
  owner_ptr<CPlaneBase> holder(CPlaneBase::CreatePlane());
  auto* work = dynamic_cast<CFastPlane*>(holder.get());
  if (work == nullptr) return;
  // 0xFFFFFFFF selects the stored colour. WalkGlyphs changes colour and gradient by reference,
  // which is how the palette callback sees the new values.
  if (colour == 0xFFFFFFFF) colour = m_colour;
  COLORREF gradient = m_gradient;
  int areaWidth = 0, areaHeight = 0;
  plane->GetSize(&areaWidth, &areaHeight);
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } dib{};
  dib.header.biSize = 40;
  dib.header.biPlanes = 1;
  dib.header.biBitCount = 8;
  dib.header.biCompression = BI_RGB;
  MakeGrayPalette(dib.colours, m_background, colour, gradient);
  WalkGlyphs(
      m_text, m_cache, m_lines, m_lineSpacing, x, y, areaWidth, colour, gradient,
      [&] { MakeGrayPalette(dib.colours, m_background, colour, gradient); },
      [&](const GlyphInfo* g, int left, int top) {
        if (g->bitmap.isNull() || g->boxWidth <= 0 || g->boxHeight <= 0) return;
        dib.header.biWidth = g->boxWidth;
        // A negative height marks the rows as top-down, the order in which the glyph bitmap holds
        // them.
        dib.header.biHeight = -g->boxHeight;
        EnsureSurface(work, g->boxWidth, g->boxHeight);
        // The work plane is shared by all glyphs, so a larger earlier one would otherwise remain
        // around a smaller one.
        work->Clear();
        HDC dc = work->BeginPaint();
        if (dc != nullptr) {
          SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(g->boxWidth), static_cast<DWORD>(g->boxHeight), 0, 0, 0,
                            static_cast<UINT>(g->boxHeight), g->bitmap.get(),
                            reinterpret_cast<const BITMAPINFO*>(&dib), DIB_RGB_COLORS);
          work->EndPaint();
          plane->CopyKeyed(work, left, top);
        }
      });
}

void CAntialiasedFont::DrawToDIB(CDIB32* picture, int x, int y, COLORREF colour, bool skipEmpty, bool alpha) {
  if (m_text.empty() || picture == nullptr) return;
  CDIB32Base* impl = picture->GetDIB32BasePtr();
  if (impl == nullptr || impl->GetPtr() == nullptr) return;
  int areaWidth = 0, areaHeight = 0;
  picture->GetSize(&areaWidth, &areaHeight);
  if (colour == 0xFFFFFFFF) colour = m_colour;
  COLORREF gradient = m_gradient;
  const int levels = GetLevels();
  DWORD palette[65];
  DWORD alphaTable[65];
  MakeGrayPalette32(palette, m_background, colour, gradient);
  // Coverage scaled to 0..255 in the top byte: with 4 levels, v = 2 gives 127. It depends only on
  // the level count, so colour changes need not rebuild it.
  for (int v = 0; v < levels; ++v) alphaTable[v] = static_cast<DWORD>(v * 255 / levels) << 24;
  alphaTable[levels] = 0xFF000000;
  WalkGlyphs(
      m_text, m_cache, m_lines, m_lineSpacing, x, y, areaWidth, colour, gradient,
      [&] { MakeGrayPalette32(palette, m_background, colour, gradient); },
      [&](const GlyphInfo* g, int left, int top) {
        if (g->bitmap.isNull()) return;
        // Rows are read with the stride they were stored with.
        const std::size_t stride = (static_cast<std::size_t>(g->boxWidth) + 3) & ~static_cast<std::size_t>(3);
        for (int r = 0; r < g->boxHeight; ++r) {
          const int py = top + r;
          // Rows and columns outside the picture are clipped one by one, so partly visible glyphs
          // and negative starts are allowed.
          if (py < 0 || py >= areaHeight) continue;
          DWORD* row = impl->GetRow(py);
          const BYTE* in = g->bitmap.get() + stride * static_cast<std::size_t>(r);
          for (int c = 0; c < g->boxWidth; ++c) {
            const int px = left + c;
            if (px < 0 || px >= areaWidth) continue;
            const int v = std::min<int>(in[c], levels);
            if (v == 0 && skipEmpty) continue;
            // With alpha, each pixel carries the full text colour and coverage goes into the alpha
            // byte, so the gradient plays no part. Without it, the ramp colour is written. Either
            // way the old pixel is replaced, not blended.
            row[px] = alpha ? (palette[levels] | alphaTable[v]) : palette[v];
          }
        }
      });
}

void CAntialiasedFont::RenderToDIB(CDIB32* picture, bool alpha) {
  if (picture == nullptr) return;
  int w = 0, h = 0;
  // The return value is not needed, because a failed layout reports 0 x 0.
  Layout(w, h);
  if (w == 0 && h == 0) {
    picture->Release();
    return;
  }
  picture->CreateSurface(w, h, false);
  CDIB32Base* impl = picture->GetDIB32BasePtr();
  if (impl != nullptr) {
    if (m_background != 0xFFFFFFFF) {
      // Swaps red and blue from COLORREF order to the picture's: 0x000000FF becomes 0x00FF0000. A
      // background takes precedence over alpha, whose flag is set only in the branch without one.
      impl->Clear(((m_background & 0xFF) << 16) | (m_background & 0xFF00) | ((m_background >> 16) & 0xFF));
    } else if (alpha) {
      impl->Clear(0);
      impl->GetAlphaFlagRef() = true;
    } else {
      impl->Clear(0xFFFFFFFF);
    }
    // skipEmpty is true so that empty glyph pixels keep the colour just cleared.
    DrawToDIB(picture, 0, 0, m_colour, true, alpha);
  }
  m_cache.clear();
  m_lines.clear();
}

void CAntialiasedFont::Render(CFastPlane* plane, bool throughPicture) {
  if (plane == nullptr) return;
  if (throughPicture) {
    CDIB32 picture;
    RenderToDIB(&picture, true);
    int w = 0, h = 0;
    picture.GetSize(&w, &h);
    plane->Release();
    // The plane has already been released, so empty text leaves it without a surface rather than
    // with its old picture.
    if (w == 0 || h == 0) return;  // no 0 x 0 surface
    plane->SetColorKey(0);
    plane->CreateSurface(w, h, true);
    plane->FromDIB(&picture, 0, 0);
    return;
  }
  int w = 0, h = 0;
  Layout(w, h);
  if (w == 0 && h == 0) {
    plane->Release();
    return;
  }
  plane->SetColorKey(0);
  plane->CreateSurface(w, h, false);
  if (m_background != 0xFFFFFFFF) {
    plane->SetFillColor(m_background);
    plane->Clear();
  }
  // Must come before the cache and lines are cleared, since the drawing reads both.
  DrawToPlane(plane, 0, 0, m_colour);
  m_cache.clear();
  m_lines.clear();
}
