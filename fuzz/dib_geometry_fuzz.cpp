// Fuzz harness: the software picture's geometry and blits with arbitrary
// corners, rectangles, positions, sizes, angles and zooms. Nothing may read
// or write outside either picture, and nothing may run away.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "toveSDK/draw/DIB32.h"
#include "toveSDK/frame/COM.h"

namespace {

// Reads the input front to back. A read that finds too few bytes returns 0 and consumes nothing,
// so with one byte left I16 gives 0 and U8 can still take that byte.
struct Reader {
  const uint8_t* p;
  size_t n;
  int16_t I16() {
    int16_t v = 0;
    if (n >= 2) {
      std::memcpy(&v, p, 2);
      p += 2;
      n -= 2;
    }
    return v;
  }
  int32_t I32() {
    int32_t v = 0;
    if (n >= 4) {
      std::memcpy(&v, p, 4);
      p += 4;
      n -= 4;
    }
    return v;
  }
  uint8_t U8() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  // The added 1 keeps each side at least one pixel: a byte of 16 gives 1, a byte of 15 gives 16.
  const int sw = 1 + in.U8() % 16, sh = 1 + in.U8() % 16;
  const int dw = 1 + in.U8() % 40, dh = 1 + in.U8() % 40;
  CDIB32 src, dst;
  CDIB32Base* s = src.GetDIB32BasePtr();
  CDIB32Base* d = dst.GetDIB32BasePtr();
  if (s == nullptr || d == nullptr) return 0;
  s->SetFillColor(0x80112233);
  src.CreateSurface(sw, sh, false);
  dst.CreateSurface(dw, dh, false);
  s->SetColorKey(0x112233);

  POINT corners[4], srcCorners[4];
  // Dividing by 64 leaves -512 to 511, so corners can fall far outside a destination of at most 40
  // by 40.
  for (auto& c : corners) c = POINT{in.I16() / 64, in.I16() / 64};
  for (auto& c : srcCorners) c = POINT{in.I16() / 256, in.I16() / 256};
  // Nothing orders the edges, so rectangles may be empty or inverted.
  RECT clip{in.I16() / 256, in.I16() / 256, in.I16() / 256, in.I16() / 256};
  RECT srcRect{in.I16() / 512, in.I16() / 512, in.I16() / 512, in.I16() / 512};
  const uint8_t flags = in.U8();
  // A clear bit passes null instead of the rectangle, so both forms of each call get exercised.
  const RECT* c = (flags & 1) ? &clip : nullptr;
  const RECT* r = (flags & 2) ? &srcRect : nullptr;

  d->MapQuad(&src, srcCorners, corners, c, (flags & 4) != 0);
  d->MapQuadNoKey(&src, srcCorners, corners, c, (flags & 8) != 0);
  d->MapRectToQuad(&src, r, corners, c);
  d->MapRectToQuadNoKey(&src, r, corners, c);
  d->MapQuadToRect(&src, srcCorners, r, c);
  // The remainder keeps its sign, so that argument spans -4194303 to 4194303, zero included, while
  // the 32-bit one before it is unrestricted.
  d->RotateZoom(&src, r, in.I16() / 64, in.I16() / 64, in.I32(), in.I32() % (65536 * 64), in.U8() % 6, c);

  // Blits with arbitrary placement, rectangles and stretch, plain and mirrored.
  const int x = in.I16() / 512, y = in.I16() / 512;
  // Zero and negative stretches get through, from -128 to 127.
  SIZE stretch{in.I16() / 256, in.I16() / 256};
  const SIZE* z = (flags & 16) ? &stretch : nullptr;
  d->Copy(&src, x, y, r, z, c);
  d->AlphaBlendMirror(&src, x, y, r, z, c);
  d->CopyKeyedMirror(&src, x, y, r, z, c);
  d->AddMirror(&src, x, y, r, z, c);
  d->BlendRGB(&src, x, y, 0x404040, 0xC0C0C0, r, z, c);

  CDisplaceMap map(1 + in.U8() % 16, 1 + in.U8() % 16);
  // Once the input runs out, the remaining cells get zero displacement.
  for (int j = 0; j < map.GetHeight(); ++j)
    for (int i = 0; i < map.GetWidth(); ++i) map.GetRow(j)[i] = DisplacePair{in.I16() / 1024, in.I16() / 1024};
  d->Displace(&src, &map, x, y, r, c);

  d->Smooth(r);
  // The first argument runs from 0 to 4.
  d->Mosaic(in.U8() % 5, r);
  d->AddColor(0x01020304, r);
  d->SubColor(0x01020304, c);
  d->Clear(0, r);
  return 0;
}
