// The LZSS codec: fixed streams, round trips, the packer's refusals, bounded
// unpacking, and packed output read back by a separately written decoder.
#include "toveSDK/frame/LZSS.h"
#include "testing/TempGameFolder.h"
#include "toveSDK/frame/tests/LZSSRing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sys/mman.h>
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


// Hand-made streams: items appended one by one, the flag bytes placed as
// the format puts them. `Back` names a reference by how far back it reads
// from the output made so far (d = 1..4096; in the first 4096 bytes it may
// reach in front of the output, into the window's zeros).
struct StreamMaker {
  Bytes bytes;
  size_t made = 0;  // output bytes the items make
  size_t flagAt = 0;
  int items = 8;
  void Item() {
    if (items == 8) {
      flagAt = bytes.size();
      bytes.push_back(0);
      items = 0;
    }
  }
  StreamMaker& Lit(BYTE b) {
    Item();
    bytes[flagAt] = static_cast<BYTE>(bytes[flagAt] | 1 << items++);
    bytes.push_back(b);
    ++made;
    return *this;
  }
  StreamMaker& Lits(const Bytes& b) {
    for (BYTE c : b) Lit(c);
    return *this;
  }
  // A reference to window position p of n bytes (3..18).
  StreamMaker& At(unsigned p, unsigned n) {
    Item();
    ++items;
    bytes.push_back(static_cast<BYTE>(p));
    bytes.push_back(static_cast<BYTE>((p >> 4 & 0xF0) | (n - 3)));
    made += n;
    return *this;
  }
  StreamMaker& Back(unsigned d, unsigned n) { return At((4078 + static_cast<unsigned>(made) - d) & 4095, n); }
};

// The references of a stream as (distance back, length), read with the
// plain ring's rules; for checking that a fixture holds what it claims.
std::vector<std::pair<unsigned, unsigned>> References(const Bytes& stream, size_t outLen) {
  std::vector<std::pair<unsigned, unsigned>> refs;
  size_t i = 0, made = 0;
  while (i < stream.size() && made < outLen) {
    const unsigned flags = stream[i++];
    for (int bit = 0; bit < 8 && made < outLen && i < stream.size(); ++bit) {
      if (flags >> bit & 1) {
        ++i;
        ++made;
      } else if (i + 1 < stream.size()) {
        const unsigned p = stream[i] | (stream[i + 1] & 0xF0u) << 4, n = (stream[i + 1] & 0x0Fu) + 3;
        refs.emplace_back(((4078 + static_cast<unsigned>(made) - p - 1) & 4095) + 1, n);
        i += 2;
        made += n;
      } else {
        i = stream.size();
      }
    }
  }
  return refs;
}

// A block of exactly `size` bytes placed against an inaccessible page, after
// its end or before its start: a read or write one byte past it faults in
// any build, not only under the address sanitizer.
class GuardedBlock {
 public:
  enum Side { kGuardAfter, kGuardBefore };
  GuardedBlock(size_t size, Side side) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    dataPages_ = (size + page - 1) / page * page;
    length_ = dataPages_ + page;
    void* m = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    map_ = static_cast<BYTE*>(m);
    if (side == kGuardAfter) {
      mprotect(map_ + dataPages_, page, PROT_NONE);
      data_ = map_ + dataPages_ - size;
    } else {
      mprotect(map_, page, PROT_NONE);
      data_ = map_ + page;
    }
  }
  GuardedBlock(const Bytes& b, Side side) : GuardedBlock(b.size(), side) {
    if (!b.empty()) std::memcpy(data_, b.data(), b.size());
  }
  ~GuardedBlock() { munmap(map_, length_); }
  GuardedBlock(const GuardedBlock&) = delete;
  GuardedBlock& operator=(const GuardedBlock&) = delete;
  BYTE* data() { return data_; }

 private:
  BYTE* map_ = nullptr;
  BYTE* data_ = nullptr;
  size_t dataPages_ = 0, length_ = 0;
};

// Unpacks `stream` to `outLen` bytes with the source and the output each
// against a guard page (the output once guarded after, once before, once
// allocated by the codec), and checks each outcome against the plain ring
// reading: the same result code, and the same bytes when complete.
void ExpectSameAsRing(const Bytes& stream, size_t outLen, const std::string& what) {
  Bytes want;
  const int wantRc = tove_lzss_ring::Decode(stream.data(), stream.size(), want, outLen);
  GuardedBlock source(stream, GuardedBlock::kGuardAfter);
  for (int way = 0; way < 3; ++way) {
    CLZSS codec;
    std::unique_ptr<GuardedBlock> block;
    BYTE* p = nullptr;
    if (way < 2 && outLen > 0) {
      block = std::make_unique<GuardedBlock>(outLen, way == 0 ? GuardedBlock::kGuardAfter : GuardedBlock::kGuardBefore);
      p = block->data();
    }
    const bool allocate = way == 2;
    const int rc = codec.Decode(source.data(), static_cast<DWORD>(stream.size()), &p, static_cast<DWORD>(outLen),
                                allocate);
    ASSERT_EQ(rc, wantRc) << what << " way " << way;
    if (allocate) {
      ASSERT_EQ(p == nullptr, rc != 0) << what;  // a failed unpack frees its block
    }
    if (rc == 0) {
      ASSERT_EQ(Bytes(p, p + outLen), want) << what << " way " << way;
    }
    if (allocate) delete[] p;
  }
}

// Input where runs repeat earlier bytes from every distance 1..4095 in turn
// (with a random byte between so each repeat is a match of its own).
Bytes Echoes(size_t n) {
  Bytes b = Noise(4096);
  unsigned s = 17, k = 0;
  while (b.size() < n) {
    const unsigned d = k++ % 4095 + 1;
    const unsigned len = 3 + k % 16;
    for (unsigned i = 0; i < len; ++i) b.push_back(b[b.size() - d]);
    s = s * 1103515245u + 12345u;
    b.push_back(static_cast<BYTE>(s >> 24));
  }
  b.resize(n);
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
    StreamMaker m;
    const int items = 8 * (1 + static_cast<int>(rng() % 600));
    // Each round leans towards one shape: near references (short periods),
    // far ones, literal runs, or anything.
    const unsigned shape = rng() % 4;
    for (int item = 0; item < items; ++item) {
      const bool literal = shape == 2 ? rng() % 8 != 0 : (rng() & 1) != 0;
      if (literal) {
        m.Lit(static_cast<BYTE>(rng()));
        continue;
      }
      const unsigned n = 3 + rng() % 16;
      unsigned d = 1 + rng() % 4096;
      if (shape == 0) d = 1 + rng() % 20;
      if (shape == 1) d = 16 + rng() % 64;
      m.Back(d, n);
    }
    // Lengths short of, at and past what the stream makes; sometimes a cut source.
    size_t len = m.made;
    switch (rng() % 4) {
      case 0: len = 1 + rng() % m.made; break;
      case 1: len = m.made + 1 + rng() % 40; break;
      default: break;
    }
    if (rng() % 5 == 0) m.bytes.resize(rng() % m.bytes.size());
    ExpectSameAsRing(m.bytes, len, "round " + std::to_string(round));
    if (HasFatalFailure()) return;
  }
}

// Streams made by hand for the places where unpacking in the output itself
// differs from the ring: references into the window's zeros (before any
// output, straddling its start, from far into the output, exactly at the
// window's size), near references of every distance and length, and
// output ending inside a reference near and away from the group ends.
TEST(LZSSDecode, HandMadeStreamsAgreeWithTheRing) {
  const Bytes fill = Noise(5000);
  const Bytes head(fill.begin(), fill.begin() + 300);
  struct Case {
    const char* what;
    StreamMaker stream;
    Bytes pinned;  // the expected start of the output, worked out by hand (empty: ring only)
  };
  std::vector<Case> cases;
  cases.push_back({"the zeros before any output", StreamMaker().At(4060, 18).At(0, 18), Bytes(36, 0)});
  cases.push_back({"straddling the zeros and the first bytes", StreamMaker().Lit('a').Lit('b').Lit('c').Back(5, 8),
                   Bytes{'a', 'b', 'c', 0, 0, 'a', 'b', 'c', 0, 0, 'a'}});
  cases.push_back({"the last zero, then the first byte",
                   StreamMaker().Lit(9).Lit(8).At(4077, 4), Bytes{9, 8, 0, 9, 8, 0}});
  {
    // 300 bytes in, past the room the group loop needs, a reference 4000
    // back reads zeros, and then more output follows.
    StreamMaker m;
    m.Lits(head).Back(4000, 18).Lits(head).Back(310, 18).Lits(head);
    Bytes pinned = head;
    pinned.insert(pinned.end(), 18, 0);
    pinned.insert(pinned.end(), head.begin(), head.end());
    pinned.insert(pinned.end(), 10, 0);  // 310 back from 618: the last 10 zeros,
    pinned.insert(pinned.end(), head.begin(), head.begin() + 8);  // then the second copy's start
    cases.push_back({"far into the zeros after output began", m, pinned});
  }
  for (unsigned done : {4094u, 4095u, 4096u, 4097u, 4200u}) {
    // With `done` bytes made, 4096 back is in front of the output until
    // 4096 bytes exist. Each case goes on in the group loop afterwards.
    StreamMaker m;
    m.Lits(Bytes(fill.begin(), fill.begin() + done)).Back(4096, 18).Back(1, 18).Lits(head);
    Bytes pinned(fill.begin(), fill.begin() + done);
    for (unsigned k = 0; k < 18; ++k) pinned.push_back(done + k >= 4096 ? pinned[done + k - 4096] : 0);
    cases.push_back({"4096 back around the window's size", m, pinned});
  }
  {
    // Near and middle distances with every length, in the first 4096 bytes
    // and after them.
    StreamMaker m;
    for (int pass = 0; pass < 2; ++pass) {
      for (unsigned d = 1; d <= 34; ++d)
        for (unsigned n = 3; n <= 18; ++n) m.Lits(Bytes(fill.begin() + d, fill.begin() + d + n % 5)).Back(d, n);
    }
    cases.push_back({"every near distance and length", m, {}});
  }
  {
    // Groups of references only, of literals only, and alternating.
    StreamMaker m;
    m.Lits(head);
    for (int i = 0; i < 64; ++i) m.Back(2 + i % 7, 18);
    m.Lits(head);
    for (int i = 0; i < 64; ++i) i % 2 ? m.Back(100 + i, 3 + i % 16).Lit(static_cast<BYTE>(i)) : m.Lit(1);
    cases.push_back({"whole groups of one kind", m, {}});
  }
  {
    // Groups of eight longest references, each copy writing its widest:
    // the output ending at every point of the last groups finds the room
    // a whole group needs.
    StreamMaker m;
    m.Lits(Bytes(head.begin(), head.begin() + 40));
    for (int i = 0; i < 40; ++i) m.Back(20 + i % 9, 18);
    cases.push_back({"groups of longest references", m, {}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes& s = c.stream.bytes;
    ExpectSameAsRing(s, c.stream.made, c.what);
    Bytes got;
    ASSERT_EQ(Unpack(s, c.stream.made, got), 0);
    if (!c.pinned.empty()) {
      EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<long>(c.pinned.size())), c.pinned);
    }
    // The output ending anywhere in the last 300 bytes (the last 40 of the
    // long streams), and one byte past.
    const size_t cuts = c.stream.made < 2000 ? 300 : 40;
    for (size_t cut = 1; cut <= cuts && cut < c.stream.made; ++cut) ExpectSameAsRing(s, c.stream.made - cut, c.what);
    ExpectSameAsRing(s, c.stream.made + 1, c.what);
    if (HasFatalFailure()) return;
  }
}

// What the packer makes, over inputs of every kind and size: the unpacker
// agrees with the ring and gives back the input, whole and cut short at
// several lengths (ending inside references).
TEST(LZSSDecode, PackedDataAgreesWithTheRing) {
  struct Case {
    const char* what;
    Bytes data;
  } cases[] = {
      {"all equal, 17", Bytes(17, 'q')},
      {"all equal, 4113", Bytes(4113, 0x5A)},
      {"zeros, 70000", Bytes(70000, 0)},
      {"picture, 1000", PictureLike(1000)},
      {"picture, 70000", PictureLike(70000)},
      {"text, 4097", TextLike(4097)},
      {"text, 70000", TextLike(70000)},
      {"noise between repeats", [] {
         Bytes a = Noise(3000);
         Bytes t = TextLike(9000);
         a.insert(a.end(), t.begin(), t.end());
         a.insert(a.end(), a.begin(), a.begin() + 3000);  // 12000 back: beyond the window
         a.insert(a.end(), t.begin(), t.begin() + 5000);
         return a;
       }()},
      {"echoes from every distance", Echoes(70000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes packed = Pack(c.data);
    ASSERT_FALSE(packed.empty());
    ExpectSameAsRing(packed, c.data.size(), c.what);
    Bytes out;
    ASSERT_EQ(Unpack(packed, c.data.size(), out), 0);
    EXPECT_EQ(out, c.data);
    for (size_t len : {c.data.size() / 3, c.data.size() / 2 + 1, c.data.size() - 1}) {
      if (len > 0) ExpectSameAsRing(packed, len, c.what);
    }
    if (HasFatalFailure()) return;
  }
  // The echoes hold what they claim: references from nearly every distance
  // the packer can reach (4078 back at most: the rest of the window is its
  // look-ahead), and of the longest length.
  const Bytes echoes = Echoes(70000);
  std::set<unsigned> distances;
  bool longest = false;
  for (auto [d, n] : References(Pack(echoes), echoes.size())) {
    distances.insert(d);
    longest |= n == 18;
  }
  EXPECT_GE(distances.size(), 3500u);
  for (unsigned d : {1u, 2u, 3u, 15u, 16u, 31u, 32u, 4078u}) EXPECT_TRUE(distances.count(d)) << d;
  EXPECT_TRUE(longest);
}

// Packed data cut short at every length and damaged at random: the same
// outcome as the ring, inside both buffers (the guard pages and, in the
// sanitizer build, the address sanitizer catch a stray access).
TEST(LZSSDecode, CutAndDamagedStreamsFailCleanly) {
  std::mt19937 rng(7);
  for (const Bytes& in : {PictureLike(6000), TextLike(6000)}) {
    const Bytes packed = Pack(in);
    ASSERT_FALSE(packed.empty());
    for (size_t cut = 0; cut < packed.size(); cut += 1 + cut / 64) {
      ExpectSameAsRing(Bytes(packed.begin(), packed.begin() + static_cast<long>(cut)), in.size(),
                       "cut " + std::to_string(cut));
    }
    for (int round = 0; round < 200; ++round) {
      Bytes bad = packed;
      for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k) bad[rng() % bad.size()] ^= static_cast<BYTE>(1 + rng() % 255);
      if (round % 3 == 0) bad.resize(rng() % bad.size());
      ExpectSameAsRing(bad, in.size() - rng() % 100, "damaged " + std::to_string(round));
      if (HasFatalFailure()) return;
    }
  }
  // Bytes that were never a stream.
  for (int round = 0; round < 100; ++round) {
    Bytes junk(1 + rng() % 3000);
    for (auto& b : junk) b = static_cast<BYTE>(rng());
    ExpectSameAsRing(junk, 1 + rng() % 20000, "junk " + std::to_string(round));
    if (HasFatalFailure()) return;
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
