// Decoders against real tools: sox writes the WAVE files (and decodes them
// for reference), lame encodes the MP3 files and mpg123 decodes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/decode/AudioDecoder.h"
#include "testing/TempGameFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

class DecoderTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_ / name; }
  void Sh(const std::string& cmd) const { ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd; }

  // A short chord with a rising tone, so every block holds something else.
  std::string MakeWave(const std::string& name, const std::string& options, int rate = 22050, int channels = 1) {
    std::string p = Path(name);
    Sh("sox -q -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " " + options + " '" + p +
       "' synth 0.4 sine 300-900 sine 440 vol 0.5");
    return p;
  }
  Bytes SoxRaw(const std::string& file, const std::string& encoding) {
    std::string out = file + ".raw";
    Sh("sox -q '" + file + "' -t raw " + encoding + " '" + out + "'");
    return ReadFile(out);
  }
  static Bytes DecodeFile(const std::string& path, WAVEFORMATEX* format = nullptr) {
    auto d = OpenAudioFile(path.c_str());
    if (!d) return {};
    if (format) *format = d->Format();
    std::unique_ptr<std::uint8_t[]> pcm;
    std::size_t n = 0;
    if (!DecodeAll(*d, &pcm, &n)) return {};
    return Bytes(pcm.get(), pcm.get() + n);
  }

  tove_testing::TempGameFolder folder_{"tove-decode"};
};

// The MPEG Layer-3 wave format record of a stream of 8000 bytes a second.
MPEGLAYER3WAVEFORMAT Mp3WaveFormat(int rate, int channels, WORD blockSize) {
  MPEGLAYER3WAVEFORMAT m{};
  m.wfx = {WAVE_FORMAT_MPEGLAYER3, static_cast<WORD>(channels), static_cast<DWORD>(rate), 8000, 1, 0, 12};
  m.wID = 1;
  m.fdwFlags = 2;
  m.nBlockSize = blockSize;
  m.nFramesPerBlock = 1;
  return m;
}

int MaxDiff16(const Bytes& a, const Bytes& b) {
  int worst = 0;
  for (std::size_t i = 0; i + 1 < std::min(a.size(), b.size()); i += 2) {
    std::int16_t x, y;
    std::memcpy(&x, &a[i], 2);
    std::memcpy(&y, &b[i], 2);
    worst = std::max(worst, std::abs(x - y));
  }
  return worst;
}

TEST_F(DecoderTest, WaveFilesDecodeLikeSox) {
  struct Case {
    const char* name;
    const char* options;
    int channels;
    WORD bits;
    const char* reference;
    int tolerance;
  } cases[] = {
      {"s16.wav", "-b 16 -e signed", 2, 16, "-e signed -b 16", 0},
      {"u8.wav", "-b 8 -e unsigned", 1, 8, "-e unsigned -b 8", 0},
      {"msadpcm.wav", "-e ms-adpcm", 1, 16, "-e signed -b 16", 0},
      {"msadpcm2.wav", "-e ms-adpcm", 2, 16, "-e signed -b 16", 0},
      {"ima.wav", "-e ima-adpcm", 1, 16, "-e signed -b 16", 0},
      {"alaw.wav", "-e a-law", 1, 16, "-e signed -b 16", 0},
      {"mulaw.wav", "-e mu-law", 2, 16, "-e signed -b 16", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = MakeWave(c.name, c.options, 22050, c.channels);
    WAVEFORMATEX f{};
    Bytes ours = DecodeFile(file, &f);
    Bytes ref = SoxRaw(file, c.reference);
    ASSERT_FALSE(ref.empty());
    EXPECT_EQ(f.nChannels, c.channels);
    EXPECT_EQ(f.nSamplesPerSec, 22050u);
    EXPECT_EQ(f.wBitsPerSample, c.bits);
    ASSERT_EQ(ours.size(), ref.size());
    if (c.bits == 8) {
      EXPECT_EQ(ours, ref);
    } else {
      EXPECT_LE(MaxDiff16(ours, ref), c.tolerance);
    }
  }
}

TEST_F(DecoderTest, WaveImageInMemoryDecodesAndSeeks) {
  std::string file = MakeWave("m.wav", "-e ms-adpcm");
  Bytes image = ReadFile(file);
  auto d = OpenWaveMemory(image.data(), image.size());
  ASSERT_TRUE(d);
  Bytes ref = SoxRaw(file, "-e signed -b 16");
  EXPECT_EQ(d->LengthFrames(), static_cast<std::int64_t>(ref.size() / 2));
  ASSERT_TRUE(d->SeekFrame(1000));
  EXPECT_EQ(d->TellFrame(), 1000);
  Bytes part(200);
  ASSERT_EQ(d->Read(part.data(), part.size()), part.size());
  EXPECT_LE(MaxDiff16(part, Bytes(ref.begin() + 2000, ref.begin() + 2200)), 0);
  EXPECT_EQ(d->TellFrame(), 1100);
}

TEST_F(DecoderTest, Mp3DecodesLikeMpg123FromFileAndMemory) {
  std::string wav = MakeWave("src.wav", "-b 16", 44100, 2);
  std::string mp3 = Path("a.mp3");
  Sh("lame --quiet -b 128 '" + wav + "' '" + mp3 + "'");
  Sh("mpg123 -q -s '" + mp3 + "' > '" + mp3 + ".raw'");
  Bytes ref = ReadFile(mp3 + ".raw");
  ASSERT_GT(ref.size(), 10000u);
  WAVEFORMATEX f{};
  Bytes ours = DecodeFile(mp3, &f);
  EXPECT_EQ(f.nSamplesPerSec, 44100u);
  EXPECT_EQ(f.nChannels, 2);
  // The mpg123 program may round a sample one step differently.
  ASSERT_EQ(ours.size(), ref.size());
  EXPECT_LE(MaxDiff16(ours, ref), 1);

  Bytes image = ReadFile(mp3);
  auto d = OpenMp3Memory(image.data(), image.size());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->LengthFrames(), static_cast<std::int64_t>(ref.size() / 4));
  std::unique_ptr<std::uint8_t[]> pcm;
  std::size_t n = 0;
  ASSERT_TRUE(DecodeAll(*d, &pcm, &n));
  EXPECT_EQ(n, ref.size());
  EXPECT_LE(MaxDiff16(Bytes(pcm.get(), pcm.get() + n), ref), 1);
  ASSERT_TRUE(d->SeekFrame(4410));
  Bytes part(400);
  ASSERT_EQ(d->Read(part.data(), part.size()), part.size());
  EXPECT_LE(MaxDiff16(part, Bytes(ref.begin() + 4410 * 4, ref.begin() + 4410 * 4 + 400)), 1);
}

// Decoders one after another, as a sound's header and then its stream are
// read: a decoder of another rate and channel count, or a block converter,
// that comes after one that was closed decodes exactly as mpg123 does, with
// its own format (nothing of the stream before it is left over).
TEST_F(DecoderTest, Mp3DecodersInTurnKeepToTheirOwnStreams) {
  struct Stream {
    int rate, channels;
    Bytes image, ref;
  };
  std::vector<Stream> streams = {{44100, 2, {}, {}}, {22050, 1, {}, {}}, {32000, 2, {}, {}}};
  for (Stream& s : streams) {
    const std::string name = "s" + std::to_string(s.rate) + "-" + std::to_string(s.channels);
    const std::string wav = MakeWave(name + ".wav", "-b 16", s.rate, s.channels);
    const std::string mp3 = Path(name + ".mp3");
    // At its own rate: lame would lower it to suit a low bit rate.
    Sh("lame --quiet -b 128 -t --resample " + std::to_string(s.rate / 1000.0) + " '" + wav + "' '" + mp3 + "'");
    Sh("mpg123 -q -s '" + mp3 + "' > '" + mp3 + ".raw'");
    s.image = ReadFile(mp3);
    s.ref = ReadFile(mp3 + ".raw");
    ASSERT_GT(s.ref.size(), 1000u) << name;
  }
  // Twice round, in memory, with a block converter of the next stream made
  // while this one is open.
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < streams.size(); ++i) {
      const Stream& s = streams[i];
      auto d = OpenMp3Memory(s.image.data(), s.image.size());
      ASSERT_TRUE(d);
      EXPECT_EQ(d->Format().nSamplesPerSec, static_cast<DWORD>(s.rate));
      EXPECT_EQ(d->Format().nChannels, s.channels);
      std::unique_ptr<std::uint8_t[]> pcm;
      std::size_t n = 0;
      ASSERT_TRUE(DecodeAll(*d, &pcm, &n));
      EXPECT_EQ(n, s.ref.size()) << s.rate << " round " << round;
      EXPECT_LE(MaxDiff16(Bytes(pcm.get(), pcm.get() + n), s.ref), 1) << s.rate << " round " << round;

      const Stream& next = streams[(i + 1) % streams.size()];
      const MPEGLAYER3WAVEFORMAT m = Mp3WaveFormat(next.rate, next.channels, 1);
      auto c = OpenWaveBlockConverter(&m.wfx, sizeof m);
      ASSERT_TRUE(c);
      d.reset();  // closed while the converter decodes
      Bytes out(next.ref.size() + 100000);
      std::size_t used = 0, got = 0, at = 0;
      got = c->Convert(next.image.data(), next.image.size(), out.data(), out.size(), &used);
      for (std::size_t more; (more = c->Convert(nullptr, 0, out.data() + got, out.size() - got, &at)) != 0;) got += more;
      EXPECT_EQ(used, next.image.size());
      EXPECT_EQ(got, next.ref.size()) << next.rate << " round " << round;
      EXPECT_LE(MaxDiff16(Bytes(out.begin(), out.begin() + static_cast<long>(got)), next.ref), 1) << next.rate;
    }
  }
}

// DecodeAll sizes its block from the length the decoder reports; a stream
// of unknown length, or one whose length is wrong either way, still gives
// every byte it delivers, in order, and nothing more.
class PatternDecoder : public AudioDecoder {
 public:
  PatternDecoder(std::size_t total, std::int64_t saysFrames) : total_(total), says_(saysFrames) {
    format_.wFormatTag = WAVE_FORMAT_PCM;
    format_.nChannels = 2;
    format_.nSamplesPerSec = 22050;
    format_.wBitsPerSample = 16;
    format_.nBlockAlign = 4;
    format_.nAvgBytesPerSec = 22050 * 4;
  }
  std::int64_t LengthFrames() override { return says_; }
  std::size_t Read(void* dst, std::size_t bytes) override {
    // Uneven pieces, whole frames, as a decoder hands out frame by frame.
    std::size_t n = std::min({bytes - bytes % 4, total_ - at_, std::size_t{4 * 1153}});
    for (std::size_t i = 0; i < n; ++i) static_cast<std::uint8_t*>(dst)[i] = Byte(at_ + i);
    at_ += n;
    return n;
  }
  bool SeekFrame(std::int64_t) override { return false; }
  std::int64_t TellFrame() override { return static_cast<std::int64_t>(at_ / 4); }
  static std::uint8_t Byte(std::size_t i) { return static_cast<std::uint8_t>(i * 7 + (i >> 9)); }

 private:
  std::size_t total_, at_ = 0;
  std::int64_t says_;
};

TEST(DecodeAll, TakesEveryByteWhateverLengthTheDecoderReports) {
  const std::size_t total = 4 * 100003;
  for (std::int64_t says : {std::int64_t{100003}, std::int64_t{-1}, std::int64_t{0}, std::int64_t{1},
                            std::int64_t{50000}, std::int64_t{100002}, std::int64_t{100004}, std::int64_t{400000}}) {
    PatternDecoder d(total, says);
    std::unique_ptr<std::uint8_t[]> pcm;
    std::size_t n = 0;
    ASSERT_TRUE(DecodeAll(d, &pcm, &n)) << says;
    ASSERT_EQ(n, total) << says;
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(pcm[i], PatternDecoder::Byte(i)) << says << " at " << i;
  }
  PatternDecoder empty(0, 10);
  std::unique_ptr<std::uint8_t[]> pcm;
  std::size_t n = 77;
  EXPECT_FALSE(DecodeAll(empty, &pcm, &n));
  EXPECT_EQ(pcm, nullptr);
}

TEST_F(DecoderTest, NotAudioIsRefused) {
  std::string p = Path("junk.wav");
  std::ofstream(p) << "this is not a sound file at all, neither WAVE nor MP3 ...............";
  EXPECT_FALSE(OpenAudioFile(p.c_str()));
  EXPECT_FALSE(OpenAudioFile(Path("missing.wav").c_str()));
  EXPECT_FALSE(OpenAudioFile(""));
  const std::uint8_t junk[] = "RIFF\x10\0\0\0WAVEfmt ";
  EXPECT_FALSE(OpenWaveMemory(junk, sizeof junk));
  EXPECT_FALSE(OpenMp3Memory(nullptr, 0));
}

// Pulls the fmt and data chunks out of a RIFF WAVE image, as a wave reader does.
bool Chunks(const Bytes& image, Bytes* fmt, Bytes* data) {
  std::size_t p = 12;
  while (p + 8 <= image.size()) {
    std::uint32_t n;
    std::memcpy(&n, &image[p + 4], 4);
    std::string id(reinterpret_cast<const char*>(&image[p]), 4);
    if (p + 8 + n > image.size()) n = static_cast<std::uint32_t>(image.size() - p - 8);
    Bytes body(image.begin() + static_cast<long>(p + 8), image.begin() + static_cast<long>(p + 8 + n));
    if (id == "fmt ") *fmt = body;
    if (id == "data") *data = body;
    p += 8 + n + (n & 1);
  }
  return !fmt->empty() && !data->empty();
}

TEST_F(DecoderTest, BlockConverterTurnsCompressedBlocksIntoSoxsPcm) {
  for (const char* enc : {"ms-adpcm", "ima-adpcm", "a-law"}) {
    SCOPED_TRACE(enc);
    std::string file = MakeWave(std::string(enc) + ".wav", std::string("-e ") + enc);
    Bytes fmt, data;
    ASSERT_TRUE(Chunks(ReadFile(file), &fmt, &data));
    auto c = OpenWaveBlockConverter(reinterpret_cast<const WAVEFORMATEX*>(fmt.data()), fmt.size());
    ASSERT_TRUE(c);
    const WAVEFORMATEX* src = reinterpret_cast<const WAVEFORMATEX*>(fmt.data());
    EXPECT_EQ(c->PcmFormat().wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(c->PcmFormat().wBitsPerSample, 16);
    // Round trip of the size questions covers whole blocks.
    std::size_t oneBlock = c->PcmBytesFor(src->nBlockAlign);
    ASSERT_GT(oneBlock, 0u);
    EXPECT_EQ(c->SourceBytesFor(oneBlock), src->nBlockAlign);
    EXPECT_EQ(c->SourceBytesFor(oneBlock + 1), 2u * src->nBlockAlign);
    // Convert in pieces of three blocks, as a streaming reader would.
    Bytes pcm;
    std::size_t at = 0;
    while (at < data.size()) {
      std::size_t piece = std::min<std::size_t>(3 * src->nBlockAlign, data.size() - at);
      Bytes out(c->PcmBytesFor(piece) + oneBlock);
      std::size_t used = 0;
      std::size_t got = c->Convert(&data[at], piece, out.data(), out.size(), &used);
      if (used == 0) break;  // a partial last block
      pcm.insert(pcm.end(), out.begin(), out.begin() + static_cast<long>(got));
      at += used;
    }
    Bytes ref = SoxRaw(file, "-e signed -b 16");
    ASSERT_GE(pcm.size(), ref.size() - oneBlock);
    EXPECT_LE(MaxDiff16(pcm, ref), 0);
  }
}

// A converter fed the image in pieces of `piece` bytes, then drained.
Bytes ConvertInPieces(WaveBlockConverter& c, const Bytes& image, std::size_t piece) {
  Bytes pcm;
  std::size_t at = 0;
  while (at < image.size()) {
    Bytes out(20000);
    std::size_t used = 0;
    std::size_t got = c.Convert(&image[at], std::min(piece, image.size() - at), out.data(), out.size(), &used);
    pcm.insert(pcm.end(), out.begin(), out.begin() + static_cast<long>(got));
    at += used;
  }
  for (;;) {  // what is still decoded inside
    Bytes out(20000);
    std::size_t used = 0;
    std::size_t got = c.Convert(nullptr, 0, out.data(), out.size(), &used);
    if (got == 0) break;
    pcm.insert(pcm.end(), out.begin(), out.begin() + static_cast<long>(got));
  }
  return pcm;
}

// The format record of lame's 64 kbit/s 44.1 kHz mono files made without a
// tag frame (-t): 209-byte blocks, 1393 samples of encoder delay.
MPEGLAYER3WAVEFORMAT LameMono64Format() {
  MPEGLAYER3WAVEFORMAT m = Mp3WaveFormat(44100, 1, 209);
  m.nCodecDelay = 1393;
  return m;
}

// Such a file's image fed to a fresh converter 777 bytes at a time.
Bytes FedLameMono64(const Bytes& image) {
  MPEGLAYER3WAVEFORMAT m = LameMono64Format();
  auto c = OpenWaveBlockConverter(&m.wfx, sizeof m);
  if (!c) {
    ADD_FAILURE() << "no converter for the lame format";
    return {};
  }
  return ConvertInPieces(*c, image, 777);
}

TEST_F(DecoderTest, BlockConverterFeedsMp3InArbitraryPieces) {
  std::string wav = MakeWave("src.wav", "-b 16", 44100, 1);
  std::string mp3 = Path("b.mp3");
  Sh("lame --quiet -b 64 -t '" + wav + "' '" + mp3 + "'");  // -t: no Xing/LAME tag frame
  Sh("mpg123 -q -s '" + mp3 + "' > '" + mp3 + ".raw'");
  Bytes ref = ReadFile(mp3 + ".raw");
  Bytes image = ReadFile(mp3);
  const Bytes pcm = FedLameMono64(image);
  EXPECT_EQ(pcm.size(), ref.size());
  EXPECT_LE(MaxDiff16(pcm, ref), 1);
  MPEGLAYER3WAVEFORMAT m = LameMono64Format();
  EXPECT_FALSE(OpenWaveBlockConverter(&m.wfx, 10));  // a record shorter than its base
  WAVEFORMATEX unknown{0x1234, 1, 8000, 8000, 1, 8, 0};
  EXPECT_FALSE(OpenWaveBlockConverter(&unknown, sizeof unknown));
}

// An ID3v2 tag in front (a long comment: the tag spans many of the pieces
// the converter is fed) is passed over by its size on every way in: the
// sound decodes as the mpg123 program decodes it.
TEST_F(DecoderTest, Mp3BehindALongId3TagDecodesOnEveryWayIn) {
  std::string wav = MakeWave("src.wav", "-b 16", 44100, 1);
  std::string mp3 = Path("tagged.mp3");
  Sh("lame --quiet -b 64 -t --add-id3v2 --pad-id3v2-size 60000 --tt tagged '" + wav + "' '" + mp3 + "'");
  Sh("mpg123 -q -s '" + mp3 + "' > '" + mp3 + ".raw'");
  const Bytes ref = ReadFile(mp3 + ".raw"), image = ReadFile(mp3);
  ASSERT_GT(ref.size(), 10000u);
  ASSERT_GT(image.size(), 60000u);
  ASSERT_EQ(std::string(image.begin(), image.begin() + 3), "ID3");
  WAVEFORMATEX f{};
  const Bytes fromFile = DecodeFile(mp3, &f);
  EXPECT_EQ(fromFile.size(), ref.size());
  EXPECT_LE(MaxDiff16(fromFile, ref), 1);
  auto d = OpenMp3Memory(image.data(), image.size());
  ASSERT_TRUE(d);
  std::unique_ptr<std::uint8_t[]> pcm;
  std::size_t n = 0;
  ASSERT_TRUE(DecodeAll(*d, &pcm, &n));
  EXPECT_EQ(n, ref.size());
  EXPECT_LE(MaxDiff16(Bytes(pcm.get(), pcm.get() + n), ref), 1);
  const Bytes fed = FedLameMono64(image);
  EXPECT_EQ(fed.size(), ref.size());
  EXPECT_LE(MaxDiff16(fed, ref), 1);
}

}  // namespace

namespace {

// A RIFF WAVE image from its chunks (each padded to an even size).
Bytes Riff(const std::vector<std::pair<std::string, Bytes>>& chunks, std::uint32_t extraRiffSize = 0) {
  Bytes body = {'W', 'A', 'V', 'E'};
  for (const auto& [id, b] : chunks) {
    body.insert(body.end(), id.begin(), id.end());
    const std::uint32_t n = static_cast<std::uint32_t>(b.size());
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    body.insert(body.end(), b.begin(), b.end());
    if (n & 1) body.push_back(0);
  }
  Bytes out = {'R', 'I', 'F', 'F'};
  const std::uint32_t n = static_cast<std::uint32_t>(body.size()) + extraRiffSize;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

void SetSize(Bytes& image, std::size_t chunkAt, std::uint32_t size) {
  for (int i = 0; i < 4; ++i) image[chunkAt + 4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
}

}  // namespace

// Our own walk over the chunks stands before libsndfile (which loops for
// ever on some broken sizes): a file whose chunks do not add up is refused
// with the reason, from memory and from a path alike, and never reaches it.
TEST_F(DecoderTest, BrokenChunkLayoutsAreRefusedWithTheReason) {
  const Bytes fmt = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0};  // PCM 8 kHz mono 16 bit
  const Bytes data(400, 0x11);
  Bytes pastEnd = Riff({{"fmt ", fmt}, {"data", data}});
  SetSize(pastEnd, 36, 401);
  Bytes hugeList = Riff({{"fmt ", fmt}, {"LIST", Bytes(4, 'x')}, {"data", data}});
  SetSize(hugeList, 36, 0x7FFFFFF8);
  struct Case {
    const char* name;
    Bytes image;
    const char* reason;
  } cases[] = {
      {"data size past the end", pastEnd, "chunk \"data\" at 36 claims 401 bytes, past the end of the 444-byte file"},
      {"chunk size near 2 GiB", hugeList, "chunk \"LIST\" at 36 claims 2147483640 bytes"},
      {"data before fmt", Riff({{"data", data}, {"fmt ", fmt}}), "the \"data\" chunk comes before any \"fmt \" chunk"},
      {"fmt after data", Riff({{"fmt ", fmt}, {"data", data}, {"fmt ", fmt}}),
       "the \"fmt \" chunk comes after the \"data\" chunk"},
      {"short fmt", Riff({{"fmt ", Bytes(fmt.begin(), fmt.begin() + 14)}, {"data", data}}),
       "the \"fmt \" chunk has 14 bytes, fewer than 16"},
      {"no data", Riff({{"fmt ", fmt}, {"LIST", Bytes(8, 'x')}}), "no \"data\" chunk"},
      {"no fmt", Riff({{"LIST", Bytes(8, 'x')}}), "no \"fmt \" chunk"},
      {"two data chunks", Riff({{"fmt ", fmt}, {"data", data}, {"data", data}}), "a second \"data\" chunk at 444"},
      {"the 88-byte file libsndfile loops on", ReadFile(TOVE_WAVE_CORPUS "/info-chunk-loops-libsndfile.wav"),
       "chunk \"INFO\" at 12 claims 4294967295 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(c.image.size(), 12u);
    EXPECT_EQ(OpenWaveMemory(c.image.data(), c.image.size()), nullptr);
    EXPECT_NE(AudioDecoderError().find(c.reason), std::string::npos) << AudioDecoderError();
    EXPECT_EQ(AudioDecoderError().rfind("WAVE refused: ", 0), 0u);
    const std::string p = Path("broken.wav");
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(c.image.data()),
                                              static_cast<std::streamsize>(c.image.size()));
    EXPECT_EQ(OpenAudioFile(p.c_str()), nullptr);
    EXPECT_NE(AudioDecoderError().find(c.reason), std::string::npos) << AudioDecoderError();
  }
}

// What sox writes, in every encoding the game's files use, and files with
// more chunks around the audio (an odd-sized one with its pad byte, a list
// after the data, a missing last pad byte) pass the walk and decode as sox
// decodes them.
TEST_F(DecoderTest, SoundLayoutsStillDecode) {
  const char* encodings[] = {"-b 16", "-b 8", "-e ms-adpcm", "-e ima-adpcm", "-e a-law", "-e u-law", "-c 2 -b 16"};
  int n = 0;
  for (const char* e : encodings) {
    SCOPED_TRACE(e);
    const std::string p = MakeWave("enc" + std::to_string(n++) + ".wav", e);
    const Bytes image = ReadFile(p);
    EXPECT_EQ(CheckWaveLayout(image.data(), image.size()), "");
    auto d = OpenWaveMemory(image.data(), image.size());
    ASSERT_NE(d, nullptr) << AudioDecoderError();
    EXPECT_EQ(AudioDecoderError(), "");
    const WORD bits = d->Format().wBitsPerSample;
    const Bytes ref = SoxRaw(p, bits == 8 ? "-e unsigned -b 8" : "-e signed -b 16");
    EXPECT_EQ(DecodeFile(p), ref);
  }
  const Bytes pcm = ReadFile(MakeWave("plain.wav", "-b 16"));
  Bytes fmt, data;
  ASSERT_TRUE(Chunks(pcm, &fmt, &data));
  Bytes odd = Riff({{"fmt ", fmt}, {"note", Bytes(5, 'n')}, {"data", data}, {"LIST", Bytes(6, 'l')}});
  Bytes unpadded = Riff({{"fmt ", fmt}, {"data", data}, {"junk", Bytes(3, 'j')}});
  unpadded.pop_back();  // the last chunk's pad byte
  for (const Bytes& image : {odd, unpadded}) {
    EXPECT_EQ(CheckWaveLayout(image.data(), image.size()), "");
    auto d = OpenWaveMemory(image.data(), image.size());
    ASSERT_NE(d, nullptr) << AudioDecoderError();
    std::unique_ptr<std::uint8_t[]> out;
    std::size_t bytes = 0;
    ASSERT_TRUE(DecodeAll(*d, &out, &bytes));
    EXPECT_EQ(Bytes(out.get(), out.get() + bytes), data);
  }
}
