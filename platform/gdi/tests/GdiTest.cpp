/*
 * Checks pictures in memory from both sides: each drawing test writes through a device context,
 * then looks at the raw bytes or reads the pixel back. Sections are created, selected into a
 * compatible DC and drawn on; plane DCs work directly on a vector the test owns, which outlives
 * the DC. Cleanup runs DC first, then bitmap, because a bitmap still selected cannot be deleted.
 */
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The sign of h passes straight through and picks the row order: negative for top row first.
// Everything not set here is 0, including biClrUsed, which for 8 bits means a full table of 256
// entries.
BITMAPINFO Info(int w, int h, int bits) {
  BITMAPINFO bi;
  std::memset(&bi, 0, sizeof bi);
  bi.bmiHeader.biSize = 40;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = static_cast<WORD>(bits);
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

TEST(DIBSection, TopDownSectionDrawsIntoItsBits) {
  BITMAPINFO bi = Info(3, -2, 32);
  void* bits = nullptr;
  HBITMAP bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bm, nullptr);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bits) % 8, 0u);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(dc, bm), nullptr);
  EXPECT_EQ(SetPixel(dc, 2, 1, RGB(1, 2, 3)), RGB(1, 2, 3));
  const auto* px = static_cast<const std::uint32_t*>(bits);
  // Pixel (2, 1) in rows of 3 is word 1 * 3 + 2 = 5. The COLORREF 0x00030201 is stored blue byte
  // first, so the word reads 0x00010203.
  EXPECT_EQ(px[5], 0x00010203u);  // GDI leaves the top byte 0
  EXPECT_EQ(GetPixel(dc, 3, 0), CLR_INVALID);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_FALSE(DeleteObject(bm));  // still selected
  // Deleting the DC ends the selection, which is why the same DeleteObject call succeeds
  // afterwards.
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(DeleteObject(bm));
}

TEST(DIBSection, BottomUpSectionStoresTheTopRowLast) {
  BITMAPINFO bi = Info(2, 3, 24);
  void* bits = nullptr;
  HBITMAP bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bm, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bm);
  SetPixel(dc, 0, 0, RGB(9, 8, 7));
  const auto* b = static_cast<const BYTE*>(bits);
  // Rows of 6 bytes padded to 8; the top row is the third stored row.
  EXPECT_EQ(b[16], 7);
  EXPECT_EQ(b[17], 8);
  EXPECT_EQ(b[18], 9);
  DeleteDC(dc);
  DeleteObject(bm);
}

TEST(DIBSection, RefusesWhatItCannotHold) {
  // Starts non-null so that the check below proves the refused call cleared it.
  void* bits = reinterpret_cast<void*>(1);
  BITMAPINFO zero = Info(0, 5, 32);
  EXPECT_EQ(CreateDIBSection(nullptr, &zero, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  BITMAPINFO four = Info(4, 4, 4);
  EXPECT_EQ(CreateDIBSection(nullptr, &four, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  // 3.6 thousand million pixels, far above the limit of 64 M.
  BITMAPINFO huge = Info(60000, 60000, 32);
  EXPECT_EQ(CreateDIBSection(nullptr, &huge, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

// The same colour written into a DC of every plane format reads back with
// each format's precision and lands in the bytes the format says.
struct FormatCase {
  int format;
  // An 0xEE here is the fill value, showing that the write left the unused byte alone. For RGB565,
  // C0 A0 50 becomes 24, 40, 10, packed as 0xC50A and stored low byte first.
  std::vector<BYTE> bytes;  // of pixel 1 after writing 0x80C0A050 there
  // The low four bits of every channel are 0, so narrowing and widening lose nothing; only the
  // alpha differs, 0xFF where the format has none.
  std::uint32_t readBack;
};

TEST(PlaneDC, EveryFormatStoresAndReadsItsBytes) {
  const FormatCase cases[] = {
      {GDI_FORMAT_RGB565, {0x0A, 0xC5}, 0xFFC0A050},
      {GDI_FORMAT_RGB555, {0x8A, 0x62}, 0xFFC0A050},
      {GDI_FORMAT_RGB888, {0x50, 0xA0, 0xC0}, 0xFFC0A050},
      {GDI_FORMAT_BGR888, {0xC0, 0xA0, 0x50}, 0xFFC0A050},
      {GDI_FORMAT_XRGB8888, {0x50, 0xA0, 0xC0, 0x00}, 0xFFC0A050},
      {GDI_FORMAT_XBGR8888, {0xC0, 0xA0, 0x50, 0x00}, 0xFFC0A050},
      {GDI_FORMAT_ARGB4565, {0x0A, 0xC5, 0x08, 0xEE}, 0x80C0A050},
      {GDI_FORMAT_ARGB4555, {0x8A, 0x62, 0x08, 0xEE}, 0x80C0A050},
      {GDI_FORMAT_ARGB8888, {0x50, 0xA0, 0xC0, 0x80}, 0x80C0A050},
      {GDI_FORMAT_ABGR8888, {0xC0, 0xA0, 0x50, 0x80}, 0x80C0A050},
  };
  for (const FormatCase& c : cases) {
    const int bpp = GdiBytesPerPixel(c.format);
    ASSERT_EQ(static_cast<int>(c.bytes.size()), bpp) << c.format;
    std::vector<BYTE> mem(static_cast<std::size_t>(bpp) * 3 * 2, 0xEE);
    HDC dc = CreatePlaneDC(mem.data(), bpp * 3, 3, 2, c.format);
    ASSERT_NE(dc, nullptr);
    GdiWritePixel(dc, 1, 1, 0x80C0A050);
    // Rows are packed without padding, so (1, 1) is pixel 1 * 3 + 1 = 4.
    std::vector<BYTE> got(mem.begin() + bpp * 4, mem.begin() + bpp * 5);
    EXPECT_EQ(got, c.bytes) << "format " << c.format;
    EXPECT_EQ(GdiReadPixel(dc, 1, 1), c.readBack) << "format " << c.format;
    EXPECT_EQ(mem[0], 0xEE);  // neighbours untouched
    GdiWritePixel(dc, 3, 0, 0);  // outside: nothing
    EXPECT_EQ(GdiReadPixel(dc, -1, 0), 0u);
    DeleteDC(dc);
  }
}

TEST(PlaneDC, NegativePitchAndDrawPixelsClip) {
  std::vector<std::uint32_t> mem(4 * 3, 0);
  // Bottom-up memory: the top row is the last one stored.
  HDC dc = CreatePlaneDC(mem.data() + 8, -16, 4, 3, GDI_FORMAT_ARGB8888);
  ASSERT_NE(dc, nullptr);
  const std::uint32_t block[2 * 2] = {0x11, 0x22, 0x33, 0x44};
  EXPECT_EQ(GdiDrawPixels32(dc, 3, -1, block, 2, 2, 8), 1);  // only (3, 0) from block (0, 1)
  EXPECT_EQ(mem[8 + 3], 0x33u);
  // x = 4 equals the width, so no column is left and the count is 0 although both rows overlap the
  // picture.
  EXPECT_EQ(GdiDrawPixels32(dc, 4, 0, block, 2, 2, 8), 0);
  EXPECT_EQ(CreatePlaneDC(mem.data(), 16, 4, 3, 9), nullptr);
  DeleteDC(dc);
}

TEST(PlaneDC, PaletteDCPicksTheNearestEntry) {
  BITMAPINFO bi = Info(2, -1, 8);
  // Must be set: with 0 the call would read 256 colours from bi.
  bi.bmiHeader.biClrUsed = 1;
  bi.bmiColors[0] = RGBQUAD{250, 250, 250, 0};
  void* bits = nullptr;
  HBITMAP bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bm, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bm);
  // Entry 0 near-white from the caller, the other 255 entries black.
  GdiWritePixel(dc, 1, 0, 0x00FFFFFF);
  EXPECT_EQ(static_cast<BYTE*>(bits)[1], 0);
  GdiWritePixel(dc, 0, 0, 0x00010101);
  EXPECT_EQ(static_cast<BYTE*>(bits)[0], 1);  // the lowest of the equal entries
  // Only the index is stored, so white comes back as entry 0's colour.
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(250, 250, 250));
  DeleteDC(dc);
  DeleteObject(bm);
}

}  // namespace
