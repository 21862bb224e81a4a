// LZSS packing and unpacking of 1 MB of picture-like and text-like data,
// beside memcpy of the same bytes, a bare walk over the packed items, zlib's
// inflate of the same bytes deflated at level 6 and LZ4's decoder, in the
// same run (bytes/s = unpacked bytes).
#include "toveSDK/frame/LZSS.h"

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kSize = 1 << 20;

std::vector<BYTE> PictureLike() {
  // 16-bit pixels: horizontal gradients with short noisy runs, as in the
  // game's backgrounds and sprites.
  std::vector<BYTE> b(kSize);
  unsigned s = 1;
  for (size_t i = 0; i + 1 < kSize; i += 2) {
    s = s * 1103515245u + 12345u;
    size_t x = (i / 2) % 320, y = (i / 2) / 320;
    unsigned px = static_cast<unsigned>(((x / 8) & 31) | (((y / 4) & 63) << 5) | (((x + y) / 16 & 31) << 11));
    if (((s >> 16) & 7) == 0) px ^= (s >> 24) & 3;
    b[i] = static_cast<BYTE>(px);
    b[i + 1] = static_cast<BYTE>(px >> 8);
  }
  return b;
}

std::vector<BYTE> TextLike() {
  static const char* lines[] = {"name = ゴブリン\r\n", "level = 12\r\n", "hp = 30, 40\r\n", "skill = ファイア, 3\r\n",
                                "// 敵の定義\r\n",    "\r\n",            "element = FIRE\r\n", "gold = 15\r\n"};
  std::vector<BYTE> b;
  unsigned s = 5;
  while (b.size() < kSize) {
    s = s * 1103515245u + 12345u;
    std::string l = lines[(s >> 16) % 8];
    if ((s >> 8) % 3 == 0) l += std::to_string(s % 1000);
    b.insert(b.end(), l.begin(), l.end());
  }
  b.resize(kSize);
  return b;
}

const std::vector<BYTE>& Data(int kind) {
  static const std::vector<BYTE> picture = PictureLike();
  static const std::vector<BYTE> text = TextLike();
  return kind == 0 ? picture : text;
}

void Label(benchmark::State& state) { state.SetLabel(state.range(0) == 0 ? "picture-like" : "text-like"); }

void BM_LzssEncode(benchmark::State& state) {
  const auto& in = Data(static_cast<int>(state.range(0)));
  auto codec = std::make_unique<CLZSS>();
  DWORD packed = 0;
  for (auto _ : state) {
    BYTE* out = nullptr;
    if (codec->Encode(in.data(), &out, kSize, &packed, true) != 0) state.SkipWithError("did not pack");
    delete[] out;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
  state.counters["ratio"] = static_cast<double>(packed) / kSize;
  Label(state);
}

// The packed stream of one kind of data.
std::vector<BYTE> Packed(int kind) {
  const auto& in = Data(kind);
  auto codec = std::make_unique<CLZSS>();
  BYTE* packed = nullptr;
  DWORD packedSize = 0;
  if (codec->Encode(in.data(), &packed, kSize, &packedSize, true) != 0) return {};
  std::vector<BYTE> b(packed, packed + packedSize);
  delete[] packed;
  return b;
}

void BM_LzssDecode(benchmark::State& state) {
  const std::vector<BYTE> packed = Packed(static_cast<int>(state.range(0)));
  if (packed.empty()) state.SkipWithError("did not pack");
  auto codec = std::make_unique<CLZSS>();
  std::vector<BYTE> out(kSize);
  for (auto _ : state) {
    BYTE* p = out.data();
    if (codec->Decode(packed.data(), static_cast<DWORD>(packed.size()), &p, kSize, false) != 0)
      state.SkipWithError("did not unpack");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
  state.counters["ratio"] = static_cast<double>(packed.size()) / kSize;
  Label(state);
}

// The floor of an unpacker that takes the stream item by item: the same
// stream's flag bits and items walked and their lengths added up, nothing
// copied (bytes/s = the unpacked bytes the items stand for). The unpacker
// steps by literal runs and references instead, and so can beat it.
void BM_LzssItemWalk(benchmark::State& state) {
  const std::vector<BYTE> packed = Packed(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const BYTE* s = packed.data();
    const BYTE* const se = s + packed.size();
    size_t made = 0;
    while (s < se && made < kSize) {
      unsigned flags = *s++;
      for (int item = 0; item < 8 && s + 1 < se; ++item, flags >>= 1) {
        const unsigned literal = flags & 1;
        made += literal ? 1 : (s[1] & 0x0F) + 3;
        s += 2 - literal;
      }
    }
    benchmark::DoNotOptimize(made);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
  Label(state);
}

// The peer: copying the same bytes.
void BM_Memcpy(benchmark::State& state) {
  const auto& in = Data(static_cast<int>(state.range(0)));
  std::vector<BYTE> out(kSize);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), kSize);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
  Label(state);
}

// The peers: zlib's inflate (one call over the whole stream, as a loader of
// a whole member would) and LZ4's safe decoder.
void BM_ZlibInflate(benchmark::State& state) {
  const auto& in = Data(static_cast<int>(state.range(0)));
  uLongf packedSize = compressBound(kSize);
  std::vector<BYTE> packed(packedSize);
  if (compress2(packed.data(), &packedSize, in.data(), kSize, 6) != Z_OK) state.SkipWithError("did not deflate");
  std::vector<BYTE> out(kSize);
  for (auto _ : state) {
    uLongf outSize = kSize;
    if (uncompress(out.data(), &outSize, packed.data(), packedSize) != Z_OK || outSize != kSize)
      state.SkipWithError("did not inflate");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
  state.counters["ratio"] = static_cast<double>(packedSize) / kSize;
  Label(state);
}

void BM_Lz4Decode(benchmark::State& state) {
  const auto& in = Data(static_cast<int>(state.range(0)));
  std::vector<char> packed(static_cast<size_t>(LZ4_compressBound(kSize)));
  const int packedSize = LZ4_compress_default(reinterpret_cast<const char*>(in.data()), packed.data(), kSize,
                                              static_cast<int>(packed.size()));
  if (packedSize <= 0) state.SkipWithError("did not pack");
  std::vector<char> out(kSize);
  for (auto _ : state) {
    if (LZ4_decompress_safe(packed.data(), out.data(), packedSize, kSize) != static_cast<int>(kSize))
      state.SkipWithError("did not unpack");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
  state.counters["ratio"] = static_cast<double>(packedSize) / kSize;
  Label(state);
}

}  // namespace

BENCHMARK(BM_ZlibInflate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lz4Decode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzssEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzssDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzssItemWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
