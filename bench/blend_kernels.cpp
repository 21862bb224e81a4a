// Blends, saturating adds and the in-place colour effects of whole 320x240
// and 640x480 pictures: the kernels beside pixman's closest operation on
// the same pictures (OVER with a solid mask for a constant ratio, OVER of
// a8r8g8b8 for per-pixel alpha, ADD for the adds, ADD with a solid mask for
// the ratio add, ADD of a solid colour for the constant colours, OVER of a
// translucent black for the brightness) and memcpy of the destination's
// bytes. Counters: pixels per second.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

#include "toveSDK/kernels/KernelTable.h"

namespace {

// One block of pixels seen two ways: info describes it to the kernels and image describes it to
// pixman, so both sides read and write the same memory in the same layout. The cell size in bytes
// and the pixman format are given separately and must agree, since the first sets the allocation
// and the pitch while the second sets how pixman reads them.
struct Picture {
  int w, h, bytes;
  std::vector<std::uint32_t> mem;  // 32-bit aligned rows for pixman
  SurfaceInfo info;
  pixman_image_t* image = nullptr;
  // The word count rounds up so that a picture whose byte size is not a multiple of four still
  // fits. A 320x240 picture of 2-byte cells takes 153600 bytes, which is 38400 words.
  Picture(int width, int height, int cell, pixman_format_code_t format)
      : w(width), h(height), bytes(cell), mem((static_cast<size_t>(width) * height * cell + 3) / 4) {
    // The fixed seed gives the same content on every run. It also means that two pictures of one
    // size and cell start out with identical pixels, as src and dst do below.
    std::mt19937 rng(42);
    for (auto& v : mem) v = rng();
    info.valid = true;
    info.pixels = reinterpret_cast<BYTE*>(mem.data());
    // Rows are packed with no padding, and pixman wants a stride that is a multiple of four bytes,
    // so 2-byte cells need an even width: 320 gives 640 bytes.
    info.pitch = width * cell;
    info.rect = {0, 0, width, height};
    // The image points into mem and does not own the pixels, so mem must keep its size and place
    // while the image lives. The destructor body drops the image before the vector is freed.
    image = pixman_image_create_bits(format, width, height, mem.data(), width * cell);
  }
  ~Picture() { pixman_image_unref(image); }
  // A 4-bit-alpha cell keeps its alpha in 0..15, as every such picture does.
  void MaskCellAlpha() {
    // Works on 4-byte cells only: it clears the upper half of the third byte of each cell, so 0xF7
    // becomes 0x07, and leaves the other three bytes random.
    for (int i = 0; i < w * h; ++i) info.pixels[i * 4 + 2] &= 15;
  }
};

void Count(benchmark::State& state, int w, int h) {
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * w * h / 1e6, benchmark::Counter::kIsRate);
}

// Times one two-picture kernel. The codes s and d select the kernel and also the cell size (up to
// 4 means two bytes, above that four), so sf and df must be pixman formats of the same size.
// Tables, pictures, key pixels and the kernel lookup are all done before the loop, to keep them
// out of the measurement.
void Kernel(benchmark::State& state, BlitOp op, int s, int d, pixman_format_code_t sf, pixman_format_code_t df,
            int ratio, bool keyed = false) {
  BuildScaleTables();
  // The benchmark argument is the width alone, and the height follows at 4:3, so 320 gives 240 and
  // 640 gives 480.
  const int w = static_cast<int>(state.range(0)), h = w * 3 / 4;
  Picture src(w, h, s <= 4 ? 2 : 4, sf), dst(w, h, d <= 4 ? 2 : 4, df);
  if (s == 10) src.MaskCellAlpha();
  // The operation and the pair of codes must have a row in the table, because the result is used
  // directly in the loop.
  const BlitKernelEntry* row = FindBlitKernel(op, s, d);
  KernelArgs args;
  args.ratio = ratio;
  if (keyed) {
    // A third of the source pixels, scattered, take the key's value.
    args.key = s <= 4 ? 0xF81F : 0x00FF00FF;
    // Its own fixed seed keys the same pixels on every run, and scattering them prevents long runs
    // of equal decisions. The copy takes the first src.bytes bytes of the key, which on a
    // little-endian machine are its low ones, so a 2-byte cell receives 0xF81F whole.
    std::mt19937 rng(7);
    for (int i = 0; i < w * h; ++i)
      if (rng() % 3 == 0) std::memcpy(src.info.pixels + static_cast<size_t>(i) * src.bytes, &args.key, src.bytes);
  }
  // The destination is not refilled between iterations, so each pass works on the result of the
  // one before. The pixman loops do the same, which keeps the two sides comparable.
  for (auto _ : state) {
    row->fn(&src.info, &dst.info, args, 0, 0, nullptr, nullptr, nullptr);
    // Makes the compiler treat the written pixels as observed, so that the stores cannot be
    // dropped as unused.
    benchmark::ClobberMemory();
  }
  // Keyed pixels count as well: at 320x240 around 25600 of the 76800 pixels hold the key, yet the
  // rate is figured over all of them.
  Count(state, w, h);
}

// Times pixman's OVER. A ratio of 0 or more becomes the alpha of a solid mask over the whole
// picture, and a negative one means no mask. Both pictures share one cell size, so a pair of
// formats with different sizes needs a function of its own.
void Pixman(benchmark::State& state, pixman_format_code_t sf, pixman_format_code_t df, int ratio, int cell) {
  const int w = static_cast<int>(state.range(0)), h = w * 3 / 4;
  Picture src(w, h, cell, sf), dst(w, h, cell, df);
  pixman_image_t* mask = nullptr;
  if (ratio >= 0) {
    // Multiplying by 257 widens 8 bits to pixman's 16 with both ends exact: 255 becomes 0xFFFF and
    // 128 becomes 0x8080.
    pixman_color_t c{0, 0, 0, static_cast<uint16_t>(ratio * 257)};
    mask = pixman_image_create_solid_fill(&c);
  }
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src.image, mask, dst.image, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::ClobberMemory();
  }
  // The mask exists only when a ratio was given, and pixman_image_unref does not accept null.
  if (mask) pixman_image_unref(mask);
  Count(state, w, h);
}

// The floor for the blends: moving the destination's bytes without any arithmetic. The second
// argument is the cell size, so {320, 2} copies 153600 bytes.
void BM_Memcpy(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = w * 3 / 4, cell = static_cast<int>(state.range(1));
  // Both vectors are filled on construction, so their pages are already touched before the first
  // timed copy.
  std::vector<BYTE> a(static_cast<size_t>(w) * h * cell, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  Count(state, w, h);
}
BENCHMARK(BM_Memcpy)->Args({320, 2})->Args({640, 2})->Args({320, 4})->Args({640, 4});

void BM_BlendRatio_RGB565(benchmark::State& s) { Kernel(s, BlitOp::BlendRatio, 3, 3, PIXMAN_r5g6b5, PIXMAN_r5g6b5, 128); }
void BM_Pixman_OverSolidMask_r5g6b5(benchmark::State& s) { Pixman(s, PIXMAN_r5g6b5, PIXMAN_r5g6b5, 128, 2); }
void BM_BlendRatio_XRGB8888(benchmark::State& s) {
  Kernel(s, BlitOp::BlendRatio, 7, 7, PIXMAN_x8r8g8b8, PIXMAN_x8r8g8b8, 128);
}
void BM_Pixman_OverSolidMask_x8r8g8b8(benchmark::State& s) { Pixman(s, PIXMAN_x8r8g8b8, PIXMAN_x8r8g8b8, 128, 4); }
void BM_AlphaBlendPerPixel_ARGB4565_to_RGB565(benchmark::State& s) {
  // pixman has no 4-bit-alpha cell; its closest is a8r8g8b8 OVER r5g6b5.
  BuildScaleTables();
  // The source has 4-byte cells and the destination 2-byte ones. The a8r8g8b8 format matters here
  // only for giving the source's image a matching cell size, as pixman does not draw in this
  // benchmark.
  const int w = static_cast<int>(s.range(0)), h = w * 3 / 4;
  Picture src(w, h, 4, PIXMAN_a8r8g8b8), dst(w, h, 2, PIXMAN_r5g6b5);
  src.MaskCellAlpha();
  const BlitKernelEntry* row = FindBlitKernel(BlitOp::AlphaBlendPerPixel, 10, 3);
  for (auto _ : s) {
    row->fn(&src.info, &dst.info, KernelArgs{}, 0, 0, nullptr, nullptr, nullptr);
    benchmark::ClobberMemory();
  }
  Count(s, w, h);
}
// Set up by hand because Pixman() gives both pictures the same cell size. Alpha is left as random
// bytes over 0..255.
void BM_Pixman_Over_a8r8g8b8_to_r5g6b5(benchmark::State& s) {
  const int w = static_cast<int>(s.range(0)), h = w * 3 / 4;
  Picture src(w, h, 4, PIXMAN_a8r8g8b8), dst(w, h, 2, PIXMAN_r5g6b5);
  for (auto _ : s) {
    pixman_image_composite32(PIXMAN_OP_OVER, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::ClobberMemory();
  }
  Count(s, w, h);
}
void BM_AlphaBlendPerPixel_ARGB8888_to_XRGB8888(benchmark::State& s) {
  Kernel(s, BlitOp::AlphaBlendPerPixel, 12, 7, PIXMAN_a8r8g8b8, PIXMAN_x8r8g8b8, 0);
}
// The ratio of -1 leaves the mask out, so the source's own alpha decides. A 0 here would build a
// mask of alpha 0, and OVER would then change nothing.
void BM_Pixman_Over_a8r8g8b8_to_x8r8g8b8(benchmark::State& s) { Pixman(s, PIXMAN_a8r8g8b8, PIXMAN_x8r8g8b8, -1, 4); }

// One picture is both input and output, so each iteration runs on what the previous one left.
void BM_Negative_XRGB8888(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = w * 3 / 4;
  Picture p(w, h, 4, PIXMAN_x8r8g8b8);
  const InPlaceKernelEntry* row = FindInPlaceKernel(InPlaceOp::Negative, 7);
  for (auto _ : state) {
    row->fn(&p.info, KernelArgs{}, nullptr);
    benchmark::ClobberMemory();
  }
  Count(state, w, h);
}

// Saturating ADD: the same operation in pixman on r5g6b5 and x8r8g8b8.
void PixmanAdd(benchmark::State& state, pixman_format_code_t f, int cell) {
  const int w = static_cast<int>(state.range(0)), h = w * 3 / 4;
  Picture src(w, h, cell, f), dst(w, h, cell, f);
  for (auto _ : state) {
    // ADD clamps at the channel maximum and the destination carries over, so after some passes
    // most channels sit at that maximum and the loop times the saturated case.
    pixman_image_composite32(PIXMAN_OP_ADD, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::ClobberMemory();
  }
  Count(state, w, h);
}
void BM_Add_RGB565(benchmark::State& s) { Kernel(s, BlitOp::Add, 3, 3, PIXMAN_r5g6b5, PIXMAN_r5g6b5, 0); }
void BM_Pixman_Add_r5g6b5(benchmark::State& s) { PixmanAdd(s, PIXMAN_r5g6b5, 2); }
void BM_Add_XRGB8888(benchmark::State& s) { Kernel(s, BlitOp::Add, 7, 7, PIXMAN_x8r8g8b8, PIXMAN_x8r8g8b8, 0); }
// Keyed: the same work where a third of the source is the key (pixman has no
// key; its ADD and OVER of every pixel are the peers).
void BM_AddKeyed_RGB565(benchmark::State& s) { Kernel(s, BlitOp::AddKeyed, 3, 3, PIXMAN_r5g6b5, PIXMAN_r5g6b5, 0, true); }
void BM_AddKeyed_XRGB8888(benchmark::State& s) {
  Kernel(s, BlitOp::AddKeyed, 7, 7, PIXMAN_x8r8g8b8, PIXMAN_x8r8g8b8, 0, true);
}
void BM_BlendKeyedRatio_RGB565(benchmark::State& s) {
  Kernel(s, BlitOp::BlendKeyedRatio, 3, 3, PIXMAN_r5g6b5, PIXMAN_r5g6b5, 128, true);
}
void BM_BlendKeyedRatio_XRGB8888(benchmark::State& s) {
  Kernel(s, BlitOp::BlendKeyedRatio, 7, 7, PIXMAN_x8r8g8b8, PIXMAN_x8r8g8b8, 128, true);
}
void BM_Pixman_Add_x8r8g8b8(benchmark::State& s) { PixmanAdd(s, PIXMAN_x8r8g8b8, 4); }
// Ratio add: pixman's closest is ADD of the source through a solid mask.
void BM_AddRatio_RGB565(benchmark::State& s) { Kernel(s, BlitOp::AddRatio, 3, 3, PIXMAN_r5g6b5, PIXMAN_r5g6b5, 128); }
void BM_AddRatio_XRGB8888(benchmark::State& s) {
  Kernel(s, BlitOp::AddRatio, 7, 7, PIXMAN_x8r8g8b8, PIXMAN_x8r8g8b8, 128);
}
void PixmanAddMasked(benchmark::State& state, pixman_format_code_t f, int cell) {
  const int w = static_cast<int>(state.range(0)), h = w * 3 / 4;
  Picture src(w, h, cell, f), dst(w, h, cell, f);
  // The same 128 that the AddRatio benchmarks pass, widened to 16 bits. It scales the source by
  // 128/255 before the add, so a channel of 200 contributes about 100.
  pixman_color_t c{0, 0, 0, 128 * 257};
  pixman_image_t* mask = pixman_image_create_solid_fill(&c);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_ADD, src.image, mask, dst.image, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(mask);
  Count(state, w, h);
}
void BM_Pixman_AddSolidMask_r5g6b5(benchmark::State& s) { PixmanAddMasked(s, PIXMAN_r5g6b5, 2); }
void BM_Pixman_AddSolidMask_x8r8g8b8(benchmark::State& s) { PixmanAddMasked(s, PIXMAN_x8r8g8b8, 4); }
// Each kernel is registered right before its pixman peer, since results are printed in the order
// of registration.
BENCHMARK(BM_AddRatio_RGB565)->Arg(320)->Arg(640);
BENCHMARK(BM_Pixman_AddSolidMask_r5g6b5)->Arg(320)->Arg(640);
BENCHMARK(BM_AddRatio_XRGB8888)->Arg(320)->Arg(640);
BENCHMARK(BM_Pixman_AddSolidMask_x8r8g8b8)->Arg(320)->Arg(640);

// In-place effects on a whole plane: constant colour add / subtract and brightness.
void Effect(benchmark::State& state, InPlaceOp op, int code, std::uint32_t value) {
  BuildScaleTables();
  const int w = static_cast<int>(state.range(0)), h = w * 3 / 4;
  // Only two layouts are used: every code up to 4 gets a 5-6-5 picture and every other code an
  // x8r8g8b8 one.
  Picture p(w, h, code <= 4 ? 2 : 4, code <= 4 ? PIXMAN_r5g6b5 : PIXMAN_x8r8g8b8);
  const InPlaceKernelEntry* row = FindInPlaceKernel(op, code);
  KernelArgs args;
  // The value is cut to the bits the table row allows before the kernel sees it. The same field
  // carries a colour for AddColor and SubColor and a plain number for Fade.
  args.value = value & row->valueMask;
  for (auto _ : state) {
    row->fn(&p.info, args, nullptr);
    benchmark::ClobberMemory();
  }
  Count(state, w, h);
}
// pixman: a solid colour ADDed (for AddColor and SubColor, which pixman
// lacks), a translucent black OVER (for the brightness).
void PixmanSolid(benchmark::State& state, pixman_op_t op, pixman_format_code_t f, int cell, pixman_color_t c) {
  const int w = static_cast<int>(state.range(0)), h = w * 3 / 4;
  Picture dst(w, h, cell, f);
  pixman_image_t* solid = pixman_image_create_solid_fill(&c);
  for (auto _ : state) {
    // With kGrey and ADD, an 8-bit channel gains 48 a pass, so even one starting at 0 reaches 255
    // by the sixth. With kShade and OVER, the picture instead sinks toward black.
    pixman_image_composite32(op, solid, nullptr, dst.image, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(solid);
  Count(state, w, h);
}
// 0x3030 is 0x30 widened to 16 bits, the same grey as the 0x303030 given to the 32-bit kernels.
const pixman_color_t kGrey{0x3030, 0x3030, 0x3030, 0xFFFF};
// Black at alpha 128/255: OVER keeps 127/255 of the destination, so 200 becomes about 100.
const pixman_color_t kShade{0, 0, 0, 0x8080};
// 0x3186 splits into 6, 12 and 6 in the 5-6-5 fields. Scaled to 8 bits these are about 49, 49 and
// 49, close to the 0x30 grey of the peer.
void BM_AddColor_RGB565(benchmark::State& s) { Effect(s, InPlaceOp::AddColor, 3, 0x3186); }
void BM_SubColor_RGB565(benchmark::State& s) { Effect(s, InPlaceOp::SubColor, 3, 0x3186); }
void BM_Pixman_AddSolid_r5g6b5(benchmark::State& s) { PixmanSolid(s, PIXMAN_OP_ADD, PIXMAN_r5g6b5, 2, kGrey); }
void BM_AddColor_XRGB8888(benchmark::State& s) { Effect(s, InPlaceOp::AddColor, 7, 0x303030); }
void BM_SubColor_XRGB8888(benchmark::State& s) { Effect(s, InPlaceOp::SubColor, 7, 0x303030); }
void BM_Pixman_AddSolid_x8r8g8b8(benchmark::State& s) { PixmanSolid(s, PIXMAN_OP_ADD, PIXMAN_x8r8g8b8, 4, kGrey); }
void BM_Brightness_RGB565(benchmark::State& s) { Effect(s, InPlaceOp::Fade, 3, 128); }
void BM_Pixman_OverShade_r5g6b5(benchmark::State& s) { PixmanSolid(s, PIXMAN_OP_OVER, PIXMAN_r5g6b5, 2, kShade); }
void BM_Brightness_XRGB8888(benchmark::State& s) { Effect(s, InPlaceOp::Fade, 7, 128); }
void BM_Pixman_OverShade_x8r8g8b8(benchmark::State& s) { PixmanSolid(s, PIXMAN_OP_OVER, PIXMAN_x8r8g8b8, 4, kShade); }
BENCHMARK(BM_AddColor_RGB565)->Arg(320)->Arg(640);
BENCHMARK(BM_SubColor_RGB565)->Arg(320)->Arg(640);
BENCHMARK(BM_Pixman_AddSolid_r5g6b5)->Arg(320)->Arg(640);
BENCHMARK(BM_AddColor_XRGB8888)->Arg(320)->Arg(640);
BENCHMARK(BM_SubColor_XRGB8888)->Arg(320)->Arg(640);
BENCHMARK(BM_Pixman_AddSolid_x8r8g8b8)->Arg(320)->Arg(640);
BENCHMARK(BM_Brightness_RGB565)->Arg(320)->Arg(640);
BENCHMARK(BM_Pixman_OverShade_r5g6b5)->Arg(320)->Arg(640);
BENCHMARK(BM_Brightness_XRGB8888)->Arg(320)->Arg(640);
BENCHMARK(BM_Pixman_OverShade_x8r8g8b8)->Arg(320)->Arg(640);

BENCHMARK(BM_Add_RGB565)->Arg(320)->Arg(640);
BENCHMARK(BM_AddKeyed_RGB565)->Arg(320)->Arg(640);
BENCHMARK(BM_Pixman_Add_r5g6b5)->Arg(320)->Arg(640);
BENCHMARK(BM_Add_XRGB8888)->Arg(320)->Arg(640);
BENCHMARK(BM_AddKeyed_XRGB8888)->Arg(320)->Arg(640);
BENCHMARK(BM_Pixman_Add_x8r8g8b8)->Arg(320)->Arg(640);

BENCHMARK(BM_BlendRatio_RGB565)->Arg(320)->Arg(640);
BENCHMARK(BM_BlendKeyedRatio_RGB565)->Arg(320)->Arg(640);
BENCHMARK(BM_Pixman_OverSolidMask_r5g6b5)->Arg(320)->Arg(640);
BENCHMARK(BM_BlendRatio_XRGB8888)->Arg(320)->Arg(640);
BENCHMARK(BM_BlendKeyedRatio_XRGB8888)->Arg(320)->Arg(640);
BENCHMARK(BM_Pixman_OverSolidMask_x8r8g8b8)->Arg(320)->Arg(640);
BENCHMARK(BM_AlphaBlendPerPixel_ARGB4565_to_RGB565)->Arg(320)->Arg(640);
BENCHMARK(BM_Pixman_Over_a8r8g8b8_to_r5g6b5)->Arg(320)->Arg(640);
BENCHMARK(BM_AlphaBlendPerPixel_ARGB8888_to_XRGB8888)->Arg(320)->Arg(640);
BENCHMARK(BM_Pixman_Over_a8r8g8b8_to_x8r8g8b8)->Arg(320)->Arg(640);
// Negative stands alone, with no pixman benchmark beside it.
BENCHMARK(BM_Negative_XRGB8888)->Arg(320)->Arg(640);

}  // namespace
