// The named instances of the conversion copy, the keyed copy and the fills.
// Each is one instance of the shared walk over (source type, destination
// type, per-pixel operation); nothing here is written per pair by hand.
#include "toveSDK/kernels/BlitWalk.h"
#include "toveSDK/kernels/ConvertCopy.h"
#include "toveSDK/kernels/FillRect.h"
#include "toveSDK/kernels/KeyedCopy.h"

#define TOVE_DEFINE_CONVERT(Name, Src, Dst, ...) TOVE_DEFINE_BLIT(Name, Src, Dst, ConvertArg, __VA_ARGS__)
TOVE_CONVERT_COPY_ROUTINES(TOVE_DEFINE_CONVERT)
TOVE_INLINE_COPY_ROUTINES(TOVE_DEFINE_CONVERT)
#undef TOVE_DEFINE_CONVERT
#define TOVE_DEFINE_KEYED(Name, Src, Dst, ...) TOVE_DEFINE_BLIT(Name, Src, Dst, KeyArg, __VA_ARGS__)
TOVE_KEYED_COPY_ROUTINES(TOVE_DEFINE_KEYED)
#undef TOVE_DEFINE_KEYED

int FillRectPixels_BGR888(BGR888, SurfaceInfo* dst, std::uint32_t value, const RECT* area) {
  return tove_pixel::InPlaceWalk<BGR888>(dst, tove_pixel::FillValue<BGR888>{value}, area);
}
int FillRectPixels_XRGB8888(XRGB8888, SurfaceInfo* dst, std::uint32_t value, const RECT* area) {
  return tove_pixel::InPlaceWalk<XRGB8888>(dst, tove_pixel::FillValue<XRGB8888>{value}, area);
}
int FillRectPixels_ARGB4565(ARGB4565, SurfaceInfo* dst, std::uint32_t value, const RECT* area) {
  return tove_pixel::InPlaceWalk<ARGB4565>(dst, tove_pixel::FillValue<ARGB4565>{value}, area);
}
int InlineFill_RGB565(RGB565, SurfaceInfo* dst, std::uint32_t value, const RECT* area) {
  return tove_pixel::InPlaceWalk<RGB565>(dst, tove_pixel::FillValue<RGB565>{value}, area);
}
int InlineFill_RGB888(RGB888, SurfaceInfo* dst, std::uint32_t value, const RECT* area) {
  return tove_pixel::InPlaceWalk<RGB888>(dst, tove_pixel::FillValue<RGB888>{value}, area);
}
