// Builds small PE files with a version resource, for tests of the file
// version reader and of the installer's overwrite rules.
#pragma once

#include <cstdint>
#include <string>

namespace tove_pe_fixture {

inline void Put16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// A PE32 image of one ".rsrc" section whose version resource holds the
// file version a.b.c.d. filler bytes follow, so different files differ.
inline std::string MakePE(uint16_t a, uint16_t b, uint16_t c, uint16_t d, const std::string& filler = "") {
  std::string f(0x200 + 0x58 + 92, '\0');
  f[0] = 'M';
  f[1] = 'Z';
  Put32(f, 0x3C, 0x40);
  size_t pe = 0x40;
  f.replace(pe, 4, std::string("PE\0\0", 4));
  Put16(f, pe + 4, 0x14C);
  Put16(f, pe + 6, 1);
  Put16(f, pe + 20, 224);
  size_t opt = pe + 24;
  Put16(f, opt, 0x10B);
  Put32(f, opt + 92, 16);
  Put32(f, opt + 96 + 16, 0x1000);
  Put32(f, opt + 96 + 20, 0x58 + 92);
  size_t sec = opt + 224;
  f.replace(sec, 5, ".rsrc");
  Put32(f, sec + 8, 0x58 + 92);
  Put32(f, sec + 12, 0x1000);
  Put32(f, sec + 16, 0x58 + 92);
  Put32(f, sec + 20, 0x200);
  size_t r = 0x200;
  Put16(f, r + 14, 1);
  Put32(f, r + 16, 16);
  Put32(f, r + 20, 0x80000000u | 0x18);
  Put16(f, r + 0x18 + 14, 1);
  Put32(f, r + 0x18 + 16, 1);
  Put32(f, r + 0x18 + 20, 0x80000000u | 0x30);
  Put16(f, r + 0x30 + 14, 1);
  Put32(f, r + 0x30 + 16, 0x411);
  Put32(f, r + 0x30 + 20, 0x48);
  Put32(f, r + 0x48, 0x1000 + 0x58);
  Put32(f, r + 0x48 + 4, 92);
  size_t v = r + 0x58;
  Put16(f, v, 92);
  Put16(f, v + 2, 52);
  const char* key = "VS_VERSION_INFO";
  for (int i = 0; key[i]; ++i) Put16(f, v + 6 + 2 * i, static_cast<uint8_t>(key[i]));
  size_t fx = v + 40;
  Put32(f, fx, 0xFEEF04BDu);
  Put32(f, fx + 4, 0x10000);
  Put32(f, fx + 8, (static_cast<uint32_t>(a) << 16) | b);
  Put32(f, fx + 12, (static_cast<uint32_t>(c) << 16) | d);
  return f + filler;
}

}  // namespace tove_pe_fixture
