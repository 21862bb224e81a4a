/*
 * Holds a picture in one of several pixel formats, in memory of its own or on a surface of the
 * display device, and draws other pictures into it. A blit locks the target and the source, looks
 * up a routine in the kernel table by operation and formats, runs it over the two SurfaceInfo
 * descriptions and unlocks. Unless a type is given, a new plane takes its format from the primary
 * plane of the bound display manager, which therefore has to exist first. Planes register
 * themselves on construction; RestoreAll walks that register and re-makes the ones that are lost
 * or no longer fit the display. Colour key and fill colour are kept both as asked for and as a
 * pixel value, because the value depends on the format.
 */
#include "toveSDK/draw/FastPlane.h"

#include <cstring>
#include <set>

#include "platform/gdi/Gdi.h"
#include "platform/video/Video.h"
#include "toveSDK/draw/FastDraw.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/kernels/KernelTable.h"

namespace {

// Every live plane, so the display manager can restore them all.
std::set<CFastPlane*>& Planes() {
  // Being local to the function, the set is built by the first plane's constructor, whichever
  // source file that plane lives in, and is destroyed only after every static plane has erased
  // itself from it.
  static std::set<CFastPlane*> planes;
  return planes;
}

// Bytes from one pixel to the next. The alpha layouts with 16-bit colour also take four: two bytes
// of colour, then the alpha in the third, as GetPixelAlpha reads it.
int CellBytes(int type) {
  switch (type) {
    case SURFACE_PAL8: return 1;
    case SURFACE_RGB565: case SURFACE_RGB555: return 2;
    case SURFACE_RGB888: case SURFACE_BGR888: return 3;
    default: return 4;
  }
}

}  // namespace

// Finds the format by locking the surface just long enough to read its bit count and channel
// masks. No surface gives -1, while a failed lock or an unlisted mask set gives SURFACE_UNKNOWN.
int CDirectDrawSurfaceManager::GetSurfaceType(VideoSurface* surface) {
  if (surface == nullptr) return -1;
  BYTE* pixels = nullptr;
  LONG pitch = 0;
  VideoPixelFormat f;
  if (!VideoLockSurface(surface, &pixels, &pitch, &f)) {
    Err.Out("CDirectDrawSurfaceManager::SurfaceのLockに失敗");
    return SURFACE_UNKNOWN;
  }
  VideoUnlockSurface(surface);
  switch (f.bitCount) {
    case 8: return SURFACE_PAL8;
    case 16:
      // Both 16-bit layouts have the same bit count and the same blue mask, so red and green
      // decide: six bits of green (0x07E0) mean 565, five (0x03E0) mean 555.
      if (f.redMask == 0xF800 && f.greenMask == 0x07E0 && f.blueMask == 0x001F) return SURFACE_RGB565;
      if (f.redMask == 0x7C00 && f.greenMask == 0x03E0 && f.blueMask == 0x001F) return SURFACE_RGB555;
      return SURFACE_UNKNOWN;
    case 24:
    case 32: {
      const bool rgb = f.redMask == 0xFF0000 && f.greenMask == 0xFF00 && f.blueMask == 0xFF;
      const bool bgr = f.redMask == 0xFF && f.greenMask == 0xFF00 && f.blueMask == 0xFF0000;
      if (f.bitCount == 24) return rgb ? SURFACE_RGB888 : bgr ? SURFACE_BGR888 : SURFACE_UNKNOWN;
      return rgb ? SURFACE_XRGB8888 : bgr ? SURFACE_XBGR8888 : SURFACE_UNKNOWN;
    }
    default: return SURFACE_UNKNOWN;
  }
}

CFastPlane::CFastPlane() { Planes().insert(this); }

CFastPlane::~CFastPlane() {
  Planes().erase(this);
  Release();
}

// The format of the primary plane stands for the format of the display. Without a bound display
// manager the answer is -1, which makes InnerCreateSurface refuse alpha planes and Restore leave
// intact planes alone.
int CFastPlane::DisplayType() const {
  CFastDraw* draw = CFastDraw::GetBound();
  if (draw == nullptr) return -1;
  return draw->GetPrimary()->GetSurfaceType();
}

// --- surfaces ------------------------------------------------------------------

void CFastPlane::Release() {
  // The order matters: the device context draws on the plane's pixels, so it goes before the
  // memory or surface under it.
  if (dc_ != nullptr) {
    DeleteDC(dc_);
    dc_ = nullptr;
  }
  // Must come before surface_ is released and cleared, since Unlock hands surface_ to the video
  // layer.
  Unlock();
  delete[] memory_;
  memory_ = nullptr;
  ownMemory_ = false;
  VideoReleaseSurface(surface_);
  surface_ = nullptr;
  fileName_.clear();
  width_ = height_ = 0;
  // With this code Restore has nothing to re-make and BeginPaint refuses. The colour key, the fill
  // colour and native_ are not reset here, so they carry over to the next surface.
  surfaceType_ = SURFACE_NONE;
  loadedOpaque_ = false;
  info_ = SurfaceInfo{};
}

void CFastPlane::GetSize(int* width, int* height) const {
  *width = width_;
  *height = height_;
}

// Accepts RGB555 and the range of alpha layouts only. A refused call returns before anything is
// released, so the old picture stays.
int CFastPlane::CreateMemorySurface(int width, int height, int type) {
  if (width <= 0 || height <= 0) return 1;
  if (type != SURFACE_RGB555 && (type < SURFACE_ARGB4565 || type > SURFACE_ABGR8888)) return 1;
  // RGB555 planes of 8-bit displays were DIB sections so GDI could draw on
  // them; our displays are 16 or 32 bits, so plain memory serves.
  return CreateSurfaceOfType(width, height, type);
}

// Makes a plane of exactly this type in its own memory, whatever the display's format is. The old
// picture is released first, so it is gone even when the arguments are then refused with 1.
int CFastPlane::CreateSurfaceOfType(int width, int height, int type) {
  Release();
  if (width <= 0 || height <= 0 || type < SURFACE_PAL8 || type > SURFACE_ABGR8888 || type == 9) return 1;
  width_ = width;
  height_ = height;
  // Rows follow each other without padding: a 100 by 50 ARGB4565 plane has a pitch of 400 and
  // takes 20000 bytes.
  const LONG pitch = width * CellBytes(type);
  // The trailing () zeroes the memory, so the cells are defined even for a format that Clear finds
  // no routine for.
  memory_ = new BYTE[static_cast<size_t>(pitch) * height]();
  info_.pixels = memory_;
  info_.pitch = pitch;
  info_.rect = {0, 0, width, height};
  info_.valid = true;
  // Relies on the order of the type codes: the alpha layouts come after all the opaque ones.
  // FromPicture makes the same test.
  hasAlpha_ = type >= SURFACE_ARGB4565;
  surfaceType_ = type;
  ownMemory_ = true;
  RefreshFillValue();
  Clear();
  return 0;
}

// Common core of the creating calls. Alpha planes go into own memory in the layout that pairs with
// the display; opaque ones become device surfaces. Returns 0, 1 for a bad size, format or absent
// device, and 2 when the device refuses the surface. The colour key is left to the caller.
int CFastPlane::InnerCreateSurface(int width, int height, bool alpha, bool native) {
  Release();
  if (width <= 0 || height <= 0) return 1;
  const int d = DisplayType();
  if (alpha) {
    int t = 0;
    switch (d) {
      // The alpha layout keeps the colour bits of the display format, so a 565 display gets
      // ARGB4565. An 8-bit display is served with 555 colour.
      case SURFACE_PAL8: case SURFACE_RGB555: t = SURFACE_ARGB4555; break;
      case SURFACE_RGB565: t = SURFACE_ARGB4565; break;
      case SURFACE_RGB888: case SURFACE_XRGB8888: t = SURFACE_ARGB8888; break;
      case SURFACE_BGR888: case SURFACE_XBGR8888: t = SURFACE_ABGR8888; break;
      default:
        // No display format to pair an alpha layout with: nothing can be
        // made, and saying so keeps callers from drawing into nothing.
        return 1;
    }
    return CreateMemorySurface(width, height, t);
  }
  // On a palette display an opaque plane is kept as RGB555 in memory, unless the caller asks for
  // the display's own format.
  if (d == SURFACE_PAL8 && !native) return CreateMemorySurface(width, height, SURFACE_RGB555);
  if (native) native_ = true;
  width_ = width;
  height_ = height;
  if (!VideoHasDevice()) return 1;
  surface_ = VideoCreateSurface(width, height);
  if (surface_ == nullptr) {
    width_ = height_ = 0;
    Err.Out("CFastPlane::InnerCreateSurfaceのCreateSurfaceに失敗");
    return 2;
  }
  // These three steps build on each other: the surface's type has to be known before the fill
  // colour can be converted, and Clear writes that converted value.
  UpdateSurfaceInfo();
  RefreshFillValue();
  Clear();
  hasAlpha_ = alpha;
  return 0;
}

// Creates a plane with the default key, the colour at (0, 0). The key can only be read once the
// surface exists and has been cleared; the fill colour becomes black after that, for later clears.
int CFastPlane::CreateSurface(int width, int height, bool alpha) {
  ResetColorKey();
  const int r = InnerCreateSurface(width, height, alpha, false);
  if (r != 0) return r;
  ApplyColorKey();
  SetFillColor(0);
  return 0;
}

// Makes the plane that stands for the screen, in the display manager's window. If either measure
// is 0, both are taken from the display size.
int CFastPlane::CreatePrimary(int width, int height) {
  Release();
  ResetColorKey();
  CFastDraw* draw = CFastDraw::GetBound();
  if (!VideoHasDevice() || draw == nullptr) return 1;
  if (width == 0 || height == 0) draw->GetDisplaySize(&width, &height);
  surface_ = VideoCreatePrimary(draw->GetHWnd(), width, height);
  if (surface_ == nullptr) {
    Err.Out("CFastPlane::CreatePrimaryに失敗");
    return 1;
  }
  width_ = width;
  height_ = height;
  UpdateSurfaceInfo();
  // Restore accepts a palette plane on a palette display only when native_ is set; without this
  // the primary would be judged not to fit its own format.
  if (surfaceType_ == SURFACE_PAL8) native_ = true;
  return 0;
}

// Makes an opaque plane of the primary's size in the display's format. The primary must have been
// created already, because both size and format come from it.
int CFastPlane::CreateSecondary(const CFastPlane* primary) {
  Release();
  ResetColorKey();
  if (!VideoHasDevice()) return 1;
  int w = 0, h = 0;
  primary->GetSize(&w, &h);
  const int r = InnerCreateSurface(w, h, false, false);
  if (r != 0) {
    Err.Out("CFastPlane::CreateSecondaryに失敗");
    return r;
  }
  return 0;
}

// Fills in type, pitch and bounds from the surface. It uses width_ and height_, so the callers set
// those first.
int CFastPlane::UpdateSurfaceInfo() {
  surfaceType_ = CDirectDrawSurfaceManager::GetSurfaceType(surface_);
  BYTE* pixels = nullptr;
  LONG pitch = 0;
  if (!VideoLockSurface(surface_, &pixels, &pitch, nullptr)) {
    info_.valid = false;
    return 1;
  }
  info_.pixels = pixels;
  info_.pitch = pitch;
  info_.rect = {0, 0, width_, height_};
  info_.valid = true;
  // The surface does not stay locked; Lock fetches the pixel address and pitch afresh whenever it
  // locks the surface.
  VideoUnlockSurface(surface_);
  return 0;
}

// Returns 0 when the pixels may be used through info_. locked_ is a flag and not a count, so Lock
// and Unlock pairs on one plane must not be nested: the first Unlock ends the lock.
int CFastPlane::Lock() {
  // This way out leaves locked_ false, so the Unlock that follows does nothing.
  if (info_.valid && systemMemory_) return 0;
  if (surface_ == nullptr) return 1;
  BYTE* pixels = nullptr;
  LONG pitch = 0;
  if (!VideoLockSurface(surface_, &pixels, &pitch, nullptr)) return 1;
  locked_ = true;
  info_.pixels = pixels;
  info_.pitch = pitch;
  return 0;
}

int CFastPlane::Unlock() {
  if (locked_) {
    locked_ = false;
    VideoUnlockSurface(surface_);
  }
  return 0;
}

// --- colours -------------------------------------------------------------------

LONG CFastPlane::ColorToPixel(COLORREF c) const {
  // The value for "no colour" gives -1, as does a format without a conversion. No converted RGB
  // colour can collide with that, since it fills at most 24 bits.
  if (c == 0xFFFFFFFFu) return -1;
  const DWORD r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  switch (surfaceType_) {
    case SURFACE_PAL8: return static_cast<LONG>(c);
    // Channels lose their low bits. Red 255, green 128, blue 0 become 31, 32 and 0, which gives
    // 0xF800 | 0x0400 = 0xFC00.
    case SURFACE_RGB565: case SURFACE_ARGB4565: return static_cast<LONG>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    case SURFACE_RGB555: case SURFACE_ARGB4555: return static_cast<LONG>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    case SURFACE_RGB888: case SURFACE_XRGB8888: case SURFACE_ARGB8888: return static_cast<LONG>(r << 16 | g << 8 | b);
    case SURFACE_BGR888: case SURFACE_XBGR8888: case SURFACE_ABGR8888: return static_cast<LONG>(b << 16 | g << 8 | r);
    default: return -1;
  }
}

COLORREF CFastPlane::GetPixel(int x, int y) {
  // A plane that cannot be read has no colour: 0xFFFFFFFF, which every
  // caller treats as "no pixel" (a key taken from it fails instead of
  // silently becoming black).
  if (Lock() != 0) return 0xFFFFFFFFu;
  // The bounds test comes after Lock, so this way out has to unlock as well.
  if (x < 0 || y < 0 || x >= info_.rect.right || y >= info_.rect.bottom) {
    Unlock();
    return 0xFFFFFFFFu;
  }
  const BYTE* p = info_.pixels + static_cast<std::ptrdiff_t>(y) * info_.pitch + static_cast<std::ptrdiff_t>(x) * CellBytes(surfaceType_);
  DWORD r = 0, g = 0, b = 0;
  switch (surfaceType_) {
    case SURFACE_RGB565: case SURFACE_ARGB4565: {
      const DWORD w = p[0] | p[1] << 8;
      // Channels are moved back up with zero low bits, so a full red of 31 reads as 248, not 255.
      // ColorToPixel turns 248 into 31 again, so a key taken from a pixel matches that pixel
      // exactly.
      r = (w >> 11 & 31) << 3, g = (w >> 5 & 63) << 2, b = (w & 31) << 3;
      break;
    }
    case SURFACE_RGB555: case SURFACE_ARGB4555: {
      const DWORD w = p[0] | p[1] << 8;
      r = (w >> 10 & 31) << 3, g = (w >> 5 & 31) << 3, b = (w & 31) << 3;
      break;
    }
    case SURFACE_RGB888: case SURFACE_XRGB8888: case SURFACE_ARGB8888: b = p[0], g = p[1], r = p[2]; break;
    case SURFACE_BGR888: case SURFACE_XBGR8888: case SURFACE_ABGR8888: r = p[0], g = p[1], b = p[2]; break;
    default: break;  // PAL8 and codes without a format read as 0
  }
  Unlock();
  return r | g << 8 | b << 16;
}

// Returns the stored alpha for alpha layouts and 0 or 255 for opaque ones, depending on whether
// the pixel equals the colour key. Outside the plane, or when it cannot be locked, the answer is
// 0.
int CFastPlane::GetPixelAlpha(int x, int y) {
  if (Lock() != 0) return 0;
  if (x < 0 || y < 0 || x >= info_.rect.right || y >= info_.rect.bottom) {
    Unlock();
    return 0;
  }
  const BYTE* p = info_.pixels + static_cast<std::ptrdiff_t>(y) * info_.pitch + static_cast<std::ptrdiff_t>(x) * CellBytes(surfaceType_);
  int a = 255;
  switch (surfaceType_) {
    // Alpha here is a step from 0 to 15, so the highest result is 15 * 16 = 240 and not 255.
    case SURFACE_ARGB4565: case SURFACE_ARGB4555: a = p[2] * 16; break;
    case SURFACE_ARGB8888: case SURFACE_ABGR8888: a = p[3]; break;
    case SURFACE_RGB565: case SURFACE_RGB555: a = static_cast<DWORD>(p[0] | p[1] << 8) == keyValue_ ? 0 : 255; break;
    case SURFACE_RGB888: case SURFACE_BGR888:
      // A pixel has only three bytes in these formats, so the key is cut to 24 bits before the
      // comparison.
      a = static_cast<DWORD>(p[0] | p[1] << 8 | p[2] << 16) == (keyValue_ & 0xFFFFFF) ? 0 : 255;
      break;
    case SURFACE_XRGB8888: case SURFACE_XBGR8888: {
      DWORD v;
      std::memcpy(&v, p, 4);
      a = v == keyValue_ ? 0 : 255;
      break;
    }
    default: break;
  }
  Unlock();
  return a;
}

void CFastPlane::ResetColorKey() {
  keyByPosition_ = true;
  keyX_ = keyY_ = 0;
  keyValue_ = 0;
}

// Remembers the colour itself besides its pixel value, so that ApplyColorKey can convert it again
// for another format. When conversion fails the old pixel value stays in use and -1 is returned.
int CFastPlane::SetColorKey(COLORREF color) {
  keyByPosition_ = false;
  keyColor_ = color;
  const LONG v = ColorToPixel(color);
  if (v == -1) return -1;
  keyValue_ = static_cast<DWORD>(v);
  return 0;
}

int CFastPlane::SetColorKeyRGB(int r, int g, int b) {
  return SetColorKey(RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b)));
}

// Takes the key from a pixel as it is now; later drawing over that pixel does not change the key.
// The position is remembered even when reading fails, so ApplyColorKey can read it again.
int CFastPlane::SetColorKeyPos(int x, int y) {
  keyByPosition_ = true;
  keyX_ = x;
  keyY_ = y;
  const LONG v = ColorToPixel(GetPixel(x, y));
  if (v == -1) return -1;
  keyValue_ = static_cast<DWORD>(v);
  return 0;
}

// Works the key value out again from the remembered position or colour. A failure is only logged
// and the result is 0 all the same, so creating a plane does not fail because of its key.
int CFastPlane::ApplyColorKey() {
  if (keyByPosition_) {
    if (SetColorKeyPos(keyX_, keyY_) != 0) Err.Out("CFastPlane::位置指定型透過キーの設定に失敗");
  } else {
    if (SetColorKey(keyColor_) != 0) Err.Out("CFastPlane::色指定型透過キーの設定に失敗");
  }
  return 0;
}

int CFastPlane::SetFillColor(COLORREF color) {
  // Own-memory planes (alpha planes) take a fill colour too: Clear then
  // leaves them transparent in that colour.
  if (surface_ == nullptr && !ownMemory_) return -1;
  fillColor_ = color;
  const LONG v = ColorToPixel(color);
  // For a colour that cannot be converted the value becomes 0xFFFFFFFF and the result is 1,
  // whereas RefreshFillValue keeps the previous value in that case.
  fillValue_ = static_cast<DWORD>(v);
  return v == -1 ? 1 : 0;
}

// A re-made surface may have another format than the one the fill value
// was computed for: the fill colour is turned into this format's value
// before the new surface is cleared with it.
void CFastPlane::RefreshFillValue() {
  const LONG v = ColorToPixel(fillColor_);
  if (v != -1) fillValue_ = static_cast<DWORD>(v);
}

HDC CFastPlane::BeginPaint() {
  if (dc_ != nullptr) {
    Err.Out("CFastPlane::EndPaintが呼び出されていないのにBeginPaintが呼び出された");
    return nullptr;
  }
  if (surfaceType_ == SURFACE_NONE || Lock() != 0) return nullptr;
  // A device context over the plane's own memory, in its own format; the
  // plane stays locked until EndPaint.
  dc_ = CreatePlaneDC(info_.pixels, info_.pitch, width_, height_, surfaceType_);
  // On success the lock is deliberately kept, because the context writes straight into the locked
  // pixels. Only a failed creation gives it back here.
  if (dc_ == nullptr) Unlock();
  return dc_;
}

void CFastPlane::EndPaint() {
  if (dc_ == nullptr) {
    Err.Out("CFastPlane::BeginPaintが呼び出されていないのにEndPaintが呼び出された");
    return;
  }
  // The context goes first, since its pixels are only guaranteed while the plane is locked.
  DeleteDC(dc_);
  dc_ = nullptr;
  Unlock();
}

// --- drawing -------------------------------------------------------------------

int CFastPlane::DrawPair(int op, const CFastPlane* src, DWORD key, int x, int y, const RECT* srcRect,
                         const SIZE* dstSize, const RECT* clip, int ratio) {
  // Shared path of the blits between two planes. Returns 0 when drawn, 1 when a plane cannot be
  // locked, 2 for a null source, and NoRowResult's answer when the table has no routine for the
  // two formats.
  if (src == nullptr) return 2;
  CFastPlane* source = const_cast<CFastPlane*>(src);
  if (Lock() != 0) return 1;
  // A plane drawn onto itself is locked once only, and below it is unlocked once only. If the
  // source cannot be locked, the target's lock is given back before leaving.
  if (source != this && source->Lock() != 0) {
    Unlock();
    return 1;
  }
  const BlitOp blitOp = static_cast<BlitOp>(op);
  int result = 0;
  if (const BlitKernelEntry* row = FindBlitKernel(blitOp, source->surfaceType_, surfaceType_)) {
    KernelArgs args;
    args.key = key;
    // Only the low byte counts, so a ratio of 256 acts as 0.
    args.ratio = ratio & 0xFF;
    row->fn(&source->info_, &info_, args, x, y, srcRect, dstSize, clip);
  } else {
    result = NoRowResult(blitOp, source->surfaceType_, surfaceType_);
  }
  if (source != this) source->Unlock();
  Unlock();
  return result;
}

int CFastPlane::Copy(const CFastPlane* src, int x, int y, const RECT* srcRect, const SIZE* dstSize,
                     const RECT* clip) {
  return DrawPair(static_cast<int>(BlitOp::Copy), src, 0, x, y, srcRect, dstSize, clip);
}

int CFastPlane::CopyKeyed(const CFastPlane* src, int x, int y, const RECT* srcRect, const SIZE* dstSize,
                          const RECT* clip) {
  // Needed although DrawPair tests for null too, because the key is read from src before DrawPair
  // is entered.
  if (src == nullptr) return 2;
  return DrawPair(static_cast<int>(BlitOp::CopyKeyed), src, src->GetColorKey(), x, y, srcRect, dstSize, clip);
}

// Only display-format planes can be drawn from here; another kind of
// source is refused as an unsupported pair.
int CFastPlane::Copy(CPlaneBase* src, int x, int y, const RECT* srcRect, const SIZE* dstSize, const RECT* clip) {
  // The kind has to be checked before the cast, since a CPlaneBase may be some other class.
  if (src == nullptr || src->GetKind() != KIND_FASTPLANE) return 2;
  return Copy(static_cast<const CFastPlane*>(src), x, y, srcRect, dstSize, clip);
}

int CFastPlane::CopyKeyed(CPlaneBase* src, int x, int y, const RECT* srcRect, const SIZE* dstSize,
                          const RECT* clip) {
  if (src == nullptr || src->GetKind() != KIND_FASTPLANE) return 2;
  return CopyKeyed(static_cast<const CFastPlane*>(src), x, y, srcRect, dstSize, clip);
}

// Fills the area with the fill value through the in-place table. A format without a routine is
// left unchanged and still gives 0; only a failed lock gives 1.
int CFastPlane::Clear(const RECT* area) {
  if (Lock() != 0) return 1;
  if (const InPlaceKernelEntry* row = FindInPlaceKernel(InPlaceOp::Clear, surfaceType_)) {
    KernelArgs args;
    args.value = fillValue_;
    row->fn(&info_, args, area);
  }
  Unlock();
  return 0;
}

// This and the next four methods only forward to the Ratio and PerPixel forms below; a level is
// passed on unchanged as the ratio.
int CFastPlane::BlendKeyed(CPlaneBase* src, int x, int y, int level, const RECT* srcRect, const SIZE* dstSize,
                           const RECT* clip) {
  return BlendKeyedRatio(src, x, y, level, srcRect, dstSize, clip);
}
int CFastPlane::Blend(CPlaneBase* src, int x, int y, int level, const RECT* srcRect, const SIZE* dstSize,
                      const RECT* clip) {
  return BlendRatio(src, x, y, level, srcRect, dstSize, clip);
}
int CFastPlane::AlphaBlendLevel(CPlaneBase* src, int x, int y, int level, const RECT* srcRect, const SIZE* dstSize,
                                const RECT* clip) {
  return AlphaBlendRatio(src, x, y, level, srcRect, dstSize, clip);
}
int CFastPlane::AlphaBlend(CPlaneBase* src, int x, int y, const RECT* srcRect, const SIZE* dstSize,
                           const RECT* clip) {
  return AlphaBlendPerPixel(src, x, y, srcRect, dstSize, clip);
}
int CFastPlane::AlphaBlendLevelWhole(CPlaneBase* src, int x, int y, int level) {
  return AlphaBlendRatio(src, x, y, level, nullptr, nullptr, nullptr);
}
namespace {

// The blends draw only from display-format planes: any other source is
// null here, which DrawPair answers as an unsupported pair (2).
const CFastPlane* DisplayPlane(CPlaneBase* src) {
  return src != nullptr && src->GetKind() == CPlaneBase::KIND_FASTPLANE ? static_cast<const CFastPlane*>(src) : nullptr;
}
// The keyed forms take the source's colour key (a null source has none).
DWORD KeyOf(const CFastPlane* src) { return src != nullptr ? src->GetColorKey() : 0; }

}  // namespace

int CFastPlane::BlendKeyedRatio(CPlaneBase* src, int x, int y, int ratio, const RECT* srcRect, const SIZE* dstSize,
                                const RECT* clip) {
  const CFastPlane* source = DisplayPlane(src);
  return DrawPair(static_cast<int>(BlitOp::BlendKeyedRatio), source, KeyOf(source), x, y, srcRect, dstSize, clip,
                  ratio);
}
int CFastPlane::BlendRatio(CPlaneBase* src, int x, int y, int ratio, const RECT* srcRect, const SIZE* dstSize,
                           const RECT* clip) {
  return DrawPair(static_cast<int>(BlitOp::BlendRatio), DisplayPlane(src), 0, x, y, srcRect, dstSize, clip, ratio);
}
int CFastPlane::AlphaBlendPerPixel(CPlaneBase* src, int x, int y, const RECT* srcRect, const SIZE* dstSize,
                                   const RECT* clip) {
  return DrawPair(static_cast<int>(BlitOp::AlphaBlendPerPixel), DisplayPlane(src), 0, x, y, srcRect, dstSize, clip);
}
int CFastPlane::AlphaBlendRatio(CPlaneBase* src, int x, int y, int ratio, const RECT* srcRect, const SIZE* dstSize,
                                const RECT* clip) {
  return DrawPair(static_cast<int>(BlitOp::AlphaBlendRatio), DisplayPlane(src), 0, x, y, srcRect, dstSize, clip,
                  ratio);
}
int CFastPlane::AddKeyed(const CFastPlane* src, int x, int y, const RECT* srcRect, const SIZE* dstSize,
                         const RECT* clip) {
  return DrawPair(static_cast<int>(BlitOp::AddKeyed), src, KeyOf(src), x, y, srcRect, dstSize, clip);
}
int CFastPlane::Add(const CFastPlane* src, int x, int y, const RECT* srcRect, const SIZE* dstSize,
                    const RECT* clip) {
  return DrawPair(static_cast<int>(BlitOp::Add), src, 0, x, y, srcRect, dstSize, clip);
}
int CFastPlane::SubKeyed(const CFastPlane* src, int x, int y, const RECT* srcRect, const SIZE* dstSize,
                         const RECT* clip) {
  return DrawPair(static_cast<int>(BlitOp::SubKeyed), src, KeyOf(src), x, y, srcRect, dstSize, clip);
}
int CFastPlane::Sub(const CFastPlane* src, int x, int y, const RECT* srcRect, const SIZE* dstSize,
                    const RECT* clip) {
  return DrawPair(static_cast<int>(BlitOp::Sub), src, 0, x, y, srcRect, dstSize, clip);
}

// A ratio whose low byte is 255 is the plain form: it goes through the
// plain operation's slot and takes no lock of its own.
int CFastPlane::AddRatio(const CFastPlane* src, int x, int y, int ratio, const RECT* srcRect, const SIZE* dstSize,
                         const RECT* clip) {
  // Tested on the low byte, as DrawPair would cut it: 255, 511 and -1 all lead to the plain
  // addition.
  if ((ratio & 0xFF) == 255) return Add(src, x, y, srcRect, dstSize, clip);
  return DrawPair(static_cast<int>(BlitOp::AddRatio), src, 0, x, y, srcRect, dstSize, clip, ratio);
}
int CFastPlane::AddKeyedRatio(const CFastPlane* src, int x, int y, int ratio, const RECT* srcRect,
                              const SIZE* dstSize, const RECT* clip) {
  if ((ratio & 0xFF) == 255) return AddKeyed(src, x, y, srcRect, dstSize, clip);
  return DrawPair(static_cast<int>(BlitOp::AddKeyedRatio), src, KeyOf(src), x, y, srcRect, dstSize, clip, ratio);
}
int CFastPlane::SubRatio(const CFastPlane* src, int x, int y, int ratio, const RECT* srcRect, const SIZE* dstSize,
                         const RECT* clip) {
  if ((ratio & 0xFF) == 255) return Sub(src, x, y, srcRect, dstSize, clip);
  return DrawPair(static_cast<int>(BlitOp::SubRatio), src, 0, x, y, srcRect, dstSize, clip, ratio);
}
int CFastPlane::SubKeyedRatio(const CFastPlane* src, int x, int y, int ratio, const RECT* srcRect,
                              const SIZE* dstSize, const RECT* clip) {
  if ((ratio & 0xFF) == 255) return SubKeyed(src, x, y, srcRect, dstSize, clip);
  return DrawPair(static_cast<int>(BlitOp::SubKeyedRatio), src, KeyOf(src), x, y, srcRect, dstSize, clip, ratio);
}

int CFastPlane::AlphaFromRule(CFastPlane* rule, int low, int high, int below, int above, const RECT* area) {
  // Without an area the whole rule is used from (0, 0). With one, the area serves as both source
  // rectangle and target position, so each rule cell acts on the plane cell at the same
  // coordinates.
  if (area == nullptr) return AlphaFromRuleAt(rule, low, high, below, above, 0, 0, nullptr, nullptr, nullptr);
  return AlphaFromRuleAt(rule, low, high, below, above, area->left, area->top, area, nullptr, nullptr);
}

int CFastPlane::AlphaFromRuleAt(CFastPlane* rule, int low, int high, int below, int above, int x, int y,
                                const RECT* srcRect, const SIZE* dstSize, const RECT* clip) {
  if (rule == nullptr) return 1;
  if (Lock() != 0) return 1;
  // As in DrawPair, a plane that is its own rule is locked and unlocked once.
  if (rule != this && rule->Lock() != 0) {
    Unlock();
    return 1;
  }
  // A pair without a routine changes nothing and is no failure.
  if (const BlitKernelEntry* row = FindBlitKernel(BlitOp::AlphaFromRule, rule->surfaceType_, surfaceType_)) {
    // The ramp is a local whose address goes into args, so it must stay alive until the routine
    // has returned.
    const AlphaRamp ramp = BuildAlphaRamp(low, high, below, above);
    KernelArgs args;
    args.ramp = ramp.data();
    row->fn(&rule->info_, &info_, args, x, y, srcRect, dstSize, clip);
  }
  if (rule != this) rule->Unlock();
  Unlock();
  return 0;
}

namespace {

// The constant of AddColor / SubColor in a plane's own layout, from a
// COLORREF (red in bits 0-7, blue in 16-23, t the top byte): 16-bit formats
// keep the top bits of each channel (on RGB565 a colour of (7, 3, 7) adds
// nothing), the four-byte opaque formats carry t into their fourth byte.
// False for formats that take no constant colour.
bool ConstantPixel(int type, COLORREF colour, std::uint32_t* out) {
  const std::uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF, t = colour >> 24;
  switch (type) {
    case SURFACE_RGB565: *out = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3; return true;
    case SURFACE_RGB555: *out = (r >> 3) << 10 | (g >> 3) << 5 | b >> 3; return true;
    case SURFACE_RGB888: *out = b | g << 8 | r << 16; return true;
    case SURFACE_BGR888: *out = r | g << 8 | b << 16; return true;
    case SURFACE_XRGB8888: *out = b | g << 8 | r << 16 | t << 24; return true;
    // A COLORREF already has this byte order, red lowest and the top byte last, so it is stored as
    // it is.
    case SURFACE_XBGR8888: *out = colour; return true;
    default: return false;
  }
}

}  // namespace

// Shared path of the operations that change a plane without a source. The result is 1 only when
// the lock fails; a format without a routine is left unchanged with 0.
int CFastPlane::DrawInPlace(int op, std::uint32_t value, const RECT* area) {
  if (Lock() != 0) return 1;
  if (const InPlaceKernelEntry* row = FindInPlaceKernel(static_cast<InPlaceOp>(op), surfaceType_)) {
    KernelArgs args;
    // Each table row states which bits of the value its routine takes; the rest are cut off here.
    args.value = value & row->valueMask;
    row->fn(&info_, args, area);
  }
  Unlock();
  return 0;
}

// Formats without a constant colour have no row either: they lock and
// change nothing.
int CFastPlane::AddColor(COLORREF colour, const RECT* area) {
  std::uint32_t value = 0;
  // The result can be ignored: for a format without a constant colour, value keeps its 0.
  ConstantPixel(surfaceType_, colour, &value);
  return DrawInPlace(static_cast<int>(InPlaceOp::AddColor), value, area);
}

int CFastPlane::SubColor(COLORREF colour, const RECT* area) {
  std::uint32_t value = 0;
  ConstantPixel(surfaceType_, colour, &value);
  return DrawInPlace(static_cast<int>(InPlaceOp::SubColor), value, area);
}

int CFastPlane::Brightness(int ratio, const RECT* area) {
  // Cut to one byte, so 255 is the highest ratio and 256 becomes 0.
  return DrawInPlace(static_cast<int>(InPlaceOp::Fade), static_cast<std::uint32_t>(ratio) & 0xFF, area);
}

// A cell size below 1 is refused before locking: 0 has no cells, and a
// negative one would step backwards for ever.
int CFastPlane::Mosaic(int cellSize, const RECT* area) {
  if (cellSize < 1) return 1;
  return DrawInPlace(static_cast<int>(InPlaceOp::Mosaic), static_cast<std::uint32_t>(cellSize), area);
}

int CFastPlane::Negative(const RECT* area) { return DrawInPlace(static_cast<int>(InPlaceOp::Negative), 0, area); }

// --- software pictures -------------------------------------------------------------

int CFastPlane::FromPicture(const SurfaceInfo& picture, bool pictureHasAlpha, int x, int y, const RECT* srcRect,
                            const SIZE* dstSize, const RECT* clip) {
  if (!picture.valid) return 1;
  if (Lock() != 0) return 1;
  // The picture's fourth byte is treated as alpha only if the picture has alpha and this plane can
  // store it; otherwise the routine for opaque pictures is chosen. An RGB565 plane thus takes the
  // opaque route even for a picture with alpha.
  const int source = (surfaceType_ >= SURFACE_ARGB4565 && pictureHasAlpha) ? SURFACE_ARGB8888 : SURFACE_XRGB8888;
  if (const BlitKernelEntry* row = FindBlitKernel(BlitOp::FromDIB, source, surfaceType_)) {
    row->fn(&picture, &info_, KernelArgs{}, x, y, srcRect, dstSize, clip);
  }
  Unlock();
  return 0;
}

int CFastPlane::ToPicture(SurfaceInfo& picture, int x, int y, const RECT* srcRect, const SIZE* dstSize,
                          const RECT* clip) {
  if (Lock() != 0) return 1;
  if (!picture.valid) {
    Unlock();
    return 1;
  }
  // The table is searched by this plane's format alone; -1 takes the place of a target type, since
  // the picture is not a plane. Without a routine the picture stays unchanged and the result is 0.
  if (const BlitKernelEntry* row = FindBlitKernel(BlitOp::ToDIB, surfaceType_, -1)) {
    row->fn(&info_, &picture, KernelArgs{}, x, y, srcRect, dstSize, clip);
  }
  Unlock();
  return 0;
}

int CFastPlane::LoadAlphaPicture(const SurfaceInfo& picture) {
  // The plane is re-made at the picture's right and bottom, so the picture's rectangle has to
  // start at (0, 0). The old pixels are released here, so the picture must not point into this
  // plane.
  InnerCreateSurface(picture.rect.right, picture.rect.bottom, true, false);
  if (Lock() != 0) return 1;
  if (!picture.valid) {
    Unlock();
    return 1;
  }
  if (const BlitKernelEntry* row = FindBlitKernel(BlitOp::FromDIB, SURFACE_ARGB8888, surfaceType_)) {
    row->fn(&picture, &info_, KernelArgs{}, 0, 0, nullptr, nullptr, nullptr);
  }
  Unlock();
  return 0;
}

// --- restore -------------------------------------------------------------------

int CFastPlane::Restore() {
  // Re-makes the plane if its surface was lost or its format no longer suits the display. It
  // tries, in order, to carry the pixels over, to load the file again, or to create an empty plane
  // of the same size.
  const int t = surfaceType_;
  if (t == SURFACE_NONE) return 0;
  const bool lost = surface_ != nullptr && VideoIsSurfaceLost(surface_);
  if (!lost) {
    const int d = DisplayType();
    // Without a known display format there is nothing to fit to, so an intact plane stays as it
    // is.
    if (d < SURFACE_PAL8 || d > SURFACE_XBGR8888) return 0;
    bool fits = false;
    switch (d) {
      // These cases mirror the formats InnerCreateSurface chooses for each display; a plane it
      // would make the same way again needs no work.
      case SURFACE_PAL8: fits = (t == SURFACE_PAL8 && native_) || t == SURFACE_RGB555 || t == SURFACE_ARGB4555; break;
      case SURFACE_RGB565: fits = t == SURFACE_RGB565 || t == SURFACE_ARGB4565; break;
      case SURFACE_RGB555:
        // An opaque picture loaded from a file does not count as fitting here even though its
        // format matches, so it goes on to be re-made.
        fits = (t == SURFACE_RGB555 || t == SURFACE_ARGB4555) && !(loadedOpaque_ && IsLoaded());
        break;
      // An opaque plane must match exactly, so an RGB888 plane is re-made on an XRGB8888 display,
      // while ARGB8888 serves both.
      case SURFACE_RGB888: case SURFACE_XRGB8888: fits = t == d || t == SURFACE_ARGB8888; break;
      case SURFACE_BGR888: case SURFACE_XBGR8888: fits = t == d || t == SURFACE_ABGR8888; break;
    }
    if (fits) return 0;
  }
  if (keepContents_) {
    bool copied = true;
    if (width_ != 0 && height_ != 0) {
      copied = false;
      CFastPlane temp;
      // The size is saved because InnerCreateSurface releases the plane, which sets both members
      // to 0. The temporary plane already has the new display's format, so the first copy also
      // converts the pixels.
      const int w = width_, h = height_;
      if (temp.CreateSurface(w, h, HasAlpha()) == 0 && temp.Copy(this, 0, 0) == 0) {
        InnerCreateSurface(w, h, hasAlpha_, native_);
        copied = Copy(&temp, 0, 0) == 0;
      }
    }
    // If either copy failed, the steps below still get their chance to rebuild the plane. On
    // success OnRestore is not called.
    if (copied) {
      SetFillColor(fillColor_);
      return 0;
    }
  }
  int r = 0;
  if (IsLoaded()) {
    // A copy is needed because Release clears fileName_; the name is put back afterwards whether
    // or not the load succeeded.
    const std::string name = fileName_;
    r = InnerLoad(name, loadFlag_);
    fileName_ = name;
  } else if (width_ != 0 && height_ != 0) {
    InnerCreateSurface(width_, height_, hasAlpha_, native_);
  }
  SetFillColor(fillColor_);
  // The single | evaluates both sides, so OnRestore runs even after a failed load, and the result
  // is 0 only if both are 0.
  return r | OnRestore();
}

int CFastPlane::RestoreAll() {
  // Copies first: a restore may create (temporary) planes.
  const std::set<CFastPlane*> planes = Planes();
  // Planes with loadFlag_ set are restored first, so they are ready when the others follow. The
  // register is asked again before each step because an earlier restore may have destroyed a plane
  // in the copied set.
  for (CFastPlane* p : planes) {
    if (Planes().count(p) && p->loadFlag_) p->Restore();
  }
  // Goes over all planes, including those just done; a plane that fits by now returns at once from
  // Restore.
  for (CFastPlane* p : planes) {
    if (Planes().count(p)) p->Restore();
  }
  return 0;
}

// --- loading -------------------------------------------------------------------

int CFastPlane::Load(const std::string& fileName, bool flag) {
  // The key goes back to the default only for a new load. Restore calls InnerLoad directly, so a
  // key chosen by the caller is not reset by a reload.
  ResetColorKey();
  const int r = InnerLoad(fileName, flag);
  // Name and flag are recorded only after success, and after InnerLoad, since releasing the old
  // surface clears the name. Restore uses both to load the file again.
  if (r == 0) {
    fileName_ = fileName;
    loadFlag_ = flag;
  }
  return r;
}
