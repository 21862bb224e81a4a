// Whole-file sounds: loading WAVE (PCM and compressed) and MP3 files made
// by sox and lame, heard through the manual output clock and compared with
// the tools' own decoding; the sound interface's rules around it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/sound/Acm.h"
#include "toveSDK/sound/Sound.h"
#include "toveSDK/sound/tests/SoundTestKit.h"
#include "platform/audio/testing/ManualSoundOutput.h"

using namespace tove_sound_test;

namespace {

// Splitting must undo joining: 3723004 ms is 3600000 + 120000 + 3000 + 4, so 1 h 2 min 3 s 4 ms.
// Hours do not wrap into days, so 90000000 ms stays 25 hours.
TEST(SoundBaseTest, MillisecondsSplitIntoTimeAndBack) {
  CSound s;
  struct Case {
    int ms, h, m, sec, milli;
  } cases[] = {{0, 0, 0, 0, 0}, {3723004, 1, 2, 3, 4}, {59999, 0, 0, 59, 999}, {90000000, 25, 0, 0, 0}};
  for (const Case& c : cases) {
    // No case expects -1, so an output that the call leaves unwritten shows up.
    int h = -1, m = -1, sec = -1, milli = -1;
    EXPECT_EQ(s.MsToTime(c.ms, h, m, sec, milli), 0);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(sec, c.sec);
    EXPECT_EQ(milli, c.milli);
    int back = -1;
    EXPECT_EQ(s.TimeToMs(back, c.h, c.m, c.sec, c.milli), 0);
    EXPECT_EQ(back, c.ms);
  }
  // A negative input returns -1 and leaves the outputs as they were: four sevens still add up to
  // 28, and `ms` stays 7.
  int h = 7, m = 7, sec = 7, milli = 7, ms = 7;
  EXPECT_EQ(s.MsToTime(-1, h, m, sec, milli), -1);
  EXPECT_EQ(h + m + sec + milli, 28);
  EXPECT_EQ(s.TimeToMs(ms, 0, -1, 0, 0), -1);
  EXPECT_EQ(s.TimeToMs(ms, 0, 0, 0, -5), -1);
  EXPECT_EQ(ms, 7);
}

class SoundTest : public SoundFolderTest {};

// Loads `file` into a sound, plays it once and returns the left channel of
// what was heard (the whole sound plus a little silence).
std::vector<std::int16_t> PlayOnce(CSound& s, int frames) {
  // The sound must already be loaded. Play only starts it; the samples come from Render, which
  // moves the manual clock on by `frames`.
  EXPECT_EQ(s.Play(), 0);
  return Left(Render(frames));
}

TEST_F(SoundTest, WaveFilesPlayAsSoxDecodesThem) {
  struct Case {
    const char* name;
    const char* options;
    int channels;
    bool eightBit;
  } cases[] = {
      {"pcm16.wav", "-b 16 -e signed", 1, false},  {"pcm16s.wav", "-b 16 -e signed", 2, false},
      {"pcm8.wav", "-b 8 -e unsigned", 1, true},   {"adpcm.wav", "-e ms-adpcm", 1, false},
      {"ima.wav", "-e ima-adpcm", 2, false},       {"ulaw.wav", "-e mu-law", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files are made at the output rate, so no rate conversion comes between the file and the
    // output and samples can be compared one by one.
    Wave(c.name, c.options, kSoundOutputRate, c.channels);
    // The reference: what sox decodes, as 16-bit samples of the left channel.
    Bytes raw = SoxRaw(c.name, "-e signed -b 16");
    auto ref = Samples16(raw);
    std::vector<std::int16_t> left;
    // The raw samples are interleaved, so a step of `c.channels` picks the left one of each frame.
    for (std::size_t i = 0; i < ref.size(); i += c.channels) left.push_back(ref[i]);
    CSound s;
    ASSERT_EQ(s.Load(c.name), 0) << Err.GetLastMessage();
    EXPECT_EQ(s.GetFileName(), c.name);
    // ADPCM converts whole blocks: the last one may hold a little padding.
    EXPECT_GE(s.GetLength(), 299);
    // The file lasts 0.3 s, so 300 ms is the nominal length; 299 allows for rounding down and 330
    // for a padded last block.
    EXPECT_LE(s.GetLength(), 330);
    // The 100 extra frames run past the end, to show that silence follows and that the sound stops
    // by itself.
    auto heard = PlayOnce(s, static_cast<int>(left.size()) + 100);
    for (std::size_t i = 0; i < left.size(); ++i) {
      // 8-bit files are heard as their 8-bit values; sox gives 16 bits.
      const int want = c.eightBit ? (left[i] >> 8) * 256 : left[i];
      ASSERT_EQ(heard[i], want) << i;
    }
    for (std::size_t i = left.size(); i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << i;
    EXPECT_FALSE(s.IsPlaying());
  }
}

TEST_F(SoundTest, Mp3PlaysAsMpg123DecodesIt) {
  Wave("src.wav", "-b 16", 44100, 2, 0.5);
  Sh("lame --quiet -b 128 src.wav song.mp3");
  auto ref = Samples16(Mpg123Raw("song.mp3"));
  CSound s;
  ASSERT_EQ(s.Load("song.mp3"), 0) << Err.GetLastMessage();
  // `ref` holds two samples per frame, so half its size is the frame count: 22050 frames would be
  // 22050 * 1000 / 44100 = 500 ms.
  EXPECT_NEAR(s.GetLength(), static_cast<int>(ref.size() / 2 * 1000 / 44100), 1);
  EXPECT_EQ(s.Play(), 0);
  // Render returns both channels interleaved, the same layout as the decoded stereo reference, so
  // here the whole output is compared and not just the left channel.
  auto heard = Render(static_cast<int>(ref.size() / 2));
  Bytes heardBytes(heard.size() * 2);
  std::memcpy(heardBytes.data(), heard.data(), heardBytes.size());
  EXPECT_LE(MaxDiff(heardBytes, Mpg123Raw("song.mp3")), 1);
}

TEST_F(SoundTest, BrokenFilesFailWithTheirCodeAndText) {
  // Builds a RIFF file in memory from chunk names and bodies. It adds no pad byte, so bodies need
  // an even length to keep the next chunk on an even offset.
  auto riff = [](std::initializer_list<std::pair<const char*, Bytes>> chunks) {
    Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (auto& [id, body] : chunks) {
      b.insert(b.end(), id, id + 4);
      std::uint32_t n = static_cast<std::uint32_t>(body.size());
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
      b.insert(b.end(), body.begin(), body.end());
    }
    // The RIFF size leaves out the first 8 bytes and is known only once all chunks are in, so it
    // is filled in last. With a lone 18-byte format chunk the file has 12 + 8 + 18 = 38 bytes and
    // the field says 30.
    std::uint32_t n = static_cast<std::uint32_t>(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(n >> (8 * i));
    return b;
  };
  // An 18-byte format body for 16-bit mono at 44100 Hz (0xAC44). Only the format tag and the
  // average byte rate vary; 88200 is the consistent rate, 44100 * 2.
  auto fmt = [](std::uint16_t tag, std::uint32_t avg) {
    Bytes f = {static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8), 1, 0, 0x44, 0xAC, 0, 0};
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<std::uint8_t>(avg >> (8 * i)));
    f.insert(f.end(), {2, 0, 16, 0, 0, 0});
    return f;
  };
  Bytes pcm(200, 0);
  WriteFile("text.wav", Bytes(300, 'x'));
  WriteFile("nofmt.wav", riff({{"data", pcm}}));
  WriteFile("nodata.wav", riff({{"fmt ", fmt(1, 88200)}}));
  // Ten bytes are too few for a wave format, so the chunk is present but gives the same code as a
  // missing one.
  WriteFile("shortfmt.wav", riff({{"fmt ", Bytes(10, 1)}, {"data", pcm}}));
  WriteFile("unknown.wav", riff({{"fmt ", fmt(0x1234, 88200)}, {"data", pcm}}));
  WriteFile("zerorate.wav", riff({{"fmt ", fmt(1, 0)}, {"data", pcm}}));
  Bytes truncated = riff({{"fmt ", fmt(1, 88200)}, {"data", pcm}});
  // The last 204 bytes are the 4-byte chunk size and its 200-byte body, so this hits the lowest
  // size byte: 200 becomes 255, 55 more than there is.
  truncated[truncated.size() - 204] = 0xFF;  // data chunk claims more than the file holds
  WriteFile("truncated.wav", truncated);
  ASSERT_EQ(mkfifo("pipe.wav", 0600), 0);  // a pipe where a sound belongs is refused, never waited on
  // Every refusal names the file and the reason.
  struct Case {
    const char* name;
    int code;
    const char* text;
  } cases[] = {
      {"missing.wav", 1, "CSound::Load missing.wavのファイル読み込み時のエラー (ファイルがない)"},
      {"pipe.wav", 1, "CSound::Load pipe.wavのファイル読み込み時のエラー (開けない (not a regular file))"},
      {"text.wav", 3, "CSound::Load text.wav: Waveファイルでない"},
      {"nofmt.wav", 4, "CSound::Load nofmt.wav: fmtチャンクが指定できない"},
      {"shortfmt.wav", 4, "CSound::Load shortfmt.wav: fmtチャンクが指定できない"},
      {"nodata.wav", 5, "CSound::Load nodata.wav: データチャンクに行けない"},
      {"truncated.wav", 5, "CSound::Load truncated.wav: データチャンクに行けない"},
      {"unknown.wav", 6, "CSound::Load unknown.wav: 非対応のWAVE FORMAT"},
      {"zerorate.wav", 6, "CSound::Load zerorate.wav: 非対応のWAVE FORMAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSound s;
    EXPECT_EQ(s.Load(c.name), c.code);
    EXPECT_EQ(Err.GetLastMessage(), c.text);
    // The name stays empty after a failure, so a later Restore has no file to go back to.
    EXPECT_EQ(s.GetFileName(), "");
    // Nothing is playable after a failed load.
    EXPECT_EQ(s.Play(), 1);
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_EQ(s.GetCurrentPos(), -1);
  }
}

TEST_F(SoundTest, EmptyNameReleasesAndLoadsNothing) {
  Wave("a.wav", "-b 16", 22050, 1);
  CSound s;
  ASSERT_EQ(s.Load("a.wav"), 0);
  // Loading an empty name counts as success, but the old buffer is gone: from here on the sound
  // answers like one that never loaded.
  EXPECT_EQ(s.Load(""), 0);
  EXPECT_EQ(s.GetFileName(), "");
  EXPECT_EQ(s.Play(), 1);
  EXPECT_EQ(s.Restore(), 0);  // no name: nothing to load
  EXPECT_EQ(s.SetVolume(0), 1);
  // Volumes are zero or negative, so 1 cannot be mistaken for a real one. The frequency getter
  // uses -1 for the same purpose.
  EXPECT_EQ(s.GetVolume(), 1);
  EXPECT_EQ(s.GetFrequency(), -1);
  EXPECT_EQ(s.SetFrequency(8000), 1);
}

TEST_F(SoundTest, SecondSoundOfAFileSharesItsBufferButPlaysOnItsOwn) {
  Wave("a.wav", "-b 16", kSoundOutputRate, 1);
  CSound first, second;
  ASSERT_EQ(first.Load("a.wav"), 0);
  // The file goes away: the second sound must not need it.
  std::remove("a.wav");
  // This succeeds only because `first` still holds the data under the same name.
  ASSERT_EQ(second.Load("a.wav"), 0);
  EXPECT_EQ(second.GetLength(), first.GetLength());
  first.Play();
  Render(1000);
  second.Play();
  Render(10);
  // Each sound keeps its own position although the samples are shared. At 44100 frames a second,
  // 1010 frames round down to 22 ms and 10 frames to 0.
  EXPECT_EQ(first.GetCurrentPos(), 1010 * 1000 / kSoundOutputRate);
  EXPECT_EQ(second.GetCurrentPos(), 10 * 1000 / kSoundOutputRate);
  // Releasing one sharer must neither stop the other nor take its samples or name away.
  first.Release();
  EXPECT_TRUE(second.IsPlaying());
  EXPECT_EQ(second.GetFileName(), "a.wav");
}

TEST_F(SoundTest, PauseNestsAndStopRewinds) {
  Wave("a.wav", "-b 16", kSoundOutputRate, 1);
  CSound s;
  ASSERT_EQ(s.Load("a.wav"), 0);
  // Pause on a stopped sound does not count.
  EXPECT_EQ(s.Pause(), 0);
  EXPECT_EQ(s.GetPauseCount(), 0);
  s.Play();
  Render(441);
  s.Pause();
  s.Pause();
  EXPECT_EQ(s.GetPauseCount(), 2);
  // Two pauses need two resumes: the first only lowers the count, the second starts the sound
  // again.
  s.Resume();
  EXPECT_FALSE(s.IsPlaying());
  s.Resume();
  EXPECT_TRUE(s.IsPlaying());
  // 441 frames at 44100 a second are 10 ms; the time spent paused adds nothing.
  EXPECT_EQ(s.GetCurrentPos(), 10);  // continues where it stopped
  s.Stop();
  EXPECT_EQ(s.GetCurrentPos(), 0);
  // With no pause outstanding Resume still returns 0, but it does not start a stopped sound.
  EXPECT_EQ(s.Resume(), 0);
  EXPECT_FALSE(s.IsPlaying());
  s.SetLooping(true);
  EXPECT_TRUE(s.IsLooping());
  s.Play();
  Render(kSoundOutputRate / 2);  // longer than the sound: it loops
  EXPECT_TRUE(s.IsPlaying());
  // Positions are in milliseconds. Nothing is rendered before the next line, so the value reads
  // back unchanged.
  EXPECT_EQ(s.SetCurrentPos(100), 0);
  EXPECT_EQ(s.GetCurrentPos(), 100);
}

TEST_F(SoundTest, VolumeAndFrequencyFollowTheirRules) {
  Wave("a.wav", "-b 16", 22050, 1);
  CSound s;
  ASSERT_EQ(s.Load("a.wav"), 0);
  EXPECT_EQ(s.GetVolume(), 0);
  EXPECT_EQ(s.SetVolume(-1500), 0);
  EXPECT_EQ(s.GetVolume(), -1500);
  EXPECT_EQ(s.GetFrequency(), 22050);
  // The limits are 100 and 100000, tested one step outside each. Code 2 means out of range, while
  // 1 is the answer of a sound with nothing loaded.
  EXPECT_EQ(s.SetFrequency(99), 2);
  EXPECT_EQ(s.SetFrequency(100001), 2);
  EXPECT_EQ(s.SetFrequency(44100), 0);
  EXPECT_EQ(s.GetFrequency(), 44100);
  // Zero is no frequency but a request for the file's own rate, here 22050.
  EXPECT_EQ(s.SetFrequency(0), 0);
  EXPECT_EQ(s.GetFrequency(), 22050);
}

TEST_F(SoundTest, LostBuffersComeBackFromTheirFiles) {
  Wave("a.wav", "-b 16", kSoundOutputRate, 1);
  Wave("b.wav", "-b 16", kSoundOutputRate, 1);
  CSound a, b;
  ASSERT_EQ(a.Load("a.wav"), 0);
  ASSERT_EQ(b.Load("b.wav"), 0);
  a.SetLooping(true);
  a.Play();
  ManualSoundOutput().LoseAllBuffers();
  EXPECT_FALSE(a.IsPlaying());
  // Play on a lost buffer reloads it but does not start it.
  EXPECT_EQ(a.Play(), 0);
  EXPECT_FALSE(a.IsPlaying());
  EXPECT_FALSE(a.IsLooping());  // a reload clears the loop flag
  EXPECT_EQ(a.Play(), 0);
  EXPECT_TRUE(a.IsPlaying());
  // Activation of the application (not deactivation) restores every lost
  // sound, so that the next Play starts at once.
  ManualSoundOutput().LoseAllBuffers();
  EXPECT_EQ(GetDirectSound()->WndProc(nullptr, WM_ACTIVATEAPP, 0, 0), 0);
  EXPECT_NE(b.Restore(), 1);  // still lost: Restore has to reload it
  ManualSoundOutput().LoseAllBuffers();
  EXPECT_EQ(GetDirectSound()->WndProc(nullptr, WM_ACTIVATEAPP, 1, 0), 0);
  EXPECT_EQ(b.Play(), 0);
  EXPECT_TRUE(b.IsPlaying());
  auto heard = Left(Render(10));
  auto ref = Samples16(SoxRaw("b.wav", "-e signed -b 16"));
  // Comparing a sample shows that the data came back, not just the playing state. It also shows
  // that `a`, which played before the loss, is not mixed in.
  EXPECT_EQ(heard[5], ref[5]);
}

TEST_F(SoundTest, ReleaseForgetsTheName) {
  Wave("a.wav", "-b 16", 22050, 1);
  CSound s;
  // Open and Close give the same results here as Load and Release.
  ASSERT_EQ(s.Open("a.wav"), 0);
  EXPECT_EQ(s.Close(), 0);
  EXPECT_EQ(s.GetFileName(), "");
  EXPECT_EQ(s.Restore(), 0);
  EXPECT_EQ(s.Play(), 1);
}

TEST_F(SoundTest, TheLastSoundTakesTheDeviceAway) {
  const int before = GetDirectSoundUseCount();
  {
    CSound s;
    // Constructing a sound already takes a share of the device, before any file is loaded.
    EXPECT_EQ(GetDirectSoundUseCount(), before + 1);
    EXPECT_NE(GetDirectSound(), nullptr);
  }
  EXPECT_EQ(GetDirectSoundUseCount(), before);
  // Only when no other sound was alive beforehand was `s` the last one; otherwise the device has
  // to stay open.
  if (before == 0) {
    EXPECT_EQ(GetDirectSound(), nullptr);
    EXPECT_FALSE(IsSoundOutputOpen());
  }
}

// ---- MP3 conversion --------------------------------------------------------

// A frame header: MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, joint stereo.
Bytes Mp3Data(std::size_t bytes) {
  Bytes b(bytes, 0);
  // Frames are 417 bytes apart because 144 * 128000 / 44100 rounds down to 417. The bound keeps a
  // header from being cut off at the end: 1000 bytes get headers at 0, 417 and 834.
  for (std::size_t i = 0; i + 4 <= bytes; i += 417) {
    b[i] = 0xFF;
    b[i + 1] = 0xFB;
    b[i + 2] = 0x90;
    b[i + 3] = 0x44;
  }
  return b;
}

Bytes Id3v2(std::uint8_t major, std::uint8_t flags, std::uint32_t body) {
  Bytes t = {'I', 'D', '3', major, 0, flags};
  // The tag size is stored as four 7-bit bytes, highest first: 300 becomes 0, 0, 2, 44, since 2 *
  // 128 + 44 = 300.
  for (int shift : {21, 14, 7, 0}) t.push_back(static_cast<std::uint8_t>((body >> shift) & 0x7F));
  // The size field counts neither the 10-byte header nor the footer. A footer exists only from
  // version 4 on, so flag 0x10 adds nothing in version 3.
  t.resize(10 + body + ((major > 3 && (flags & 0x10)) ? 10 : 0), 0);
  return t;
}

TEST(AcmTest, BuildsTheMp3FormatFromTheFirstFrame) {
  MPEGLAYER3WAVEFORMAT f{};
  const BYTE header[4] = {0xFF, 0xFB, 0x90, 0x44};
  ASSERT_EQ(CAcm::BuildMp3Format(header, &f), 0);
  EXPECT_EQ(f.wfx.wFormatTag, WAVE_FORMAT_MPEGLAYER3);
  EXPECT_EQ(f.wfx.nChannels, 2);
  EXPECT_EQ(f.wfx.nSamplesPerSec, 44100u);
  // Bytes per second are the bit rate divided by 8: 128000 / 8 = 16000, and 64000 / 8 = 8000 for
  // the mono header below.
  EXPECT_EQ(f.wfx.nAvgBytesPerSec, 16000u);
  EXPECT_EQ(f.wfx.nBlockAlign, 1);
  EXPECT_EQ(f.wfx.cbSize, 12);
  EXPECT_EQ(f.wID, 1);
  EXPECT_EQ(f.fdwFlags, 2u);
  EXPECT_EQ(f.nBlockSize, 417);
  EXPECT_EQ(f.nFramesPerBlock, 1);
  EXPECT_EQ(f.nCodecDelay, 1393);
  const BYTE mono22k[4] = {0xFF, 0xF3, 0x80, 0xC0};  // MPEG-2 Layer III, 64 kbit/s, 22.05 kHz, mono
  ASSERT_EQ(CAcm::BuildMp3Format(mono22k, &f), 0);
  EXPECT_EQ(f.wfx.nChannels, 1);
  EXPECT_EQ(f.wfx.nSamplesPerSec, 22050u);
  EXPECT_EQ(f.wfx.nAvgBytesPerSec, 8000u);
  // In 0xF9 the two layer bits are 00, a reserved value. In 0x9C below, the two sample rate bits
  // are 11, also reserved, and that has a code of its own.
  const BYTE reservedLayer[4] = {0xFF, 0xF9, 0x90, 0x44};
  EXPECT_EQ(CAcm::BuildMp3Format(reservedLayer, &f), 1);
  const BYTE reservedRate[4] = {0xFF, 0xFB, 0x9C, 0x44};
  EXPECT_EQ(CAcm::BuildMp3Format(reservedRate, &f), 2);
}

TEST(AcmTest, Id3v2TagsAreMeasuredWithTheirFooter) {
  EXPECT_EQ(CAcm::Id3v2Size(Id3v2(3, 0x10, 100).data()), 110u);
  EXPECT_EQ(CAcm::Id3v2Size(Id3v2(4, 0x10, 100).data()), 120u);
  // A size above 127 tells 7-bit from 8-bit reading: the latter would give 2 * 256 + 44 = 556
  // instead of 300.
  EXPECT_EQ(CAcm::Id3v2Size(Id3v2(4, 0x00, 300).data()), 310u);
  EXPECT_EQ(CAcm::Id3v2Size(Mp3Data(10).data()), 0u);
}

TEST(AcmTest, OpenRefusesWhatCannotBeMp3) {
  CAcm acm;
  Bytes d = Mp3Data(128);
  // Exactly 128 bytes are still too few, even with a valid frame header at the start.
  EXPECT_EQ(acm.Open(d.data(), 128), 1);
  Bytes notSync = Mp3Data(1000);
  notSync[0] = 0x00;
  EXPECT_EQ(acm.Open(notSync.data(), 1000), 1);
  Bytes layer = Mp3Data(1000);
  layer[1] = 0xF9;
  // Clears the last message, so that the text checked below must come from this Open.
  Err.OutString("");
  EXPECT_EQ(acm.Open(layer.data(), 1000), 1);
  EXPECT_EQ(Err.GetLastMessage(), "CAcm::Open MP3が無効なレイヤ");
  Bytes rate = Mp3Data(1000);
  rate[2] = 0x9C;
  // Open returns 1 here too, although BuildMp3Format tells a bad rate from a bad layer.
  EXPECT_EQ(acm.Open(rate.data(), 1000), 1);
  // A tag that leaves 128 bytes or fewer.
  Bytes tagged = Id3v2(3, 0, 200);
  Bytes tail = Mp3Data(128);
  tagged.insert(tagged.end(), tail.begin(), tail.end());
  // The data is 338 bytes long, but 210 of them are the tag; what counts is the 128 that remain.
  EXPECT_EQ(acm.Open(tagged.data(), static_cast<DWORD>(tagged.size())), 1);
  EXPECT_FALSE(acm.IsOpen());
  EXPECT_EQ(acm.GetDestFormat(), nullptr);
  EXPECT_EQ(acm.GetDestSize(), 0u);
}

// Unlike the AcmTest cases, which work on bytes in memory, these need a folder for the encoder's
// files.
class AcmFileTest : public SoundFolderTest {};

TEST_F(AcmFileTest, TagsBeforeAndAfterTheAudioAreSkipped) {
  Wave("src.wav", "-b 16", 22050, 1, 0.4);
  Sh("lame --quiet -b 32 -t src.wav plain.mp3");
  Bytes plain = ReadFile("plain.mp3");
  Bytes ref = Mpg123Raw("plain.mp3");
  for (auto [major, flags] : {std::pair<int, int>{3, 0}, {4, 0x10}}) {
    SCOPED_TRACE(major);
    // With a 50-byte body the audio starts at byte 60 for version 3 and at byte 70 for version 4
    // with its footer.
    Bytes d = Id3v2(static_cast<std::uint8_t>(major), static_cast<std::uint8_t>(flags), 50);
    d.insert(d.end(), plain.begin(), plain.end());
    // An ID3v1 tag is a fixed 128-byte block at the very end that begins with "TAG".
    Bytes v1(128, ' ');
    v1[0] = 'T';
    v1[1] = 'A';
    v1[2] = 'G';
    d.insert(d.end(), v1.begin(), v1.end());
    CAcm acm;
    ASSERT_EQ(acm.Open(d.data(), static_cast<DWORD>(d.size())), 0);
    EXPECT_EQ(acm.GetMp3Format().wfx.nSamplesPerSec, 22050u);
    EXPECT_EQ(acm.GetDestFormat()->wFormatTag, WAVE_FORMAT_PCM);
    // The sizes must match exactly before the samples are compared, because MaxDiff looks only at
    // the shorter run. Tag bytes taken for audio could change the size.
    ASSERT_EQ(acm.GetDestSize(), ref.size());
    // The caller provides the output buffer, sized by GetDestSize after a successful Open.
    Bytes out(acm.GetDestSize());
    ASSERT_EQ(acm.Convert(out.data()), 0);
    EXPECT_LE(MaxDiff(out, ref), 1);
  }
  CAcm closed;
  EXPECT_EQ(closed.Convert(nullptr), 1);
}

}  // namespace
