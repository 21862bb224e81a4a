// WAVE files as the sound code reads them: CSound::Load's RIFF walk to the
// "fmt " and "data" chunks with its conversion of compressed formats to PCM,
// the whole-file decoder, and the stream reader over a (memory) file.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "platform/decode/AudioDecoder.h"
#include "toveSDK/sound/Acm.h"
#include "toveSDK/sound/PCMStream.h"
#include "toveSDK/sound/Sound.h"

namespace {

// The input as a file the readers can open by name: a memory file, so
// thousands of rewrites never wait for a disk.
std::string TempFile(const std::uint8_t* data, size_t size) {
  static const int fd = memfd_create("tove-wave-fuzz", 0);
  if (fd < 0) return "";
  if (ftruncate(fd, 0) != 0 || (size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))) return "";
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  std::vector<std::uint8_t> image(data, data + size);
  {
    // CSound::Load's own walk, then the buffer fill it makes.
    CAcm acm;
    CSound::WaveImage wave;
    if (CSound::ReadWaveImage(image.data(), static_cast<DWORD>(image.size()), acm, wave) == 0 &&
        wave.size < (16u << 20)) {
      // Left unfilled: a header that claims a long sound must not cost a
      // clearing of megabytes per input (a write past the end still shows).
      std::unique_ptr<BYTE[]> buffer(new BYTE[wave.size ? wave.size : 1]);
      if (acm.IsOpen()) {
        acm.Convert(buffer.get());
      } else {
        std::memcpy(buffer.get(), wave.data, wave.size);
      }
      (void)wave.format->nAvgBytesPerSec;
    }
  }
  if (auto d = OpenWaveMemory(image.data(), image.size())) {
    std::vector<std::uint8_t> buf(8192);
    for (int i = 0; i < 64 && d->Read(buf.data(), buf.size()) > 0; ++i) {
    }
  }
  const std::string name = TempFile(data, size);
  if (wendLib::IwdPCMstream* s = wendLib::CreatePCMStream(name.c_str())) {
    s->setLoop(false);
    std::vector<std::uint8_t> buf(4096);
    for (int i = 0; i < 64 && s->Read(buf.data(), static_cast<DWORD>(buf.size())) > 0; ++i) {
    }
    s->setPosition(s->getLength() / 2);
    s->Read(buf.data(), static_cast<DWORD>(buf.size()));
    delete s;
  }
  return 0;
}
