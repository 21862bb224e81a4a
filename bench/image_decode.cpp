// PNG and JPEG decoding of a 640x480 picture (what a picture load does for a
// non-BMP file) beside libpng's and libjpeg's own decoding loops on the same
// bytes, into the same 32-bit pixels. The files are made by ImageMagick when
// the run starts. Counter: pixels per second.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/image/Picture.h"
#include "testing/TempGameFolder.h"

namespace {

constexpr int kW = 640, kH = 480;

// A gradient with a noisy circle: some of each kind of content a picture has.
std::vector<std::uint8_t> Make(const char* suffix) {
  std::string dir = tove_testing::TemporaryPath("tove-bench-image-XXXXXX");
  std::vector<std::uint8_t> b;
  // mkdtemp replaces the trailing X characters inside the string itself, so the path is copied
  // only afterwards. A failure returns an empty vector, which the benchmarks take as the sign to
  // skip.
  if (mkdtemp(dir.data()) == nullptr) return b;
  const std::string d = dir, file = d + "/a." + suffix;
  // The file suffix alone tells ImageMagick which format to write, so the PNG and the JPEG come
  // from the same recipe.
  const std::string cmd = "convert -size " + std::to_string(kW) + "x" + std::to_string(kH) +
                          " gradient:navy-orange \\( -size " + std::to_string(kW) + "x" + std::to_string(kH) +
                          " xc: +noise Random -blur 0x2 \\) -compose overlay -composite -quality 90 '" + file + "'";
  if (std::system(cmd.c_str()) == 0) {
    std::ifstream f(file, std::ios::binary);
    b.assign(std::istreambuf_iterator<char>(f), {});
  }
  // The folder is removed whether or not the conversion worked, as any bytes wanted are already in
  // memory.
  std::system(("rm -rf '" + d + "'").c_str());
  return b;
}

const std::vector<std::uint8_t>& Png() {
  // The conversion runs on the first call only, and an empty result is kept too, so a failure is
  // not retried.
  static const std::vector<std::uint8_t> b = Make("png");
  return b;
}
const std::vector<std::uint8_t>& Jpeg() {
  static const std::vector<std::uint8_t> b = Make("jpg");
  return b;
}

void Count(benchmark::State& state) {
  // kIsRate divides the total by the run's time: 100 iterations make 30.72 million pixels, which
  // over half a second gives 61.44.
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kW * kH / 1e6, benchmark::Counter::kIsRate);
}

// The decoder comes in as a function pointer so both formats share one loop. The picture is
// created inside it, so its pixel storage is timed, as it is in the library loops.
void Ours(benchmark::State& state, const std::vector<std::uint8_t>& file, int (*decode)(const void*, std::size_t, DecodedPicture*)) {
  if (file.empty()) {
    state.SkipWithError("ImageMagick missing");
    return;
  }
  for (auto _ : state) {
    DecodedPicture pic;
    if (decode(file.data(), file.size(), &pic) != PICTURE_OK) state.SkipWithError("did not decode");
    benchmark::DoNotOptimize(pic.pixels.data());
  }
  Count(state);
}
void BM_DecodePng(benchmark::State& state) { Ours(state, Png(), DecodePng); }
void BM_DecodeJpeg(benchmark::State& state) { Ours(state, Jpeg(), DecodeJpeg); }

// libpng's simplified reader straight into BGRA (0xAARRGGBB little-endian).
void BM_LibpngImage(benchmark::State& state) {
  const auto& file = Png();
  if (file.empty()) {
    state.SkipWithError("ImageMagick missing");
    return;
  }
  for (auto _ : state) {
    // libpng needs the structure zeroed and its version set before the read begins.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) state.SkipWithError("libpng refused");
    // The format is chosen after the header read, which fills in the file's own, and before
    // PNG_IMAGE_SIZE, which depends on it. Four bytes per pixel give 1228800 bytes, or 307200
    // elements.
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint32_t> pixels(PNG_IMAGE_SIZE(image) / 4);
    // A row stride of 0 means tightly packed rows, which matches the vector's size.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) state.SkipWithError("libpng failed");
    benchmark::DoNotOptimize(pixels.data());
  }
  Count(state);
}

// libjpeg's scanline loop, each RGB row widened to 32-bit pixels.
void BM_LibjpegScanlines(benchmark::State& state) {
  const auto& file = Jpeg();
  if (file.empty()) {
    state.SkipWithError("ImageMagick missing");
    return;
  }
  for (auto _ : state) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager must be in place before the decompressor is created, since creation can
    // already report errors.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Reading the header sets a default output colour space, so this choice has to come after it
    // and before decompression starts. It also fixes three bytes per pixel, which the row buffer
    // relies on.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const int w = static_cast<int>(cinfo.output_width);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * cinfo.output_height);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(w) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW r = row.data();
      // The target row is worked out before the read because jpeg_read_scanlines advances
      // output_scanline; afterwards it would point one row too low.
      std::uint32_t* out = pixels.data() + static_cast<std::size_t>(cinfo.output_scanline) * w;
      jpeg_read_scanlines(&cinfo, &r, 1);
      // Row bytes 0x12, 0x34, 0x56 become 0xFF123456, with the alpha byte forced to opaque.
      for (int x = 0; x < w; ++x) out[x] = 0xFF000000u | row[3 * x] << 16 | row[3 * x + 1] << 8 | row[3 * x + 2];
    }
    // Finishing is valid only once every scanline has been read, which the loop above ensures;
    // destroying then releases the decompressor's memory on each iteration.
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels.data());
  }
  Count(state);
}

}  // namespace

BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegScanlines)->Unit(benchmark::kMillisecond);
