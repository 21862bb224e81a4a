// The 32-bit software picture's pixel loops (both processor variants) beside
// memcpy and pixman's closest operation on pictures of the same size:
//   Copy -> pixman SRC; CopyKeyed -> pixman OVER of an a8r8g8b8 picture
//   (pixman has no colour key; OVER is its per-pixel "draw some pixels");
//   BlendRGB -> OVER through a constant mask; AlphaBlend -> OVER; Add -> ADD.
// Stretched: a half-size source doubled (pixman: nearest-filter scale).
// Mirrored: the source flipped left to right (pixman: mirror transform).
// The counter ns/px is the time per destination pixel.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <vector>

#include "toveSDK/draw/DIB32Loops.h"

namespace {

using u32 = std::uint32_t;

// Read by both Ours and Pixman to choose source size and mapping. OURS also pastes the enumerator
// names into the benchmark names, so renaming one changes the names in the results and any filter
// that uses them.
enum Mode { kPlain, kStretched, kMirrored };

// Owns 32-bit pixels filled by a linear congruential generator. The unsigned arithmetic wraps at
// 32 bits by definition, so a seed gives the same picture on every run, and seeds 1 and 2 keep
// source and destination different.
struct Picture {
  int w, h;
  std::vector<u32> px;
  Picture(int width, int height, u32 seed) : w(width), h(height), px(static_cast<std::size_t>(width) * height) {
    for (auto& p : px) {
      seed = seed * 1664525u + 1013904223u;
      p = seed;
    }
  }
  // The view borrows px, with the pitch in bytes, and is valid only while the picture lives and px
  // is not resized.
  Dib32View View() { return Dib32View{px.data(), w * 4, w, h}; }
};

void PerPixel(benchmark::State& state, int w, int h) {
  state.counters["ns/px"] = benchmark::Counter(static_cast<double>(w) * h * 1e-9,
                                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Times one operation of one processor variant. The placement is worked out once into setup, and
// the loop repeats only the pixel work with it.
void Ours(benchmark::State& state, Dib32Op op, Dib32Variant variant, Mode mode) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  // Halving assumes even sizes: 320x240 takes a 160x120 source, which then doubles exactly.
  const int sw = mode == kStretched ? w / 2 : w, sh = mode == kStretched ? h / 2 : h;
  Picture src(sw, sh, 1), dst(w, h, 2);
  // Alpha spread over the whole range; one pixel in eight is the key.
  for (std::size_t i = 0; i < src.px.size(); i += 8) src.px[i] = 0x00123456;
  const SIZE size{w, h};
  Dib32Setup setup;
  const bool mirror = mode == kMirrored;
  // Only the stretched mode passes a destination size. The other modes pass null and draw the
  // source at its own size.
  const SIZE* s = mode == kStretched ? &size : nullptr;
  // The mirrored mode has its own setup function, and the same flag goes to Dib32Blt below, so the
  // two must stay in step. A nonzero result ends the benchmark before setup is used.
  if ((mirror ? Dib32SetupBltMirror(dst.View(), src.View(), 0, 0, nullptr, s, nullptr, &setup)
              : Dib32SetupBlt(dst.View(), src.View(), 0, 0, nullptr, s, nullptr, &setup)) != 0) {
    state.SkipWithError("nothing to draw");
    return;
  }
  // The first value is the key planted in every eighth source pixel. As the source widths are
  // multiples of eight, those pixels line up in columns 0, 8, 16 and so on. The other two values
  // add up to 0xFF in each byte.
  const Dib32OpArgs args{0x123456, 0x7F7F7F, 0x808080};
  for (auto _ : state) {
    Dib32Blt(variant, op, dst.View(), src.View(), setup, mirror, args);
    benchmark::DoNotOptimize(dst.px.data());
    benchmark::ClobberMemory();
  }
  PerPixel(state, w, h);
}

void Memcpy(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Picture src(w, h, 1), dst(w, h, 2);
  for (auto _ : state) {
    std::memcpy(dst.px.data(), src.px.data(), src.px.size() * 4);
    benchmark::DoNotOptimize(dst.px.data());
    benchmark::ClobberMemory();
  }
  PerPixel(state, w, h);
}

// The pixman side of Ours, with the same sizes and seeds but no key pixels planted. The images
// wrap the pictures' vectors, which are declared first and so outlive them.
void Pixman(benchmark::State& state, pixman_op_t op, bool mask, Mode mode) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const int sw = mode == kStretched ? w / 2 : w, sh = mode == kStretched ? h / 2 : h;
  Picture src(sw, sh, 1), dst(w, h, 2);
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, sw, sh, src.px.data(), sw * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, dst.px.data(), w * 4);
  pixman_image_t* m = nullptr;
  if (mask) {
    pixman_color_t half{0, 0, 0, 0x8080};
    m = pixman_image_create_solid_fill(&half);
  }
  pixman_transform_t t;
  if (mode == kStretched) {
    // A pixman transform maps destination to source, so doubling needs a factor of 0.5:
    // destination pixel 10, with its centre at 10.5, lands at 5.25 and reads source pixel 5.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(s, &t);
    pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
  } else if (mode == kMirrored) {
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = pixman_int_to_fixed(-1);
    // The shift is w, not w - 1, because pixel centres are mapped: with w = 320, the centre 0.5
    // goes to 319.5, which is the last source pixel.
    t.matrix[0][2] = pixman_int_to_fixed(w);
    pixman_image_set_transform(s, &t);
    pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
  }
  for (auto _ : state) {
    pixman_image_composite32(op, s, m, d, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::DoNotOptimize(dst.px.data());
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  if (m != nullptr) pixman_image_unref(m);
  PerPixel(state, w, h);
}

// Width and height arrive as range(0) and range(1). Both pairs are even, which the halved source
// of the stretched mode relies on.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({320, 240})->Args({640, 480});
}

// Registers one operation and mode for both variants, so OURS(Copy, kPlain) yields Copy_kPlain_P5
// and Copy_kPlain_MMX, each at both sizes. The last line has no semicolon because the place of use
// supplies it.
#define OURS(Op, Mode)                                                                         \
  BENCHMARK_CAPTURE(Ours, Op##_##Mode##_P5, Dib32Op::Op, Dib32Variant::P5, Mode)->Apply(Sizes); \
  BENCHMARK_CAPTURE(Ours, Op##_##Mode##_MMX, Dib32Op::Op, Dib32Variant::MMX, Mode)->Apply(Sizes)

BENCHMARK(Memcpy)->Apply(Sizes);

OURS(Copy, kPlain);
OURS(Copy, kStretched);
OURS(Copy, kMirrored);
BENCHMARK_CAPTURE(Pixman, SRC_kPlain, PIXMAN_OP_SRC, false, kPlain)->Apply(Sizes);
BENCHMARK_CAPTURE(Pixman, SRC_kStretched, PIXMAN_OP_SRC, false, kStretched)->Apply(Sizes);
BENCHMARK_CAPTURE(Pixman, SRC_kMirrored, PIXMAN_OP_SRC, false, kMirrored)->Apply(Sizes);

// The pixman figures to hold against these are the OVER ones without a mask, registered further
// down beside AlphaBlend.
OURS(CopyKeyed, kPlain);
OURS(CopyKeyed, kStretched);
OURS(CopyKeyed, kMirrored);

OURS(BlendRGB, kPlain);
OURS(BlendRGB, kStretched);
OURS(BlendRGB, kMirrored);
// The true argument adds the solid half-alpha mask. The plain OVER benchmarks pass false and rely
// on the source's alpha alone.
BENCHMARK_CAPTURE(Pixman, OVER_mask_kPlain, PIXMAN_OP_OVER, true, kPlain)->Apply(Sizes);
BENCHMARK_CAPTURE(Pixman, OVER_mask_kStretched, PIXMAN_OP_OVER, true, kStretched)->Apply(Sizes);
BENCHMARK_CAPTURE(Pixman, OVER_mask_kMirrored, PIXMAN_OP_OVER, true, kMirrored)->Apply(Sizes);

OURS(AlphaBlend, kPlain);
OURS(AlphaBlend, kStretched);
OURS(AlphaBlend, kMirrored);
BENCHMARK_CAPTURE(Pixman, OVER_kPlain, PIXMAN_OP_OVER, false, kPlain)->Apply(Sizes);
BENCHMARK_CAPTURE(Pixman, OVER_kStretched, PIXMAN_OP_OVER, false, kStretched)->Apply(Sizes);
BENCHMARK_CAPTURE(Pixman, OVER_kMirrored, PIXMAN_OP_OVER, false, kMirrored)->Apply(Sizes);

OURS(Add, kPlain);
OURS(Add, kStretched);
OURS(Add, kMirrored);
BENCHMARK_CAPTURE(Pixman, ADD_kPlain, PIXMAN_OP_ADD, false, kPlain)->Apply(Sizes);
BENCHMARK_CAPTURE(Pixman, ADD_kStretched, PIXMAN_OP_ADD, false, kStretched)->Apply(Sizes);
BENCHMARK_CAPTURE(Pixman, ADD_kMirrored, PIXMAN_OP_ADD, false, kMirrored)->Apply(Sizes);

}  // namespace
