// MP3 through libmpg123: files by path, file images in memory, and
// the block converter of the MPEG Layer-3 wave format (feed mode).
#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/decode/AudioDecoder.h"
#include "platform/decode/DecoderInternal.h"
#include "platform/fs/Path.h"

namespace {

void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

// Handles closed by one decoder wait here for the next: a new handle costs
// a large allocation and its decoding tables, and opening one sound takes
// several decoders in a row (its header, then its stream). A handle keeps
// its parameters over a close; its formats are set again when it is taken.
class HandlePool {
 public:
  ~HandlePool() {
    for (mpg123_handle* h : idle_) mpg123_delete(h);
  }
  mpg123_handle* Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (idle_.empty()) return nullptr;
    mpg123_handle* h = idle_.back();
    idle_.pop_back();
    return h;
  }
  void Give(mpg123_handle* h) {
    mpg123_close(h);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (idle_.size() < kKept) {
        idle_.push_back(h);
        return;
      }
    }
    mpg123_delete(h);
  }

 private:
  static constexpr std::size_t kKept = 4;
  std::mutex mutex_;
  std::vector<mpg123_handle*> idle_;
};

HandlePool& Pool() {
  static HandlePool pool;
  return pool;
}

// Decoded output: signed 16-bit at the stream's own rate and channels.
// `pooled`: a kept handle may serve. A kept handle may carry the memory
// reader of its last stream, so one that opens a file by name is new.
mpg123_handle* NewHandle(bool pooled = true) {
  InitOnce();
  mpg123_handle* h = pooled ? Pool().Take() : nullptr;
  if (h == nullptr) {
    int err = MPG123_OK;
    h = mpg123_new(nullptr, &err);
    if (h == nullptr) return nullptr;
    // Tags are our own code's business: mpg123 passes ID3v2 by its size
    // instead of holding the whole tag. Fed in pieces, it allocated the
    // size a tag claims (up to 256 MB) again at every piece that came short
    // of the tag's end: a few lying bytes cost seconds and gigabytes.
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2, 0.0);
  }
  mpg123_format_none(h);
  const long* rates = nullptr;
  size_t n = 0;
  mpg123_rates(&rates, &n);
  for (size_t i = 0; i < n; ++i) mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  return h;
}

// Closes a handle and keeps it for the next NewHandle.
void DropHandle(mpg123_handle* h) {
  if (h != nullptr) Pool().Give(h);
}

WAVEFORMATEX Pcm16(long rate, int channels) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = static_cast<WORD>(channels);
  f.nSamplesPerSec = static_cast<DWORD>(rate);
  f.wBitsPerSample = 16;
  f.nBlockAlign = static_cast<WORD>(2 * channels);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  return f;
}

// Reads from the caller's memory through mpg123's reader callbacks, so the
// whole stream can be scanned and sought like a file.
struct MemSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
};

mpg123_ssize_t MemRead(void* handle, void* buf, size_t n) {
  auto* m = static_cast<MemSource*>(handle);
  std::size_t k = std::min(n, m->size - m->pos);
  std::memcpy(buf, m->data + m->pos, k);
  m->pos += k;
  return static_cast<mpg123_ssize_t>(k);
}

off_t MemSeek(void* handle, off_t offset, int whence) {
  auto* m = static_cast<MemSource*>(handle);
  off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<off_t>(m->pos) : static_cast<off_t>(m->size);
  off_t p = base + offset;
  if (p < 0 || p > static_cast<off_t>(m->size)) return -1;
  m->pos = static_cast<std::size_t>(p);
  return p;
}

class Mpg123Decoder : public AudioDecoder {
 public:
  ~Mpg123Decoder() override {
    DropHandle(h_);
  }

  // A file of up to kWholeFileBytes is read once and decoded from memory:
  // mpg123's own file reader looks for the first frame through leading junk
  // with a read call every few bytes. A larger one is read by mpg123 as it
  // decodes.
  bool OpenPath(const char* path) {
    switch (ReadSmallFile(path)) {
      case FileRead::kWhole:
        return OpenMemory(file_.data(), file_.size());
      case FileRead::kFailed:
        return false;
      case FileRead::kTooLarge:
        break;  // a regular file: ReadSmallFile opened only such a one
    }
    h_ = NewHandle(false);
    if (h_ == nullptr || mpg123_open(h_, path) != MPG123_OK) return false;
    return Start();
  }

  bool OpenMemory(const std::uint8_t* data, std::size_t bytes) {
    mem_ = MemSource{data, bytes};
    h_ = NewHandle();
    if (h_ == nullptr) return false;
    mpg123_replace_reader_handle(h_, MemRead, MemSeek, nullptr);
    if (mpg123_open_handle(h_, &mem_) != MPG123_OK) return false;
    return Start();
  }

  std::int64_t LengthFrames() override {
    off_t n = mpg123_length(h_);
    return n < 0 ? -1 : static_cast<std::int64_t>(n);
  }

  std::size_t Read(void* dst, std::size_t bytes) override {
    bytes -= bytes % format_.nBlockAlign;
    std::size_t done = 0;
    while (done < bytes) {
      size_t got = 0;
      int r = mpg123_read(h_, static_cast<unsigned char*>(dst) + done, bytes - done, &got);
      done += got;
      if (r == MPG123_NEW_FORMAT) continue;  // fixed by our format setup
      if (r != MPG123_OK) break;
      if (got == 0) break;
    }
    return done;
  }

  bool SeekFrame(std::int64_t frame) override { return mpg123_seek(h_, static_cast<off_t>(frame), SEEK_SET) >= 0; }

  std::int64_t TellFrame() override { return static_cast<std::int64_t>(mpg123_tell(h_)); }

 private:
  bool Start() {
    // The exact length needs a scan of every frame header (cheap: no decoding).
    mpg123_scan(h_);
    long rate = 0;
    int channels = 0, enc = 0;
    if (mpg123_getformat(h_, &rate, &channels, &enc) != MPG123_OK || enc != MPG123_ENC_SIGNED_16) return false;
    mpg123_format_none(h_);
    mpg123_format(h_, rate, channels, MPG123_ENC_SIGNED_16);
    format_ = Pcm16(rate, channels);
    return true;
  }

  static constexpr long kWholeFileBytes = 64L << 20;
  enum class FileRead { kWhole, kFailed, kTooLarge };

  FileRead ReadSmallFile(const char* path) {
    std::FILE* f = platform::fs::OpenRegularStream(path);
    if (f == nullptr) return FileRead::kFailed;
    FileRead result = FileRead::kFailed;
    const long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
    if (size > kWholeFileBytes) {
      result = FileRead::kTooLarge;
    } else if (size > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
      file_.resize(static_cast<std::size_t>(size));
      if (std::fread(file_.data(), 1, file_.size(), f) == file_.size()) result = FileRead::kWhole;
    }
    std::fclose(f);
    return result;
  }

  mpg123_handle* h_ = nullptr;
  MemSource mem_{nullptr, 0};
  std::vector<std::uint8_t> file_;  // the file's bytes when read whole
};

// MPEG Layer-3 wave format as a block converter: the source arrives in
// arbitrary pieces, mpg123's feed mode keeps the frames that straddle them.
class Mp3BlockConverter : public WaveBlockConverter {
 public:
  explicit Mp3BlockConverter(const WAVEFORMATEX& src) : src_(src) {}
  ~Mp3BlockConverter() override {
    DropHandle(h_);
  }

  bool Open() {
    if (src_.nSamplesPerSec == 0 || src_.nAvgBytesPerSec == 0 || src_.nChannels == 0 || src_.nChannels > 2) return false;
    pcm_ = Pcm16(src_.nSamplesPerSec, src_.nChannels);
    Reset();
    return h_ != nullptr;
  }

  void Reset() override {
    // A start over (a loop, a seek) keeps the handle and its format: a new
    // feed on it drops every frame and byte of the old one, and no decoder
    // is allocated again.
    if (h_ == nullptr) {
      h_ = NewHandle();
      if (h_ == nullptr) return;
      mpg123_format_none(h_);
      mpg123_format(h_, src_.nSamplesPerSec, src_.nChannels == 1 ? MPG123_MONO : MPG123_STEREO,
                    MPG123_ENC_SIGNED_16);
    } else {
      mpg123_close(h_);
    }
    // Frames are decoded as they come; a stream that does not match the
    // declared format is converted to it by mpg123 where it can be.
    if (mpg123_open_feed(h_) != MPG123_OK) {
      DropHandle(h_);
      h_ = nullptr;
    }
  }

  // An estimate from the byte rates, as a compressed stream has no exact
  // answer before it is decoded.
  std::size_t PcmBytesFor(std::size_t sourceBytes) override {
    std::uint64_t pcm = static_cast<std::uint64_t>(sourceBytes) * pcm_.nAvgBytesPerSec / src_.nAvgBytesPerSec;
    return static_cast<std::size_t>(pcm - pcm % pcm_.nBlockAlign);
  }
  std::size_t SourceBytesFor(std::size_t pcmBytes) override {
    std::uint64_t s = (static_cast<std::uint64_t>(pcmBytes) * src_.nAvgBytesPerSec + pcm_.nAvgBytesPerSec - 1) /
                      pcm_.nAvgBytesPerSec;
    return static_cast<std::size_t>(std::max<std::uint64_t>(s, 1));
  }

  std::size_t Convert(const std::uint8_t* src, std::size_t srcBytes, std::uint8_t* dst, std::size_t dstBytes,
                      std::size_t* used) override {
    *used = 0;
    if (h_ == nullptr) return 0;
    std::size_t done = 0;
    // First what earlier pieces left decoded inside mpg123. A new format
    // (the first frame) is news, not an end: decoding goes on.
    size_t got = 0;
    int r = MPG123_OK;
    while (done < dstBytes) {
      r = mpg123_decode(h_, nullptr, 0, dst + done, dstBytes - done, &got);
      done += got;
      if (r == MPG123_NEW_FORMAT) continue;
      if (got == 0 || r != MPG123_OK) break;
    }
    if (done < dstBytes && srcBytes > 0) {
      r = mpg123_decode(h_, src, srcBytes, dst + done, dstBytes - done, &got);
      *used = srcBytes;
      done += got;
      while (done < dstBytes && (r == MPG123_NEW_FORMAT || (r == MPG123_OK && got > 0))) {
        r = mpg123_decode(h_, nullptr, 0, dst + done, dstBytes - done, &got);
        done += got;
      }
    }
    return done - done % pcm_.nBlockAlign;
  }

 private:
  WAVEFORMATEX src_;
  mpg123_handle* h_ = nullptr;
};

}  // namespace

std::unique_ptr<AudioDecoder> OpenMp3Memory(const std::uint8_t* data, std::size_t bytes) {
  if (data == nullptr || bytes == 0) return nullptr;
  auto d = std::make_unique<Mpg123Decoder>();
  if (!d->OpenMemory(data, bytes)) return nullptr;
  return d;
}

std::unique_ptr<AudioDecoder> OpenMp3Path(const char* path) {
  auto d = std::make_unique<Mpg123Decoder>();
  if (!d->OpenPath(path)) return nullptr;
  return d;
}

std::unique_ptr<WaveBlockConverter> OpenMp3BlockConverter(const WAVEFORMATEX& format) {
  auto c = std::make_unique<Mp3BlockConverter>(format);
  if (!c->Open()) return nullptr;
  return c;
}
