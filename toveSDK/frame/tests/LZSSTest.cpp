// The LZSS codec: fixed streams, round trips, the packer's refusals, bounded
// unpacking, and packed output read back by a separately written decoder.
#include "toveSDK/frame/LZSS.h"
#include "testing/TempGameFolder.h"
#include "toveSDK/frame/tests/LZSSRing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes Pack(const Bytes& in, int* rc = nullptr) {
  auto codec = std::make_unique<CLZSS>();
  BYTE* out = reinterpret_cast<BYTE*>(1);
  DWORD packed = 0;
  int r = codec->Encode(in.data(), &out, static_cast<DWORD>(in.size()), &packed, true);
  if (rc) *rc = r;
  if (r != 0) {
    EXPECT_EQ(out, nullptr);
    return {};
  }
  Bytes b(out, out + packed);
  delete[] out;
  return b;
}

int Unpack(const Bytes& packed, size_t size, Bytes& out) {
  auto codec = std::make_unique<CLZSS>();
  out.assign(size, 0xEE);
  BYTE* p = out.data();
  return codec->Decode(packed.data(), static_cast<DWORD>(packed.size()), &p, static_cast<DWORD>(size), false);
}

Bytes TextLike(size_t n) {
  static const char* words[] = {"name = ", "ゴブリン", "level", " = 12\r\n", "hp=30,40\r\n", "\r\n",
                                "// 敵の定義\r\n", "attack", "skill=ファイア"};
  Bytes b;
  unsigned s = 7;
  while (b.size() < n) {
    s = s * 1103515245u + 12345u;
    std::string w = words[(s >> 16) % 9];
    b.insert(b.end(), w.begin(), w.end());
  }
  b.resize(n);
  return b;
}

Bytes PictureLike(size_t n) {
  // 16-bit pixels in horizontal runs with a little noise, like the game's art.
  Bytes b(n);
  unsigned s = 3;
  for (size_t i = 0; i + 1 < n; i += 2) {
    s = s * 1103515245u + 12345u;
    unsigned px = ((i / 64) * 0x0841u) & 0xFFFF;
    if (((s >> 16) & 15) == 0) px ^= (s >> 20) & 0x1F;
    b[i] = static_cast<BYTE>(px);
    b[i + 1] = static_cast<BYTE>(px >> 8);
  }
  return b;
}

// The system's python3 when there is one: a version-manager shim in PATH can
// take seconds to start.
std::string Python() {
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

Bytes Noise(size_t n) {
  Bytes b(n);
  unsigned s = 11;
  for (auto& c : b) {
    s = s * 1103515245u + 12345u;
    c = static_cast<BYTE>(s >> 24);
  }
  return b;
}

}  // namespace

TEST(LZSSDecode, ZeroLengthTouchesNothing) {
  CLZSS codec;
  BYTE src[1] = {0xFF};
  BYTE* out = reinterpret_cast<BYTE*>(0x1234);
  EXPECT_EQ(codec.Decode(src, 1, &out, 0, true), 1);
  EXPECT_EQ(out, reinterpret_cast<BYTE*>(0x1234));
}

TEST(LZSSDecode, WindowStartsFilledWithZeros) {
  // A reference to 4060 (0xFDC) of length 18: b0 = 0xDC, b1 = 0xF0 | 15.
  Bytes stream = {0x00, 0xDC, 0xFF};
  Bytes out;
  ASSERT_EQ(Unpack(stream, 18, out), 0);
  EXPECT_EQ(out, Bytes(18, 0));
}

TEST(LZSSDecode, StopsInsideAReferenceAtTheLength) {
  // Literal 'x', then a reference to 4078 (where 'x' landed) of 18 bytes; the
  // reference overlaps what it produces, so every byte is 'x'.
  Bytes stream = {0x01, 'x', 0xEE, 0xFF};
  Bytes out;
  ASSERT_EQ(Unpack(stream, 7, out), 0);
  EXPECT_EQ(out, Bytes(7, 'x'));
  ASSERT_EQ(Unpack(stream, 19, out), 0);
  EXPECT_EQ(out, Bytes(19, 'x'));
  // One more byte than the stream holds: the source ends first.
  EXPECT_EQ(Unpack(stream, 20, out), 1);
}

TEST(LZSSDecode, ShortSourceFailsAndFreesWhatItAllocated) {
  Bytes in = TextLike(5000);
  Bytes packed = Pack(in);
  ASSERT_FALSE(packed.empty());
  for (size_t cut = 0; cut < packed.size(); cut += 1 + packed.size() / 50) {
    Bytes part(packed.begin(), packed.begin() + static_cast<long>(cut));
    CLZSS codec;
    BYTE* out = nullptr;
    EXPECT_EQ(codec.Decode(part.data(), static_cast<DWORD>(part.size()), &out, static_cast<DWORD>(in.size()), true), 1)
        << cut;
    EXPECT_EQ(out, nullptr);
  }
}

// The unpacker copies inside its output with wide copies and takes whole
// groups without checks while there is room; the plain ring reading is the
// definition. Streams made at random reach everything the packer never
// makes: references in front of the output (the zeros), every distance and
// length, the output ending inside a reference, sources cut anywhere.
TEST(LZSSDecode, AgreesWithTheRingOnAnyStream) {
  std::mt19937 rng(25);
  for (int round = 0; round < 400; ++round) {
    Bytes stream;
    const int groups = 1 + static_cast<int>(rng() % 600);
    // Each round leans towards one shape: near references (short periods),
    // far ones, literal runs, or anything.
    const unsigned shape = rng() % 4;
    size_t produced = 0;
    for (int g = 0; g < groups; ++g) {
      const unsigned flags = shape == 2 ? (rng() % 4 ? 0xFF : rng() & 0xFF) : rng() & 0xFF;
      stream.push_back(static_cast<BYTE>(flags));
      for (int bit = 0; bit < 8; ++bit) {
        if (flags >> bit & 1) {
          stream.push_back(static_cast<BYTE>(rng()));
          ++produced;
          continue;
        }
        const unsigned n = 3 + rng() % 16;
        unsigned d = 1 + rng() % 4096;
        if (shape == 0) d = 1 + rng() % 20;
        if (shape == 1) d = 16 + rng() % 64;
        const unsigned p = (4078 + static_cast<unsigned>(produced) - d) & 4095;
        stream.push_back(static_cast<BYTE>(p));
        stream.push_back(static_cast<BYTE>((p >> 4 & 0xF0) | (n - 3)));
        produced += n;
      }
    }
    // Lengths short of, at and past what the stream makes; sometimes a cut source.
    size_t len = produced;
    switch (rng() % 4) {
      case 0: len = 1 + rng() % produced; break;
      case 1: len = produced + 1 + rng() % 40; break;
      default: break;
    }
    if (rng() % 5 == 0) stream.resize(rng() % stream.size());
    Bytes want;
    const int wantRc = tove_lzss_ring::Decode(stream.data(), stream.size(), want, len);
    for (bool allocate : {false, true}) {
      CLZSS codec;
      Bytes got(len, 0xEE);
      BYTE* p = allocate ? nullptr : got.data();
      const int rc = codec.Decode(stream.data(), static_cast<DWORD>(stream.size()), &p, static_cast<DWORD>(len),
                                  allocate);
      ASSERT_EQ(rc, wantRc) << "round " << round << (allocate ? " allocated" : "");
      if (allocate) {
        ASSERT_EQ(p == nullptr, rc != 0) << round;
        if (p) got.assign(p, p + len);
        delete[] p;
      }
      if (rc == 0) {
        ASSERT_EQ(got, want) << "round " << round << (allocate ? " allocated" : "");
      }
    }
  }
}

TEST(LZSSEncode, RefusesWhatItCannotShrink) {
  int rc = 0;
  Pack(Bytes(16, 'a'), &rc);
  EXPECT_EQ(rc, 1);  // 16 bytes or less
  Bytes oneToTwenty;
  for (int i = 1; i <= 20; ++i) oneToTwenty.push_back(static_cast<BYTE>(i));
  Pack(oneToTwenty, &rc);
  EXPECT_EQ(rc, 1);  // 20 literals would take 18 + 3 bytes, the limit is 12
  Pack(Noise(4096), &rc);
  EXPECT_EQ(rc, 1);
}

TEST(LZSSEncode, SeventeenEqualBytesPinned) {
  // Derivation: the first 'A' finds no match (the window holds zeros) and
  // goes out as a literal at 4078; the next 16 match it at 4078 (0xFEE):
  // b0 = 0xEE, b1 = 0xF0 | (16 - 3). Flag byte: item 0 literal = 0x01.
  Bytes in(17, 'A');
  Bytes packed = Pack(in);
  EXPECT_EQ(packed, (Bytes{0x01, 'A', 0xEE, 0xFD}));
  Bytes out;
  ASSERT_EQ(Unpack(packed, in.size(), out), 0);
  EXPECT_EQ(out, in);
}

TEST(LZSSEncode, CountOnlyGivesTheSameLength) {
  Bytes in = PictureLike(20000);
  Bytes packed = Pack(in);
  CLZSS codec;
  DWORD counted = 0;
  EXPECT_EQ(codec.Encode(in.data(), nullptr, static_cast<DWORD>(in.size()), &counted, false), 0);
  EXPECT_EQ(counted, packed.size());
}

TEST(LZSSRoundTrip, TextPictureAndEdgeSizes) {
  struct Case {
    const char* what;
    Bytes data;
  } cases[] = {
      {"text 100 KB", TextLike(100000)},
      {"picture 64 KB", PictureLike(65536)},
      {"zeros 17", Bytes(17, 0)},
      {"zeros 70000", Bytes(70000, 0)},
      {"text 4097", TextLike(4097)},
      {"text then noise", [] {
         Bytes a = TextLike(8000);
         Bytes n = Noise(300);
         a.insert(a.end(), n.begin(), n.end());
         return a;
       }()},
  };
  for (const Case& c : cases) {
    Bytes packed = Pack(c.data);
    ASSERT_FALSE(packed.empty()) << c.what;
    EXPECT_LT(packed.size(), c.data.size() - 8) << c.what;
    Bytes out;
    ASSERT_EQ(Unpack(packed, c.data.size(), out), 0) << c.what;
    EXPECT_EQ(out, c.data) << c.what;
  }
}

// The decoder below is written from the stream format alone, in Python, and
// run as a separate program over our packer's output.
TEST(LZSSRoundTrip, IndependentDecoderReadsOurStreams) {
  const char* script = R"PY(
import sys
src = open(sys.argv[1], 'rb').read()
n = int(sys.argv[2])
win = bytearray(4096)
r = 4078
out = bytearray()
i = 0
while len(out) < n:
    flags = src[i]; i += 1
    for bit in range(8):
        if len(out) >= n:
            break
        if flags >> bit & 1:
            c = src[i]; i += 1
            out.append(c); win[r] = c; r = (r + 1) % 4096
        else:
            b0, b1 = src[i], src[i + 1]; i += 2
            p = b0 | (b1 & 0xF0) << 4
            for k in range((b1 & 15) + 3):
                if len(out) >= n:
                    break
                c = win[(p + k) % 4096]
                out.append(c); win[r] = c; r = (r + 1) % 4096
sys.stdout.buffer.write(out)
)PY";
  tove_testing::TempGameFolder folder("tove-lzss");
  const std::string& d = folder.Path();
  std::ofstream(d + "/dec.py") << script;
  for (const Bytes& in : {TextLike(30000), PictureLike(30000), Bytes(5000, 7)}) {
    Bytes packed = Pack(in);
    ASSERT_FALSE(packed.empty());
    {
      std::ofstream f(d + "/p.bin", std::ios::binary);
      f.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    }
    std::string cmd = Python() + " " + d + "/dec.py " + d + "/p.bin " + std::to_string(in.size());
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    Bytes out;
    BYTE buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(out, in);
  }
}
