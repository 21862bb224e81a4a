// Dispatch tables of the pixel kernels: which routine draws each
// (operation, source format, destination format), as data.
//
// The planes' drawing operations look their pair up here once a call and
// call the routine through one uniform signature; a missing row means the
// pair is not supported. See README.md for adding a family or a pair.
#pragma once

#include <cstdint>
#include <cstring>

#include "toveSDK/kernels/SurfaceInfo.h"

// The operations of the planes that end in a table row.
enum class BlitOp : int {
  Copy,       // CFastPlane::Copy
  CopyKeyed,  // CFastPlane::CopyKeyed
  FromDIB,    // CFastPlane::FromDIB: source XRGB8888, or ARGB8888 for a picture with alpha onto an alpha plane
  ToDIB,      // CFastPlane::ToDIB: destination XRGB8888 or ARGB8888 as the row says
  BlendRatio,          // CFastPlane::BlendRatio: args.ratio
  BlendKeyedRatio,     // CFastPlane::BlendKeyedRatio: args.key (source format) and args.ratio
  AlphaBlendPerPixel,  // CFastPlane::AlphaBlendPerPixel: no argument
  AlphaBlendRatio,     // CFastPlane::AlphaBlendRatio: args.ratio
  Add,                 // CFastPlane::Add
  AddKeyed,            // CFastPlane::AddKeyed: args.key (source format)
  Sub,                 // CFastPlane::Sub
  SubKeyed,            // CFastPlane::SubKeyed: args.key (source format)
  AddRatio,            // CFastPlane::AddRatio: args.ratio (0..254; 255 goes to Add)
  AddKeyedRatio,       // CFastPlane::AddKeyedRatio: args.key and args.ratio
  SubRatio,            // CFastPlane::SubRatio: args.ratio
  SubKeyedRatio,       // CFastPlane::SubKeyedRatio: args.key and args.ratio
  AlphaFromRule,       // CFastPlane::AlphaFromRuleAt: args.ramp; the source is the rule plane
  Count
};

enum class InPlaceOp : int {
  Clear,     // CFastPlane::Clear
  Mosaic,    // CFastPlane::Mosaic: args.value = cell size (1 or more)
  Negative,  // CFastPlane::Negative
  Fade,      // CFastPlane::Brightness: args.value = ratio (low 8 bits)
  AddColor,  // CFastPlane::AddColor: args.value = the constant in the plane's layout
  SubColor,  // CFastPlane::SubColor: likewise
  Count
};

// Everything an operation may hand its routine; each routine's own
// argument type takes what it needs (FromArgs).
struct KernelArgs {
  std::uint32_t key = 0;    // source colour key in the source's format
  std::uint32_t value = 0;  // fill value in the plane's format
  int ratio = 0;            // 0..255 (low 8 bits)
  const BYTE* ramp = nullptr;  // 256-entry alpha ramp
};

// The empty operation argument of the conversion copies.
struct ConvertArg {
  static ConvertArg FromArgs(const KernelArgs&) { return {}; }
};
// The colour key of the keyed families, in the source's format.
struct KeyArg {
  std::uint32_t key = 0;
  static KeyArg FromArgs(const KernelArgs& a) { return {a.key}; }
};
// The ratio of the constant-ratio blends and the ratio forms of the
// additive and subtractive copies (low 8 bits).
struct RatioArg {
  int ratio = 0;
  static RatioArg FromArgs(const KernelArgs& a) { return {a.ratio & 0xFF}; }
};
// Key (in the source's format) and ratio of the keyed blends.
struct KeyRatioArg {
  std::uint32_t key = 0;
  int ratio = 0;
  static KeyRatioArg FromArgs(const KernelArgs& a) { return {a.key, a.ratio & 0xFF}; }
};
// The keyed additive and subtractive copies with a ratio: the ratio byte
// followed by the 32-bit key, packed without a gap.
#pragma pack(push, 1)
struct RatioKeyArg {
  BYTE ratio = 0;
  std::uint32_t key = 0;
  RatioKeyArg() = default;
  RatioKeyArg(std::uint32_t k, int r) : ratio(static_cast<BYTE>(r)), key(k) {}
  static RatioKeyArg FromArgs(const KernelArgs& a) { return RatioKeyArg(a.key, a.ratio); }
};
#pragma pack(pop)
static_assert(sizeof(RatioKeyArg) == 5);
// The alpha ramp, by value: every routine works on its own copy.
struct RampArg {
  BYTE ramp[256] = {};
  static RampArg FromArgs(const KernelArgs& a) {
    RampArg r;
    if (a.ramp != nullptr) std::memcpy(r.ramp, a.ramp, 256);
    return r;
  }
};

using BlitKernelFn = int (*)(const SurfaceInfo* src, SurfaceInfo* dst, const KernelArgs& args, int x, int y,
                             const RECT* srcRect, const SIZE* dstSize, const RECT* clip);
using InPlaceKernelFn = int (*)(SurfaceInfo* pic, const KernelArgs& args, const RECT* area);

struct BlitKernelEntry {
  BlitOp op;
  int src;  // SurfaceType
  int dst;  // SurfaceType
  BlitKernelFn fn;
  const char* name;  // the routine the pair reaches
};

struct InPlaceKernelEntry {
  InPlaceOp op;
  int type;
  InPlaceKernelFn fn;
  std::uint32_t valueMask;  // bits of the argument value the operation writes
  const char* name;
};

// The row of (op, src, dst), or null. ToDIB rows are unique per source:
// pass dst = -1 to take the row whatever its destination.
const BlitKernelEntry* FindBlitKernel(BlitOp op, int src, int dst);
const InPlaceKernelEntry* FindInPlaceKernel(InPlaceOp op, int type);

// Result of an operation whose pair has no row: 0 where the formats have
// nothing to draw (codes without a pixel format), 2 = unsupported.
int NoRowResult(BlitOp op, int src, int dst);

// Every row, for tests and the documentation.
const BlitKernelEntry* BlitKernelRows(int* count);
const InPlaceKernelEntry* InPlaceKernelRows(int* count);
