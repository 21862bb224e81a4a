// CFastPlane: a picture in the display's own pixel format, the picture the
// game draws with. Its surface is a display surface (platform/video) or
// memory of its own (alpha planes). Every live plane belongs to one global
// set so the display manager can restore them all after a display change.
//
// Drawing operations lock the destination, then the source, look the pair
// of SurfaceType codes up in the kernel tables (toveSDK/kernels), run the
// routine, unlock in reverse order, and return 0 (done, also when clipping
// left nothing), 1 (a lock failed) or 2 (the pair is not supported).
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/wintypes.h"
#include "toveSDK/draw/PlaneBase.h"
#include "toveSDK/kernels/SurfaceInfo.h"

struct VideoSurface;
class CDIB32;

class CDirectDrawSurfaceManager {
public:
  // SurfaceType of a display surface from its pixel format: 1 when it
  // cannot be read or matches no format, -1 for a null surface.
  static int GetSurfaceType(VideoSurface* surface);
};

class CFastPlane : public CPlaneBase {
public:
  CFastPlane();
  ~CFastPlane() override;
  CFastPlane(const CFastPlane&) = delete;
  CFastPlane& operator=(const CFastPlane&) = delete;

  int GetKind() const override { return KIND_FASTPLANE; }

  // --- copy, keyed copy, fill -----------------------------------------------
  int CopyKeyed(CPlaneBase* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr,
                const RECT* clip = nullptr) override;
  int Copy(CPlaneBase* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr,
           const RECT* clip = nullptr) override;
  int Copy(const CFastPlane* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr,
           const RECT* clip = nullptr);
  int CopyKeyed(const CFastPlane* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr,
                const RECT* clip = nullptr);
  // Fills with the fill value (alpha planes are left transparent).
  int Clear(const RECT* area = nullptr) override;

  // --- blends (the blend family) ----------------------------------------------
  int BlendKeyed(CPlaneBase* src, int x, int y, int level, const RECT* srcRect = nullptr,
                 const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int BlendKeyedRGB(CPlaneBase*, int, int, DWORD, DWORD, const RECT* = nullptr, const SIZE* = nullptr,
                    const RECT* = nullptr) override {
    return 1;  // per-channel ratios: not supported by display-format planes
  }
  int Blend(CPlaneBase* src, int x, int y, int level, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr,
            const RECT* clip = nullptr) override;
  int BlendRGB(CPlaneBase*, int, int, DWORD, DWORD, const RECT* = nullptr, const SIZE* = nullptr,
               const RECT* = nullptr) override {
    return 1;
  }
  int AlphaBlendLevel(CPlaneBase* src, int x, int y, int level, const RECT* srcRect = nullptr,
                      const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int AlphaBlend(CPlaneBase* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr,
                 const RECT* clip = nullptr) override;
  int AlphaBlendLevelWhole(CPlaneBase* src, int x, int y, int level) override;
  int Mosaic(int cellSize, const RECT* area = nullptr) override;
  int Negative(const RECT* area = nullptr) override;
  // Blends of a display-format plane onto this one (0 done or nothing to
  // draw, 1 a lock failed, 2 unsupported pair). The ratio weighs the source
  // (low 8 bits; 255 = source); alpha sources are weighed by their alpha too.
  virtual int BlendKeyedRatio(CPlaneBase* src, int x, int y, int ratio, const RECT* srcRect = nullptr,
                              const SIZE* dstSize = nullptr, const RECT* clip = nullptr);
  virtual int BlendRatio(CPlaneBase* src, int x, int y, int ratio, const RECT* srcRect = nullptr,
                         const SIZE* dstSize = nullptr, const RECT* clip = nullptr);
  virtual int AlphaBlendPerPixel(CPlaneBase* src, int x, int y, const RECT* srcRect = nullptr,
                                 const SIZE* dstSize = nullptr, const RECT* clip = nullptr);
  virtual int AlphaBlendRatio(CPlaneBase* src, int x, int y, int ratio, const RECT* srcRect = nullptr,
                              const SIZE* dstSize = nullptr, const RECT* clip = nullptr);
  // The alpha of this alpha plane from the blue channel of a rule plane,
  // through the ramp BuildAlphaRamp(low, high, below, above) makes; the
  // colour is not touched. The area form takes the same rectangle of both
  // planes (null: the whole rule plane at (0, 0)). 1 a lock failed, else 0
  // (also for a pair without a routine, which changes nothing).
  virtual int AlphaFromRule(CFastPlane* rule, int low, int high, int below, int above, const RECT* area = nullptr);
  virtual int AlphaFromRuleAt(CFastPlane* rule, int low, int high, int below, int above, int x, int y,
                              const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr,
                              const RECT* clip = nullptr);
  // Saturating add / subtract of a source plane onto this one, per colour
  // channel (keyed: source pixels equal to the source's key are skipped).
  // 0 done or nothing to draw, 1 a lock failed, 2 unsupported pair.
  virtual int AddKeyed(const CFastPlane* src, int x, int y, const RECT* srcRect = nullptr,
                       const SIZE* dstSize = nullptr, const RECT* clip = nullptr);
  virtual int Add(const CFastPlane* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr,
                  const RECT* clip = nullptr);
  virtual int SubKeyed(const CFastPlane* src, int x, int y, const RECT* srcRect = nullptr,
                       const SIZE* dstSize = nullptr, const RECT* clip = nullptr);
  virtual int Sub(const CFastPlane* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr,
                  const RECT* clip = nullptr);
  // The ratio forms: the source scaled by the ratio first (low 8 bits;
  // 255 is the plain form, called through its slot and returned as it is).
  virtual int AddRatio(const CFastPlane* src, int x, int y, int ratio, const RECT* srcRect = nullptr,
                       const SIZE* dstSize = nullptr, const RECT* clip = nullptr);
  virtual int AddKeyedRatio(const CFastPlane* src, int x, int y, int ratio, const RECT* srcRect = nullptr,
                            const SIZE* dstSize = nullptr, const RECT* clip = nullptr);
  virtual int SubRatio(const CFastPlane* src, int x, int y, int ratio, const RECT* srcRect = nullptr,
                       const SIZE* dstSize = nullptr, const RECT* clip = nullptr);
  virtual int SubKeyedRatio(const CFastPlane* src, int x, int y, int ratio, const RECT* srcRect = nullptr,
                            const SIZE* dstSize = nullptr, const RECT* clip = nullptr);
  // A constant colour (COLORREF; its top byte reaches the fourth byte of the
  // four-byte opaque formats) added to / subtracted from every pixel of the
  // area (null = whole plane), per channel with saturation. Alpha planes and
  // PAL8 are left alone. 1 the lock failed, else 0.
  virtual int AddColor(COLORREF colour, const RECT* area = nullptr);
  virtual int SubColor(COLORREF colour, const RECT* area = nullptr);
  // Every colour channel of the area scaled by ratio / 255 (low 8 bits; 0
  // gives black). RGB565 has 32 steps (ratio >> 3 over 32: 255 keeps 31/32),
  // RGB555 16 (ratio >> 4 over 15). Alpha planes and PAL8 are left alone.
  // 1 the lock failed, else 0.
  int Brightness(int ratio, const RECT* area = nullptr);

  // --- size, loading, surface ----------------------------------------------
  void GetSize(int* width, int* height) const override;
  void GetSize(int& width, int& height) const { GetSize(&width, &height); }
  bool IsLoaded() const override { return !fileName_.empty(); }
  bool HasAlpha() const override { return hasAlpha_; }
  int Load(const std::string& fileName, bool flag) override;
  int UnsupportedStringOp(const std::string&, const std::string&, int) override { return 1; }
  void Release() override;
  int SetColorKeyRGB(int r, int g, int b) override;
  int SetColorKeyPos(int x, int y) override;
  int CreateSurface(int width, int height, bool alpha) override;
  int GetPixelAlpha(int x, int y) override;

  int SetColorKey(COLORREF color);
  // The key as a pixel value in this plane's format (fourth byte 0).
  DWORD GetColorKey() const { return keyValue_; }
  virtual void ResetColorKey();
  int ApplyColorKey();

  virtual int Restore();
  // Called at the end of every re-creation; for derived planes.
  virtual int OnRestore() { return 0; }
  virtual int InnerLoad(const std::string& fileName, bool flag);
  virtual int InnerCreateSurface(int width, int height, bool alpha, bool native);

  // Own-memory surface of type 4, 10, 11, 12 or 13.
  int CreateMemorySurface(int width, int height, int type);
  // Display manager only.
  int CreatePrimary(int width, int height);
  int CreateSecondary(const CFastPlane* primary);
  int UpdateSurfaceInfo();

  int Lock();
  int Unlock();
  // COLORREF of the pixel; 0xFFFFFFFF outside the plane; 0 when the plane
  // cannot be locked or has no colour format (PAL8).
  COLORREF GetPixel(int x, int y);
  // Pixel value in this plane's format, or -1 (0xFFFFFFFF, or a plane
  // without a colour format).
  LONG ColorToPixel(COLORREF color) const;
  int SetFillColor(COLORREF color);
  DWORD GetFillPixel() const { return fillValue_; }
  COLORREF GetFillColor() const { return fillColor_; }
  int SetSystemMemory(bool on) { systemMemory_ = on; return 0; }
  void SetKeepContents(bool on) { keepContents_ = on; }
  bool GetKeepContents() const { return keepContents_; }
  void SetRGB555Emulation(bool on) { rgb555Emulation_ = on; }

  // A device context over the plane (for text); null when one is already
  // out (logged) or the plane has no surface. EndPaint gives it back.
  HDC BeginPaint();
  void EndPaint();

  // --- software pictures ------------------------------------------------------
  // The picture as the source (its bytes in the XRGB8888 layout, its fourth
  // byte being its alpha when it has alpha). 1 for a picture without pixels
  // or a failed lock.
  int FromDIB(CDIB32* picture, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr,
              const RECT* clip = nullptr);
  int ToDIB(CDIB32* picture, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr,
            const RECT* clip = nullptr);
  // The same over a picture's memory record (what the CDIB32 forms call).
  int FromPicture(const SurfaceInfo& picture, bool pictureHasAlpha, int x, int y, const RECT* srcRect = nullptr,
                  const SIZE* dstSize = nullptr, const RECT* clip = nullptr);
  int ToPicture(SurfaceInfo& picture, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr,
                const RECT* clip = nullptr);
  // A loaded picture with alpha (as ARGB8888) into a new alpha plane.
  int LoadAlphaPicture(const SurfaceInfo& picture);
  int LoadAlphaImage(const std::string& fileName);

  // Re-creates every live plane that no longer fits the display: first the
  // loaded ones, then all. Returns 0.
  static int RestoreAll();

  int GetSurfaceType() const { return surfaceType_; }
  const SurfaceInfo* GetSurfaceInfo() const { return &info_; }
  SurfaceInfo* GetSurfaceInfo() { return &info_; }
  VideoSurface* GetVideoSurface() const { return surface_; }
  const std::string& GetFileName() const { return fileName_; }
  bool GetLoadFlag() const { return loadFlag_; }

  // An own-memory surface of any of the tables' pixel formats, whatever the
  // display's (every pair can be drawn without a display of that format).
  int CreateSurfaceOfType(int width, int height, int type);

private:
  int DrawPair(int op, const CFastPlane* src, DWORD key, int x, int y, const RECT* srcRect, const SIZE* dstSize,
               const RECT* clip, int ratio = 0);
  // The in-place effects: the plane's row of the operation (an InPlaceOp)
  // given the value (cut to the row's valueMask); no row changes nothing.
  int DrawInPlace(int op, std::uint32_t value, const RECT* area);
  int DisplayType() const;
  void RefreshFillValue();

  VideoSurface* surface_ = nullptr;
  SurfaceInfo info_;
  bool locked_ = false;
  bool loadedOpaque_ = false;
  HDC dc_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::string fileName_;
  bool loadFlag_ = false;
  bool keyByPosition_ = true;
  COLORREF keyColor_ = 0;
  int keyX_ = 0;
  int keyY_ = 0;
  DWORD keyValue_ = 0;
  bool systemMemory_ = true;
  COLORREF fillColor_ = 0;
  DWORD fillValue_ = 0;
  int surfaceType_ = SURFACE_NONE;
  bool hasAlpha_ = false;
  bool keepContents_ = false;
  bool ownMemory_ = false;
  bool native_ = false;
  bool rgb555Emulation_ = false;
  BYTE* memory_ = nullptr;
};

// A software picture onto a plane: an XRGB8888 plane takes the four-byte
// pixels as they are, other planes go through FromDIB. True when drawn or
// nothing was left to draw.
bool CopyPlane32(CDIB32* picture, CFastPlane* plane, int x, int y, const RECT* srcRect = nullptr,
                 const SIZE* dstSize = nullptr, const RECT* clip = nullptr);
