// Stream sources, wave file readers and the streaming player. The player is
// heard through the manual output clock: the test renders the output in
// small steps and, whenever a step passes one of the buffer's notification
// points, waits for the streaming thread's refill before going on, so the
// result does not depend on how fast the machine is.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/sound/LongSound.h"
#include "toveSDK/sound/PCMStream.h"
#include "toveSDK/sound/Sound.h"
#include "toveSDK/sound/StreamSound.h"
#include "toveSDK/sound/tests/SoundTestKit.h"
#include "platform/audio/testing/ManualSoundOutput.h"
#include "testing/WaitUntil.h"

using namespace tove_sound_test;
using namespace wendLib;

namespace {

class StreamTest : public SoundFolderTest {};

// Appends a chunk after the data chunk (and fixes the RIFF size): a reader
// must stop at the end of the data.
void AppendChunk(const std::string& file, const char* id, const Bytes& body) {
  Bytes b = ReadFile(file);
  b.insert(b.end(), id, id + 4);
  std::uint32_t n = static_cast<std::uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  b.insert(b.end(), body.begin(), body.end());
  n = static_cast<std::uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(n >> (8 * i));
  WriteFile(file, b);
}

// What mpg123 decodes from the bytes the MP3 reader hands out: the file of
// an untagged MP3 without its first frame's header.
Bytes Mpg123OfReaderData(const std::string& mp3) {
  const Bytes file = ReadFile(mp3);
  WriteFile(mp3 + ".data", Bytes(file.begin() + 4, file.end()));
  std::system(("mpg123 -q -s '" + mp3 + ".data' > '" + mp3 + ".data.raw'").c_str());
  return ReadFile(mp3 + ".data.raw");
}

TEST_F(StreamTest, MmioReaderReadsTheDataChunkOnly) {
  Wave("a.wav", "-b 16", 22050, 2);
  Bytes pcm = SoxRaw("a.wav", "-e signed -b 16");
  AppendChunk("a.wav", "LIST", Bytes(64, 0x55));
  wdMmioFile r;
  ASSERT_TRUE(r.Open("a.wav"));
  ASSERT_NE(r.getWaveFormat(), nullptr);
  EXPECT_EQ(r.getWaveFormat()->nChannels, 2);
  EXPECT_EQ(r.getSize(), pcm.size());
  Bytes all(pcm.size() + 1000);
  EXPECT_EQ(r.read(all.data(), static_cast<DWORD>(all.size())), pcm.size());
  all.resize(pcm.size());
  EXPECT_EQ(all, pcm);
  EXPECT_EQ(r.getPosition(), static_cast<int>(pcm.size()));
  EXPECT_EQ(r.read(all.data(), 10), 0u);
  r.rewind();
  EXPECT_GE(r.seek(100), 0);
  EXPECT_EQ(r.getPosition(), 100);
  EXPECT_EQ(r.seek(-1000), -1);  // not before the data
  EXPECT_TRUE(r.close());
  EXPECT_FALSE(r.close());
  EXPECT_EQ(r.getWaveFormat(), nullptr);
  EXPECT_EQ(r.getPosition(), -1);
}

TEST_F(StreamTest, MmioReaderNamesTheDamagedFile) {
  Wave("a.wav", "-b 16", 22050, 1);
  const Bytes whole = ReadFile("a.wav");
  // RIFF WAVE and then nothing: no format; the format and no data chunk
  // (each RIFF size told to match what is left).
  Bytes noFormat(whole.begin(), whole.begin() + 12);
  noFormat[4] = 4;
  noFormat[5] = noFormat[6] = noFormat[7] = 0;
  Bytes noData(whole.begin(), whole.begin() + 36);
  noData[4] = 28;
  noData[5] = noData[6] = noData[7] = 0;
  struct Case {
    const char* name;
    Bytes bytes;
    const char* text;
  } cases[] = {
      {"nofmt.wav", noFormat, "CSound::LoadWaveFile nofmt.wav: fmtチャンクが指定できない"},
      {"nodata.wav", noData, "CSound::LoadWaveFile nodata.wav: データチャンクに行けない"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.name, c.bytes);
    wdMmioFile r;
    EXPECT_FALSE(r.Open(c.name));
    EXPECT_EQ(Err.GetLastMessage(), c.text);
  }
  wdMmioFile r;
  EXPECT_FALSE(r.Open("missing.wav"));
  EXPECT_EQ(Err.GetLastMessage(), "CSound::LoadWaveFile missing.wav: mmioOpenの失敗");
}

TEST_F(StreamTest, Mp3ReaderDescribesTheFramesBetweenTheTags) {
  Wave("src.wav", "-b 16", 44100, 2);
  Sh("lame --quiet -b 128 --add-id3v2 --tt title --ta artist src.wav tagged.mp3");
  Bytes file = ReadFile("tagged.mp3");
  ASSERT_EQ(file[0], 'I');
  const DWORD tag = ((((file[6] * 128u) + file[7]) * 128 + file[8]) * 128 + file[9]) + 10;
  const bool v1 = std::memcmp(&file[file.size() - 128], "TAG", 3) == 0;
  wdMp3File r;
  ASSERT_TRUE(r.Open("tagged.mp3"));
  const WAVEFORMATEX* f = r.getWaveFormat();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->wFormatTag, WAVE_FORMAT_MPEGLAYER3);
  EXPECT_EQ(f->nSamplesPerSec, 44100u);
  EXPECT_EQ(f->nAvgBytesPerSec, 16000u);
  EXPECT_EQ(r.getWaveFormatBytes(), 30u);
  EXPECT_EQ(r.getSize(), file.size() - tag - 4 - (v1 ? 128 : 0));
  Bytes head(4);
  ASSERT_EQ(r.read(head.data(), 4), 4u);
  ASSERT_EQ(file[tag], 0xFF);
  // The audio starts after the first frame's header.
  EXPECT_TRUE(std::equal(head.begin(), head.end(), file.begin() + tag + 4));
  EXPECT_EQ(r.seek(-100), 0);  // clamped at the start: no underflow
  EXPECT_EQ(r.getPosition(), 0);
  Bytes all(r.getSize() + 500);
  EXPECT_EQ(r.read(all.data(), static_cast<DWORD>(all.size())), r.getSize());
  EXPECT_EQ(r.seek(10), static_cast<int>(r.getSize()));  // clamped at the end
}

TEST_F(StreamTest, Mp3ReaderRefusesWhatItCannotDescribe) {
  Bytes tagOnly = {'I', 'D', '3', 3, 0, 0, 0, 0, 1, 0};  // a 128-byte tag body
  tagOnly.resize(10 + 128 + 100, 0);
  tagOnly[138] = 0xFF;
  tagOnly[139] = 0xFB;
  WriteFile("tagonly.mp3", tagOnly);
  Bytes reservedRate(1000, 0);
  reservedRate[0] = 0xFF;
  reservedRate[1] = 0xFB;
  reservedRate[2] = 0x9C;
  WriteFile("rate.mp3", reservedRate);
  Bytes layer = reservedRate;
  layer[1] = 0xF9;
  layer[2] = 0x90;
  WriteFile("layer.mp3", layer);
  WriteFile("text.mp3", Bytes(1000, 'x'));
  WriteFile("short.mp3", Bytes(128, 0xFF));
  for (const char* name : {"tagonly.mp3", "rate.mp3", "layer.mp3", "text.mp3", "short.mp3", "missing.mp3"}) {
    SCOPED_TRACE(name);
    wdMp3File r;
    EXPECT_FALSE(r.Open(name));
    EXPECT_EQ(r.getWaveFormat(), nullptr);
    EXPECT_FALSE(r.close());
  }
  wdMp3File r;
  r.Open("layer.mp3");
  EXPECT_EQ(Err.GetLastMessage(), "wdMp3File::Open MP3が無効なレイヤ");
}

TEST_F(StreamTest, RawWaveLoopsAndCountsWholeSeconds) {
  Wave("a.wav", "-b 16", 8000, 1, 3.0);
  Bytes pcm = SoxRaw("a.wav", "-e signed -b 16");
  CwdRawWave s;
  ASSERT_TRUE(s.open("a.wav"));
  EXPECT_EQ(s.getLength(), pcm.size());
  EXPECT_EQ(s.getLengthMs(), 3000);
  EXPECT_EQ(s.msToBytes(2500), 2 * 16000);
  EXPECT_EQ(s.bytesToMs(16000), 1000);
  EXPECT_EQ(s.getBytesForSeconds(4), 4u * 16000);
  ASSERT_TRUE(s.setPosition(static_cast<DWORD>(pcm.size() - 100)));
  EXPECT_EQ(s.getPositionMs(), static_cast<int>((pcm.size() - 100) * 1000 / 16000));
  Bytes got(300);
  EXPECT_EQ(s.Read(got.data(), 300), 300u);  // the end, then the beginning
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 100, pcm.end() - 100));
  EXPECT_TRUE(std::equal(got.begin() + 100, got.end(), pcm.begin()));
  EXPECT_TRUE(s.setLoop(false));
  s.setPosition(static_cast<DWORD>(pcm.size() - 100));
  EXPECT_EQ(s.Read(got.data(), 300), 100u);
  EXPECT_EQ(s.Read(nullptr, 300), 0u);
}

TEST_F(StreamTest, EachFileFindsItsSource) {
  Wave("pcm.wav", "-b 16", 22050, 1);
  Wave("adpcm.wav", "-e ms-adpcm", 22050, 1);
  Wave("src.wav", "-b 16", 22050, 1);
  Sh("lame --quiet -b 64 src.wav music.mp3");
  WriteFile("junk.wav", Bytes(500, 'j'));
  std::unique_ptr<IwdPCMstream> pcm(CreatePCMStream("pcm.wav"));
  EXPECT_NE(dynamic_cast<CwdRawWave*>(pcm.get()), nullptr);
  std::unique_ptr<IwdPCMstream> adpcm(CreatePCMStream("adpcm.wav"));
  EXPECT_NE(dynamic_cast<wdDirectShowAudio*>(adpcm.get()), nullptr);
  std::unique_ptr<IwdPCMstream> mp3(CreatePCMStream("music.mp3"));
  EXPECT_NE(dynamic_cast<wdDirectShowAudio*>(mp3.get()), nullptr);
  EXPECT_EQ(CreatePCMStream("junk.wav"), nullptr);
  EXPECT_EQ(CreatePCMStream("missing.wav"), nullptr);
  // The raw source refuses compressed audio without a word.
  Err.OutString("");
  CwdRawWave raw;
  EXPECT_FALSE(raw.open("adpcm.wav"));
  EXPECT_EQ(Err.GetLastMessage(), "");
}

TEST_F(StreamTest, AnOpenedReaderGoesToTheSourceThatTakesIt) {
  // The factory opens a file's wave reader once and offers it to the raw
  // source and then to the converting one: the one that refuses it leaves
  // it whole, the one that takes it reads as if it had opened the file.
  Wave("adpcm.wav", "-e ms-adpcm", 22050, 1, 0.5);
  Wave("pcm.wav", "-b 16", 22050, 1, 0.5);
  struct Case {
    const char* file;
    bool raw;  // the raw source's, else the converting source's
  } cases[] = {{"adpcm.wav", false}, {"pcm.wav", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes ref = SoxRaw(c.file, "-e signed -b 16");
    std::unique_ptr<IwdWaveFileReader> reader(CreateWaveFileReader(c.file));
    ASSERT_TRUE(reader);
    CwdRawWave raw;
    wdACMtoPCM acm;
    IwdPCMstream& taker = c.raw ? static_cast<IwdPCMstream&>(raw) : acm;
    EXPECT_FALSE(c.raw ? acm.open(reader) : raw.open(reader));
    ASSERT_TRUE(reader) << "a refused reader stays with the caller";
    ASSERT_TRUE(c.raw ? raw.open(reader) : acm.open(reader));
    EXPECT_FALSE(reader);
    taker.setLoop(false);
    Bytes all(ref.size() + 4096);
    all.resize(taker.Read(all.data(), static_cast<DWORD>(all.size())));
    ASSERT_GE(all.size(), ref.size());
    EXPECT_TRUE(std::equal(ref.begin(), ref.end(), all.begin()));
  }
}

TEST_F(StreamTest, DecodedSourceLoopsAndEndsEvenWhenEmpty) {
  Wave("src.wav", "-b 16", 22050, 1, 0.5);
  Sh("lame --quiet -b 64 src.wav music.mp3");
  Bytes ref = Mpg123Raw("music.mp3");
  wdDirectShowAudio s;
  ASSERT_TRUE(s.open("music.mp3"));
  EXPECT_EQ(s.getLength(), ref.size());
  EXPECT_EQ(s.getPositionMs(), -1);  // nothing sampled yet
  Bytes got(ref.size() + 1000);
  EXPECT_EQ(s.Read(got.data(), static_cast<DWORD>(ref.size())), ref.size());
  got.resize(ref.size());
  EXPECT_LE(MaxDiff(got, ref), 1);
  EXPECT_EQ(s.Read(got.data(), 1000), 1000u);  // the loop: from the start again
  EXPECT_LE(MaxDiff(Bytes(got.begin(), got.begin() + 1000), ref), 1);
  // An empty looping stream gives nothing and returns.
  Sh("sox -q -n -r 8000 -c 1 -e ms-adpcm empty.wav trim 0 0");
  wdDirectShowAudio e;
  if (e.open("empty.wav")) {
    EXPECT_EQ(e.Read(got.data(), 100), 0u);
  }
}

TEST_F(StreamTest, AcmSourceDeliversSmallReadsAndEndsWithAShortRead) {
  Wave("adpcm.wav", "-e ms-adpcm", 22050, 1, 0.5);
  Bytes ref = SoxRaw("adpcm.wav", "-e signed -b 16");
  wdACMtoPCM s;
  ASSERT_TRUE(s.open("adpcm.wav"));
  ASSERT_NE(s.getFormat(), nullptr);
  EXPECT_EQ(s.getFormat()->wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_GE(s.getLength(), ref.size());
  s.setLoop(false);
  Bytes all;
  Bytes piece(37 * 2);  // far smaller than one decoded block
  for (;;) {
    DWORD n = s.Read(piece.data(), static_cast<DWORD>(piece.size()));
    all.insert(all.end(), piece.begin(), piece.begin() + n);
    if (n < piece.size()) break;
    ASSERT_LT(all.size(), ref.size() * 2) << "the source never ends";
  }
  ASSERT_GE(all.size(), ref.size());
  EXPECT_TRUE(std::equal(ref.begin(), ref.end(), all.begin()));
  // Looping: the read that passes the end goes on from the start.
  s.setLoop(true);
  s.setPosition(0);
  Bytes big(all.size() + 200);
  EXPECT_EQ(s.Read(big.data(), static_cast<DWORD>(big.size())), big.size());
  EXPECT_TRUE(std::equal(ref.begin(), ref.begin() + 200, big.begin() + static_cast<long>(all.size())));
  EXPECT_FALSE(s.open("missing.wav"));
  Wave("pcm.wav", "-b 16", 22050, 1);
  EXPECT_FALSE(s.open("pcm.wav"));  // PCM is the raw source's
}

TEST_F(StreamTest, AcmSourceDecodesMp3ThroughTheMp3Reader) {
  Wave("src.wav", "-b 16", 22050, 1, 0.5);
  Sh("lame --quiet -b 64 -t src.wav plain.mp3");
  Bytes ref = Mpg123OfReaderData("plain.mp3");
  ASSERT_FALSE(ref.empty());
  wdACMtoPCM s;
  ASSERT_TRUE(s.open("plain.mp3"));
  s.setLoop(false);
  Bytes all(ref.size() + 10000);
  DWORD n = s.Read(all.data(), static_cast<DWORD>(all.size()));
  all.resize(n);
  EXPECT_EQ(all.size(), ref.size());
  EXPECT_LE(MaxDiff(all, ref), 1);

  // Looping starts the decoder over: every pass, and a pass after a move
  // back to the start, decodes as the first did (no frame or sample of the
  // pass before is carried into the next).
  s.setLoop(true);
  for (int move = 0; move < 2; ++move) {
    ASSERT_TRUE(s.setPosition(0));
    Bytes twice(2 * ref.size());
    ASSERT_EQ(s.Read(twice.data(), static_cast<DWORD>(twice.size())), twice.size());
    Bytes first(twice.begin(), twice.begin() + static_cast<std::ptrdiff_t>(ref.size()));
    Bytes second(twice.begin() + static_cast<std::ptrdiff_t>(ref.size()), twice.end());
    EXPECT_LE(MaxDiff(first, ref), 1);
    EXPECT_LE(MaxDiff(second, ref), 1);
  }
}

TEST_F(StreamTest, OneAcmSourceReadsFileAfterFileAsFreshSourcesDo) {
  // The player keeps one source per stream and opens file after file on
  // it: nothing of a file (decoded bytes not yet handed out, the decoder's
  // state, the loop's end) may show in the next. Two kinds of file in turn,
  // one left part-read, each checked against the independent decoders.
  Wave("src.wav", "-b 16", 22050, 1, 0.5);
  Sh("lame --quiet -b 64 -t src.wav a.mp3");
  Wave("b.wav", "-e ms-adpcm", 11025, 2, 0.4);
  const Bytes refA = Mpg123OfReaderData("a.mp3");
  const Bytes refB = SoxRaw("b.wav", "-e signed -b 16");
  struct Step {
    const char* file;
    const Bytes* ref;
    DWORD readFirst;  // bytes read before the next file opens; 0 = all of it
  } steps[] = {{"a.mp3", &refA, 0}, {"b.wav", &refB, 0}, {"a.mp3", &refA, 1000}, {"b.wav", &refB, 0},
               {"a.mp3", &refA, 0}};
  wdACMtoPCM reused;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.file);
    ASSERT_TRUE(reused.open(step.file));
    wdACMtoPCM fresh;
    ASSERT_TRUE(fresh.open(step.file));
    ASSERT_NE(reused.getFormat(), nullptr);
    EXPECT_EQ(std::memcmp(reused.getFormat(), fresh.getFormat(), sizeof(WAVEFORMATEX)), 0);
    EXPECT_EQ(reused.getLength(), fresh.getLength());
    reused.setLoop(false);
    fresh.setLoop(false);
    const std::size_t wanted = step.readFirst != 0 ? step.readFirst : step.ref->size() + 8192;
    Bytes got(wanted), want(wanted);
    got.resize(reused.Read(got.data(), static_cast<DWORD>(got.size())));
    want.resize(fresh.Read(want.data(), static_cast<DWORD>(want.size())));
    EXPECT_EQ(got, want);
    if (step.readFirst == 0) {
      ASSERT_GE(got.size(), step.ref->size());
      EXPECT_LE(MaxDiff(Bytes(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(step.ref->size())), *step.ref),
                1);
    }
  }
  // Closed on an empty reader, it gives nothing until the next file.
  std::unique_ptr<IwdWaveFileReader> none;
  EXPECT_FALSE(reused.open(none));
  Bytes buf(100);
  EXPECT_EQ(reused.getFormat(), nullptr);
  EXPECT_EQ(reused.Read(buf.data(), 100), 0u);
}

// ---- the player ----------------------------------------------------------------

// Drives the manual clock for one player whose stream plays at the output
// rate (one output frame is one buffer frame).
class PlayerClock {
 public:
  PlayerClock(wdLongSound& player, DWORD frameBytes, DWORD bufferBytes)
      : player_(player), frameBytes_(frameBytes), size_(bufferBytes), seen_(player.getRefillCount()) {
    for (int i = 1; i <= 4; ++i) points_.push_back(i == 4 ? size_ - 1 : size_ * i / 4);
  }

  // Waits (bounded) until the streaming thread has done `count` refills.
  bool WaitRefills(int count) {
    return tove_testing::WaitUntil(
        [&] { return player_.getRefillCount() >= count || player_.hasThreadEnded(); }, tove_testing::kEventLimit,
        std::chrono::milliseconds(1));
  }

  // After play/resume: the thread's first refill has run and it waits. The
  // clock counts every refill it has waited for, so a refill that came
  // before the test got here is not waited for twice.
  void Started() { Resumed(0); }
  void Resumed(DWORD position) {
    position_ = position;
    ASSERT_TRUE(Next());
  }

  // Renders `frames`, in steps that pass at most one notification point,
  // waiting for the refill each passed point wakes. Returns the left channel.
  // `stepFrames` of 0 takes steps of 2048; otherwise steps of varied sizes
  // up to that, with a pause after each (a slow, uneven consumer).
  std::vector<std::int16_t> Play(int frames, int stepFrames = 0) {
    std::vector<std::int16_t> heard;
    unsigned turn = 0;
    while (frames > 0) {
      int step = std::min(frames, 2048);
      if (stepFrames > 0) {
        step = std::min(frames, 1 + static_cast<int>((++turn * 2654435761u) % static_cast<unsigned>(stepFrames)));
        std::this_thread::sleep_for(std::chrono::microseconds(turn % 7 * 300));
      }
      const DWORD from = position_;
      auto out = Render(step);
      for (int i = 0; i < step; ++i) heard.push_back(out[2 * i]);
      position_ = static_cast<DWORD>((static_cast<std::uint64_t>(position_) + step * frameBytes_) % size_);
      if (Passed(from, position_)) {
        EXPECT_TRUE(Next());
      }
      frames -= step;
    }
    return heard;
  }

 private:
  bool Passed(DWORD from, DWORD to) const {
    for (DWORD p : points_) {
      if (from <= to ? (p >= from && p < to) : (p >= from || p < to)) return true;
    }
    return false;
  }

  // Waits for the refill after the last one counted.
  bool Next() {
    const bool ok = WaitRefills(seen_ + 1);
    seen_ = player_.getRefillCount();
    return ok;
  }

  wdLongSound& player_;
  DWORD frameBytes_;
  DWORD size_;
  int seen_;
  DWORD position_ = 0;
  std::vector<DWORD> points_;
};

class PlayerTest : public SoundFolderTest {
 protected:
  // A mono 16-bit stream at the output rate, `seconds` long.
  std::vector<std::int16_t> Music(const char* name, double seconds) {
    Wave(name, "-b 16", kSoundOutputRate, 1, seconds);
    return Samples16(SoxRaw(name, "-e signed -b 16"));
  }
  static constexpr DWORD kBuffer = 4 * kSoundOutputRate * 2;
};

// A non-looping stream is heard to its last sample, once, then silence, and
// its thread ends by itself: longer than the buffer, heard by a slow and
// uneven consumer, or ending inside the buffer's first filling.
TEST_F(PlayerTest, NonLoopingStreamsPlayToTheirLastSampleThenSilence) {
  struct Case {
    const char* what;
    double seconds;
    int frames;      // rendered in all
    int stepFrames;  // 0: even steps; else uneven steps up to this, with pauses
  } cases[] = {
      {"longer than the buffer", 5.5, kSoundOutputRate * 8, 0},
      {"a slow, uneven consumer", 4.5, kSoundOutputRate * 6, 2000},
      {"ending inside the prefill", 1.2, kSoundOutputRate * 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto music = Music("a.wav", c.seconds);
    wdLongSound player;
    PlayerClock clock(player, 2, kBuffer);
    ASSERT_TRUE(player.playFile("a.wav", false));
    clock.Started();
    auto heard = clock.Play(c.frames, c.stepFrames);
    ASSERT_GT(heard.size(), music.size());
    for (std::size_t i = 0; i < music.size(); ++i) ASSERT_EQ(heard[i], music[i]) << i;
    for (std::size_t i = music.size(); i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << i;
    EXPECT_TRUE(clock.WaitRefills(1 << 30));  // the thread has ended by itself
    EXPECT_FALSE(player.isPlaying());
  }
}

TEST_F(PlayerTest, LoopingStreamWrapsAndThePositionStartsOverEachPass) {
  auto music = Music("a.wav", 2.5);
  CStreamSound sound(new wdLongSound, true);
  auto& player = *static_cast<wdLongSound*>(sound.GetPlayer());
  PlayerClock clock(player, 2, kBuffer);
  ASSERT_EQ(sound.Open("a.wav"), 0);
  sound.SetLooping(true);
  ASSERT_EQ(sound.Play(), 1);
  clock.Started();
  EXPECT_EQ(sound.GetLength(), 2500);
  std::size_t at = 0;
  for (int second = 1; second <= 7; ++second) {
    auto heard = clock.Play(kSoundOutputRate);
    for (std::size_t i = 0; i < heard.size(); ++i, ++at) ASSERT_EQ(heard[i], music[at % music.size()]) << at;
    // Right after a refill every written byte not yet played is known exactly.
    if (second >= 2) {
      EXPECT_EQ(player.getPlayedBytes(), (at * 2) % (music.size() * 2)) << second;
      EXPECT_EQ(sound.GetCurrentPos(), static_cast<int>(((at % music.size()) * 1000 + 22050) / 44100)) << second;
    }
  }
  EXPECT_TRUE(sound.IsPlaying());
}

TEST_F(PlayerTest, StopIsImmediateAndResumeContinues) {
  auto music = Music("a.wav", 3.0);
  wdLongSound player;
  PlayerClock clock(player, 2, kBuffer);
  ASSERT_TRUE(player.playFile("a.wav", true));
  clock.Started();
  auto first = clock.Play(kSoundOutputRate * 3 / 2);
  // The thread sleeps until the next notification, which never comes while
  // nothing is rendered: stop must wake it rather than wait for one. (The
  // bound only keeps a loaded machine from failing the test.)
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(player.stop());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_FALSE(player.isPlaying());
  auto quiet = Left(Render(1000));
  EXPECT_EQ(quiet, std::vector<std::int16_t>(1000, 0));
  const DWORD kept = static_cast<DWORD>(first.size() * 2 % kBuffer);
  ASSERT_TRUE(player.resume());
  clock.Resumed(kept);
  auto more = clock.Play(kSoundOutputRate * 2);
  for (std::size_t i = 0; i < more.size(); ++i)
    ASSERT_EQ(more[i], music[(first.size() + i) % music.size()]) << i;
  // play starts over from the beginning.
  ASSERT_TRUE(player.play());
  clock.Started();
  auto again = clock.Play(1000);
  for (std::size_t i = 0; i < again.size(); ++i) ASSERT_EQ(again[i], music[i]) << i;
}

TEST_F(PlayerTest, SetCurrentPosMovesToWholeSeconds) {
  auto music = Music("a.wav", 4.5);
  wdLongSound player;
  PlayerClock clock(player, 2, kBuffer);
  ASSERT_TRUE(player.playFile("a.wav", true));
  clock.Started();
  clock.Play(kSoundOutputRate / 2);
  ASSERT_EQ(player.setCurrentPos(2700), 0);  // whole seconds: from 2 s
  clock.Resumed(0);
  auto heard = clock.Play(kSoundOutputRate);
  for (std::size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], music[2 * kSoundOutputRate + i]) << i;
  EXPECT_EQ(player.getPlayedBytes(), static_cast<DWORD>(3 * kSoundOutputRate * 2));
  EXPECT_EQ(player.getLength(), 4500);
}

// The position in milliseconds is the decoder's position less what is
// written but not yet heard: it follows what was heard (within a
// millisecond of rounding), holds while stopped, goes on after resume, and
// stays at the end once a non-looping stream has played out.
TEST_F(PlayerTest, CurrentPosIsWhatWasHeard) {
  Music("a.wav", 5.5);
  wdLongSound player;
  EXPECT_EQ(player.getCurrentPos(), -1);  // no buffer before a file plays
  PlayerClock clock(player, 2, kBuffer);
  ASSERT_TRUE(player.playFile("a.wav", false));
  clock.Started();
  auto heardMs = [](std::size_t frames) { return frames * 1000.0 / kSoundOutputRate; };
  std::size_t at = 0;
  for (int step : {kSoundOutputRate / 3, kSoundOutputRate, kSoundOutputRate * 5 / 4}) {
    at += clock.Play(step).size();
    EXPECT_NEAR(player.getCurrentPos(), heardMs(at), 1.0) << "after " << at << " frames";
  }
  ASSERT_TRUE(player.stop());
  Render(kSoundOutputRate / 2);  // nothing plays while stopped
  EXPECT_NEAR(player.getCurrentPos(), heardMs(at), 1.0) << "stopped";
  ASSERT_TRUE(player.resume());
  clock.Resumed(static_cast<DWORD>(at * 2 % kBuffer));
  at += clock.Play(kSoundOutputRate).size();
  EXPECT_NEAR(player.getCurrentPos(), heardMs(at), 1.0) << "resumed";
  clock.Play(kSoundOutputRate * 5);
  EXPECT_TRUE(clock.WaitRefills(1 << 30));  // the thread ended by itself
  EXPECT_EQ(player.getCurrentPos(), 5500);
}

TEST_F(PlayerTest, PollingWithoutNotificationsStillPlaysEverySample) {
  auto music = Music("a.wav", 2.0);
  wdLongSound player;
  player.useNotification(false);
  ASSERT_TRUE(player.playFile("a.wav", false));
  std::vector<std::int16_t> heard;
  auto until = std::chrono::steady_clock::now() + tove_testing::kEventLimit;
  while (heard.size() < music.size() + kSoundOutputRate && std::chrono::steady_clock::now() < until) {
    // Two polls after each step: the second one saw the whole step.
    const int before = player.getRefillCount();
    while (player.getRefillCount() < before + 2 && !player.hasThreadEnded()) std::this_thread::yield();
    auto out = Left(Render(kSoundOutputRate / 4));
    heard.insert(heard.end(), out.begin(), out.end());
  }
  for (std::size_t i = 0; i < music.size(); ++i) ASSERT_EQ(heard[i], music[i]) << i;
  for (std::size_t i = music.size(); i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << i;
}

TEST_F(PlayerTest, UnplayableFilesLeaveThePlayerEmpty) {
  WriteFile("junk.wav", Bytes(300, 'x'));
  wdLongSound player;
  EXPECT_FALSE(player.playFile("junk.wav", true));
  EXPECT_FALSE(player.playFile("", true));
  EXPECT_EQ(player.getFormat(), nullptr);
  EXPECT_EQ(player.getLength(), -1);
  EXPECT_EQ(player.setCurrentPos(0), -1);
  EXPECT_FALSE(player.play());
  EXPECT_FALSE(player.stop());
  EXPECT_EQ(player.getVolume(), 1);
  EXPECT_EQ(player.getFrequency(), -1);
  CStreamSound sound;
  sound.Open("junk.wav");
  EXPECT_EQ(sound.Play(), 0);
  EXPECT_EQ(sound.GetCurrentPos(), -1);
}

TEST_F(PlayerTest, VolumeGoesToTheBufferAndFrequencyIsNotOffered) {
  Music("a.wav", 1.0);
  wdLongSound player;
  PlayerClock clock(player, 2, kBuffer);
  ASSERT_TRUE(player.playFile("a.wav", true));
  clock.Started();
  EXPECT_EQ(player.setVolume(-2000), 0);
  EXPECT_EQ(player.getVolume(), -2000);
  EXPECT_EQ(player.getFrequency(), -2);  // the stream buffer has no frequency control
  EXPECT_EQ(player.setFrequency(22050), 2);
  EXPECT_EQ(player.setFrequency(50), 2);
}

}  // namespace

namespace {

TEST_F(PlayerTest, LostBufferIsRestoredAndTheStreamPlaysOn) {
  auto music = Music("a.wav", 3.0);
  Wave("effect.wav", "-b 16", 22050, 1);
  CSound effect;
  ASSERT_EQ(effect.Load("effect.wav"), 0);
  wdLongSound player;
  PlayerClock clock(player, 2, kBuffer);
  ASSERT_TRUE(player.playFile("a.wav", true));
  clock.Started();
  clock.Play(kSoundOutputRate);
  const int before = player.getRefillCount();
  ManualSoundOutput().LoseAllBuffers();  // the stop of the lost buffer wakes the thread
  ASSERT_TRUE(clock.WaitRefills(before + 1));
  EXPECT_TRUE(player.isPlaying());
  // The stream goes on: what is heard now is a stretch of the music.
  auto heard = Left(Render(2000));
  std::size_t at = 0;
  while (at + 50 <= music.size() && !std::equal(heard.begin(), heard.begin() + 50, music.begin() + static_cast<long>(at)))
    ++at;
  ASSERT_LE(at + 50, music.size());
  for (std::size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], music[(at + i) % music.size()]) << i;
  // The effects came back with it.
  EXPECT_EQ(effect.Play(), 0);
  EXPECT_TRUE(effect.IsPlaying());
}

}  // namespace
