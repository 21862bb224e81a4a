// Software 32-bit pictures. A CDIB32 is a CPlaneBase whose pixels are always
// 0xAARRGGBB (bytes blue, green, red, alpha), top row first, in memory of its
// own or in a DIB section with a memory device context (for GDI drawing).
// It does no drawing itself: it owns one CDIB32Base implementation, chosen
// once by processor type (CDIB32P5 with the plain loops' pixel rules;
// CDIB32PMMX and CDIB32P6 with the packed-lane loops' rules; both run
// through the same vector rows), and forwards to it. Code that needs more than
// CPlaneBase offers calls the implementation (GetDIB32BasePtr) directly.
//
// Pictures loaded from ordinary picture files get alpha 0 in every pixel;
// alpha pictures ("kfa" files) keep their alpha. A colour key always has a
// top byte of 0 and is compared with whole pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"
#include "toveSDK/draw/DIB32Loops.h"
#include "toveSDK/draw/PlaneBase.h"
#include "toveSDK/frame/Holders.h"
#include "toveSDK/kernels/SurfaceInfo.h"

class CDIB32;

// One (dx, dy) pair of a displacement map.
struct DisplacePair {
  std::int32_t dx;
  std::int32_t dy;
};

// Displacement map of CDIB32Base::Displace: a table of rows, each of `width`
// (dx, dy) pairs, one pair for each pixel of the blit's source rectangle.
class CDisplaceMap {
 public:
  CDisplaceMap() = default;
  CDisplaceMap(int width, int height) { Create(width, height); }
  virtual ~CDisplaceMap() = default;
  // Makes a map of width x height pairs, all (0, 0).
  void Create(int width, int height);
  DisplacePair* GetRow(int y) { return &m_pairs[static_cast<std::size_t>(y) * m_width]; }
  const DisplacePair* GetRow(int y) const { return &m_pairs[static_cast<std::size_t>(y) * m_width]; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }

 private:
  int m_width = 0;
  int m_height = 0;
  std::vector<DisplacePair> m_pairs;
};

class CDIB32Base {
 public:
  CDIB32Base();
  virtual ~CDIB32Base();
  CDIB32Base(const CDIB32Base&) = delete;
  CDIB32Base& operator=(const CDIB32Base&) = delete;

  // --- Virtual operations, in slot order. ---
  // 0 loaded; 1 not read or not recognised; 2 no size (or an alpha picture's
  // size not positive or too large); 3 no surface, no device context, or an
  // alpha picture's pixel data lying or damaged; 4 drawing failed.
  virtual int Load(const std::string& fileName, bool flag);

  // Blits (source, x, y, source rectangle, destination size, clip); all return 0.
  virtual int CopyKeyed(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int Copy(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int BlendHalfKeyed(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int BlendHalf(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int BlendKeyedRGB(CDIB32* src, int x, int y, DWORD dstRatio, DWORD srcRatio, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int BlendRGB(CDIB32* src, int x, int y, DWORD dstRatio, DWORD srcRatio, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int AddKeyed(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int Add(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int SubKeyed(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int Sub(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int CopyKeyedNoAlpha(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int CopyNoAlpha(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int AlphaBlendRGB(CDIB32* src, int x, int y, DWORD dstRatio, DWORD srcRatio, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int AlphaBlend(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int CopyKeyedKeepAlpha(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int CopyKeepAlpha(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  // The same sixteen, showing the source rectangle flipped left to right.
  virtual int CopyKeyedMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int CopyMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int BlendHalfKeyedMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int BlendHalfMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int BlendKeyedRGBMirror(CDIB32* src, int x, int y, DWORD dstRatio, DWORD srcRatio, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int BlendRGBMirror(CDIB32* src, int x, int y, DWORD dstRatio, DWORD srcRatio, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int AddKeyedMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int AddMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int SubKeyedMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int SubMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int CopyKeyedNoAlphaMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int CopyNoAlphaMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int AlphaBlendRGBMirror(CDIB32* src, int x, int y, DWORD dstRatio, DWORD srcRatio, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int AlphaBlendMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int CopyKeyedKeepAlphaMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;
  virtual int CopyKeepAlphaMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) = 0;

  // Level 0 draws nothing, 256 is BltNatural, anything else a ratio blend
  // with V = level | level << 8 | level << 16 (so 255 is still a blend).
  virtual int BltNaturalLevel(CDIB32* src, int x, int y, int level, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr);
  // Alpha pictures alpha-blended, others copied keyed.
  virtual int BltNatural(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr);
  virtual bool HasAlpha() const { return m_alpha; }
  virtual bool& GetAlphaFlagRef() { return m_alpha; }

  // Geometry and in-place effects (the same on every processor).
  virtual int AlphaFromRule(CDIB32* rule, int low, int high, int below, int above, const RECT* area = nullptr) = 0;
  virtual int CopyScaledAlpha(CDIB32* src, int ratio, const RECT* area = nullptr) = 0;
  // Corner lists are top-left, top-right, bottom-left, bottom-right.
  virtual int MapQuad(CDIB32* src, const POINT srcCorners[4], const POINT dstCorners[4], const RECT* clip, bool dstIsRect) = 0;
  virtual int MapRectToQuad(CDIB32* src, const RECT* srcRect, const POINT dstCorners[4], const RECT* clip = nullptr) = 0;
  virtual int MapQuadToRect(CDIB32* src, const POINT srcCorners[4], const RECT* dstRect, const RECT* clip = nullptr) = 0;
  virtual int MapQuadNoKey(CDIB32* src, const POINT srcCorners[4], const POINT dstCorners[4], const RECT* clip, bool dstIsRect) = 0;
  virtual int MapRectToQuadNoKey(CDIB32* src, const RECT* srcRect, const POINT dstCorners[4], const RECT* clip = nullptr) = 0;
  virtual int MapQuadToRectNoKey(CDIB32* src, const POINT srcCorners[4], const RECT* dstRect, const RECT* clip = nullptr) = 0;
  // Angle in 1/512 turns (positive turns counter-clockwise on screen), zoom
  // 16.16 (65536 = unchanged). Anchors: 0 top-left, 1 top-right,
  // 2 bottom-left, 3 bottom-right, 4 centre; others turn about the top-left.
  virtual int RotateZoom(CPlaneBase* src, const RECT* srcRect, int x, int y, int angle, int zoom, int anchor, const RECT* clip = nullptr) = 0;
  virtual int RotateZoomNoKey(CPlaneBase* src, const RECT* srcRect, int x, int y, int angle, int zoom, int anchor, const RECT* clip = nullptr) = 0;
  virtual int DisplaceNoOp(CDIB32* src, const CDisplaceMap* map, int x, int y, const RECT* srcRect, const RECT* clip) = 0;
  virtual int Displace(CDIB32* src, const CDisplaceMap* map, int x, int y, const RECT* srcRect = nullptr, const RECT* clip = nullptr) = 0;
  virtual int AddColor(DWORD colour, const RECT* area = nullptr) = 0;
  virtual int SubColor(DWORD colour, const RECT* area = nullptr) = 0;
  virtual int Smooth(const RECT* area = nullptr) = 0;
  virtual int Mosaic(int cellSize, const RECT* area = nullptr) = 0;
  virtual int Negative(const RECT* area = nullptr) = 0;
  virtual int Brightness(int ratio, const RECT* area = nullptr) = 0;
  virtual int ScaleAlpha(int ratio, const RECT* area = nullptr) = 0;
  virtual int InvertAlpha(const RECT* area = nullptr) = 0;
  // With alpha: the alpha byte (0 outside). Without: 0 outside or for a
  // pixel equal to the key, 255 otherwise.
  virtual int GetPixelAlpha(int x, int y);

  // --- Surface. ---
  // Empty surface filled with the fill colour: 0, or 1 for a size of 0 or
  // less, a picture too large, or a DIB section that could not be made.
  int CreateSurface(int width, int height);
  // The same without the fill (pixels undefined).
  int InnerCreateSurface(int width, int height);
  int Release();
  // Next surfaces are DIB sections with a memory DC (GDI can draw there).
  void SetDIBMode(bool on) { m_dibMode = on; }
  HDC GetDC() const { return m_hdc; }
  bool IsLoaded() const { return m_loaded; }
  void SetFillColor(DWORD colour) { m_fillColour = colour; }
  // Colour 0xFFFFFFFF (-1) means the fill colour. The area is cut to the
  // picture. 0, or 1 without pixels.
  int Clear(DWORD colour, const RECT* area = nullptr);
  int SetColorKey(DWORD colour) {
    m_colourKey = colour & 0xFFFFFF;
    return 0;
  }
  int SetColorKeyRGB(int r, int g, int b) {
    m_colourKey = static_cast<DWORD>(((r & 0xFF) << 16) | (g << 8) | b);
    return 0;
  }
  // 0, or 1 outside the picture (key unchanged).
  int SetColorKeyPos(int x, int y);
  DWORD GetColorKey() const { return m_colourKey; }
  // 0 outside the picture.
  DWORD GetPixel(int x, int y) const;
  void GetSize(int* width, int* height) const;
  DWORD* GetPtr() const { return m_pixels; }
  const RECT* GetRect() const { return &m_rect; }
  LONG GetPitch() const { return m_pitch; }
  // Row y's first pixel (no bounds test).
  DWORD* GetRow(int y) const { return m_rows[static_cast<std::size_t>(y)]; }
  const SurfaceInfo* GetSurfaceInfo() const { return &m_info; }
  Dib32View View() const;

  // "kfa" alpha picture: 0 read; 1 file not read or shorter than its header;
  // 2 width or height not positive or too large; 3 pixel data lying about
  // its size or damaged.
  int LoadAlphaImage(const std::string& fileName);
  // The same from a file image already in memory.
  int LoadAlphaImageFromMemory(const void* data, std::size_t size);
  // Any picture through the decoders (DIB-section mode): 0 to 4 as Load.
  int LoadThroughLoader(const std::string& fileName);
  void ClearAlpha();

  // Blit set-up of this (destination) picture: 0 something to draw, 1 nothing.
  int SetupBlt(CDIB32* src, int x, int y, const RECT* srcRect, const SIZE* dstSize, const RECT* clip);
  int SetupBltMirror(CDIB32* src, int x, int y, const RECT* srcRect, const SIZE* dstSize, const RECT* clip);
  const Dib32Setup& GetBltSetup() const { return m_blt; }

 protected:
  // The implementation of the picture a blit reads (null for a picture
  // without one).
  static CDIB32Base* SourceOf(CDIB32* src);

  std::uint64_t* m_memory = nullptr;  // own memory (8-byte aligned), null for a DIB section
  DWORD* m_pixels = nullptr;
  RECT m_rect{0, 0, 0, 0};
  auto_array<DWORD*> m_rows;
  LONG m_pitch = 0;
  SurfaceInfo m_info;
  DWORD m_colourKey = 0;
  DWORD m_fillColour = 0;
  bool m_dibMode = false;
  HBITMAP m_section = nullptr;
  HDC m_hdc = nullptr;
  bool m_loaded = false;
  Dib32Setup m_blt;
  bool m_alpha = false;
};

// Plain 32-bit integer loops; the geometry and effects of every variant.
class CDIB32P5 : public CDIB32Base {
 public:
  CDIB32P5() = default;

  int CopyKeyed(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int Copy(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int BlendHalfKeyed(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int BlendHalf(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int BlendKeyedRGB(CDIB32* src, int x, int y, DWORD dstRatio, DWORD srcRatio, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int BlendRGB(CDIB32* src, int x, int y, DWORD dstRatio, DWORD srcRatio, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int AddKeyed(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int Add(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int SubKeyed(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int Sub(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int CopyKeyedNoAlpha(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int CopyNoAlpha(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int AlphaBlendRGB(CDIB32* src, int x, int y, DWORD dstRatio, DWORD srcRatio, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int AlphaBlend(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int CopyKeyedKeepAlpha(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int CopyKeepAlpha(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int CopyKeyedMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int CopyMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int BlendHalfKeyedMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int BlendHalfMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int BlendKeyedRGBMirror(CDIB32* src, int x, int y, DWORD dstRatio, DWORD srcRatio, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int BlendRGBMirror(CDIB32* src, int x, int y, DWORD dstRatio, DWORD srcRatio, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int AddKeyedMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int AddMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int SubKeyedMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int SubMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int CopyKeyedNoAlphaMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int CopyNoAlphaMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int AlphaBlendRGBMirror(CDIB32* src, int x, int y, DWORD dstRatio, DWORD srcRatio, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int AlphaBlendMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int CopyKeyedKeepAlphaMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int CopyKeepAlphaMirror(CDIB32* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;

  int AlphaFromRule(CDIB32* rule, int low, int high, int below, int above, const RECT* area = nullptr) override;
  int CopyScaledAlpha(CDIB32* src, int ratio, const RECT* area = nullptr) override;
  int MapQuad(CDIB32* src, const POINT srcCorners[4], const POINT dstCorners[4], const RECT* clip, bool dstIsRect) override;
  int MapRectToQuad(CDIB32* src, const RECT* srcRect, const POINT dstCorners[4], const RECT* clip = nullptr) override;
  int MapQuadToRect(CDIB32* src, const POINT srcCorners[4], const RECT* dstRect, const RECT* clip = nullptr) override;
  int MapQuadNoKey(CDIB32* src, const POINT srcCorners[4], const POINT dstCorners[4], const RECT* clip, bool dstIsRect) override;
  int MapRectToQuadNoKey(CDIB32* src, const RECT* srcRect, const POINT dstCorners[4], const RECT* clip = nullptr) override;
  int MapQuadToRectNoKey(CDIB32* src, const POINT srcCorners[4], const RECT* dstRect, const RECT* clip = nullptr) override;
  int RotateZoom(CPlaneBase* src, const RECT* srcRect, int x, int y, int angle, int zoom, int anchor, const RECT* clip = nullptr) override;
  int RotateZoomNoKey(CPlaneBase* src, const RECT* srcRect, int x, int y, int angle, int zoom, int anchor, const RECT* clip = nullptr) override;
  int DisplaceNoOp(CDIB32* src, const CDisplaceMap* map, int x, int y, const RECT* srcRect, const RECT* clip) override;
  int Displace(CDIB32* src, const CDisplaceMap* map, int x, int y, const RECT* srcRect = nullptr, const RECT* clip = nullptr) override;
  int AddColor(DWORD colour, const RECT* area = nullptr) override;
  int SubColor(DWORD colour, const RECT* area = nullptr) override;
  int Smooth(const RECT* area = nullptr) override;
  int Mosaic(int cellSize, const RECT* area = nullptr) override;
  int Negative(const RECT* area = nullptr) override;
  int Brightness(int ratio, const RECT* area = nullptr) override;
  int ScaleAlpha(int ratio, const RECT* area = nullptr) override;
  int InvertAlpha(const RECT* area = nullptr) override;

 protected:
  // Which loops the blits, AddColor and SubColor run. The packed-lane
  // classes below set it in their constructors, which is all they change.
  Dib32Variant m_loops = Dib32Variant::P5;

 private:
  int Blt(Dib32Op op, bool mirror, CDIB32* src, int x, int y, DWORD dstRatio, DWORD srcRatio, const RECT* srcRect,
          const SIZE* dstSize, const RECT* clip);
  int MapQuadCore(CDIB32* src, const POINT srcCorners[4], const POINT dstCorners[4], const RECT* clip, bool dstIsRect, bool keyed);
  int RotateZoomCore(CPlaneBase* src, const RECT* srcRect, int x, int y, int angle, int zoom, int anchor, const RECT* clip, bool keyed);
};

// Packed-lane (MMX-class) loops for the blits, AddColor and SubColor.
class CDIB32PMMX : public CDIB32P5 {
 public:
  CDIB32PMMX() { m_loops = Dib32Variant::MMX; }
};

// Processors with conditional moves: the same loops as CDIB32PMMX.
class CDIB32P6 : public CDIB32PMMX {
 public:
  CDIB32P6() = default;
};

class CDIB32 : public CPlaneBase {
 public:
  // Picks the implementation by GetProcessorType(): 1 or 2 CDIB32P5, 3
  // CDIB32PMMX, 4 CDIB32P6, anything else none (every operation then
  // reports failure or does nothing).
  CDIB32();
  ~CDIB32() override;

  int GetKind() const override { return KIND_DIB32; }
  int CopyKeyed(CPlaneBase* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int Copy(CPlaneBase* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int BlendKeyedRGB(CPlaneBase* src, int x, int y, DWORD dstRatio, DWORD srcRatio, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int BlendRGB(CPlaneBase* src, int x, int y, DWORD dstRatio, DWORD srcRatio, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int AlphaBlendRGB(CPlaneBase* src, int x, int y, DWORD dstRatio, DWORD srcRatio, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int AlphaBlend(CPlaneBase* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int AlphaBlendLevelWhole(CPlaneBase* src, int x, int y, int level) override;
  int Mosaic(int cellSize, const RECT* area = nullptr) override;
  int Negative(const RECT* area = nullptr) override;
  void GetSize(int* width, int* height) const override;
  bool IsLoaded() const override;
  bool HasAlpha() const override;
  int Clear(const RECT* area = nullptr) override;
  int BltNaturalLevel(CPlaneBase* src, int x, int y, int level, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int BltNatural(CPlaneBase* src, int x, int y, const RECT* srcRect = nullptr, const SIZE* dstSize = nullptr, const RECT* clip = nullptr) override;
  int Load(const std::string& fileName, bool flag) override;
  int UnsupportedStringOp(const std::string&, const std::string&, int) override { return 1; }
  void Release() override;
  int SetColorKeyRGB(int r, int g, int b) override;
  int SetColorKeyPos(int x, int y) override;
  int CreateSurface(int width, int height, bool alpha) override;
  int GetPixelAlpha(int x, int y) override;

  int AlphaFromRule(CDIB32* rule, int low, int high, int below, int above, const RECT* area = nullptr);
  int ScaleAlpha(int ratio, const RECT* area = nullptr);
  int CopyScaledAlpha(CDIB32* src, int ratio, const RECT* area = nullptr);
  int Brightness(int ratio, const RECT* area = nullptr);
  int InvertAlpha(const RECT* area = nullptr);

  // The implementation (null only for an unknown processor type).
  CDIB32Base* GetDIB32BasePtr() const { return m_impl.get(); }

 private:
  owner_ptr<CDIB32Base> m_impl;
};
