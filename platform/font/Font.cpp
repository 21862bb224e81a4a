// GDI text subset on FreeType and fontconfig (see Font.h).
#include "platform/font/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/fs/Codepage.h"
#include "platform/gdi/GdiObjects.h"

// The glyph cache's types live in a named namespace, not an unnamed one:
// TovFont (named by every HFONT, so not internal to this file) points at them.
namespace tove_font {

// One rendered character: coverage bytes (0/1 for monochrome, 0..255 for
// gray), its box relative to the pen on the baseline (top upwards) and the
// advance in whole pixels.
struct Glyph {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int advance = 0;
  std::vector<std::uint8_t> pixels;
};

// A face opened at one pixel size, with the glyphs rendered from it. The
// style bits of a glyph's key tell apart the synthetic bold and italic.
struct SizedFace {
  FT_Face face = nullptr;
  int em = 0;  // pixels per em
  bool fixed = false;  // fontconfig says mono or dual (half/full) spacing
  std::map<std::uint64_t, std::unique_ptr<Glyph>> glyphs;
};

}  // namespace tove_font

namespace {

using tove_font::Glyph;
using tove_font::SizedFace;

struct FontSystem {
  std::mutex lock;
  FT_Library library = nullptr;
  bool failed = false;
  std::map<std::string, std::tuple<std::string, int, bool>> files;  // family -> file, index, fixed
  std::map<std::tuple<std::string, int, int>, std::unique_ptr<SizedFace>> faces;
};

FontSystem& System() {
  static FontSystem* s = new FontSystem;  // lives to the end of the process
  return *s;
}

struct FaceName {
  const char* name;  // Shift-JIS, as the program passes it
  const char* family;
};
// Each name: two full-width letters, an ASCII space, full-width characters.
const FaceName kFaces[] = {
    {"ＭＳ ゴシック", "IPAGothic"},
    {"ＭＳ Ｐゴシック", "IPAPGothic"},
    {"ＭＳ 明朝", "IPAMincho"},
    {"ＭＳ Ｐ明朝", "IPAPMincho"},
};
const char* const kDefaultFamily = "IPAPGothic";

}  // namespace

struct TovFont : TovGdiObject {
  TovFont() : TovGdiObject(FONT) {}
  tove_font::SizedFace* sized = nullptr;
  int height = 0;   // cell height (tmHeight)
  int ascent = 0;
  int weight = 0;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  DWORD charSet = 0;
  DWORD quality = 0;
  int boldStrength = 0;  // 26.6 pixels of horizontal widening, 0 when not bold
};

namespace {

// File and index of a family through fontconfig (cached).
bool FindFile(FontSystem& s, const std::string& family, std::string* file, int* index, bool* fixed) {
  auto it = s.files.find(family);
  if (it == s.files.end()) {
    std::string path;
    int idx = 0;
    int spacing = FC_PROPORTIONAL;
    if (FcInit()) {
      FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
      if (pattern != nullptr) {
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        if (match != nullptr) {
          FcChar8* f = nullptr;
          if (FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch && f != nullptr) {
            path = reinterpret_cast<const char*>(f);
          }
          FcPatternGetInteger(match, FC_INDEX, 0, &idx);
          FcPatternGetInteger(match, FC_SPACING, 0, &spacing);
          FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
      }
    }
    it = s.files.emplace(family, std::make_tuple(path, idx, spacing >= FC_DUAL)).first;
  }
  *file = std::get<0>(it->second);
  *index = std::get<1>(it->second);
  *fixed = std::get<2>(it->second);
  return !file->empty();
}

SizedFace* OpenSized(FontSystem& s, const std::string& file, int index, int em) {
  const auto key = std::make_tuple(file, index, em);
  auto it = s.faces.find(key);
  if (it != s.faces.end()) return it->second.get();
  if (s.library == nullptr) {
    if (s.failed || FT_Init_FreeType(&s.library) != 0) {
      s.failed = true;
      s.library = nullptr;
      return nullptr;
    }
  }
  FT_Face face = nullptr;
  if (FT_New_Face(s.library, file.c_str(), index, &face) != 0) return nullptr;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  auto sized = std::make_unique<SizedFace>();
  sized->face = face;
  sized->em = em;
  SizedFace* result = sized.get();
  s.faces.emplace(key, std::move(sized));
  return result;
}

// The face's cell in font units: Windows metrics when the face has them.
void CellUnits(FT_Face face, int* ascent, int* descent) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
    *ascent = os2->usWinAscent;
    *descent = os2->usWinDescent;
  } else {
    *ascent = face->ascender;
    *descent = -face->descender;
  }
  if (*ascent + *descent <= 0) {
    *ascent = face->units_per_EM * 7 / 8;
    *descent = face->units_per_EM - *ascent;
  }
}

int RoundDiv(long long a, long long b) { return static_cast<int>((a * 2 + b) / (b * 2)); }

// The Unicode character of a code in the font's character set (0: none).
FT_ULong UnicodeOf(const TovFont* font, UINT code) {
  if (font->charSet != SHIFTJIS_CHARSET) return code & 0xFF;
  char bytes[2];
  std::size_t n = 0;
  if (code > 0xFF) bytes[n++] = static_cast<char>((code >> 8) & 0xFF);
  bytes[n++] = static_cast<char>(code & 0xFF);
  char16_t unit = 0;
  if (platform::fs::Cp932DecodeChar(bytes, n, &unit) != static_cast<int>(n)) return 0;
  if (platform::fs::IsCp932Escape(unit) || unit == 0xFFFD) return 0;
  return unit;
}

// The glyph of a code, rendered monochrome or in 256 gray levels (cached).
const Glyph* GlyphOf(const TovFont* font, UINT code, bool gray) {
  SizedFace* sized = font->sized;
  const std::uint64_t key = static_cast<std::uint64_t>(code) | (static_cast<std::uint64_t>(gray) << 32) |
                            (static_cast<std::uint64_t>(font->italic) << 33) |
                            (static_cast<std::uint64_t>(font->boldStrength) << 34) |
                            (static_cast<std::uint64_t>(font->charSet == SHIFTJIS_CHARSET) << 50);
  auto it = sized->glyphs.find(key);
  if (it != sized->glyphs.end()) return it->second.get();
  auto g = std::make_unique<Glyph>();
  FT_Face face = sized->face;
  const FT_ULong unicode = UnicodeOf(font, code);
  const FT_UInt index = FT_Get_Char_Index(face, unicode);
  const FT_Int32 flags = FT_LOAD_NO_BITMAP | (gray ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  if (FT_Load_Glyph(face, index, flags) == 0) {
    FT_GlyphSlot slot = face->glyph;
    long advance = slot->advance.x;
    // The half-width cell, in 26.6 units.
    const long half = static_cast<long>((sized->em + 1) / 2) * 64;
    if (sized->fixed) {
      // A fixed face keeps its grid at every size: a full-width character is
      // exactly two half-width cells, as the game's column layouts expect.
      advance = slot->linearHoriAdvance > static_cast<FT_Fixed>(sized->em) * 0x10000 * 3 / 4 ? 2 * half : half;
    }
    // The system's proportional faces keep their figures on the half-width
    // grid, half the em each, and the game's number columns are laid out
    // for that (a save slot's date ends a few pixels short of the screen's
    // edge). The IPA proportional faces' figures are a tenth of an em
    // wider, which pushed such columns out of their windows: in these faces
    // the figures take the half width, their ink centred in it.
    int shift = 0;
    if (!sized->fixed && unicode >= '0' && unicode <= '9') {
      shift = static_cast<int>(((advance - half) / 2 + 32) >> 6);
      advance = half;
    }
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (font->boldStrength > 0) {
        FT_Outline_EmboldenXY(&slot->outline, font->boldStrength, 0);
        advance += font->boldStrength;
      }
      if (font->italic) {
        // The slant of a synthetic oblique: about 12 degrees.
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
      }
    }
    g->advance = static_cast<int>((advance + 32) >> 6);
    if (FT_Render_Glyph(slot, gray ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
      const FT_Bitmap& bm = slot->bitmap;
      g->left = slot->bitmap_left - shift;
      g->top = slot->bitmap_top;
      g->width = static_cast<int>(bm.width);
      g->height = static_cast<int>(bm.rows);
      g->pixels.assign(static_cast<std::size_t>(g->width) * static_cast<std::size_t>(g->height), 0);
      for (int r = 0; r < g->height; ++r) {
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(bm.pitch) * r;
        for (int c = 0; c < g->width; ++c) {
          std::uint8_t v = 0;
          if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            v = (row[c >> 3] >> (7 - (c & 7))) & 1;
            if (gray && v) v = 255;
          } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            v = row[c];
            if (!gray) v = v >= 128 ? 1 : 0;
          }
          g->pixels[static_cast<std::size_t>(r) * static_cast<std::size_t>(g->width) + c] = v;
        }
      }
    }
  }
  const Glyph* result = g.get();
  sized->glyphs.emplace(key, std::move(g));
  return result;
}

TovFont* FontOf(HDC dc) {
  if (dc == nullptr || dc->font == nullptr || dc->font->kind != TovGdiObject::FONT) return nullptr;
  return static_cast<TovFont*>(dc->font);
}

// Walks a string character by character in the font's character set.
template <typename F>
void ForEachChar(const TovFont* font, LPCSTR text, int length, F f) {
  const auto* b = reinterpret_cast<const unsigned char*>(text);
  for (int i = 0; i < length;) {
    UINT code = b[i];
    if (font->charSet == SHIFTJIS_CHARSET &&
        platform::fs::CharLength(text + i, static_cast<std::size_t>(length - i)) == 2) {
      code = (code << 8) | b[i + 1];
      i += 2;
    } else {
      i += 1;
    }
    f(code);
  }
}

std::uint32_t ArgbOf(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }

void FillRect(HDC dc, int x, int y, int w, int h, std::uint32_t argb) {
  if (w <= 0 || h <= 0) return;
  std::vector<std::uint32_t> row(static_cast<std::size_t>(w), argb);
  for (int r = 0; r < h; ++r) GdiDrawPixels32(dc, x, y + r, row.data(), w, 1, w * 4);
}

}  // namespace

const char* FontFamilyOf(LPCSTR faceName) {
  if (faceName != nullptr) {
    for (const FaceName& f : kFaces) {
      if (std::strcmp(f.name, faceName) == 0) return f.family;
    }
  }
  return kDefaultFamily;
}

HFONT CreateFontA(int height, int, int, int, int weight, DWORD italic, DWORD underline, DWORD strikeOut,
                  DWORD charSet, DWORD, DWORD, DWORD quality, DWORD, LPCSTR faceName) {
  if (height > 2048 || height < -2048) return nullptr;
  if (height == 0) height = 16;  // GDI's "default size"
  FontSystem& s = System();
  std::lock_guard<std::mutex> guard(s.lock);
  std::string file;
  int index = 0;
  bool fixed = false;
  if (!FindFile(s, FontFamilyOf(faceName), &file, &index, &fixed)) return nullptr;
  // Cell metrics need the face's units: open it at any size first (cached).
  SizedFace* probe = OpenSized(s, file, index, 16);
  if (probe == nullptr) return nullptr;
  int asc = 0, desc = 0;
  CellUnits(probe->face, &asc, &desc);
  const int upem = probe->face->units_per_EM > 0 ? probe->face->units_per_EM : 1000;
  int em = 0, cell = 0;
  if (height > 0) {
    cell = height;
    em = std::max(1, RoundDiv(static_cast<long long>(height) * upem, asc + desc));
  } else {
    em = -height;
    cell = std::max(1, RoundDiv(static_cast<long long>(em) * (asc + desc), upem));
  }
  SizedFace* sized = OpenSized(s, file, index, em);
  if (sized == nullptr) return nullptr;
  sized->fixed = fixed;
  auto* font = new TovFont;
  font->sized = sized;
  font->height = cell;
  font->ascent = RoundDiv(static_cast<long long>(cell) * asc, asc + desc);
  font->weight = weight;
  font->italic = italic != 0;
  font->underline = underline != 0;
  font->strikeOut = strikeOut != 0;
  font->charSet = charSet == SHIFTJIS_CHARSET ? SHIFTJIS_CHARSET : ANSI_CHARSET;
  font->quality = quality;
  // Synthetic bold widens strokes by about a 24th of the em, at least a pixel.
  if (weight >= 600) font->boldStrength = std::max(64, em * 64 / 24);
  return font;
}

HGDIOBJ SelectObject(HDC dc, HFONT font) {
  if (font != nullptr) return SelectObject(dc, static_cast<HGDIOBJ>(font));
  // Our DCs start without a font: selecting none gives the font back, so it
  // can be deleted while the DC lives on.
  if (dc == nullptr || dc->font == nullptr) return nullptr;
  HGDIOBJ previous = dc->font;
  --previous->selectedInto;
  dc->font = nullptr;
  return previous;
}
BOOL DeleteObject(HFONT font) { return DeleteObject(static_cast<HGDIOBJ>(font)); }

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* m) {
  const TovFont* font = FontOf(dc);
  if (font == nullptr || m == nullptr) return FALSE;
  std::memset(m, 0, sizeof *m);
  m->tmHeight = font->height;
  m->tmAscent = font->ascent;
  m->tmDescent = font->height - font->ascent;
  m->tmInternalLeading = std::max(0, font->height - font->sized->em);
  m->tmAveCharWidth = (font->sized->em + 1) / 2;
  m->tmMaxCharWidth = font->sized->em;
  m->tmWeight = font->weight;
  m->tmItalic = font->italic;
  m->tmUnderlined = font->underline;
  m->tmStruckOut = font->strikeOut;
  m->tmCharSet = static_cast<BYTE>(font->charSet);
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size) {
  const TovFont* font = FontOf(dc);
  if (font == nullptr || size == nullptr || (text == nullptr && length > 0)) return FALSE;
  std::lock_guard<std::mutex> guard(System().lock);
  int cx = 0;
  ForEachChar(font, text, length, [&](UINT code) { cx += GlyphOf(font, code, false)->advance; });
  size->cx = cx;
  size->cy = font->height;
  return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  if (dc == nullptr) return CLR_INVALID;
  const COLORREF old = dc->textColour;
  dc->textColour = colour & 0xFFFFFF;
  return old;
}

int SetBkMode(HDC dc, int mode) {
  if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  const int old = dc->backMode;
  dc->backMode = mode;
  return old;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
  if (dc == nullptr) return CLR_INVALID;
  const COLORREF old = dc->backColour;
  dc->backColour = colour & 0xFFFFFF;
  return old;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  const TovFont* font = FontOf(dc);
  if (font == nullptr || (text == nullptr && length > 0)) return FALSE;
  std::lock_guard<std::mutex> guard(System().lock);
  std::vector<const Glyph*> glyphs;
  int total = 0;
  ForEachChar(font, text, length, [&](UINT code) {
    glyphs.push_back(GlyphOf(font, code, false));
    total += glyphs.back()->advance;
  });
  if (dc->backMode == OPAQUE) FillRect(dc, x, y, total, font->height, ArgbOf(dc->backColour));
  const std::uint32_t ink = ArgbOf(dc->textColour);
  const GdiSurface surface = GdiSurfaceOf(dc);
  const int baseline = y + font->ascent;
  int pen = x;
  for (const Glyph* g : glyphs) {
    // Runs of set pixels go out as one block each.
    std::vector<std::uint32_t> run(static_cast<std::size_t>(std::max(g->width, 1)), ink);
    for (int r = 0; r < g->height; ++r) {
      const int py = baseline - g->top + r;
      if (py < 0 || py >= surface.height) continue;
      const std::uint8_t* row = g->pixels.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(g->width);
      for (int c = 0; c < g->width;) {
        if (!row[c]) {
          ++c;
          continue;
        }
        int e = c;
        while (e < g->width && row[e]) ++e;
        GdiDrawPixels32(dc, pen + g->left + c, py, run.data(), e - c, 1, (e - c) * 4);
        c = e;
      }
    }
    pen += g->advance;
  }
  const int thickness = std::max(1, font->sized->em / 16);
  const int descent = font->height - font->ascent;
  if (font->underline) FillRect(dc, x, baseline + std::max(1, descent / 3), total, thickness, ink);
  if (font->strikeOut) FillRect(dc, x, baseline - font->ascent * 3 / 10, total, thickness, ink);
  return TRUE;
}

DWORD GetGlyphOutlineA(HDC dc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize,
                       void* buffer, const MAT2*) {
  const TovFont* font = FontOf(dc);
  if (font == nullptr || metrics == nullptr) return GDI_ERROR;
  int levels = 0;
  switch (format) {
    case GGO_METRICS:
    case GGO_BITMAP: break;
    case GGO_GRAY2_BITMAP: levels = 4; break;
    case GGO_GRAY4_BITMAP: levels = 16; break;
    case GGO_GRAY8_BITMAP: levels = 64; break;
    default: return GDI_ERROR;
  }
  std::lock_guard<std::mutex> guard(System().lock);
  const Glyph* g = GlyphOf(font, character, format != GGO_BITMAP);
  const bool empty = g->width == 0 || g->height == 0;
  metrics->gmBlackBoxX = empty ? 1 : static_cast<UINT>(g->width);
  metrics->gmBlackBoxY = empty ? 1 : static_cast<UINT>(g->height);
  metrics->gmptGlyphOrigin = POINT{empty ? 0 : g->left, empty ? 0 : g->top};
  metrics->gmCellIncX = static_cast<short>(g->advance);
  metrics->gmCellIncY = 0;
  if (format == GGO_METRICS || empty) return 0;
  const std::size_t w = static_cast<std::size_t>(g->width);
  const std::size_t stride = format == GGO_BITMAP ? (w + 31) / 32 * 4 : (w + 3) & ~static_cast<std::size_t>(3);
  const std::size_t needed = stride * static_cast<std::size_t>(g->height);
  if (buffer == nullptr || bufferSize == 0) return static_cast<DWORD>(needed);
  if (bufferSize < needed) return GDI_ERROR;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::memset(out, 0, needed);
  for (int r = 0; r < g->height; ++r) {
    const std::uint8_t* in = g->pixels.data() + static_cast<std::size_t>(r) * w;
    std::uint8_t* o = out + static_cast<std::size_t>(r) * stride;
    for (std::size_t c = 0; c < w; ++c) {
      if (format == GGO_BITMAP) {
        if (in[c]) o[c >> 3] |= static_cast<std::uint8_t>(0x80 >> (c & 7));
      } else {
        o[c] = static_cast<std::uint8_t>((in[c] * levels + 127) / 255);
      }
    }
  }
  return static_cast<DWORD>(needed);
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int srcX, int srcY, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  if (dc == nullptr || bits == nullptr || info == nullptr || usage != DIB_RGB_COLORS) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biBitCount != 8 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0) return 0;
  const int bw = h.biWidth;
  const int bh = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (srcX != 0 || srcY != 0 || startScan != 0 || static_cast<int>(lines) != bh) return 0;
  const int w = std::min(static_cast<int>(width), bw);
  const int hh = std::min(static_cast<int>(height), bh);
  const std::size_t stride = (static_cast<std::size_t>(bw) + 3) & ~static_cast<std::size_t>(3);
  const auto* src = static_cast<const std::uint8_t*>(bits);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(std::max(w, 1)));
  for (int r = 0; r < hh; ++r) {
    const int stored = h.biHeight < 0 ? r : bh - 1 - r;
    const std::uint8_t* in = src + stride * static_cast<std::size_t>(stored);
    for (int c = 0; c < w; ++c) {
      const RGBQUAD& q = info->bmiColors[in[c]];
      row[static_cast<std::size_t>(c)] = static_cast<std::uint32_t>(q.rgbRed) << 16 | q.rgbGreen << 8 | q.rgbBlue;
    }
    GdiDrawPixels32(dc, x, y + r, row.data(), w, 1, w * 4);
  }
  return hh;
}

void FlushFontGlyphs() {
  FontSystem& s = System();
  std::lock_guard<std::mutex> guard(s.lock);
  for (auto& entry : s.faces) entry.second->glyphs.clear();
}
