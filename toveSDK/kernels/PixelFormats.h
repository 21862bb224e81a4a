// Format traits of the pixel kernels: one type per SurfaceType code, each
// saying how many bytes a pixel takes, where its channels sit and how wide
// its alpha is. Every kernel and every inline loop of the planes reads and
// writes pixels only through these traits.
//
// Channels move between widths through one canonical form, 8 bits a channel:
//   Load  widens by shifting left with zero low bits (31 -> 248, 63 -> 252,
//         a 4-bit alpha a -> a << 4, so opaque 15 -> 240; no alpha -> 255);
//   Store narrows by keeping the top bits (8 -> 5: >> 3, 8 -> 6: >> 2,
//         alpha 8 -> 4: >> 4).
// Composed, these give every conversion rule of the kernels: RGB565 green
// into RGB555 drops its low bit, RGB555 green into RGB565 gains a zero bit,
// 5-bit channels pass unchanged. Store writes 0 into the unused fourth byte
// of XRGB8888/XBGR8888 and into bit 15 of RGB555, and never touches byte 3
// of an ARGB4565/ARGB4555 cell.
#pragma once

#include <cstdint>
#include <cstring>

#include "toveSDK/kernels/SurfaceInfo.h"

namespace tove_pixel {

// One pixel in canonical form: 8 bits a channel in the low bits of each word.
struct Rgba {
  std::uint32_t r, g, b, a;
};

inline std::uint16_t Read16(const BYTE* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void Write16(BYTE* p, std::uint16_t v) { std::memcpy(p, &v, 2); }
inline std::uint32_t Read32(const BYTE* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Write32(BYTE* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
inline std::uint32_t Read24(const BYTE* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16;
}

// A 16-bit colour word: channel fields given by shift and width.
template <int Code, int RS, int RB, int GS, int GB, int BS, int BB>
struct Packed16 {
  static constexpr int code = Code;
  static constexpr int bytes = 2;
  static constexpr int alphaBits = 0;
  // Colour key: the 16-bit word (bit 15 of RGB555 included).
  static constexpr std::uint32_t keyMask = 0xFFFF;
  // A straight copy moves the whole cell, so rows may move as one block.
  static constexpr bool wholeCellStraight = true;

  static std::uint16_t Word(const Rgba& c) {
    return static_cast<std::uint16_t>((c.r >> (8 - RB)) << RS | (c.g >> (8 - GB)) << GS | (c.b >> (8 - BB)) << BS);
  }
  static Rgba FromWord(std::uint32_t w) {
    return Rgba{((w >> RS) & ((1u << RB) - 1)) << (8 - RB), ((w >> GS) & ((1u << GB) - 1)) << (8 - GB),
                ((w >> BS) & ((1u << BB) - 1)) << (8 - BB), 255};
  }
  static Rgba Load(const BYTE* p) { return FromWord(Read16(p)); }
  static void Store(BYTE* p, const Rgba& c) { Write16(p, Word(c)); }
  static std::uint32_t Raw(const BYTE* p) { return Read16(p); }
  static void CopyRaw(BYTE* d, const BYTE* s) { std::memcpy(d, s, 2); }
  static void StoreValue(BYTE* p, std::uint32_t v) { Write16(p, static_cast<std::uint16_t>(v)); }
};

// Byte-per-channel formats: the byte index of each channel; A < 0 for none.
// X: a fourth byte that is unused (written 0 by Store).
template <int Code, int Bytes, int R, int G, int B, int A>
struct ByteFormat {
  static constexpr int code = Code;
  static constexpr int bytes = Bytes;
  static constexpr int alphaBits = A >= 0 ? 8 : 0;
  // Three-byte pixels and alpha pixels compare their colour bytes; the
  // unused-byte formats compare all 32 bits, fourth byte included.
  static constexpr std::uint32_t keyMask = (Bytes == 3 || A >= 0) ? 0xFFFFFFu : 0xFFFFFFFFu;
  static constexpr bool wholeCellStraight = true;
  // Byte index of each channel (alpha < 0: none), for byte shuffles.
  static constexpr int rByte = R, gByte = G, bByte = B, aByte = A;

  static Rgba Load(const BYTE* p) {
    if constexpr (Bytes == 4) {
      // One 32-bit read and shifts: friendlier to the vectoriser than four
      // byte reads.
      const std::uint32_t v = Read32(p);
      return Rgba{(v >> (8 * R)) & 0xFF, (v >> (8 * G)) & 0xFF, (v >> (8 * B)) & 0xFF,
                  A >= 0 ? (v >> (8 * (A >= 0 ? A : 0))) & 0xFF : 255u};
    } else {
      return Rgba{p[R], p[G], p[B], 255u};
    }
  }
  static void Store(BYTE* p, const Rgba& c) {
    if constexpr (Bytes == 4) {
      // One 32-bit store: the fourth byte is the alpha or 0.
      const std::uint32_t a = A >= 0 ? c.a : 0;
      Write32(p, c.r << (8 * R) | c.g << (8 * G) | c.b << (8 * B) | a << (8 * (A >= 0 ? A : 3)));
    } else {
      p[R] = static_cast<BYTE>(c.r);
      p[G] = static_cast<BYTE>(c.g);
      p[B] = static_cast<BYTE>(c.b);
    }
  }
  static std::uint32_t Raw(const BYTE* p) {
    if constexpr (Bytes == 4) return Read32(p);
    else return Read24(p);
  }
  static void CopyRaw(BYTE* d, const BYTE* s) { std::memcpy(d, s, Bytes); }
  static void StoreValue(BYTE* p, std::uint32_t v) {
    if constexpr (Bytes == 4) {
      Write32(p, v);
    } else {
      p[0] = static_cast<BYTE>(v);
      p[1] = static_cast<BYTE>(v >> 8);
      p[2] = static_cast<BYTE>(v >> 16);
    }
  }
};

// Four-byte cell: a 16-bit colour word, a 4-bit alpha in byte 2 (upper four
// bits ignored on reading, 0 on writing), byte 3 unused and never written.
template <int Code, class Word>
struct Alpha4Cell {
  static constexpr int code = Code;
  static constexpr int bytes = 4;
  static constexpr int alphaBits = 4;
  static constexpr std::uint32_t keyMask = 0xFFFF;  // colour word only
  static constexpr bool wholeCellStraight = false;  // byte 3 stays

  static Rgba Load(const BYTE* p) {
    Rgba c = Word::FromWord(Read16(p));
    c.a = static_cast<std::uint32_t>(p[2] & 15) << 4;
    return c;
  }
  static void Store(BYTE* p, const Rgba& c) {
    Write16(p, Word::Word(c));
    p[2] = static_cast<BYTE>(c.a >> 4);
  }
  static std::uint32_t Raw(const BYTE* p) { return Read16(p); }
  // The straight copy moves colour word and alpha byte whole.
  static void CopyRaw(BYTE* d, const BYTE* s) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
  }
  // Fill value: colour word in bits 0-15, alpha byte in bits 16-23.
  static void StoreValue(BYTE* p, std::uint32_t v) {
    Write16(p, static_cast<std::uint16_t>(v));
    p[2] = static_cast<BYTE>(v >> 16);
  }
};

}  // namespace tove_pixel

// The pixel types, named by their format tokens. Values of these types are
// passed to a kernel only to choose its instance; they are never read.
struct PAL8 {
  static constexpr int code = SURFACE_PAL8;
  static constexpr int bytes = 1;
  static constexpr int alphaBits = 0;
};
struct RGB565 : tove_pixel::Packed16<SURFACE_RGB565, 11, 5, 5, 6, 0, 5> {};
struct RGB555 : tove_pixel::Packed16<SURFACE_RGB555, 10, 5, 5, 5, 0, 5> {};
struct RGB888 : tove_pixel::ByteFormat<SURFACE_RGB888, 3, 2, 1, 0, -1> {};
struct BGR888 : tove_pixel::ByteFormat<SURFACE_BGR888, 3, 0, 1, 2, -1> {};
struct XRGB8888 : tove_pixel::ByteFormat<SURFACE_XRGB8888, 4, 2, 1, 0, -1> {};
struct XBGR8888 : tove_pixel::ByteFormat<SURFACE_XBGR8888, 4, 0, 1, 2, -1> {};
struct ARGB4565 : tove_pixel::Alpha4Cell<SURFACE_ARGB4565, RGB565> {};
struct ARGB4555 : tove_pixel::Alpha4Cell<SURFACE_ARGB4555, RGB555> {};
struct ARGB8888 : tove_pixel::ByteFormat<SURFACE_ARGB8888, 4, 2, 1, 0, 3> {};
struct ABGR8888 : tove_pixel::ByteFormat<SURFACE_ABGR8888, 4, 0, 1, 2, 3> {};
