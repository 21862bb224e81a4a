// The plane interface: every picture of the SDK (display-format planes and
// software 32-bit pictures) is a CPlaneBase, so game code, layers, text and
// effects draw without knowing the kind.
//
// Blit convention of every operation that takes a source:
//   (source, x, y, source rectangle, destination size, clip rectangle)
// The source rectangle (null = the whole source) lands with its top-left
// corner at (x, y) of this plane; a destination size stretches it; the clip
// rectangle (null = the whole destination) limits where pixels are written.
// 0 is success; a blit that clips to nothing is no error.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

class CPlaneBase {
public:
  // Kind codes shared with the display-manager kinds of CAppManager.
  enum { KIND_NONE = 0, KIND_DIB32 = 2, KIND_FASTPLANE = 3 };

  virtual ~CPlaneBase();
  virtual int GetKind() const { return KIND_NONE; }

  virtual int CopyKeyed(CPlaneBase* src, int x, int y, const RECT* srcRect = nullptr,
                        const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int Copy(CPlaneBase* src, int x, int y, const RECT* srcRect = nullptr,
                   const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;

  // Level forms: only the low 8 bits of the level count (256 acts as 0).
  // They hand the ratio form (0xFFFFFF - L * 0x010101, L * 0x010101).
  virtual int BlendKeyed(CPlaneBase* src, int x, int y, int level, const RECT* srcRect = nullptr,
                         const SIZE* dstSize = nullptr, const RECT* clip = nullptr);
  // Ratio words are 0x00RRGGBB, one 0..255 weight a channel: first the
  // destination's weight, then the source's.
  virtual int BlendKeyedRGB(CPlaneBase* src, int x, int y, DWORD dstRatio, DWORD srcRatio,
                            const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr,
                            const RECT* clip = nullptr) = 0;
  virtual int Blend(CPlaneBase* src, int x, int y, int level, const RECT* srcRect = nullptr,
                    const SIZE* dstSize = nullptr, const RECT* clip = nullptr);
  virtual int BlendRGB(CPlaneBase* src, int x, int y, DWORD dstRatio, DWORD srcRatio,
                       const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr,
                       const RECT* clip = nullptr) = 0;
  virtual int AlphaBlendLevel(CPlaneBase* src, int x, int y, int level, const RECT* srcRect = nullptr,
                              const SIZE* dstSize = nullptr, const RECT* clip = nullptr);
  virtual int AlphaBlendRGB(CPlaneBase* src, int x, int y, DWORD dstRatio, DWORD srcRatio,
                            const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr,
                            const RECT* clip = nullptr);
  virtual int AlphaBlend(CPlaneBase* src, int x, int y, const RECT* srcRect = nullptr,
                         const SIZE* dstSize = nullptr, const RECT* clip = nullptr);
  virtual int AlphaBlendLevelWhole(CPlaneBase* src, int x, int y, int level) = 0;

  virtual int Mosaic(int cellSize, const RECT* area = nullptr) = 0;
  virtual int Negative(const RECT* area = nullptr) = 0;

  virtual void GetSize(int* width, int* height) const = 0;
  // True when the picture came from a file.
  virtual bool IsLoaded() const = 0;
  // True when the picture carries per-pixel alpha.
  virtual bool HasAlpha() const { return false; }
  virtual int Clear(const RECT* area = nullptr) = 0;

  // Alpha pictures are alpha-blended, others drawn keyed.
  virtual int BltNaturalLevel(CPlaneBase* src, int x, int y, int level, const RECT* srcRect = nullptr,
                              const SIZE* dstSize = nullptr, const RECT* clip = nullptr);
  virtual int BltNatural(CPlaneBase* src, int x, int y, const RECT* srcRect = nullptr,
                         const SIZE* dstSize = nullptr, const RECT* clip = nullptr);
  // Anchors: 0 centre, 1 top-left, 2 top-right, 3 bottom-left, 4 bottom-right.
  // -1 for a null source, -2 for another anchor.
  virtual int BltNaturalAnchored(CPlaneBase* src, int x, int y, int anchor, int level);

  // File names are Shift-JIS paths; 0 = loaded.
  virtual int Load(const std::string& fileName, bool flag) = 0;
  // Kept at its place for the plane kinds; every kind returns 1.
  virtual int UnsupportedStringOp(const std::string& a, const std::string& b, int n) = 0;
  virtual void Release() = 0;
  virtual int SetColorKeyRGB(int r, int g, int b) = 0;
  virtual int SetColorKeyPos(int x, int y) = 0;
  // 0 = created; 1 = this kind cannot create a surface.
  virtual int CreateSurface(int width, int height, bool alpha) { (void)width, (void)height, (void)alpha; return 1; }
  // 0..255; the default is 255 inside the plane's size and 0 outside.
  virtual int GetPixelAlpha(int x, int y);

  // A new, empty plane of the kind the display manager bound to the calling
  // thread wants (a CFastPlane while a CFastDraw is bound); null without one.
  static CPlaneBase* CreatePlane();
};
