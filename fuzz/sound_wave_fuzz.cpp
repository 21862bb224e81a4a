// WAVE files as the sound code reads them: the RIFF walk to the "fmt " and
// "data" chunks, the conversion of compressed formats to PCM, the whole-file
// decoder, and the stream reader over a file.
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "platform/audio/Mmio.h"
#include "platform/decode/AudioDecoder.h"
#include "toveSDK/sound/Acm.h"
#include "toveSDK/sound/PCMStream.h"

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
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = reinterpret_cast<char*>(image.data());
  info.cchBuffer = static_cast<LONG>(image.size());
  if (HMMIO h = mmioOpen(nullptr, &info, MMIO_READ)) {
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    if (mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR) {
      MMCKINFO fmt{};
      fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
      if (mmioDescend(h, &fmt, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR && fmt.cksize >= sizeof(WAVEFORMATEX)) {
        const auto* format = reinterpret_cast<const WAVEFORMATEX*>(image.data() + fmt.dwDataOffset);
        mmioAscend(h, &fmt, 0);
        MMCKINFO chunk{};
        chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
        if (mmioDescend(h, &chunk, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR && format->wFormatTag != WAVE_FORMAT_PCM) {
          CAcm acm;
          if (acm.OpenWave(format, fmt.cksize, image.data() + chunk.dwDataOffset, chunk.cksize) == 0 &&
              acm.GetDestSize() < (16u << 20)) {
            std::vector<BYTE> out(acm.GetDestSize());
            acm.Convert(out.data());
          }
        }
      }
    }
    mmioClose(h, 0);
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
