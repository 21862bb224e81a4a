/*
 * Extracts the four-part file version from the version resource of a Windows executable.
 * ReadPEFileVersion turns away files by size and first two bytes, loads the rest and hands the
 * bytes to ParsePEFileVersion. That walks from the DOS header to the PE header, the section table,
 * the resource tree and at last the version block. Each step checks its range before it reads, and
 * a failed check returns false with the caller's words untouched.
 */
#include "platform/shell/FileVersion.h"

#include "platform/shell/Files.h"

namespace tove_shell {
namespace {

// Bounds-checked little-endian reads; every offset comes from the file.
struct Reader {
  const std::uint8_t* d;
  std::size_t n;
  // Subtracts instead of adding at and len, since that sum could wrap around; a zero length at the
  // very end passes.
  bool ok(std::size_t at, std::size_t len) const { return at <= n && len <= n - at; }
  // Neither read checks its range: call ok for the bytes first.
  std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8)); }
  std::uint32_t u32(std::size_t at) const {
    return static_cast<std::uint32_t>(d[at]) | (static_cast<std::uint32_t>(d[at + 1]) << 8) |
           (static_cast<std::uint32_t>(d[at + 2]) << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
  }
};

constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kFixedSignature = 0xFEEF04BDu;

}  // namespace

bool ParsePEFileVersion(const std::uint8_t* data, std::size_t size, std::uint16_t words[4]) {
  if (!data) return false;
  Reader r{data, size};
  if (!r.ok(0, 0x40) || data[0] != 'M' || data[1] != 'Z') return false;
  std::size_t pe = r.u32(0x3C);
  if (!r.ok(pe, 24) || r.u32(pe) != 0x00004550u) return false;  // "PE\0\0"
  std::size_t sections = r.u16(pe + 6);
  std::size_t optSize = r.u16(pe + 20);
  std::size_t opt = pe + 24;
  if (!r.ok(opt, optSize) || optSize < 2) return false;
  std::uint16_t magic = r.u16(opt);
  // The 64-bit layout (0x20B) has its directory table 16 bytes further on than the 32-bit one
  // (0x10B).
  std::size_t dirCountAt, dirsAt;
  if (magic == 0x10B) {
    dirCountAt = 92;
    dirsAt = 96;
  } else if (magic == 0x20B) {
    dirCountAt = 108;
    dirsAt = 112;
  } else {
    return false;
  }
  // Resources are the third directory, index 2, so both the header's size and its own count must
  // reach that far: at least 96 + 24 = 120 bytes in the 32-bit layout.
  if (optSize < dirsAt + 3 * 8 || r.u32(opt + dirCountAt) < 3) return false;
  std::uint32_t rsrcRva = r.u32(opt + dirsAt + 2 * 8);
  if (rsrcRva == 0) return false;
  std::size_t secTable = opt + optSize;
  if (sections > 96 || !r.ok(secTable, sections * 40)) return false;

  // Relative virtual address -> file offset, through the section table.
  auto toOffset = [&](std::uint32_t rva, std::size_t& off) {
    for (std::size_t i = 0; i < sections; ++i) {
      std::size_t s = secTable + i * 40;
      std::uint32_t vsize = r.u32(s + 8), va = r.u32(s + 12), rawSize = r.u32(s + 16), raw = r.u32(s + 20);
      std::uint32_t span = vsize > rawSize ? vsize : rawSize;
      if (rva >= va && rva - va < span) {
        std::uint32_t delta = rva - va;
        // A section may be larger in memory than in the file: with a virtual size of 0x1000 and
        // 0x200 raw bytes, delta 0x300 is inside the section but has no bytes to read.
        if (delta >= rawSize) return false;
        off = static_cast<std::size_t>(raw) + delta;
        // Checks the start only; the caller must check the length it needs.
        return r.ok(off, 0);
      }
    }
    return false;
  };

  std::size_t rsrc;
  if (!toOffset(rsrcRva, rsrc)) return false;
  // Three directory levels: type, name, language. Take RT_VERSION, then the
  // first name and the first language.
  std::size_t dir = rsrc;
  for (int level = 0; level < 3; ++level) {
    if (!r.ok(dir, 16)) return false;
    std::size_t count = static_cast<std::size_t>(r.u16(dir + 12)) + r.u16(dir + 14);
    if (!r.ok(dir + 16, count * 8)) return false;
    std::size_t chosen = 0;
    bool found = false;
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t e = dir + 16 + i * 8;
      std::uint32_t id = r.u32(e);
      // On the first level a set top bit marks an entry with a name instead of a number, so it
      // cannot be the version type.
      if (level > 0 || (!(id & 0x80000000u) && id == kRtVersion)) {
        chosen = e;
        found = true;
        break;
      }
    }
    if (!found) return false;
    std::uint32_t target = r.u32(chosen + 4);
    bool isDir = (target & 0x80000000u) != 0;
    // The first two levels must lead to a directory and the third to data. The fixed three passes
    // also end the walk when offsets point back at an earlier directory.
    if (isDir != (level < 2)) return false;
    // Offsets in the tree count from the start of the resources, not from the current directory.
    dir = rsrc + (target & 0x7FFFFFFFu);
    if (dir < rsrc) return false;
  }
  if (!r.ok(dir, 16)) return false;
  // Unlike the tree's offsets, the data's place is a virtual address and goes through the section
  // table again.
  std::uint32_t dataRva = r.u32(dir), dataSize = r.u32(dir + 4);
  std::size_t vi;
  if (!toOffset(dataRva, vi) || !r.ok(vi, dataSize)) return false;

  // VS_VERSIONINFO: length, value length, type, key "VS_VERSION_INFO" in
  // UTF-16 with its terminator, padding to 32 bits, then the fixed info.
  Reader v{data + vi, dataSize};
  if (!v.ok(0, 6)) return false;
  std::size_t valueLen = v.u16(2);
  static const char kKey[] = "VS_VERSION_INFO";
  std::size_t at = 6;
  // sizeof counts the terminator, so 16 characters are compared and at ends at 6 + 32 = 38.
  for (std::size_t i = 0; i < sizeof kKey; ++i, at += 2) {
    if (!v.ok(at, 2) || v.u16(at) != static_cast<std::uint8_t>(kKey[i])) return false;
  }
  // Rounds up to a multiple of four, counted from the start of the block: 38 becomes 40.
  at = (at + 3) & ~static_cast<std::size_t>(3);
  if (valueLen < 52 || !v.ok(at, 52) || v.u32(at) != kFixedSignature) return false;
  // Each half packs two parts, the higher one first: ms 0x00010002 gives 1 and 2.
  std::uint32_t ms = v.u32(at + 8), ls = v.u32(at + 12);
  words[0] = static_cast<std::uint16_t>(ms >> 16);
  words[1] = static_cast<std::uint16_t>(ms & 0xFFFF);
  words[2] = static_cast<std::uint16_t>(ls >> 16);
  words[3] = static_cast<std::uint16_t>(ls & 0xFFFF);
  return true;
}

bool ReadPEFileVersion(const std::string& path, std::uint16_t words[4]) {
  // Only the head of a big file would be read by Windows too; a version
  // resource lives in the image, and our packages are small.
  if (FileSize(path) < 0x40 || FileSize(path) > (256LL << 20)) return false;
  std::string bytes;
  // Looking at two bytes first spares loading a large file that is no executable.
  if (!ReadFilePrefix(path, 2, bytes) || bytes != "MZ") return false;
  if (!ReadWholeFile(path, bytes)) return false;
  return ParsePEFileVersion(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), words);
}

}  // namespace tove_shell
