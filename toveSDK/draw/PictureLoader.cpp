/*
 * Turns the memory image of a picture file into pixels on a device context or in a DIB section.
 * CGraphicLoader tries the BMP reader, then the general decoder, then a plug-in picked by file
 * suffix, and what it holds afterwards decides how GetSize and Draw answer. CDIBitmap::Load ties
 * it together: it reads the file, takes a loader from the shared factory, makes a section of the
 * reported size and fills it. A plug-in decodes only when drawing, from the CFile given at
 * loading, so that file must still exist then.
 */
#include "toveSDK/draw/PictureLoader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/fs/Path.h"
#include "platform/gdi/Gdi.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/File.h"

// The factory is built on the first call, so other static objects may use it during start-up
// whatever the order of initialisation.
PrototypeFactory<CGraphicLoader>& GraphicLoaderFactory() {
  static PrototypeFactory<CGraphicLoader> factory;
  return factory;
}

CGraphicLoader::~CGraphicLoader() { Close(); }

// The first reader that returns 0 wins. The order matters for cleaning up too: a failed LoadOLE
// calls Close, so nothing from an earlier picture is left when LoadPlugin stores its module.
int CGraphicLoader::Load(CFile* file) {
  if (LoadBMP(file) == 0) return 0;
  if (LoadOLE(file) == 0) return 0;
  if (LoadPlugin(file) == 0) return 0;
  return 1;
}

int CGraphicLoader::LoadBMP(CFile* file) {
  m_isBmp = false;
  if (file == nullptr || file->GetMemory() == nullptr) return 1;
  // Every offset, size and depth is checked against the file image here,
  // before anything reads a pixel; a file that fails is no BMP to us.
  if (BmpParse(file->GetMemory(), file->GetSize(), &m_bmp) != BMP_OK) return 1;
  m_isBmp = true;
  return 0;
}

int CGraphicLoader::LoadOLE(CFile* file) {
  if (file == nullptr || file->GetMemory() == nullptr) {
    Close();
    return 1;
  }
  // Decoded into a fresh object, which becomes the member only on success, so Draw never sees a
  // half-decoded picture.
  auto picture = std::make_unique<DecodedPicture>();
  if (DecodePicture(file->GetMemory(), file->GetSize(), picture.get()) != PICTURE_OK) {
    Close();
    return 2;
  }
  m_picture = std::move(picture);
  return 0;
}

// Overwrites m_plugin without freeing it, so a module still held must be closed before this is
// called.
int CGraphicLoader::LoadPlugin(CFile* file) {
  if (file == nullptr) return 1;
  // The suffix names the module: a suffix of "png" gives spi/ifpng.spi.
  const std::string path = CFile::MakeAbsolutePath("spi/if" + file->GetSuffix() + ".spi");
  // A missing file, or one that is no shared object, is no plug-in.
  m_plugin = LoadLibraryA(platform::fs::ToNativePath(path).c_str());
  if (m_plugin == nullptr) return 1;
  m_isSupported = reinterpret_cast<PicturePluginIsSupported>(GetProcAddress(m_plugin, "IsSupported"));
  m_getPictureInfo = reinterpret_cast<PicturePluginGetPictureInfo>(GetProcAddress(m_plugin, "GetPictureInfo"));
  m_getPicture = reinterpret_cast<PicturePluginGetPicture>(GetProcAddress(m_plugin, "GetPicture"));
  if (m_isSupported == nullptr || m_getPictureInfo == nullptr || m_getPicture == nullptr) {
    // Without all three it counts as absent.
    FreeLibrary(m_plugin);
    m_plugin = nullptr;
    m_isSupported = nullptr;
    m_getPictureInfo = nullptr;
    m_getPicture = nullptr;
    return 1;
  }
  // Only the pointer is kept. GetSize and DrawPlugin read the file's memory through it later, so
  // the loader neither owns the file nor may be used for a plug-in picture after the file is gone.
  m_pluginSource = file;
  // The plug-in is asked only about images of 2048 bytes or more (the first
  // bytes it looks at); a shorter one leaves the module loaded until Close.
  if (file->GetMemory() == nullptr || file->GetSize() < 0x800) return 1;
  if (m_isSupported(nullptr, file->GetMemory()) == 0) {
    Close();
    return 1;
  }
  return 0;
}

// LocalFree returns null once the block is freed, so the assignment also clears the member and a
// second call does nothing.
void CGraphicLoader::FreePluginHandles() {
  if (m_pluginBits != nullptr) m_pluginBits = LocalFree(m_pluginBits);
  if (m_pluginInfo != nullptr) m_pluginInfo = LocalFree(m_pluginInfo);
}

// Asks in the same order as Draw: BMP, decoded picture, plug-in. With none of them it returns 1
// and leaves both outputs untouched.
int CGraphicLoader::GetSize(int* width, int* height) {
  if (m_isBmp) {
    // The height as a size: a top-down file's negative height is not.
    *width = m_bmp.width;
    *height = m_bmp.height;
    return 0;
  }
  if (m_picture) {
    *width = m_picture->width;
    *height = m_picture->height;
    return 0;
  }
  if (m_plugin != nullptr && m_pluginSource != nullptr) {
    // Starts zeroed and the call's result is not examined, so a plug-in that fills in nothing
    // yields 0 x 0, a size DrawPlugin refuses to draw.
    PicturePluginInfo info{};
    m_getPictureInfo(static_cast<const char*>(m_pluginSource->GetMemory()),
                     static_cast<long>(m_pluginSource->GetSize()), 1, &info);
    *width = info.width;
    *height = info.height;
    return 0;
  }
  return 1;
}

int CGraphicLoader::Draw(HDC dc) {
  if (m_isBmp) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(m_bmp.width) * m_bmp.height);
    BmpDecode32(m_bmp, px.data(), m_bmp.width * 4);
    return GdiDrawPixels32(dc, 0, 0, px.data(), m_bmp.width, m_bmp.height, m_bmp.width * 4) > 0 ? 0 : 1;
  }
  if (m_picture) {
    // As a picture renders onto a DC: transparent pixels leave the DC's
    // pixel, partly transparent ones are mixed with it, and GDI's 32-bit
    // pixels get no alpha.
    const GdiSurface s = GdiSurfaceOf(dc);
    if (s.pixels == nullptr) return 1;
    // Cut to the smaller of picture and surface, so the loops stay inside both. The row start
    // below still steps by the full picture width.
    const int w = std::min(m_picture->width, s.width);
    const int h = std::min(m_picture->height, s.height);
    for (int y = 0; y < h; ++y) {
      const std::uint32_t* row = m_picture->pixels.data() + static_cast<std::size_t>(y) * m_picture->width;
      for (int x = 0; x < w; ++x) {
        const std::uint32_t p = row[x];
        const std::uint32_t a = p >> 24;
        if (a == 255) {
          GdiWritePixel(dc, x, y, p & 0xFFFFFF);
        } else if (a != 0) {
          const std::uint32_t d = GdiReadPixel(dc, x, y);
          std::uint32_t out = 0;
          for (int sh = 0; sh < 24; sh += 8) {
            // Weighted mean per channel, where the 127 makes the division round to nearest: a
            // source of 200 with alpha 128 over 100 gives (25600 + 12700 + 127) / 255 = 150.
            const std::uint32_t c = (((p >> sh) & 255) * a + ((d >> sh) & 255) * (255 - a) + 127) / 255;
            out |= c << sh;
          }
          GdiWritePixel(dc, x, y, out);
        }
      }
    }
    return 0;
  }
  if (m_plugin != nullptr) return DrawPlugin(dc);
  return 1;
}

int CGraphicLoader::DrawPlugin(HDC dc) {
  if (m_pluginSource == nullptr) return 1;
  int w = 0, h = 0;
  GetSize(&w, &h);
  // Blocks left from an earlier call go first, because the plug-in is about to store new handles
  // in the same members.
  FreePluginHandles();
  if (m_getPicture(static_cast<const char*>(m_pluginSource->GetMemory()), static_cast<long>(m_pluginSource->GetSize()),
                   1, &m_pluginInfo, &m_pluginBits, nullptr, 0) != 0) {
    Close();
    return 1;
  }
  // The two blocks become one BMP file image, so that our checked BMP
  // reader vouches for every size and offset the plug-in gave before a
  // pixel is read; the picture is drawn at the size GetPictureInfo told.
  const void* info = LocalLock(m_pluginInfo);
  const void* bits = LocalLock(m_pluginBits);
  const std::size_t infoBytes = LocalSize(m_pluginInfo);
  const std::size_t bitsBytes = LocalSize(m_pluginBits);
  bool drawn = false;
  // The two limits, 1 MiB and 256 MiB, also keep the total and the offset below within 32 bits.
  if (info != nullptr && bits != nullptr && w > 0 && h > 0 && infoBytes <= 0x100000 && bitsBytes <= 0x10000000) {
    std::vector<std::uint8_t> image(14 + infoBytes + bitsBytes, 0);
    const std::uint32_t total = static_cast<std::uint32_t>(image.size());
    // The pixels follow the 14-byte file header and the info block: an info block of 40 bytes puts
    // them at 54.
    const std::uint32_t offset = static_cast<std::uint32_t>(14 + infoBytes);
    image[0] = 'B';
    image[1] = 'M';
    std::memcpy(&image[2], &total, 4);
    std::memcpy(&image[10], &offset, 4);
    std::memcpy(&image[14], info, infoBytes);
    std::memcpy(&image[offset], bits, bitsBytes);
    BmpImage bmp;
    if (BmpParse(image.data(), image.size(), &bmp) == BMP_OK) {
      std::vector<std::uint32_t> px(static_cast<std::size_t>(bmp.width) * bmp.height);
      BmpDecode32(bmp, px.data(), bmp.width * 4);
      // The drawn width may be less than the decoded one, but the row step stays that of the
      // decoded buffer. Taking the smaller value on each axis keeps a larger reported size from
      // reading past the pixels.
      drawn = GdiDrawPixels32(dc, 0, 0, px.data(), std::min(w, bmp.width), std::min(h, bmp.height), bmp.width * 4) > 0;
    }
  }
  // Unlocked before either path below, since both Close and FreePluginHandles free these blocks.
  LocalUnlock(m_pluginInfo);
  LocalUnlock(m_pluginBits);
  if (!drawn) {
    Close();
    return 1;
  }
  FreePluginHandles();
  return 0;
}

// Direct path for uncompressed 24-bit BMPs only. The codes 1, 2 and 3 tell which condition failed,
// and CDIBitmap::Load answers any of them by drawing instead. The buffer must hold rowBytes for
// each row of the picture.
int CGraphicLoader::GetBits32(DWORD* buffer, LONG rowBytes) {
  if (!m_isBmp) return 1;
  if (m_bmp.compression != BI_RGB) return 2;
  if (m_bmp.bitCount != 24) return 3;
  BmpDecode32(m_bmp, buffer, rowBytes);
  return 0;
}

int CGraphicLoader::GetPalette(PALETTEENTRY entries[256]) {
  if (!m_isBmp) return 1;
  if (m_bmp.bitCount > 8) return 2;
  std::memset(entries, 0, sizeof(PALETTEENTRY) * 256);
  // The system's twenty static colours keep their places.
  for (int i = 0; i < 10; ++i) entries[i] = PALETTEENTRY{static_cast<BYTE>(i), 0, 0, PC_EXPLICIT};
  for (int i = 246; i < 256; ++i) entries[i] = PALETTEENTRY{static_cast<BYTE>(i), 0, 0, PC_EXPLICIT};
  // File colour i goes to entry 10 + i, so a 4-bit picture with 16 colours fills 10 to 25. The
  // limit of 236 ends at entry 245, just below the upper static colours; places not filled stay
  // zero.
  int count = 0;
  switch (m_bmp.bitCount) {
    case 1: count = 2; break;
    case 2: count = 4; break;
    case 4: count = 16; break;
    default: count = 236; break;
  }
  for (int i = 0; i < count && i < m_bmp.paletteEntries; ++i) {
    const BYTE* q = m_bmp.palette + static_cast<std::size_t>(i) * m_bmp.paletteEntrySize;
    // The file stores blue, green, red, while PALETTEENTRY begins with red.
    entries[10 + i] = PALETTEENTRY{q[2], q[1], q[0], static_cast<BYTE>(PC_RESERVED | PC_NOCOLLAPSE)};
  }
  return 0;
}

// May be called repeatedly, as each member is cleared once given back. The file behind
// m_pluginSource is only forgotten, not closed.
int CGraphicLoader::Close() {
  m_isBmp = false;
  m_bmp = BmpImage{};
  m_picture.reset();
  if (m_plugin != nullptr) FreeLibrary(m_plugin);
  m_plugin = nullptr;
  m_isSupported = nullptr;
  m_getPictureInfo = nullptr;
  m_getPicture = nullptr;
  m_pluginSource = nullptr;
  FreePluginHandles();
  return 0;
}

// ---------------------------------------------------------------------------
CDIBitmap::~CDIBitmap() { Release(); }

void CDIBitmap::Release() {
  // The DC goes first, because a bitmap still selected into a DC cannot be deleted. The pixel
  // memory belongs to the section and goes with it, so m_bits is only cleared.
  if (m_hdc != nullptr) DeleteDC(m_hdc);
  if (m_section != nullptr) DeleteObject(m_section);
  m_hdc = nullptr;
  m_section = nullptr;
  m_bits = nullptr;
  m_width = m_height = m_bitCount = 0;
}

int CDIBitmap::Create(int width, int height, int bitCount) {
  // The old bitmap is dropped before the new one is tried, so a failure leaves the object without
  // a section.
  Release();
  BITMAPINFO info;
  std::memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biClrUsed = 1;  // the one zero colour entry that follows
  m_section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
  if (m_section == nullptr) return 1;
  m_width = width;
  m_height = height;
  m_bitCount = bitCount;
  m_hdc = CreateCompatibleDC(nullptr);
  SelectObject(m_hdc, m_section);
  return 0;
}

// A read error is reported with the file's own fault text; a file that was read but that no
// decoder accepted gets the fixed message.
void ReportRefusedPicture(const char* who, const std::string& fileName, const CFile& file, int readResult) {
  ReportRefusedFile(who, fileName, readResult != 0 ? file.GetReadFault() : std::string("読める形式の画像でない"));
}

// Returns 1 when no decoder takes the file, 2 without a size, 3 when no section can be made and 4
// when drawing fails. Codes 1 and 2 leave the previous bitmap in place. The file is declared
// before the loader, so it is destroyed after it and outlives the pointer the loader may keep.
int CDIBitmap::Load(const std::string& fileName, int bitCount) {
  CFile file;
  const int read = file.Read(fileName);  // an unread file is recognised by no decoder
  std::unique_ptr<CGraphicLoader> loader(GraphicLoaderFactory().GetFactory()->Create());
  if (loader->Load(&file) != 0) {
    ReportRefusedPicture("CDIBitmap::Load", fileName, file, read);
    return 1;
  }
  int w = 0, h = 0;
  if (loader->GetSize(&w, &h) != 0) return 2;
  if (Create(w, h, bitCount) != 0) return 3;
  // Rows of 32-bit pixels need no padding, so w * 4 is exactly the section's row size. If
  // GetBits32 declines, the picture is drawn through the DC.
  if (bitCount == 32 && loader->GetBits32(static_cast<DWORD*>(m_bits), w * 4) == 0) return 0;
  if (loader->Draw(m_hdc) != 0) return 4;
  return 0;
}

int CDIBitmap::GetSize(int* width, int* height) const {
  if (m_section == nullptr) return 1;
  *width = m_width;
  *height = m_height;
  return 0;
}
