// WAVE files through libsndfile: whole files (any of its WAVE codecs) and
// the block converter of compressed wave formats (ADPCM, A-law, mu-law,
// GSM 6.10), which wraps each run of blocks in a small RIFF image of its own.
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/decode/AudioDecoder.h"
#include "platform/decode/DecoderInternal.h"
#include "platform/fs/Path.h"

namespace {

// A read-only view of bytes owned elsewhere, with the read position libsndfile sees. libsndfile
// keeps the pointer handed to sf_open_virtual and passes it to every callback below, so the
// MemFile and its bytes must stay in place until sf_close.
struct MemFile {
  const std::uint8_t* data;
  sf_count_t size;
  sf_count_t pos = 0;
};

sf_count_t VLen(void* u) { return static_cast<MemFile*>(u)->size; }
// Any position from 0 to size is allowed, the end itself included; a target outside that range
// gives -1 and leaves pos untouched.
sf_count_t VSeek(sf_count_t off, int whence, void* u) {
  auto* m = static_cast<MemFile*>(u);
  sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m->size;
  sf_count_t p = base + off;
  if (p < 0 || p > m->size) return -1;
  m->pos = p;
  return p;
}
// Near the end the count is cut to what is left, and at the end it is 0, which libsndfile takes as
// the end of the file.
sf_count_t VRead(void* buf, sf_count_t n, void* u) {
  auto* m = static_cast<MemFile*>(u);
  sf_count_t k = std::min(n, m->size - m->pos);
  if (k <= 0) return 0;
  std::memcpy(buf, m->data + m->pos, static_cast<std::size_t>(k));
  m->pos += k;
  return k;
}
// The images are only ever opened with SFM_READ; this fills the table's write slot and reports
// that nothing was written.
sf_count_t VWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t VTell(void* u) { return static_cast<MemFile*>(u)->pos; }
// The order is fixed by SF_VIRTUAL_IO: length, seek, read, write, tell. One table serves every
// stream, as the state of each is in its MemFile.
SF_VIRTUAL_IO g_vio = {VLen, VSeek, VRead, VWrite, VTell};

// Kept per thread, so openers on different threads do not overwrite each other's reason. Both
// openers clear it on entry and set it only when CheckWaveLayout refuses; a file that libsndfile
// turns down leaves it empty.
thread_local std::string t_error;

// The top byte is widened to unsigned before its shift, because a value of 0x80 or more moved up
// by 24 does not fit a signed int.
std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// For messages only: bytes that are not printable ASCII become '?', so a damaged id cannot garble
// the text. The layout walk compares the raw bytes instead.
std::string ChunkName(const std::uint8_t* id) {
  std::string n;
  for (int i = 0; i < 4; ++i) n += (id[i] >= 0x20 && id[i] < 0x7F) ? static_cast<char>(id[i]) : '?';
  return n;
}

// Reads one WAVE stream from a path or from memory. Either open function ends in Start, which must
// succeed before anything else is called: it fills format_, and Read divides by its nBlockAlign.
class SndfileDecoder : public AudioDecoder {
 public:
  ~SndfileDecoder() override {
    if (sf_) sf_close(sf_);
  }

  bool OpenPath(const char* path) {
    // Only a regular file: a pipe in its place would block the open.
    const int fd = platform::fs::OpenRegularFile(path);
    if (fd < 0) return false;
    // SF_TRUE hands the descriptor over to libsndfile, so the sf_close in the destructor closes it
    // as well.
    sf_ = sf_open_fd(fd, SFM_READ, &info_, SF_TRUE);
    if (sf_ == nullptr) ::close(fd);
    return Start();
  }

  bool OpenMemory(const std::uint8_t* data, std::size_t bytes) {
    // The view is a member, not a local, because libsndfile goes on reading through &mem_ after
    // this function returns.
    mem_ = MemFile{data, static_cast<sf_count_t>(bytes)};
    sf_ = sf_open_virtual(&g_vio, SFM_READ, &info_, &mem_);
    return Start();
  }

  std::int64_t LengthFrames() override { return info_.frames; }

  std::size_t Read(void* dst, std::size_t bytes) override {
    // Rounds down to whole frames: 10 bytes of 16-bit stereo (4 bytes a frame) ask for 2 frames. A
    // buffer smaller than one frame therefore gives 0, which looks the same as the end of the
    // stream.
    const sf_count_t frames = static_cast<sf_count_t>(bytes / format_.nBlockAlign);
    if (frames == 0) return 0;
    if (eightBit_) {
      // 8-bit PCM stays 8-bit unsigned, as the file has it.
      scratch_.resize(static_cast<std::size_t>(frames) * format_.nChannels);
      // libsndfile delivers an 8-bit sample as a signed 16-bit one, centred on zero and scaled by
      // 256. The loop below undoes that: a file byte of 200 arrives as (200 - 128) * 256 = 18432,
      // and 18432 >> 8 is 72, plus 128 is 200 again.
      sf_count_t got = sf_readf_short(sf_, scratch_.data(), frames);
      auto* out = static_cast<std::uint8_t*>(dst);
      for (sf_count_t i = 0; i < got * format_.nChannels; ++i)
        out[i] = static_cast<std::uint8_t>((scratch_[static_cast<std::size_t>(i)] >> 8) + 128);
      pos_ += got;
      return static_cast<std::size_t>(got) * format_.nBlockAlign;
    }
    sf_count_t got = sf_readf_short(sf_, static_cast<short*>(dst), frames);
    if (got < 0) got = 0;
    pos_ += got;
    return static_cast<std::size_t>(got) * format_.nBlockAlign;
  }

  bool SeekFrame(std::int64_t frame) override {
    sf_count_t r = sf_seek(sf_, frame, SEEK_SET);
    if (r < 0) return false;
    // The frame libsndfile says it reached is stored, not the one asked for, so TellFrame agrees
    // with what the next Read delivers.
    pos_ = r;
    return true;
  }

  std::int64_t TellFrame() override { return pos_; }

 private:
  bool Start() {
    if (sf_ == nullptr) return false;
    const int major = info_.format & SF_FORMAT_TYPEMASK;
    // Only the plain and the extensible WAVE headers pass, with one or two channels, though
    // libsndfile can open many other containers.
    if ((major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) || info_.channels < 1 || info_.channels > 2 ||
        info_.samplerate <= 0) {
      return false;
    }
    // Only true unsigned 8-bit PCM stays at 8 bits. A-law and mu-law also store 8 bits a sample,
    // but they expand to 16-bit PCM like every other codec here.
    eightBit_ = (info_.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_U8;
    const WORD bits = eightBit_ ? 8 : 16;
    format_.wFormatTag = WAVE_FORMAT_PCM;
    format_.nChannels = static_cast<WORD>(info_.channels);
    format_.nSamplesPerSec = static_cast<DWORD>(info_.samplerate);
    format_.wBitsPerSample = bits;
    format_.nBlockAlign = static_cast<WORD>(info_.channels * bits / 8);
    format_.nAvgBytesPerSec = format_.nSamplesPerSec * format_.nBlockAlign;
    return true;
  }

  SNDFILE* sf_ = nullptr;
  // Zeroed because libsndfile expects the format field to be 0 when a file is opened for reading.
  SF_INFO info_{};
  MemFile mem_{nullptr, 0};
  bool eightBit_ = false;
  sf_count_t pos_ = 0;
  std::vector<short> scratch_;
};

// Appends x low byte first, as RIFF stores its numbers: 296 (0x128) becomes 28 01 00 00.
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}

// Works only in whole blocks. Open measures once how much PCM a block gives, and the size
// estimates and Convert all rely on that number. Each Convert opens a new libsndfile stream over a
// new image, so no decoder state passes from call to call and the inherited empty Reset is enough.
class SndfileBlockConverter : public WaveBlockConverter {
 public:
  bool Open(const WAVEFORMATEX* format, std::size_t formatBytes) {
    if (format->nBlockAlign == 0 || format->nChannels == 0 || format->nChannels > 2 || format->nSamplesPerSec == 0)
      return false;
    // The format record exactly as given (never past formatBytes), with
    // cbSize telling what really follows.
    std::size_t extra = std::min<std::size_t>(format->cbSize, formatBytes - sizeof(WAVEFORMATEX));
    fmt_.assign(reinterpret_cast<const std::uint8_t*>(format), reinterpret_cast<const std::uint8_t*>(format) + 18 + extra);
    const WORD cb = static_cast<WORD>(extra);
    // cbSize sits at offset 16 of the record; the copy must state the clamped count, as libsndfile
    // reads this record from the image.
    std::memcpy(fmt_.data() + 16, &cb, 2);
    block_ = format->nBlockAlign;
    pcm_.wFormatTag = WAVE_FORMAT_PCM;
    pcm_.nChannels = format->nChannels;
    pcm_.nSamplesPerSec = format->nSamplesPerSec;
    pcm_.wBitsPerSample = 16;
    pcm_.nBlockAlign = static_cast<WORD>(2 * format->nChannels);
    pcm_.nAvgBytesPerSec = pcm_.nSamplesPerSec * pcm_.nBlockAlign;
    // One block tells the PCM size of every block.
    std::vector<std::uint8_t> zero(block_, 0);
    // The zeros matter only for their length, since the frame count is taken from the open and
    // nothing is decoded. This is also the trial of the format: if libsndfile refuses it, the
    // result is 0 and Open fails, which keeps the later divisions by pcmPerBlock_ away from zero.
    pcmPerBlock_ = Frames(zero.data(), block_) * pcm_.nBlockAlign;
    return pcmPerBlock_ > 0;
  }

  // A partial block counts for nothing: with 256-byte blocks of 1010 PCM bytes each, 600 source
  // bytes give 2 blocks, so 2020.
  std::size_t PcmBytesFor(std::size_t sourceBytes) override { return sourceBytes / block_ * pcmPerBlock_; }
  std::size_t SourceBytesFor(std::size_t pcmBytes) override {
    // With the same sizes, 1010 PCM bytes need 256 source bytes, and 1011 already need 512.
    return (pcmBytes + pcmPerBlock_ - 1) / pcmPerBlock_ * block_;
  }

  std::size_t Convert(const std::uint8_t* src, std::size_t srcBytes, std::uint8_t* dst, std::size_t dstBytes,
                      std::size_t* used) override {
    // The scarcer side decides. With 256-byte blocks of 1010 PCM bytes, 1000 source bytes hold 3
    // blocks but a 3000-byte destination takes only 2, so 512 bytes are used and 2020 written. The
    // caller must offer the leftover source again.
    std::size_t blocks = std::min(srcBytes / block_, dstBytes / pcmPerBlock_);
    *used = 0;
    if (blocks == 0) return 0;
    Image(src, blocks * block_);
    MemFile m{image_.data(), static_cast<sf_count_t>(image_.size())};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&g_vio, SFM_READ, &info, &m);
    if (sf == nullptr) return 0;
    // This may ask for more frames than the image holds; libsndfile stops at the end of the data.
    sf_count_t want = static_cast<sf_count_t>(dstBytes / pcm_.nBlockAlign);
    sf_count_t got = info.channels == pcm_.nChannels ? sf_readf_short(sf, reinterpret_cast<short*>(dst), want) : 0;
    sf_close(sf);
    *used = blocks * block_;
    return got > 0 ? static_cast<std::size_t>(got) * pcm_.nBlockAlign : 0;
  }

 private:
  // Builds a complete WAVE file in image_, whose storage is reused between calls. Views of the
  // previous image are invalid afterwards.
  void Image(const std::uint8_t* src, std::size_t n) {
    image_.clear();
    image_.insert(image_.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header. For a 20-byte format record and 256 data
    // bytes it is 4 + 8 + 20 + 8 + 256 = 296, in an image of 304 bytes.
    Put32(image_, static_cast<std::uint32_t>(4 + 8 + fmt_.size() + 8 + n + (n & 1)));
    image_.insert(image_.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(image_, static_cast<std::uint32_t>(fmt_.size()));
    image_.insert(image_.end(), fmt_.begin(), fmt_.end());
    image_.insert(image_.end(), {'d', 'a', 't', 'a'});
    Put32(image_, static_cast<std::uint32_t>(n));
    image_.insert(image_.end(), src, src + n);
    // Chunks are padded to an even length; the pad byte counts in the RIFF size but not in the
    // data chunk's own size.
    if (n & 1) image_.push_back(0);
  }

  std::size_t Frames(const std::uint8_t* src, std::size_t n) {
    Image(src, n);
    MemFile m{image_.data(), static_cast<sf_count_t>(image_.size())};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&g_vio, SFM_READ, &info, &m);
    if (sf == nullptr) return 0;
    sf_close(sf);
    return info.channels == pcm_.nChannels && info.frames > 0 ? static_cast<std::size_t>(info.frames) : 0;
  }

  std::vector<std::uint8_t> fmt_;
  std::vector<std::uint8_t> image_;
  std::size_t block_ = 0;
  std::size_t pcmPerBlock_ = 0;
};

}  // namespace

const std::string& AudioDecoderError() { return t_error; }

std::string CheckWaveLayout(std::uint64_t size,
                            const std::function<std::size_t(std::uint64_t, void*, std::size_t)>& read) {
  std::uint8_t head[12];
  // The size is tested first, so a tiny file is never read. The size field inside the RIFF header
  // is not compared with the file; only the chunks are held to the real size.
  if (size < 12 || read(0, head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0)
    return "not a RIFF WAVE file";
  bool haveFormat = false;
  bool haveData = false;
  std::uint64_t pos = 12;
  // Every chunk header is read once and every step moves forward by at
  // least 8 bytes, so the walk ends; a few trailing bytes (less than a
  // chunk header, or the pad byte of the last chunk) are allowed.
  while (pos + 8 <= size) {
    std::uint8_t h[8];
    if (read(pos, h, 8) != 8) return "the file cannot be read at " + std::to_string(pos);
    const std::string id = ChunkName(h);
    const std::uint64_t body = Le32(h + 4);
    // The loop condition guarantees that the subtraction cannot go below zero. In a 100-byte file
    // a chunk at 36 has room for 56 bytes, so a claim of 57 is refused.
    if (body > size - pos - 8) {
      return "chunk \"" + id + "\" at " + std::to_string(pos) + " claims " + std::to_string(body) +
             " bytes, past the end of the " + std::to_string(size) + "-byte file";
    }
    if (std::memcmp(h, "fmt ", 4) == 0) {
      if (haveData) return "the \"fmt \" chunk comes after the \"data\" chunk";
      if (body < 16) return "the \"fmt \" chunk has " + std::to_string(body) + " bytes, fewer than 16";
      haveFormat = true;
    } else if (std::memcmp(h, "data", 4) == 0) {
      if (!haveFormat) return "the \"data\" chunk comes before any \"fmt \" chunk";
      if (haveData) return "a second \"data\" chunk at " + std::to_string(pos);
      haveData = true;
    }
    // An odd body is followed by a pad byte: a 5-byte chunk at 12 puts the next one at 12 + 8 + 5
    // + 1 = 26. If the last chunk lacks its pad, pos lands one past size and the loop simply ends.
    pos += 8 + body + (body & 1);
  }
  if (!haveFormat) return "no \"fmt \" chunk";
  if (!haveData) return "no \"data\" chunk";
  return "";
}

std::string CheckWaveLayout(const std::uint8_t* data, std::size_t bytes) {
  return CheckWaveLayout(bytes, [data, bytes](std::uint64_t at, void* out, std::size_t n) -> std::size_t {
    // This test also keeps bytes - at below from wrapping. A short count tells the walk that the
    // read failed.
    if (at >= bytes) return 0;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, bytes - at));
    std::memcpy(out, data + at, n);
    return n;
  });
}

std::unique_ptr<AudioDecoder> OpenWaveMemory(const std::uint8_t* data, std::size_t bytes) {
  t_error.clear();
  if (data == nullptr || bytes == 0) return nullptr;
  // Only what our own walk accepts reaches libsndfile.
  std::string why = CheckWaveLayout(data, bytes);
  if (!why.empty()) {
    t_error = "WAVE refused: " + why;
    return nullptr;
  }
  auto d = std::make_unique<SndfileDecoder>();
  // The decoder holds only a pointer to data. Unlike OpenAudioFile, a refusal by libsndfile is
  // final here, with no try as MP3.
  if (!d->OpenMemory(data, bytes)) return nullptr;
  return d;
}

std::unique_ptr<AudioDecoder> OpenAudioFile(const char* path) {
  t_error.clear();
  if (path == nullptr || *path == '\0') return nullptr;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return nullptr;
  std::uint8_t magic[4] = {};
  // A file shorter than 4 bytes is not RIFF either and goes to the MP3 opener.
  const bool riff = std::fread(magic, 1, 4, f) == 4 && std::memcmp(magic, "RIFF", 4) == 0;
  std::string why;
  if (riff) {
    // Stays 0 if the length cannot be found, and the walk then refuses the file as too short for a
    // RIFF header.
    std::uint64_t size = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) {
      const long end = std::ftell(f);
      size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    }
    why = CheckWaveLayout(size, [f](std::uint64_t at, void* out, std::size_t n) -> std::size_t {
      // Offsets go through a long, which may have only 32 bits. A chunk header beyond 2 GB
      // therefore counts as unreadable, and the file is refused.
      if (at > 0x7FFFFFFF || std::fseek(f, static_cast<long>(at), SEEK_SET) != 0) return 0;
      return std::fread(out, 1, n, f);
    });
  }
  std::fclose(f);
  if (riff) {
    // A RIFF file is a WAVE file or nothing: one whose chunks do not add up
    // is refused here, never handed to libsndfile (nor taken for MP3).
    if (!why.empty()) {
      t_error = "WAVE refused: " + why;
      return nullptr;
    }
    auto d = std::make_unique<SndfileDecoder>();
    // A sound layout that libsndfile still cannot open, such as one with a codec it lacks, falls
    // through to the MP3 opener below.
    if (d->OpenPath(path)) return d;
  }
  return OpenMp3Path(path);
}

bool DecodeAll(AudioDecoder& decoder, std::unique_ptr<std::uint8_t[]>* out, std::size_t* bytes) {
  // The length the decoder knows from its scan sizes the block once, and the
  // PCM is decoded straight into it. A stream of unknown length, or one that
  // gives more than it said, grows the block by half again (one read past a
  // full block tells the end).
  const std::size_t align = decoder.Format().nBlockAlign != 0 ? decoder.Format().nBlockAlign : 1;
  const std::int64_t frames = decoder.LengthFrames();
  // The spare frame leaves room for the read that finds the end. 1000 frames of 4 bytes make 4004:
  // after 4000 bytes one frame is still free, Read returns 0, and the block never has to grow.
  std::size_t capacity = frames > 0 ? static_cast<std::size_t>(frames) * align + align : 0;
  if (capacity == 0) capacity = 64 * 1024 - (64 * 1024) % align;
  auto block = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
  std::size_t done = 0;
  for (;;) {
    // With less than a frame of room Read would round down to 0 bytes, and a full block would be
    // mistaken for the end.
    if (capacity - done < align) {
      std::size_t grown = capacity + capacity / 2;
      // Kept to whole frames: 4004 grows to 6006, cut to 6004 for 4-byte frames.
      grown -= grown % align;
      auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(grown);
      std::memcpy(bigger.get(), block.get(), done);
      block = std::move(bigger);
      capacity = grown;
    }
    const std::size_t got = decoder.Read(block.get() + done, capacity - done);
    // The end and a decoding error look alike here, so a stream that breaks off midway still
    // yields the PCM decoded before it.
    if (got == 0) break;
    done += got;
  }
  // Nothing was decoded, so *out and *bytes are left as the caller had them.
  if (done == 0) return false;
  *out = std::move(block);
  *bytes = done;
  return true;
}

std::unique_ptr<WaveBlockConverter> OpenWaveBlockConverter(const WAVEFORMATEX* format, std::size_t formatBytes) {
  if (format == nullptr || formatBytes < sizeof(WAVEFORMATEX)) return nullptr;
  switch (format->wFormatTag) {
    case WAVE_FORMAT_MPEGLAYER3:
      // Only the base record is passed on; the MP3 converter does not use the extra format bytes.
      return OpenMp3BlockConverter(*format);
    case WAVE_FORMAT_ADPCM:
    case WAVE_FORMAT_IMA_ADPCM:
    case WAVE_FORMAT_ALAW:
    case WAVE_FORMAT_MULAW:
    case WAVE_FORMAT_GSM610: {
      auto c = std::make_unique<SndfileBlockConverter>();
      if (!c->Open(format, formatBytes)) return nullptr;
      return c;
    }
    default:
      return nullptr;
  }
}
