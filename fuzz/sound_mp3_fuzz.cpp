// MP3 data as the sound code reads it: the ID3 tags and first frame header
// that describe it (whole in memory and as a file), and its decoding.
#include <sanitizer/asan_interface.h>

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

namespace {

// The block a sound's PCM is converted into, as CSound::Load's sound
// buffer: one block for every input, grown as needed, with only the bytes
// of this input's sound open (the rest stays poisoned, so a write past
// their end still shows). A fresh block per input would cost a clearing
// and new pages of up to megabytes each time under the sanitizer.
BYTE* SoundBuffer(std::size_t bytes) {
  static std::vector<BYTE> block;
  ASAN_UNPOISON_MEMORY_REGION(block.data(), block.size());
  if (block.size() < bytes) block.resize(bytes);
  ASAN_POISON_MEMORY_REGION(block.data() + bytes, block.size() - bytes);
  return block.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  {
    // The file image as CSound::Load holds it (the fuzzer's copy of the
    // input is already a block of exactly its size).
    CAcm acm;
    if (acm.Open(data, static_cast<DWORD>(size)) == 0 && acm.GetDestSize() < (16u << 20)) {
      acm.Convert(SoundBuffer(acm.GetDestSize()));
    }
  }
  // The input as a file the reader can open by name: a memory file, so
  // thousands of rewrites never wait for a disk.
  static const int fd = memfd_create("tove-mp3-fuzz", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || (size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))) return 0;
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  std::unique_ptr<wendLib::IwdWaveFileReader> reader(new wendLib::wdMp3File);
  if (!reader->Open(name.c_str())) return 0;
  static std::vector<std::uint8_t> buf(4096);
  reader->seek(-100000);
  reader->read(buf.data(), static_cast<DWORD>(buf.size()));
  reader->seek(100000);
  reader->read(buf.data(), static_cast<DWORD>(buf.size()));
  // The same reader then feeds the converting source (the source opens a
  // file by name through the same reader; the WAVE harness covers that
  // choice). One source serves every input, as the player keeps one per
  // stream and opens file after file on it.
  reader->rewind();
  static wendLib::wdACMtoPCM source;
  if (source.open(reader)) {
    // Looping, as the player reads music. A read that gives nothing means
    // a pass from the file's start decoded nothing: every further read
    // would scan the same bytes again to the same end.
    source.setLoop(true);
    for (int i = 0; i < 32 && source.Read(buf.data(), 1000) != 0; ++i) {
    }
    // Closed (an empty reader) so the input frees what it opened: one
    // that keeps memory past its end sends the fuzzer on a leak search.
    std::unique_ptr<wendLib::IwdWaveFileReader> none;
    source.open(none);
  }
  return 0;
}
