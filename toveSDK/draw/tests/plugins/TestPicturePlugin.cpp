// A picture decoder plug-in for the tests, built in three forms by the
// PLUGIN_FORM definition: 1 decodes the test format, 2 refuses everything,
// 3 lacks GetPicture.
//
// The test format: "TOVEPIC1", width and height (32-bit little-endian),
// then width x height pixels of three bytes R, G, B, top row first. The
// form "TOVEPIC2" decodes the same way but hands back bits shorter than
// its header says, as a broken plug-in might.
#include <cstdint>
#include <cstring>

#include "toveSDK/draw/PicturePlugin.h"

namespace {

std::uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool Ours(const void* data) {
  return std::memcmp(data, "TOVEPIC1", 8) == 0 || std::memcmp(data, "TOVEPIC2", 8) == 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int IsSupported(const char* name, const void* data) {
  if (PLUGIN_FORM == 2) return 0;
  return name == nullptr && data != nullptr && Ours(data) ? 1 : 0;
}

__attribute__((visibility("default"))) int GetPictureInfo(const char* buffer, long length, unsigned flag,
                                                          PicturePluginInfo* info) {
  if (flag != 1 || length < 16 || !Ours(buffer)) return 2;
  const auto* p = reinterpret_cast<const unsigned char*>(buffer);
  std::memset(info, 0, sizeof *info);
  info->width = static_cast<std::int32_t>(Le32(p + 8));
  info->height = static_cast<std::int32_t>(Le32(p + 12));
  info->colorDepth = 24;
  return 0;
}

#if PLUGIN_FORM != 3
static void Put32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

__attribute__((visibility("default"))) int GetPicture(const char* buffer, long length, unsigned flag, HLOCAL* info,
                                                      HLOCAL* bits, PicturePluginProgress, std::intptr_t) {
  if (flag != 1 || length < 16 || !Ours(buffer)) return 2;
  const auto* p = reinterpret_cast<const unsigned char*>(buffer);
  const std::uint32_t w = Le32(p + 8), h = Le32(p + 12);
  if (w == 0 || h == 0 || w > 4096 || h > 4096 || 16 + 3ull * w * h > static_cast<unsigned long>(length)) return 2;
  const std::uint32_t stride = (3 * w + 3) & ~3u;
  const bool lie = p[7] == '2';
  *info = LocalAlloc(LPTR, 40);
  *bits = LocalAlloc(LPTR, lie ? stride : stride * h);
  if (*info == nullptr || *bits == nullptr) return 4;
  auto* hdr = static_cast<unsigned char*>(LocalLock(*info));
  Put32(hdr, 40);
  Put32(hdr + 4, w);
  Put32(hdr + 8, h);  // rows bottom-up
  hdr[12] = 1;
  hdr[14] = 24;
  auto* out = static_cast<unsigned char*>(LocalLock(*bits));
  for (std::uint32_t y = 0; y < (lie ? 1 : h); ++y) {
    const unsigned char* row = p + 16 + 3ull * w * (h - 1 - y);
    for (std::uint32_t x = 0; x < w; ++x) {
      out[y * stride + 3 * x] = row[3 * x + 2];
      out[y * stride + 3 * x + 1] = row[3 * x + 1];
      out[y * stride + 3 * x + 2] = row[3 * x];
    }
  }
  LocalUnlock(*info);
  LocalUnlock(*bits);
  return 0;
}
#endif

}  // extern "C"
