// A three-line message of mixed Japanese and ASCII measured and drawn, and a
// 20-character anti-aliased quest title, beside FreeType alone rendering the
// same characters (the floor any text layer on it stands on).
//
// The glyphs like with like, one gray bitmap for each of the title's
// characters a pass, in the same face at the same size: our cached glyphs
// (GetGlyphOutlineA, warmed first: the size, then the bitmap copied out, as
// the SDK asks) beside FreeType's cache subsystem FTC (warmed first, its
// nodes held: the lookup, then the bitmap copied out); and our glyphs
// rendered afresh (our cache flushed before each pass) beside plain FreeType
// loading and rendering every character. The title drawings (layout and composition on
// top of the glyphs) are measured on their own.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_GLYPH_H
#include <fontconfig/fontconfig.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/font/Font.h"
#include "platform/fs/Codepage.h"
#include "platform/gdi/Gdi.h"
#include "toveSDK/draw/AntialiasedFont.h"
#include "toveSDK/draw/DIB32.h"
#include "toveSDK/draw/ExtendedFont.h"
#include "toveSDK/draw/FastPlane.h"

namespace {

const char* const kMessage = "勇者アレスは魔法「ファイア」を唱えた！\nスライムに 42 のダメージ。|cFF8000会心の一撃|cFFFFFF！\nHP 120/150  CP 30/40";
const char* const kTitle = "|C第三の試練：古代遺跡の魔法使いを倒せ";

void BM_ExtendedFontMeasure(benchmark::State& state) {
  CExtendedFont font;
  font.SetSize(12);
  font.SetText(kMessage);
  for (auto _ : state) {
    int w = 0, h = 0;
    font.GetSize(w, h);
    benchmark::DoNotOptimize(w + h);
  }
}
BENCHMARK(BM_ExtendedFontMeasure);

// GetSize and the drawing of DrawToPlane, on an RGB565 plane of the size.
void BM_ExtendedFontDrawRGB565(benchmark::State& state) {
  CExtendedFont font;
  font.SetSize(12);
  font.SetText(kMessage);
  int w = 0, h = 0;
  font.GetSize(w, h);
  CFastPlane plane;
  plane.CreateSurfaceOfType(w, h, 3);
  for (auto _ : state) {
    font.GetSize(w, h);
    HDC dc = plane.BeginPaint();
    font.DrawToDC(dc, 0, 0, w, 0);
    plane.EndPaint();
  }
}
BENCHMARK(BM_ExtendedFontDrawRGB565);

void BM_ExtendedFontDrawToDIB(benchmark::State& state) {
  CExtendedFont font;
  font.SetSize(12);
  font.SetText(kMessage);
  CDIB32 picture;
  for (auto _ : state) font.DrawToDIB(&picture);
}
BENCHMARK(BM_ExtendedFontDrawToDIB);

// The title with its glyphs in our caches (every drawing after the first).
void TitleFont(CAntialiasedFont& font) {
  font.SetFace(1);
  font.SetItalic(true);
  font.SetHeight(24);
  font.SetGradientColor(0);
  font.SetText(kTitle);
}

void BM_AntialiasedTitle(benchmark::State& state) {
  CAntialiasedFont font;
  TitleFont(font);
  CDIB32 picture;
  for (auto _ : state) font.RenderToDIB(&picture, true);
}
BENCHMARK(BM_AntialiasedTitle);

// The title's first drawing: every glyph rendered from the outline again.
void BM_AntialiasedTitleUncached(benchmark::State& state) {
  CAntialiasedFont font;
  TitleFont(font);
  CDIB32 picture;
  for (auto _ : state) {
    state.PauseTiming();
    FlushFontGlyphs();
    state.ResumeTiming();
    font.RenderToDIB(&picture, true);
  }
}
BENCHMARK(BM_AntialiasedTitleUncached);

// The title face's file through fontconfig.
std::string TitleFontFile() {
  FcInit();
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>("IPAPGothic"));
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult r;
  FcPattern* m = FcFontMatch(nullptr, p, &r);
  FcChar8* file = nullptr;
  FcPatternGetString(m, FC_FILE, 0, &file);
  std::string path = file ? reinterpret_cast<const char*>(file) : "";
  FcPatternDestroy(m);
  FcPatternDestroy(p);
  return path;
}

// The title's characters as the SDK asks for them: Shift-JIS codes, a
// two-byte character as lead << 8 | trail.
std::vector<UINT> TitleCodes() {
  const std::string text = kTitle + 2;
  std::vector<UINT> codes;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = platform::fs::CharLength(text, i);
    const UINT lead = static_cast<unsigned char>(text[i]);
    codes.push_back(n == 2 ? lead << 8 | static_cast<unsigned char>(text[i + 1]) : lead);
    i += n;
  }
  return codes;
}

// A memory DC with the title's face at the peers' size (an em of 22 pixels).
class GlyphDC {
 public:
  GlyphDC() {
    dc_ = CreatePlaneDC(pixels_, 16 * 4, 16, 16, GDI_FORMAT_XRGB8888);
    font_ = CreateFontA(-22, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, DEFAULT_QUALITY, 0,
                        "ＭＳ Ｐゴシック");
    SelectObject(dc_, font_);
  }
  ~GlyphDC() {
    SelectObject(dc_, static_cast<HFONT>(nullptr));
    DeleteObject(font_);
    DeleteDC(dc_);
  }
  // One pass over the codes: each gray bitmap's size, then the bitmap copied
  // into `buffer`. The rows of all the bitmaps (-1 when a glyph is refused).
  long Pass(const std::vector<UINT>& codes, std::vector<BYTE>& buffer) {
    long rows = 0;
    for (UINT c : codes) {
      GLYPHMETRICS gm;
      const DWORD size = GetGlyphOutlineA(dc_, c, GGO_GRAY8_BITMAP, &gm, 0, nullptr, nullptr);
      if (size == GDI_ERROR) return -1;
      if (buffer.size() < size) buffer.resize(size);
      if (size != 0 && GetGlyphOutlineA(dc_, c, GGO_GRAY8_BITMAP, &gm, size, buffer.data(), nullptr) == GDI_ERROR)
        return -1;
      rows += static_cast<long>(gm.gmBlackBoxY);
    }
    return rows;
  }

 private:
  std::uint32_t pixels_[16 * 16] = {};
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
};

// Our glyph cache, warmed: the lookups and copies only.
void BM_GlyphsCached(benchmark::State& state) {
  const std::vector<UINT> codes = TitleCodes();
  GlyphDC glyphs;
  std::vector<BYTE> buffer;
  if (glyphs.Pass(codes, buffer) < 0) state.SkipWithError("a glyph was refused");
  for (auto _ : state) benchmark::DoNotOptimize(glyphs.Pass(codes, buffer));
}
BENCHMARK(BM_GlyphsCached);

// Our glyphs rendered from their outlines: the cache flushed before each pass.
void BM_GlyphsUncached(benchmark::State& state) {
  const std::vector<UINT> codes = TitleCodes();
  GlyphDC glyphs;
  std::vector<BYTE> buffer;
  for (auto _ : state) {
    state.PauseTiming();
    FlushFontGlyphs();
    state.ResumeTiming();
    benchmark::DoNotOptimize(glyphs.Pass(codes, buffer));
  }
}
BENCHMARK(BM_GlyphsUncached);

// Peer of our cached glyphs: FreeType's cache subsystem (its small-bitmap
// cache) hands out every character's gray bitmap, rendered once before the
// measuring starts and then looked up and copied out.
//
// The warming pass keeps its reference to each glyph's node until the end.
// Released at once, a node was freed as the next nodes came in (whatever the
// manager's byte limit), so every lookup of a pass loaded and rendered its
// glyph again: FT_Load_Glyph and the hinting interpreter in the profile, as
// slow as plain FreeType. Held, the nodes stay; each measured lookup takes
// and drops a reference of its own.
FT_Error OpenTitleFace(FTC_FaceID id, FT_Library lib, FT_Pointer, FT_Face* face) {
  return FT_New_Face(lib, static_cast<const char*>(id), 0, face);
}
void BM_FreeTypeCacheGlyphsPeer(benchmark::State& state) {
  static const std::string file = TitleFontFile();
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FTC_Manager manager;
  FTC_Manager_New(lib, 2, 4, 1 << 20, OpenTitleFace, nullptr, &manager);
  FTC_SBitCache bitmaps;
  FTC_SBitCache_New(manager, &bitmaps);
  FTC_CMapCache cmap;
  FTC_CMapCache_New(manager, &cmap);
  FTC_ImageTypeRec type{};
  type.face_id = const_cast<char*>(file.c_str());
  type.width = 0;
  type.height = 22;
  type.flags = FT_LOAD_RENDER;
  const std::u16string text = platform::fs::Cp932ToUtf16(kTitle + 2);
  std::vector<unsigned char> buffer;
  std::vector<FTC_Node> held;
  // The bitmaps the warming pass saw: a measured pass must find the very
  // same ones (a glyph rendered again would have a new bitmap).
  std::vector<const unsigned char*> warmed;
  // One pass: each character's bitmap looked up and copied out; -1 when the
  // cache hands out no rendered glyph or another bitmap than when warmed.
  auto pass = [&](bool warming) -> long {
    long rows = 0;
    std::size_t i = 0;
    for (char16_t c : text) {
      const FT_UInt index = FTC_CMapCache_Lookup(cmap, type.face_id, 0, c);
      FTC_SBit bit = nullptr;
      FTC_Node node = nullptr;
      if (FTC_SBitCache_Lookup(bitmaps, &type, index, &bit, &node) != 0 || bit == nullptr) return -1;
      const std::size_t bytes = static_cast<std::size_t>(bit->pitch < 0 ? -bit->pitch : bit->pitch) * bit->height;
      if (buffer.size() < bytes) buffer.resize(bytes);
      if (bytes != 0 && bit->buffer != nullptr) std::memcpy(buffer.data(), bit->buffer, bytes);
      rows += bit->height;
      if (warming) {
        held.push_back(node);
        warmed.push_back(bit->buffer);
      } else {
        FTC_Node_Unref(node, manager);
        if (warmed[i] != bit->buffer) return -1;
      }
      ++i;
    }
    return rows;
  };
  if (pass(true) < 0) state.SkipWithError("no rendered glyph from the cache");
  long rows = 0;
  for (auto _ : state) {
    rows = pass(false);
    benchmark::DoNotOptimize(rows);
  }
  if (rows < 0) state.SkipWithError("the cache rendered a glyph again");
  for (FTC_Node node : held) FTC_Node_Unref(node, manager);
  FTC_Manager_Done(manager);
  FT_Done_FreeType(lib);
}
BENCHMARK(BM_FreeTypeCacheGlyphsPeer);

// Peer of our glyphs rendered afresh: FreeType loads and renders every
// character of the title, gray.
void BM_FreeTypeGlyphsPeer(benchmark::State& state) {
  static const std::string path = TitleFontFile();
  const char* file = path.c_str();
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  FT_New_Face(lib, file, 0, &face);
  FT_Set_Pixel_Sizes(face, 0, 22);
  const std::u16string text = platform::fs::Cp932ToUtf16(kTitle + 2);
  for (auto _ : state) {
    long sum = 0;
    for (char16_t c : text) {
      FT_Load_Char(face, c, FT_LOAD_RENDER);
      sum += face->glyph->bitmap.rows;
    }
    benchmark::DoNotOptimize(sum);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}
BENCHMARK(BM_FreeTypeGlyphsPeer);

}  // namespace
