// Turns a named routine into a table row's uniform call: the routine's
// pixel types and argument type are read from its signature.
#pragma once

#include "toveSDK/kernels/KernelTable.h"

namespace tove_pixel {

template <class Fn>
struct BlitRoutineTraits;
template <class S, class D, class A>
struct BlitRoutineTraits<int (*)(S, const SurfaceInfo*, D, SurfaceInfo*, A, int, int, const RECT*, const SIZE*,
                                 const RECT*)> {
  using Src = S;
  using Dst = D;
  using Arg = A;
};

template <auto Routine>
int AdaptBlit(const SurfaceInfo* src, SurfaceInfo* dst, const KernelArgs& args, int x, int y, const RECT* srcRect,
              const SIZE* dstSize, const RECT* clip) {
  using T = BlitRoutineTraits<decltype(Routine)>;
  return Routine(typename T::Src{}, src, typename T::Dst{}, dst, T::Arg::FromArgs(args), x, y, srcRect, dstSize,
                 clip);
}

template <class Fn>
struct InPlaceRoutineTraits;
template <class F>
struct InPlaceRoutineTraits<int (*)(F, SurfaceInfo*, std::uint32_t, const RECT*)> {
  using Format = F;
};

template <auto Routine, std::uint32_t Mask>
int AdaptInPlace(SurfaceInfo* pic, const KernelArgs& args, const RECT* area) {
  using T = InPlaceRoutineTraits<decltype(Routine)>;
  return Routine(typename T::Format{}, pic, args.value & Mask, area);
}

// Builds a routine's per-pixel operation from the routine's argument (by
// reference: the ramp operation points into the routine's own copy).
template <class Op>
Op MakeOp(const ConvertArg&) {
  return Op{};
}
template <class Op>
Op MakeOp(const KeyArg& a) {
  return Op(a.key);
}
template <class Op>
Op MakeOp(const RatioArg& a) {
  return Op(a.ratio);
}
template <class Op>
Op MakeOp(const KeyRatioArg& a) {
  return Op(a.key, a.ratio);
}
template <class Op>
Op MakeOp(const RatioKeyArg& a) {
  return Op(a.key, a.ratio);
}
template <class Op>
Op MakeOp(const RampArg& a) {
  return Op(a.ramp);
}

}  // namespace tove_pixel

// Declares / defines a named two-picture routine: one instance of the walk
// over (source type, destination type, per-pixel operation built from the
// argument by MakeOp). A family's .cpp defines every routine of its X-macro
// list with one line: #define F(Name, Src, Dst, ...) TOVE_DEFINE_BLIT(Name,
// Src, Dst, ArgType, __VA_ARGS__).
#define TOVE_DECLARE_BLIT(Name, Src, Dst, Arg)                                                               \
  int Name(Src, const SurfaceInfo* src, Dst, SurfaceInfo* dst, Arg arg, int x, int y, const RECT* srcRect = nullptr, \
           const SIZE* dstSize = nullptr, const RECT* clip = nullptr);
#define TOVE_DEFINE_BLIT(Name, Src, Dst, Arg, ...)                                                             \
  int Name(Src, const SurfaceInfo* src, Dst, SurfaceInfo* dst, Arg arg, int x, int y, const RECT* srcRect,     \
           const SIZE* dstSize, const RECT* clip) {                                                           \
    return tove_pixel::BlitWalk<Src, Dst>(src, dst, tove_pixel::MakeOp<__VA_ARGS__>(arg), x, y, srcRect, dstSize, \
                                          clip);                                                              \
  }

// Declares / defines a named in-place routine: one instance of the in-place
// walk over (format, per-pixel operation built from the operation's value).
#define TOVE_DECLARE_IN_PLACE(Name, F, ...) \
  int Name(F, SurfaceInfo* pic, std::uint32_t value, const RECT* area = nullptr);
#define TOVE_DEFINE_IN_PLACE(Name, F, ...)                                \
  int Name(F, SurfaceInfo* pic, std::uint32_t value, const RECT* area) { \
    return tove_pixel::InPlaceWalk<F>(pic, __VA_ARGS__(value), area);   \
  }
