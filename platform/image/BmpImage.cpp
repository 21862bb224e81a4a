/*
 * Reads Windows BMP file images into 32-bit pixels and writes 24-bit ones. BmpParse checks
 * headers, masks, colour table and pixel range, then fills a BmpImage whose pointers lead into the
 * caller's bytes. BmpDecode32 needs one that came back with BMP_OK, since DecodeRow does no bounds
 * checks on its source. Run-length pictures go through DecodeRle instead, which checks the stream
 * as it reads. BmpEncode24 stands apart and produces files that BmpParse accepts.
 */
#include "platform/image/BmpImage.h"

#include <cstring>

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// One channel of a bit-field pixel: where it sits and how wide it is.
struct Channel {
  int shift = 0;
  std::uint32_t max = 0;  // the channel's largest value once shifted down
};

// Splits a mask into shift and largest value: 0x03E0 loses five zero bits and leaves shift 5, max
// 31. A zero mask returns early, as the loop would never meet a set bit; its max of 0 makes Widen
// return 0.
Channel ChannelOf(std::uint32_t mask) {
  Channel c;
  if (mask == 0) return c;
  while ((mask & 1u) == 0) {
    mask >>= 1;
    ++c.shift;
  }
  c.max = mask;
  return c;
}

int BitsOf(std::uint32_t max) {
  int n = 0;
  while (max != 0) {
    ++n;
    max >>= 1;
  }
  return n;
}

// Widens a channel to 8 bits by repeating its bits from the top (a 5-bit v
// becomes v << 3 | v >> 2), so 0 stays 0 and the largest value becomes 255.
std::uint32_t Widen(std::uint32_t v, const Channel& c) {
  if (c.max == 0) return 0;
  // The shift leaves the bits of higher channels above this one; the mask takes them off.
  v &= c.max;
  const int n = BitsOf(c.max);
  if (n >= 8) return v >> (n - 8);
  std::uint32_t r = 0;
  // For n = 5 and v = 22 two rounds give r = 726 and have = 10, so the top 8 bits are 726 >> 2 =
  // 181.
  for (int filled = 0; filled < 8; filled += n) r = (r << n) | v;
  // r now holds at least 8 bits of the repeated pattern; keep the top 8.
  const int have = ((8 + n - 1) / n) * n;
  return (r >> (have - 8)) & 255u;
}

}  // namespace

int BmpParse(const void* data, std::size_t size, BmpImage* out) {
  *out = BmpImage{};
  const auto* img = static_cast<const std::uint8_t*>(data);
  if (img == nullptr || size < 14 + 12 || img[0] != 'B' || img[1] != 'M') return BMP_NOT_BMP;
  const std::uint32_t offBits = Le32(img + 10);
  const std::uint32_t headerSize = Le32(img + 14);
  const std::uint8_t* h = img + 14;

  // Filled here and copied to *out only after the last check, so a refused file leaves *out at its
  // defaults.
  BmpImage b;
  std::int64_t width = 0;
  std::int64_t height = 0;
  int planes = 0;
  DWORD clrUsed = 0;
  if (headerSize == 12) {
    width = Le16(h + 4);
    height = static_cast<std::int16_t>(Le16(h + 6));
    planes = Le16(h + 8);
    b.bitCount = Le16(h + 10);
    b.compression = BI_RGB;
    b.paletteEntrySize = 3;
  } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 ||
             headerSize == 108 || headerSize == 124) {
    if (size < 14 + static_cast<std::size_t>(headerSize)) return BMP_NOT_BMP;
    width = static_cast<std::int32_t>(Le32(h + 4));
    // Sign-extended into 64 bits, so negating the lowest 32-bit height, -2147483648, cannot
    // overflow; the size limit then refuses it.
    height = static_cast<std::int32_t>(Le32(h + 8));
    planes = Le16(h + 12);
    b.bitCount = Le16(h + 14);
    b.compression = Le32(h + 16);
    clrUsed = Le32(h + 32);
  } else {
    return size < 54 ? BMP_NOT_BMP : BMP_BAD_HEADER;
  }
  b.headerSize = static_cast<int>(headerSize);
  b.headerHeight = static_cast<std::int32_t>(height);

  if (planes != 1) return BMP_BAD_HEADER;
  switch (b.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return BMP_BAD_HEADER;
  }
  switch (b.compression) {
    case BI_RGB: break;
    case BI_BITFIELDS: if (b.bitCount != 16 && b.bitCount != 32) return BMP_BAD_HEADER; break;
    case BI_RLE8: if (b.bitCount != 8) return BMP_BAD_HEADER; break;
    case BI_RLE4: if (b.bitCount != 4) return BMP_BAD_HEADER; break;
    default: return BMP_BAD_HEADER;  // JPEG or PNG inside a BMP, or unknown
  }

  // A negative height is a picture stored top row first, not a negative size.
  if (height < 0) {
    b.topDown = true;
    height = -height;
  }
  if (b.topDown && (b.compression == BI_RLE8 || b.compression == BI_RLE4)) return BMP_BAD_HEADER;
  if (width <= 0 || height <= 0 || width > kBmpMaxSide || height > kBmpMaxSide ||
      width * height > kBmpMaxPixels) {
    return BMP_BAD_SIZE;
  }
  b.width = static_cast<int>(width);
  b.height = static_cast<int>(height);

  // Bit masks: inside the later headers, or right after a 40-byte header.
  std::size_t tableAt = 14 + headerSize;
  if (b.compression == BI_BITFIELDS) {
    // Headers of 52 bytes and more hold the masks at byte 54, the same place where they follow a
    // 40-byte header. An alpha mask is read only from 56 bytes up.
    std::size_t maskAt = headerSize >= 52 ? 14 + 40 : tableAt;
    int count = headerSize >= 56 ? 4 : 3;
    if (maskAt + 4 * static_cast<std::size_t>(count) > size) return BMP_BAD_OFFSET;
    for (int i = 0; i < count; ++i) b.masks[i] = Le32(img + maskAt + 4 * i);
    if (headerSize == 40) tableAt += 12;
    if (b.masks[0] == 0 && b.masks[1] == 0 && b.masks[2] == 0) return BMP_BAD_HEADER;
  } else if (b.bitCount == 16) {
    b.masks[0] = 0x7C00;
    b.masks[1] = 0x03E0;
    b.masks[2] = 0x001F;
  } else if (b.bitCount == 32) {
    b.masks[0] = 0x00FF0000;
    b.masks[1] = 0x0000FF00;
    b.masks[2] = 0x000000FF;
  }

  // Colour table: the entries the header promises, as far as the file holds them.
  if (b.bitCount <= 8) {
    // A count of 0 stands for the full table, and a larger one is cut to 2^bitCount, 256 at 8
    // bits.
    std::int64_t want = clrUsed != 0 ? static_cast<std::int64_t>(clrUsed) : (1ll << b.bitCount);
    if (want > (1ll << b.bitCount)) want = 1ll << b.bitCount;
    std::int64_t room = tableAt <= size ? static_cast<std::int64_t>(size - tableAt) / b.paletteEntrySize : 0;
    // The table also ends where the pixels begin: with the table at 54, offBits 58 and 4-byte
    // entries, only one entry counts however many the header claims.
    if (offBits >= tableAt) {
      std::int64_t before = static_cast<std::int64_t>(offBits - tableAt) / b.paletteEntrySize;
      if (before < room) room = before;
    }
    b.paletteEntries = static_cast<int>(want < room ? want : room);
    b.palette = img + tableAt;
  }

  // Pixel bits: after the headers and inside the file.
  if (offBits < 14 + headerSize || offBits >= size) return BMP_BAD_OFFSET;
  b.bits = img + offBits;
  b.bitsSize = size - offBits;
  const std::uint64_t rowBits = static_cast<std::uint64_t>(b.width) * static_cast<std::uint64_t>(b.bitCount);
  b.stride = static_cast<std::size_t>(((rowBits + 31) / 32) * 4);
  // Run-length data has no size known in advance, so only the plain forms are measured. A 3 x 2
  // picture at 24 bits has rows of 9 bytes and a stride of 12, so 12 + 9 = 21 bytes are enough.
  if (b.compression == BI_RGB || b.compression == BI_BITFIELDS) {
    // The last row need not carry its padding.
    const std::uint64_t need = static_cast<std::uint64_t>(b.stride) * static_cast<std::uint64_t>(b.height - 1) + (rowBits + 7) / 8;
    if (need > b.bitsSize) return BMP_BAD_OFFSET;
  }
  *out = b;
  return BMP_OK;
}

namespace {

// Entries are stored blue, green, red, which read low byte first gives 0x00RRGGBB; the fourth byte
// of a 4-byte entry is left out.
std::uint32_t PaletteColour(const BmpImage& b, unsigned index) {
  if (static_cast<int>(index) >= b.paletteEntries) return 0;
  const std::uint8_t* e = b.palette + static_cast<std::size_t>(index) * b.paletteEntrySize;
  return static_cast<std::uint32_t>(e[0]) | (static_cast<std::uint32_t>(e[1]) << 8) |
         (static_cast<std::uint32_t>(e[2]) << 16);
}

std::uint32_t* RowOf(std::uint32_t* dst, std::ptrdiff_t pitchBytes, int y) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(dst) + pitchBytes * y);
}

void DecodeRow(const BmpImage& b, const std::uint8_t* src, std::uint32_t* out, const Channel* ch) {
  const int w = b.width;
  switch (b.bitCount) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted down by 5.
      for (int x = 0; x < w; ++x) out[x] = PaletteColour(b, (src[x >> 3] >> (7 - (x & 7))) & 1u);
      break;
    case 4:
      for (int x = 0; x < w; ++x) out[x] = PaletteColour(b, (x & 1) ? (src[x >> 1] & 15u) : (src[x >> 1] >> 4));
      break;
    case 8:
      for (int x = 0; x < w; ++x) out[x] = PaletteColour(b, src[x]);
      break;
    case 16:
      for (int x = 0; x < w; ++x) {
        std::uint32_t v = Le16(src + 2 * x);
        out[x] = Widen(v >> ch[0].shift, ch[0]) << 16 | Widen(v >> ch[1].shift, ch[1]) << 8 | Widen(v >> ch[2].shift, ch[2]);
      }
      break;
    case 24:
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = src + 3 * x;
        out[x] = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
      }
      break;
    case 32:
      // The usual 8-8-8 masks skip Widen, which would return such channels unchanged.
      if (ch[0].shift == 16 && ch[0].max == 255 && ch[1].shift == 8 && ch[1].max == 255 && ch[2].shift == 0 && ch[2].max == 255) {
        for (int x = 0; x < w; ++x) out[x] = Le32(src + 4 * x) & 0xFFFFFFu;
      } else {
        for (int x = 0; x < w; ++x) {
          std::uint32_t v = Le32(src + 4 * x);
          out[x] = Widen(v >> ch[0].shift, ch[0]) << 16 | Widen(v >> ch[1].shift, ch[1]) << 8 | Widen(v >> ch[2].shift, ch[2]);
        }
      }
      break;
  }
}

// Run-length forms (always stored bottom row first). Returns 0, or 1 when the
// stream ends before its end-of-picture mark.
int DecodeRle(const BmpImage& b, std::uint32_t* dst, std::ptrdiff_t pitchBytes) {
  const bool four = b.compression == BI_RLE4;
  const std::uint8_t* p = b.bits;
  const std::uint8_t* end = b.bits + b.bitsSize;
  int x = 0;
  int row = 0;  // counted from the bottom
  auto put = [&](unsigned index) {
    // Moves and literal runs can carry x or row beyond the picture; this test is what keeps the
    // write inside dst.
    if (x < b.width && row < b.height) RowOf(dst, pitchBytes, b.height - 1 - row)[x] = PaletteColour(b, index);
    ++x;
  };
  while (end - p >= 2) {
    unsigned count = p[0];
    unsigned value = p[1];
    p += 2;
    if (count > 0) {
      for (unsigned i = 0; i < count && x < b.width; ++i) put(four ? ((i & 1) ? (value & 15u) : (value >> 4)) : value);
      continue;
    }
    if (value == 0) {  // end of row
      x = 0;
      ++row;
    } else if (value == 1) {  // end of picture
      return 0;
    } else if (value == 2) {  // move right and up
      if (end - p < 2) return 1;
      x += p[0];
      row += p[1];
      p += 2;
    } else {  // a run of literal indices, padded to a 16-bit boundary
      std::size_t bytes = four ? (value + 1) / 2 : value;
      std::size_t padded = (bytes + 1) & ~static_cast<std::size_t>(1);
      if (static_cast<std::size_t>(end - p) < bytes) return 1;
      for (unsigned i = 0; i < value; ++i) put(four ? ((i & 1) ? (p[i >> 1] & 15u) : (p[i >> 1] >> 4)) : p[i]);
      // The last run may lack its padding byte; p then stops at end rather than beyond it.
      p += padded <= static_cast<std::size_t>(end - p) ? padded : bytes;
    }
    // Rows past the top hold nothing to draw, so a stream that ends its last row without an end
    // mark still counts as whole.
    if (row >= b.height) return 0;
  }
  return 1;
}

}  // namespace

int BmpDecode32(const BmpImage& b, std::uint32_t* dst, std::ptrdiff_t pitchBytes) {
  if (b.compression == BI_RLE8 || b.compression == BI_RLE4) {
    // Codes may skip pixels or stop early, so the picture starts black. Clearing row by row leaves
    // the bytes between rows alone when the pitch is wider.
    for (int y = 0; y < b.height; ++y) std::memset(RowOf(dst, pitchBytes, y), 0, static_cast<std::size_t>(b.width) * 4);
    return DecodeRle(b, dst, pitchBytes);
  }
  Channel ch[3] = {ChannelOf(b.masks[0]), ChannelOf(b.masks[1]), ChannelOf(b.masks[2])};
  for (int y = 0; y < b.height; ++y) {
    // For 7 rows stored bottom-up, the top row y = 0 is stored row 6.
    int stored = b.topDown ? y : b.height - 1 - y;
    DecodeRow(b, b.bits + b.stride * static_cast<std::size_t>(stored), RowOf(dst, pitchBytes, y), ch);
  }
  return 0;
}

std::vector<std::uint8_t> BmpEncode24(int width, int height, const std::uint32_t* pixels, std::ptrdiff_t pitchPixels) {
  if (width < 1 || height < 1 || width > kBmpMaxSide || height > kBmpMaxSide ||
      static_cast<std::int64_t>(width) * height > kBmpMaxPixels || !pixels)
    return {};
  if (pitchPixels == 0) pitchPixels = width;
  // Rounds up to a multiple of 4: width 5 needs 15 bytes and gets 16. The limits above keep
  // imageSize near 50 MB at most, well inside 32 bits.
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(height);
  // The zero fill supplies the row padding and the header fields not set below, among them
  // compression, where 0 is BI_RGB.
  std::vector<std::uint8_t> bytes(54 + static_cast<std::size_t>(imageSize), 0);
  auto put = [&](std::size_t at, std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put(2, static_cast<std::uint32_t>(bytes.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, imageSize, 4);
  put(38, 2835, 4);  // 72 dpi
  put(42, 2835, 4);
  for (int y = 0; y < height; ++y) {
    // The top row goes last in the file, matching the positive height written above.
    std::uint8_t* out = &bytes[54 + static_cast<std::size_t>(height - 1 - y) * stride];
    const std::uint32_t* in = pixels + y * pitchPixels;
    for (int x = 0; x < width; ++x) {
      out[x * 3] = in[x] & 255;
      out[x * 3 + 1] = (in[x] >> 8) & 255;
      out[x * 3 + 2] = (in[x] >> 16) & 255;
    }
  }
  return bytes;
}
