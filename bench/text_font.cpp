// A three-line message of mixed Japanese and ASCII measured and drawn, and a
// 20-character anti-aliased quest title, beside FreeType alone rendering the
// same characters (the floor any text layer on it stands on), like with
// like: our title with its glyphs cached beside FreeType's own cache
// subsystem (FTC) handing out the rendered glyphs, and our title's first
// drawing (glyph caches flushed) beside plain FreeType loading and
// rendering every character.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_GLYPH_H
#include <fontconfig/fontconfig.h>

#include <string>

#include "platform/font/Font.h"
#include "platform/fs/Codepage.h"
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

// Peer of the cached title: FreeType's cache subsystem hands out every
// character's gray bitmap (rendered once, then looked up).
FT_Error OpenTitleFace(FTC_FaceID id, FT_Library lib, FT_Pointer, FT_Face* face) {
  return FT_New_Face(lib, static_cast<const char*>(id), 0, face);
}
void BM_FreeTypeCacheTitlePeer(benchmark::State& state) {
  static const std::string file = TitleFontFile();
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FTC_Manager manager;
  FTC_Manager_New(lib, 2, 4, 1 << 20, OpenTitleFace, nullptr, &manager);
  FTC_ImageCache images;
  FTC_ImageCache_New(manager, &images);
  FTC_CMapCache cmap;
  FTC_CMapCache_New(manager, &cmap);
  FTC_ImageTypeRec type{};
  type.face_id = const_cast<char*>(file.c_str());
  type.width = 0;
  type.height = 22;
  type.flags = FT_LOAD_RENDER;
  const std::u16string text = platform::fs::Cp932ToUtf16(kTitle + 2);
  for (auto _ : state) {
    long sum = 0;
    for (char16_t c : text) {
      const FT_UInt index = FTC_CMapCache_Lookup(cmap, type.face_id, 0, c);
      FT_Glyph glyph = nullptr;
      if (FTC_ImageCache_Lookup(images, &type, index, &glyph, nullptr) != 0 || glyph == nullptr ||
          glyph->format != FT_GLYPH_FORMAT_BITMAP) {
        state.SkipWithError("no rendered glyph from the cache");
        break;
      }
      sum += reinterpret_cast<FT_BitmapGlyph>(glyph)->bitmap.rows;
    }
    benchmark::DoNotOptimize(sum);
  }
  FTC_Manager_Done(manager);
  FT_Done_FreeType(lib);
}
BENCHMARK(BM_FreeTypeCacheTitlePeer);

// Peer of the first drawing: FreeType loads and renders every character of
// the title, gray.
void BM_FreeTypeTitlePeer(benchmark::State& state) {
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
BENCHMARK(BM_FreeTypeTitlePeer);

}  // namespace
