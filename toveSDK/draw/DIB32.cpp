/*
 * Implements 32-bit software pictures: creating and freeing their pixel memory, loading them from
 * files, and passing blits and effects to the pixel loops. CDIB32 is the outer plane, which checks
 * that an implementation exists and that a blit source is the right kind, then forwards to its
 * CDIB32Base object. There a blit first works out its clipped rectangles into m_blt, then runs one
 * loop over the views of both pictures. Loading goes through Release and InnerCreateSurface before
 * pixels are written, so flags and the colour key can only be set afterwards. Pixels, row table,
 * rectangle and surface info describe one surface and change together.
 */
#include "toveSDK/draw/DIB32.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/gdi/Gdi.h"
#include "toveSDK/draw/PictureLoader.h"
#include "toveSDK/frame/COM.h"
#include "toveSDK/frame/File.h"
#include "toveSDK/frame/LZSS.h"

namespace {

// The largest surface we make: 64 M pixels (256 MB), far above any picture
// of the game, so a damaged size cannot ask for the whole address space.
constexpr std::int64_t kMaxPixels = 64ll * 1024 * 1024;

// Builds the value from single bytes, lowest first, so p needs no alignment: bytes 80 02 00 00
// (hex) give 0x280, or 640.
std::uint32_t Le32(const BYTE* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

// Negative sizes become 0 and give an empty map, for which GetRow has no row to return. Any
// earlier pairs are overwritten, so a map can be made again at another size.
void CDisplaceMap::Create(int width, int height) {
  m_width = std::max(width, 0);
  m_height = std::max(height, 0);
  // The width is widened before multiplying, so the product is not computed in int.
  m_pairs.assign(static_cast<std::size_t>(m_width) * m_height, DisplacePair{0, 0});
}

// ---------------------------------------------------------------------------
CDIB32Base::CDIB32Base() = default;

// Release is not virtual and touches only this class's own members, so it can run here after the
// derived parts are gone.
CDIB32Base::~CDIB32Base() { Release(); }

// The rectangle starts at (0, 0), so right and bottom serve as width and height. The view only
// borrows the pixels and is stale after Release or a new surface.
Dib32View CDIB32Base::View() const {
  return Dib32View{m_pixels, m_pitch, static_cast<int>(m_rect.right), static_cast<int>(m_rect.bottom)};
}

// Null comes back both for a null picture and for one without an implementation, so callers need a
// single test.
CDIB32Base* CDIB32Base::SourceOf(CDIB32* src) { return src != nullptr ? src->GetDIB32BasePtr() : nullptr; }

// The old surface is dropped first, even when the new size is then refused, so a failure leaves an
// empty picture and not the old one. Colour key, fill colour and DIB mode survive. The size test
// multiplies in 64 bits, because 65536 x 65536 would overflow an int before it could be compared.
int CDIB32Base::InnerCreateSurface(int width, int height) {
  Release();
  if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > kMaxPixels) return 1;
  if (m_dibMode) {
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (m_section == nullptr) return 1;
    m_hdc = CreateCompatibleDC(nullptr);
    SelectObject(m_hdc, m_section);
    // These bits belong to the section. m_memory stays null in this mode, which is how Release can
    // run delete[] on it for either kind of surface.
    m_pixels = static_cast<DWORD*>(bits);
  } else {
    // 8-byte words, so the pixels start on an 8-byte boundary.
    const std::size_t words = (static_cast<std::size_t>(width) * height * 4 + 7) / 8;
    // The non-throwing form turns a shortage of memory into the return value 1, like the other
    // failures here.
    m_memory = new (std::nothrow) std::uint64_t[words];
    if (m_memory == nullptr) return 1;
    m_pixels = reinterpret_cast<DWORD*>(m_memory);
  }
  // Reached only once pixels exist; until then the rectangle is the empty one set by Release, so
  // bounds tests refuse every position.
  m_rect = RECT{0, 0, width, height};
  // Rows of 4-byte pixels need no padding, so the pitch is exactly width * 4. GetPixel, ClearAlpha
  // and the copy of an unpacked alpha picture rely on the rows being contiguous.
  m_pitch = width * 4;
  m_rows.Resize(static_cast<std::size_t>(height));
  // Each entry points at a row's first pixel: with a width of 10, row 2 starts 20 pixels in.
  for (int i = 0; i < height; ++i) m_rows[static_cast<std::size_t>(i)] = m_pixels + static_cast<std::size_t>(i) * width;
  // m_info repeats the surface's pixels, pitch and rectangle for code that takes a SurfaceInfo;
  // Clear uses it for clipping. It must be kept in step with the members above.
  m_info.valid = true;
  m_info.pixels = reinterpret_cast<BYTE*>(m_pixels);
  m_info.pitch = m_pitch;
  m_info.rect = m_rect;
  return 0;
}

int CDIB32Base::CreateSurface(int width, int height) {
  const int r = InnerCreateSurface(width, height);
  if (r != 0) return r;
  // 0xFFFFFFFF selects the fill colour in Clear, and a null area means the whole picture.
  return Clear(0xFFFFFFFF, nullptr);
}

// Works on an empty picture too, so it may be called repeatedly. It also resets the loaded and
// alpha flags, which is why loaders set them after the surface has been made. Pointers from
// GetPtr, GetRow or View must not be used after it.
int CDIB32Base::Release() {
  if (m_hdc != nullptr || m_section != nullptr) {
    // The device context goes first, because GDI does not delete a bitmap while it is still
    // selected into one.
    if (m_hdc != nullptr) DeleteDC(m_hdc);
    if (m_section != nullptr) DeleteObject(m_section);
    m_hdc = nullptr;
    m_section = nullptr;
  }
  delete[] m_memory;
  m_memory = nullptr;
  m_pixels = nullptr;
  m_rows.Release();
  m_loaded = false;
  m_alpha = false;
  m_info = SurfaceInfo{};
  m_rect = RECT{0, 0, 0, 0};
  m_pitch = 0;
  return 0;
}

// Because 0xFFFFFFFF stands for the fill colour, opaque white can be written only by making it the
// fill colour first.
int CDIB32Base::Clear(DWORD colour, const RECT* area) {
  if (m_pixels == nullptr) return 1;
  if (colour == 0xFFFFFFFF) colour = m_fillColour;
  RECT r = m_rect;
  if (area != nullptr) {
    // Cut to the picture: an area reaching outside it must not write there.
    m_info.ClipRect(&r, area);
  }
  for (LONG y = r.top; y < r.bottom; ++y) {
    DWORD* row = GetRow(y);
    // The larger of left and right guards against an inverted range: with left 8 and right 5 the
    // fill runs from 8 to 8 and writes nothing, where 8 to 5 would run past the row.
    std::fill(row + r.left, row + std::max(r.left, r.right), colour);
  }
  return 0;
}

// An empty picture has an empty rectangle, so every position is refused there. The alpha byte is
// masked off, since keys hold colour only.
int CDIB32Base::SetColorKeyPos(int x, int y) {
  if (x < m_rect.left || x >= m_rect.right || y < m_rect.top || y >= m_rect.bottom) return 1;
  m_colourKey = GetPixel(x, y) & 0xFFFFFF;
  return 0;
}

DWORD CDIB32Base::GetPixel(int x, int y) const {
  if (m_pixels == nullptr || x < 0 || y < 0 || x >= m_rect.right || y >= m_rect.bottom) return 0;
  // Indexes by width, which equals the pitch in pixels: x 3, y 2 in a picture 10 wide is pixel 23.
  return m_pixels[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * m_rect.right];
}

void CDIB32Base::GetSize(int* width, int* height) const {
  if (m_pixels == nullptr) {
    *width = 0;
    *height = 0;
    return;
  }
  *width = m_rect.right;
  *height = m_rect.bottom;
}

// The bounds are tested again for pictures without alpha, because GetPixel answers 0 outside and
// that would count as opaque whenever the key is not black. The key is compared with the whole
// pixel, so a pixel of the key's colour with a nonzero top byte counts as 255.
int CDIB32Base::GetPixelAlpha(int x, int y) {
  if (HasAlpha()) return static_cast<int>(GetPixel(x, y) >> 24);
  if (m_pixels == nullptr || x < 0 || y < 0 || x >= m_rect.right || y >= m_rect.bottom) return 0;
  return GetPixel(x, y) == m_colourKey ? 0 : 255;
}

// Keyed comparisons look at the whole pixel while the key's top byte is 0, so leftover top bytes
// would stop background pixels from matching.
void CDIB32Base::ClearAlpha() {
  if (m_pixels == nullptr) return;
  const std::size_t n = static_cast<std::size_t>(m_rect.right) * m_rect.bottom;
  for (std::size_t i = 0; i < n; ++i) m_pixels[i] &= 0x00FFFFFF;
}

// Chooses one of three ways: the alpha format by its suffix, compared in lower case; the loader
// with a DIB section when that mode is on; otherwise decoding into own memory. The old picture is
// released before the file is opened, so a failed load does not keep it.
int CDIB32Base::Load(const std::string& fileName, bool) {
  Release();
  std::string suffix = CFile::GetSuffix(fileName);
  CFile::ToLowerSJIS(suffix);
  if (suffix == "kfa") {
    const int r = LoadAlphaImage(fileName);
    if (r == 0) {
      // The top-left pixel's colour becomes the key. The flags follow only now, because making the
      // surface inside LoadAlphaImage has reset them.
      SetColorKeyPos(0, 0);
      m_loaded = true;
      m_alpha = true;
    }
    return r;
  }
  if (m_dibMode) {
    const int r = LoadThroughLoader(fileName);
    if (r == 0) SetColorKeyPos(0, 0);  // the loaded flag stays false here
    return r;
  }
  // An ordinary picture: decoded straight into this picture's own memory
  // (what a 32-bit DIB section filled by the loader and then copied over
  // would hold, without the section and the copy). Any decoding failure is 1.
  CFile file;
  const int read = file.Read(fileName);  // an unread file is recognised by no decoder
  std::unique_ptr<CGraphicLoader> loader(GraphicLoaderFactory().GetFactory()->Create());
  if (loader->Load(&file) != 0) {
    ReportRefusedPicture("CDIB32::Load", fileName, file, read);
    return 1;
  }
  int w = 0, h = 0;
  if (loader->GetSize(&w, &h) != 0) return 1;
  // A surface that could not be made is not written into.
  if (InnerCreateSurface(w, h) != 0) return 3;
  // The decoder is first asked to write the pixels itself; a nonzero result leads to the slower
  // way of drawing through a device context.
  if (loader->GetBits32(m_pixels, w * 4) != 0) {
    // Drawn as onto a fresh DIB section: over black, transparent parts left so.
    std::memset(m_pixels, 0, static_cast<std::size_t>(w) * h * 4);
    HDC dc = CreatePlaneDC(m_pixels, m_pitch, w, h, GDI_FORMAT_XRGB8888);
    const int r = dc != nullptr ? loader->Draw(dc) : 1;
    DeleteDC(dc);
    if (r != 0) {
      // Drops the surface, so a failed drawing does not leave a partly filled picture behind.
      Release();
      return 1;
    }
  }
  // Neither the decoder's output nor GDI drawing is relied on for the top byte; it is set to 0
  // before the picture is used with a colour key.
  ClearAlpha();
  m_loaded = true;
  SetColorKeyPos(0, 0);
  return 0;
}

// A file that could not be read gives 1 without being parsed; otherwise the parser's code is
// passed on. Either kind of failure is reported with the file name.
int CDIB32Base::LoadAlphaImage(const std::string& fileName) {
  CFile file;
  const int read = file.Read(fileName);
  const int r = read != 0 ? 1 : LoadAlphaImageFromMemory(file.GetMemory(), file.GetSize());
  if (r != 0) ReportRefusedPicture("CDIB32::LoadAlphaImage", fileName, file, read);
  return r;
}

// The header is 24 bytes, little-endian: width at 4, height at 8, packed size at 12, unpacked byte
// count at 16, pixels from 24. A packed size of 0 means the pixels are stored as they are. The
// checks run before the surface is made, so a file refused by them leaves the present picture
// untouched.
int CDIB32Base::LoadAlphaImageFromMemory(const void* data, std::size_t size) {
  const BYTE* h = static_cast<const BYTE*>(data);
  if (h == nullptr || size < 24) return 1;
  // Read as signed, so a stored size of 0x80000000 or more turns negative and is refused below.
  const std::int32_t width = static_cast<std::int32_t>(Le32(h + 4));
  const std::int32_t height = static_cast<std::int32_t>(Le32(h + 8));
  const std::uint32_t packed = Le32(h + 12);
  const std::uint32_t count = Le32(h + 16);
  if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > kMaxPixels) return 2;
  // The stated byte count must be exactly the picture's: a file claiming
  // more would write past the pixels, one claiming less leaves them unset.
  const std::uint64_t need = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
  // A 640 x 480 picture must state 640 * 480 * 4 = 1228800 bytes. The product is 64-bit, so it
  // cannot wrap round to a small count.
  if (count != need) return 3;
  // size is at least 24 here, so the subtraction cannot wrap.
  if (packed == 0 && count > size - 24) return 3;
  // Nor can a packed stream give more than its bytes can unpack to: such a
  // file fails before a surface of its claimed size is made.
  if (packed != 0 && count > tove_pack::MaxUnpacked(static_cast<DWORD>(size - 24))) return 3;
  if (InnerCreateSurface(width, height) != 0) return 2;
  if (packed == 0) {
    std::memcpy(m_pixels, h + 24, count);
    return 0;
  }
  auto lzss = std::make_unique<CLZSS>();  // some 50 KB of trees: not on the stack
  BYTE* out = reinterpret_cast<BYTE*>(m_pixels);
  // Unpacks straight into the surface, with count as the output size. The input length comes from
  // the real file size and not from the header's packed size, which only tells packed from
  // unpacked.
  if (lzss->Decode(h + 24, static_cast<DWORD>(size - 24), &out, count, false) != 0) {
    Release();
    return 3;
  }
  return 0;
}

// Unlike Load, this sets neither the loaded flag nor the colour key; the caller does what it needs
// of that.
int CDIB32Base::LoadThroughLoader(const std::string& fileName) {
  CFile file;
  const int read = file.Read(fileName);  // an unread file is recognised by no decoder
  std::unique_ptr<CGraphicLoader> loader(GraphicLoaderFactory().GetFactory()->Create());
  if (loader->Load(&file) != 0) {
    ReportRefusedPicture("CDIB32::Load", fileName, file, read);
    return 1;
  }
  int w = 0, h = 0;
  if (loader->GetSize(&w, &h) != 0) return 2;
  if (InnerCreateSurface(w, h) != 0) return 3;
  // When the decoder fills the pixels itself, nothing has to be drawn and the function ends here.
  if (loader->GetBits32(m_pixels, w * 4) == 0) return 0;
  if (m_hdc == nullptr) {
    // Own memory (not in DIB-section mode): draw through a DC over it.
    HDC dc = CreatePlaneDC(m_pixels, m_pitch, w, h, GDI_FORMAT_XRGB8888);
    const int r = loader->Draw(dc);
    DeleteDC(dc);
    if (r != 0) return 4;
  } else if (loader->Draw(m_hdc) != 0) {
    return 4;
  }
  ClearAlpha();
  return 0;
}

// This picture is the destination. The clipped result is kept in m_blt, which the next set-up
// overwrites, so it must be used before another blit on this picture.
int CDIB32Base::SetupBlt(CDIB32* src, int x, int y, const RECT* srcRect, const SIZE* dstSize, const RECT* clip) {
  CDIB32Base* s = SourceOf(src);
  if (s == nullptr) return 1;
  return Dib32SetupBlt(View(), s->View(), x, y, srcRect, dstSize, clip, &m_blt);
}

// Shares m_blt with SetupBlt, so the loop that follows must be told the blit is mirrored.
int CDIB32Base::SetupBltMirror(CDIB32* src, int x, int y, const RECT* srcRect, const SIZE* dstSize, const RECT* clip) {
  CDIB32Base* s = SourceOf(src);
  if (s == nullptr) return 1;
  return Dib32SetupBltMirror(View(), s->View(), x, y, srcRect, dstSize, clip, &m_blt);
}

// The choice depends on the source's alpha flag and not on its pixels. A null source takes the
// keyed way, where the blit draws nothing.
int CDIB32Base::BltNatural(CDIB32* src, int x, int y, const RECT* srcRect, const SIZE* dstSize, const RECT* clip) {
  if (src != nullptr && src->HasAlpha()) return AlphaBlend(src, x, y, srcRect, dstSize, clip);
  return CopyKeyed(src, x, y, srcRect, dstSize, clip);
}

int CDIB32Base::BltNaturalLevel(CDIB32* src, int x, int y, int level, const RECT* srcRect, const SIZE* dstSize,
                                const RECT* clip) {
  if (level == 0) return 0;
  if (level == 256) return BltNatural(src, x, y, srcRect, dstSize, clip);
  // Puts the level into each colour byte: 64 gives a source ratio of 0x404040 and a destination
  // ratio of 0xBFBFBF. The two add up to 255 in each channel, and with levels 1 to 255 the
  // subtraction never borrows between bytes.
  const DWORD v = static_cast<DWORD>(level) | static_cast<DWORD>(level) << 8 | static_cast<DWORD>(level) << 16;
  if (src != nullptr && src->HasAlpha()) return AlphaBlendRGB(src, x, y, 0xFFFFFF - v, v, srcRect, dstSize, clip);
  return BlendKeyedRGB(src, x, y, 0xFFFFFF - v, v, srcRect, dstSize, clip);
}

// ---------------------------------------------------------------------------
// CDIB32P5: blits.
int CDIB32P5::Blt(Dib32Op op, bool mirror, CDIB32* src, int x, int y, DWORD dstRatio, DWORD srcRatio,
                  const RECT* srcRect, const SIZE* dstSize, const RECT* clip) {
  // A missing source or a blit clipped to nothing also returns 0, so the result does not tell
  // whether anything was drawn.
  CDIB32Base* s = SourceOf(src);
  if (s == nullptr) return 0;
  const int r = mirror ? SetupBltMirror(src, x, y, srcRect, dstSize, clip) : SetupBlt(src, x, y, srcRect, dstSize, clip);
  if (r != 0) return 0;
  // The key is the source picture's own, not the destination's. m_blt is the set-up made just
  // above, and the mirror flag must match the set-up that was chosen.
  Dib32Blt(m_loops, op, View(), s->View(), m_blt, mirror, Dib32OpArgs{s->GetColorKey(), dstRatio, srcRatio});
  return 0;
}

// Defines a blit without ratios; it passes 0 for both, as the shared Blt has a single signature.
#define TOVE_DIB32_BLT(Name, Op, Mirror)                                                                    \
  int CDIB32P5::Name(CDIB32* src, int x, int y, const RECT* srcRect, const SIZE* dstSize, const RECT* clip) { \
    return Blt(Dib32Op::Op, Mirror, src, x, y, 0, 0, srcRect, dstSize, clip);                              \
  }
// The same for blends that take a ratio for the destination and one for the source, each with a
// byte per channel.
#define TOVE_DIB32_RATIO_BLT(Name, Op, Mirror)                                                                 \
  int CDIB32P5::Name(CDIB32* src, int x, int y, DWORD dstRatio, DWORD srcRatio, const RECT* srcRect,          \
                     const SIZE* dstSize, const RECT* clip) {                                                  \
    return Blt(Dib32Op::Op, Mirror, src, x, y, dstRatio, srcRatio, srcRect, dstSize, clip);                   \
  }

// A mirrored version uses the same operation as its plain one and differs only in the flag, so a
// new operation needs a line for each.
TOVE_DIB32_BLT(CopyKeyed, CopyKeyed, false)
TOVE_DIB32_BLT(Copy, Copy, false)
TOVE_DIB32_BLT(BlendHalfKeyed, BlendHalfKeyed, false)
TOVE_DIB32_BLT(BlendHalf, BlendHalf, false)
TOVE_DIB32_RATIO_BLT(BlendKeyedRGB, BlendKeyedRGB, false)
TOVE_DIB32_RATIO_BLT(BlendRGB, BlendRGB, false)
TOVE_DIB32_BLT(AddKeyed, AddKeyed, false)
TOVE_DIB32_BLT(Add, Add, false)
TOVE_DIB32_BLT(SubKeyed, SubKeyed, false)
TOVE_DIB32_BLT(Sub, Sub, false)
TOVE_DIB32_BLT(CopyKeyedNoAlpha, CopyKeyedNoAlpha, false)
TOVE_DIB32_BLT(CopyNoAlpha, CopyNoAlpha, false)
TOVE_DIB32_RATIO_BLT(AlphaBlendRGB, AlphaBlendRGB, false)
TOVE_DIB32_BLT(AlphaBlend, AlphaBlend, false)
TOVE_DIB32_BLT(CopyKeyedKeepAlpha, CopyKeyedKeepAlpha, false)
TOVE_DIB32_BLT(CopyKeepAlpha, CopyKeepAlpha, false)
TOVE_DIB32_BLT(CopyKeyedMirror, CopyKeyed, true)
TOVE_DIB32_BLT(CopyMirror, Copy, true)
TOVE_DIB32_BLT(BlendHalfKeyedMirror, BlendHalfKeyed, true)
TOVE_DIB32_BLT(BlendHalfMirror, BlendHalf, true)
TOVE_DIB32_RATIO_BLT(BlendKeyedRGBMirror, BlendKeyedRGB, true)
TOVE_DIB32_RATIO_BLT(BlendRGBMirror, BlendRGB, true)
TOVE_DIB32_BLT(AddKeyedMirror, AddKeyed, true)
TOVE_DIB32_BLT(AddMirror, Add, true)
TOVE_DIB32_BLT(SubKeyedMirror, SubKeyed, true)
TOVE_DIB32_BLT(SubMirror, Sub, true)
TOVE_DIB32_BLT(CopyKeyedNoAlphaMirror, CopyKeyedNoAlpha, true)
TOVE_DIB32_BLT(CopyNoAlphaMirror, CopyNoAlpha, true)
TOVE_DIB32_RATIO_BLT(AlphaBlendRGBMirror, AlphaBlendRGB, true)
TOVE_DIB32_BLT(AlphaBlendMirror, AlphaBlend, true)
TOVE_DIB32_BLT(CopyKeyedKeepAlphaMirror, CopyKeyedKeepAlpha, true)
TOVE_DIB32_BLT(CopyKeepAlphaMirror, CopyKeepAlpha, true)

#undef TOVE_DIB32_BLT
#undef TOVE_DIB32_RATIO_BLT

int CDIB32P5::AddColor(DWORD colour, const RECT* area) { return Dib32AddColor(m_loops, View(), colour, area); }
int CDIB32P5::SubColor(DWORD colour, const RECT* area) { return Dib32SubColor(m_loops, View(), colour, area); }

// ---------------------------------------------------------------------------
// CDIB32.
CDIB32::CDIB32() {
  // The choice holds for the object's lifetime. For an unlisted type m_impl stays empty, which is
  // why the forwarding methods below test it before use.
  switch (GetProcessorType()) {
    case 1:
    case 2: m_impl.Set(new CDIB32P5); break;
    case 3: m_impl.Set(new CDIB32PMMX); break;
    case 4: m_impl.Set(new CDIB32P6); break;
    default: break;
  }
}

CDIB32::~CDIB32() = default;

namespace {
// The source of a CDIB32's blit must be a CDIB32; another plane kind is
// refused (1) rather than read as one.
CDIB32* AsDIB(CPlaneBase* p) { return p != nullptr && p->GetKind() == CPlaneBase::KIND_DIB32 ? static_cast<CDIB32*>(p) : nullptr; }
}  // namespace

// Returns 1 when there is no implementation or the source is not a CDIB32. Past these tests the
// implementation's result is passed on, which is 0 even if clipping left nothing to draw.
#define TOVE_DIB32_FORWARD(Name)                                                                              \
  int CDIB32::Name(CPlaneBase* src, int x, int y, const RECT* srcRect, const SIZE* dstSize, const RECT* clip) { \
    CDIB32* s = AsDIB(src);                                                                                   \
    if (!m_impl || s == nullptr) return 1;                                                                    \
    return m_impl->Name(s, x, y, srcRect, dstSize, clip);                                                    \
  }
// Repeats the same tests for blits with ratios, which are passed through unchanged.
#define TOVE_DIB32_FORWARD_RATIO(Name)                                                                        \
  int CDIB32::Name(CPlaneBase* src, int x, int y, DWORD dstRatio, DWORD srcRatio, const RECT* srcRect,         \
                   const SIZE* dstSize, const RECT* clip) {                                                   \
    CDIB32* s = AsDIB(src);                                                                                   \
    if (!m_impl || s == nullptr) return 1;                                                                    \
    return m_impl->Name(s, x, y, dstRatio, srcRatio, srcRect, dstSize, clip);                                \
  }

// Only operations that CPlaneBase declares are forwarded here; the other blits are reached through
// GetDIB32BasePtr.
TOVE_DIB32_FORWARD(CopyKeyed)
TOVE_DIB32_FORWARD(Copy)
TOVE_DIB32_FORWARD_RATIO(BlendKeyedRGB)
TOVE_DIB32_FORWARD_RATIO(BlendRGB)
TOVE_DIB32_FORWARD_RATIO(AlphaBlendRGB)
TOVE_DIB32_FORWARD(AlphaBlend)
TOVE_DIB32_FORWARD(BltNatural)

#undef TOVE_DIB32_FORWARD
#undef TOVE_DIB32_FORWARD_RATIO

int CDIB32::AlphaBlendLevelWhole(CPlaneBase* src, int x, int y, int level) {
  // No level is treated specially, unlike in BltNaturalLevel: 0 still runs the blend with ratios
  // 0xFFFFFF and 0, and 255 with 0 and 0xFFFFFF. The level must fit in a byte, or its copies would
  // overlap the next channel.
  const DWORD v = static_cast<DWORD>(level) | static_cast<DWORD>(level) << 8 | static_cast<DWORD>(level) << 16;
  return AlphaBlendRGB(src, x, y, 0xFFFFFF - v, v, nullptr, nullptr, nullptr);
}

int CDIB32::BltNaturalLevel(CPlaneBase* src, int x, int y, int level, const RECT* srcRect, const SIZE* dstSize,
                            const RECT* clip) {
  // The source is checked before the level is looked at, so a wrong kind of plane gives 1 even at
  // level 0.
  CDIB32* s = AsDIB(src);
  if (!m_impl || s == nullptr) return 1;
  return m_impl->BltNaturalLevel(s, x, y, level, srcRect, dstSize, clip);
}

int CDIB32::Mosaic(int cellSize, const RECT* area) { return m_impl ? m_impl->Mosaic(cellSize, area) : 1; }
int CDIB32::Negative(const RECT* area) { return m_impl ? m_impl->Negative(area) : 1; }

// Both pointers are written in every case, so neither may be null.
void CDIB32::GetSize(int* width, int* height) const {
  if (!m_impl) {
    *width = *height = 0;
    return;
  }
  m_impl->GetSize(width, height);
}

bool CDIB32::IsLoaded() const { return m_impl && m_impl->IsLoaded(); }
bool CDIB32::HasAlpha() const { return m_impl && m_impl->HasAlpha(); }
// Passes the value that stands for the fill colour, so a plane can be cleared to another colour
// only through the implementation.
int CDIB32::Clear(const RECT* area) { return m_impl ? m_impl->Clear(0xFFFFFFFF, area) : 1; }
int CDIB32::Load(const std::string& fileName, bool flag) { return m_impl ? m_impl->Load(fileName, flag) : 1; }
void CDIB32::Release() {
  if (m_impl) m_impl->Release();
}
int CDIB32::SetColorKeyRGB(int r, int g, int b) { return m_impl ? m_impl->SetColorKeyRGB(r, g, b) : 1; }
int CDIB32::SetColorKeyPos(int x, int y) { return m_impl ? m_impl->SetColorKeyPos(x, y) : 1; }
// The alpha argument is ignored: the surface always has four bytes a pixel, and its alpha flag is
// false after creation.
int CDIB32::CreateSurface(int width, int height, bool) { return m_impl ? m_impl->CreateSurface(width, height) : 1; }
// Without an implementation each position reads as fully transparent.
int CDIB32::GetPixelAlpha(int x, int y) { return m_impl ? m_impl->GetPixelAlpha(x, y) : 0; }

// The alpha effects from here on are not part of CPlaneBase. They give 1 without an implementation
// and otherwise its own result; rule and src are handed on without a check here.
int CDIB32::AlphaFromRule(CDIB32* rule, int low, int high, int below, int above, const RECT* area) {
  return m_impl ? m_impl->AlphaFromRule(rule, low, high, below, above, area) : 1;
}
int CDIB32::ScaleAlpha(int ratio, const RECT* area) { return m_impl ? m_impl->ScaleAlpha(ratio, area) : 1; }
int CDIB32::CopyScaledAlpha(CDIB32* src, int ratio, const RECT* area) {
  return m_impl ? m_impl->CopyScaledAlpha(src, ratio, area) : 1;
}
int CDIB32::Brightness(int ratio, const RECT* area) { return m_impl ? m_impl->Brightness(ratio, area) : 1; }
int CDIB32::InvertAlpha(const RECT* area) { return m_impl ? m_impl->InvertAlpha(area) : 1; }
