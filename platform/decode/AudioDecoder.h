// Compressed-audio decoding of our own, standing in for the Audio
// Compression Manager and for DirectShow's audio streams.
//
// Two families, both giving 16-bit PCM (8-bit PCM stays 8-bit):
//  - AudioDecoder: a whole stream (a file, or a file image in memory) read
//    front to back with seeking, as a media player reads it. MP3 goes
//    through libmpg123, every WAVE format (PCM, Microsoft and IMA ADPCM,
//    A-law, mu-law, GSM 6.10) through libsndfile.
//  - WaveBlockConverter: converts blocks of one compressed wave format to
//    PCM, as the Audio Compression Manager does for a caller that reads the
//    compressed bytes itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/WaveFormat.h"

class AudioDecoder {
 public:
  virtual ~AudioDecoder() = default;
  // The PCM format the decoder delivers.
  const WAVEFORMATEX& Format() const { return format_; }
  // Length in PCM frames; -1 when unknown.
  virtual std::int64_t LengthFrames() = 0;
  // Reads up to `bytes` (whole frames) of PCM; returns the bytes delivered,
  // 0 at the end or on a decoding error.
  virtual std::size_t Read(void* dst, std::size_t bytes) = 0;
  // Moves to a PCM frame; false when the stream cannot seek there.
  virtual bool SeekFrame(std::int64_t frame) = 0;
  // The next frame Read delivers.
  virtual std::int64_t TellFrame() = 0;

 protected:
  WAVEFORMATEX format_{};
};

// MP3 data held in memory (the caller keeps it alive while decoding).
std::unique_ptr<AudioDecoder> OpenMp3Memory(const std::uint8_t* data, std::size_t bytes);
// A RIFF WAVE file image in memory (kept alive by the caller).
std::unique_ptr<AudioDecoder> OpenWaveMemory(const std::uint8_t* data, std::size_t bytes);
// A file by its native (UTF-8) path: WAVE through libsndfile, else MP3.
// Null when neither can open it.
std::unique_ptr<AudioDecoder> OpenAudioFile(const char* path);

// Why the last OpenWaveMemory or OpenAudioFile on this thread refused its
// input (empty when it did not, or when no reason is known).
const std::string& AudioDecoderError();

// The RIFF layout of a WAVE file image, walked by ourselves before libsndfile
// sees it (some broken chunk sizes make libsndfile loop for ever): "RIFF"
// and "WAVE", every chunk inside the file, a "fmt " chunk of at least 16
// bytes before the "data" chunk, and a data chunk that fits. `read(offset,
// buffer, n)` gives up to n bytes at an offset of a file of `size` bytes.
// Empty when the layout is sound, else the reason.
std::string CheckWaveLayout(std::uint64_t size,
                            const std::function<std::size_t(std::uint64_t, void*, std::size_t)>& read);
std::string CheckWaveLayout(const std::uint8_t* data, std::size_t bytes);

// Decodes a whole stream into `out`. False when nothing could be decoded.
bool DecodeAll(AudioDecoder& decoder, std::unique_ptr<std::uint8_t[]>* out, std::size_t* bytes);

// Block converter of one compressed wave format (the format record with its
// extra bytes, `formatBytes` long: nothing beyond it is read).
class WaveBlockConverter {
 public:
  virtual ~WaveBlockConverter() = default;
  const WAVEFORMATEX& PcmFormat() const { return pcm_; }
  // PCM bytes that `sourceBytes` source bytes give (whole blocks); 0 when unknown.
  virtual std::size_t PcmBytesFor(std::size_t sourceBytes) = 0;
  // Source bytes needed for `pcmBytes` PCM bytes (rounded up to whole blocks).
  virtual std::size_t SourceBytesFor(std::size_t pcmBytes) = 0;
  // Converts as much of the source as fits the destination. *used tells the
  // source bytes taken; returns the PCM bytes written.
  virtual std::size_t Convert(const std::uint8_t* src, std::size_t srcBytes, std::uint8_t* dst, std::size_t dstBytes,
                              std::size_t* used) = 0;
  // Forgets decoder state (after the caller repositions its source).
  virtual void Reset() {}

 protected:
  WAVEFORMATEX pcm_{};
};

// Null when the format has no conversion to PCM.
std::unique_ptr<WaveBlockConverter> OpenWaveBlockConverter(const WAVEFORMATEX* format, std::size_t formatBytes);
