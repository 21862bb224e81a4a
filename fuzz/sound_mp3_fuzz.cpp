// MP3 data as the sound code reads it: the ID3 tags and first frame header
// that describe it (whole in memory and as a file), and its decoding.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "platform/decode/AudioDecoder.h"
#include "toveSDK/sound/Acm.h"
#include "toveSDK/sound/PCMStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  std::vector<std::uint8_t> image(data, data + size);
  CAcm acm;
  if (acm.Open(image.data(), static_cast<DWORD>(image.size())) == 0 && acm.GetDestSize() < (16u << 20)) {
    // Left unfilled: a header that claims a long sound must not cost a
    // clearing of megabytes per input (a write past the end still shows).
    std::unique_ptr<BYTE[]> out(new BYTE[acm.GetDestSize() ? acm.GetDestSize() : 1]);
    acm.Convert(out.get());
  }
  // The input as a file the reader can open by name: a memory file, so
  // thousands of rewrites never wait for a disk.
  static const int fd = memfd_create("tove-mp3-fuzz", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || (size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))) return 0;
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  wendLib::wdMp3File reader;
  if (reader.Open(name.c_str())) {
    std::vector<std::uint8_t> buf(4096);
    reader.seek(-100000);
    reader.read(buf.data(), static_cast<DWORD>(buf.size()));
    reader.seek(100000);
    reader.read(buf.data(), static_cast<DWORD>(buf.size()));
    wendLib::wdACMtoPCM source;
    if (source.open(name.c_str())) {
      source.setLoop(true);
      for (int i = 0; i < 32; ++i) source.Read(buf.data(), 1000);
    }
  }
  return 0;
}
