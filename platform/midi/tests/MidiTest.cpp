// Standard MIDI Files: timing across tempo changes, broken files, and songs
// rendered through the sequencer into the manual output clock.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/SoundOutput.h"
#include "platform/midi/MidiSequencer.h"
#include "platform/midi/MidiSong.h"
#include "platform/audio/testing/ManualSoundOutput.h"
#include "testing/TempGameFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Be(Bytes& b, std::uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Vlq(Bytes& b, std::uint32_t v) {
  std::uint8_t tmp[5];
  int n = 0;
  tmp[n++] = v & 0x7F;
  while (v >>= 7) tmp[n++] = static_cast<std::uint8_t>(0x80 | (v & 0x7F));
  while (n) b.push_back(tmp[--n]);
}
Bytes Track(const Bytes& events) {
  Bytes t = {'M', 'T', 'r', 'k'};
  Be(t, static_cast<std::uint32_t>(events.size()), 4);
  t.insert(t.end(), events.begin(), events.end());
  return t;
}
Bytes Smf(int format, const std::vector<Bytes>& tracks, std::uint16_t division) {
  Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  Be(b, static_cast<std::uint32_t>(format), 2);
  Be(b, static_cast<std::uint32_t>(tracks.size()), 2);
  Be(b, division, 2);
  for (const Bytes& t : tracks) {
    Bytes tr = Track(t);
    b.insert(b.end(), tr.begin(), tr.end());
  }
  return b;
}

// 480 ticks a beat; 120 bpm, then from tick 960 (1 s) 240 bpm; the song
// ends at tick 1920 (1.5 s). The tune: A4 on a flute from 0.5 s to 1.0 s and
// again from 1.25 s to 1.5 s, with running status.
Bytes Song() {
  Bytes conductor;
  Vlq(conductor, 0);
  conductor.insert(conductor.end(), {0xFF, 0x51, 3, 0x07, 0xA1, 0x20});  // 500000 us a beat
  Vlq(conductor, 960);
  conductor.insert(conductor.end(), {0xFF, 0x51, 3, 0x03, 0xD0, 0x90});  // 250000 us a beat
  Vlq(conductor, 960);
  conductor.insert(conductor.end(), {0xFF, 0x2F, 0});
  Bytes tune;
  Vlq(tune, 0);
  tune.insert(tune.end(), {0xC0, 73});  // flute
  Vlq(tune, 480);
  tune.insert(tune.end(), {0x90, 69, 100});
  Vlq(tune, 480);
  tune.insert(tune.end(), {69, 0});  // running status: note off by velocity 0
  Vlq(tune, 480);
  tune.insert(tune.end(), {69, 90});
  Vlq(tune, 479);
  tune.insert(tune.end(), {0x80, 69, 0});
  Vlq(tune, 1);
  tune.insert(tune.end(), {0xFF, 0x2F, 0});
  return Smf(1, {conductor, tune}, 480);
}

TEST(MidiSongTest, TimesFollowEveryTempoChange) {
  Bytes smf = Song();
  MidiSong song;
  ASSERT_TRUE(song.Parse(smf.data(), smf.size())) << song.error();
  EXPECT_EQ(song.format(), 1);
  EXPECT_EQ(song.tracks(), 2);
  EXPECT_EQ(song.lengthUs(), 1500000);
  const auto& ev = song.events();
  ASSERT_EQ(ev.size(), 5u);
  EXPECT_EQ(ev[0].status, 0xC0);
  EXPECT_EQ(ev[1].timeUs, 500000);
  EXPECT_EQ(ev[1].data1, 69);
  EXPECT_EQ(ev[2].timeUs, 1000000);
  EXPECT_EQ(ev[2].status, 0x90);
  EXPECT_EQ(ev[2].data2, 0);
  EXPECT_EQ(ev[3].timeUs, 1250000);
  EXPECT_EQ(ev[4].timeUs, 1499479);  // 479 ticks of 250000/480 us after 1.25 s
}

TEST(MidiSongTest, SmpteTimeAndSystemExclusive) {
  Bytes t;
  Vlq(t, 0);
  t.insert(t.end(), {0xF0, 5, 0x7E, 0x7F, 0x09, 0x01, 0xF7});  // GM on
  Vlq(t, 250);
  t.insert(t.end(), {0x91, 60, 64});
  Vlq(t, 0);
  t.insert(t.end(), {0xFF, 0x2F, 0});
  // 25 frames a second of 40 ticks: one tick a millisecond.
  Bytes smf = Smf(0, {t}, static_cast<std::uint16_t>((static_cast<std::uint8_t>(-25) << 8) | 40));
  MidiSong song;
  ASSERT_TRUE(song.Parse(smf.data(), smf.size())) << song.error();
  ASSERT_EQ(song.events().size(), 2u);
  EXPECT_EQ(song.events()[0].status, 0xF0);
  EXPECT_EQ(song.events()[0].sysexLength, 5u);
  EXPECT_EQ(song.sysex()[song.events()[0].sysexOffset], 0x7E);
  EXPECT_EQ(song.events()[1].timeUs, 250000);
  EXPECT_EQ(song.lengthUs(), 250000);
}

TEST(MidiSongTest, BrokenFilesAreRefused) {
  Bytes good = Song();
  std::vector<Bytes> bad = {
      {},
      Bytes(good.begin(), good.begin() + 10),
      {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 1, 0, 1, 1, 0xE0},
      Smf(3, {{0, 0xFF, 0x2F, 0}}, 480),
      Smf(0, {{0, 0xFF, 0x2F, 0}}, 0),
      Smf(0, {}, 480),
  };
  Bytes longTrack = Smf(0, {{0, 0x90, 60, 64}}, 480);
  longTrack[21] = 0x7F;  // track length far past the file
  bad.push_back(longTrack);
  for (std::size_t i = 0; i < bad.size(); ++i) {
    MidiSong song;
    EXPECT_FALSE(song.Parse(bad[i].data(), bad[i].size())) << i;
    EXPECT_FALSE(song.error().empty()) << i;
  }
  // A file cut after its conductor track: the header declares the tune
  // track it lost. It once parsed as a long song without a note.
  Bytes cut = Song();
  cut.resize(22 + ((cut[18] << 24) | (cut[19] << 16) | (cut[20] << 8) | cut[21]));  // header, conductor track
  MidiSong truncated;
  EXPECT_FALSE(truncated.Parse(cut.data(), cut.size()));
  EXPECT_EQ(truncated.error(), "the file holds 1 of the 2 tracks its header declares");
  // Data bytes without any status end the track, not the song.
  MidiSong song;
  Bytes stray = Smf(0, {{0, 60, 64, 10, 0x90, 60, 64}}, 480);
  EXPECT_TRUE(song.Parse(stray.data(), stray.size()));
  EXPECT_TRUE(song.events().empty());
}

class SequencerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSoundOutputBackend(&ManualSoundOutput());
    SetMidiSoundFont("");
    std::string name = tove_testing::TemporaryPath("tove-midi-XXXXXX");
    int fd = mkstemp(name.data());
    ASSERT_GE(fd, 0);
    Bytes smf = Song();
    ASSERT_EQ(write(fd, smf.data(), smf.size()), static_cast<ssize_t>(smf.size()));
    close(fd);
    path_ = name;
    if (!IsMidiOutputAvailable()) GTEST_SKIP() << "no General MIDI sound font";
  }
  void TearDown() override { std::remove(path_.c_str()); }

  static std::vector<float> RenderLeft(int frames) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    EXPECT_TRUE(ManualSoundOutput().Render(out.data(), frames));
    std::vector<float> l(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) l[static_cast<std::size_t>(i)] = out[static_cast<std::size_t>(2 * i)];
    return l;
  }
  static double Rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += s[i] * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
  }

  std::string path_;
};

TEST_F(SequencerTest, PlaysTheNotesAtTheirTimesAndTellsTheEnd) {
  MidiSequencer seq;
  ASSERT_EQ(seq.Open(path_.c_str()), 0);
  EXPECT_GT(seq.DeviceId(), 0);
  EXPECT_EQ(seq.LengthMs(), 1500);
  std::atomic<int> ends{0};
  ASSERT_TRUE(seq.Play(0, [&] { ++ends; }));
  auto s = RenderLeft(kSoundOutputRate * 2);
  const std::size_t ms = kSoundOutputRate / 1000;
  EXPECT_EQ(Rms(s, 0, 495 * ms), 0.0);                   // nothing before the first note
  EXPECT_GT(Rms(s, 600 * ms, 950 * ms), 300.0);          // the note sounds
  EXPECT_GT(Rms(s, 1300 * ms, 1480 * ms), 300.0);        // the second note, after the tempo change
  // Pitch: A4 is 440 Hz. The lag (300 to 600 Hz) at which the note best
  // matches itself gives its period.
  int bestLag = 0;
  double best = -1e300;
  for (int lag = kSoundOutputRate / 600; lag <= kSoundOutputRate / 300; ++lag) {
    double sum = 0;
    for (std::size_t i = 650 * ms; i < 900 * ms; ++i) sum += s[i] * s[i + static_cast<std::size_t>(lag)];
    if (sum > best) {
      best = sum;
      bestLag = lag;
    }
  }
  EXPECT_NEAR(static_cast<double>(kSoundOutputRate) / bestLag, 440.0, 10.0);
  EXPECT_EQ(ends.load(), 1);
  EXPECT_FALSE(seq.IsPlaying());
  EXPECT_EQ(seq.PositionMs(), 1500);
}

TEST_F(SequencerTest, PositionSeekAndStop) {
  MidiSequencer seq;
  ASSERT_EQ(seq.Open(path_.c_str()), 0);
  std::atomic<int> ends{0};
  ASSERT_TRUE(seq.Play(1000, [&] { ++ends; }));
  EXPECT_EQ(seq.PositionMs(), 1000);
  RenderLeft(441);
  EXPECT_EQ(seq.PositionMs(), 1010);
  seq.Stop();
  RenderLeft(4410);
  EXPECT_EQ(seq.PositionMs(), 1010);  // a stop keeps the position
  EXPECT_TRUE(seq.Seek(200));
  EXPECT_EQ(seq.PositionMs(), 200);
  EXPECT_TRUE(seq.Seek(99999));
  EXPECT_EQ(seq.PositionMs(), 1500);
  // From the middle of the first note's time: the flute program is set
  // again, the note itself is not replayed.
  ASSERT_TRUE(seq.Play(700, [&] { ++ends; }));
  auto s = RenderLeft(kSoundOutputRate / 4);
  EXPECT_LT(Rms(s, s.size() / 2, s.size()), 1.0);
  EXPECT_EQ(ends.load(), 0);
}

TEST_F(SequencerTest, AnotherSequencerTakesThePortWithoutAnEnd) {
  MidiSequencer a, b;
  ASSERT_EQ(a.Open(path_.c_str()), 0);
  ASSERT_EQ(b.Open(path_.c_str()), 0);
  EXPECT_NE(a.DeviceId(), b.DeviceId());
  std::atomic<int> endsA{0}, endsB{0};
  a.Play(0, [&] { ++endsA; });
  RenderLeft(4410);
  b.Play(0, [&] { ++endsB; });
  EXPECT_FALSE(a.IsPlaying());
  RenderLeft(kSoundOutputRate * 2);
  EXPECT_EQ(endsA.load(), 0);
  EXPECT_EQ(endsB.load(), 1);
  a.Close();
  EXPECT_FALSE(a.IsOpen());
  EXPECT_EQ(a.PositionMs(), -1);
  EXPECT_FALSE(a.Play(0, nullptr));
}

TEST(SequencerSetupTest, MissingFilesAndSoundFonts) {
  SetSoundOutputBackend(&ManualSoundOutput());
  MidiSequencer seq;
  EXPECT_EQ(seq.Open("/no/such/song.mid"), 1);
  std::string name = tove_testing::TemporaryPath("tove-midi-XXXXXX");
  int fd = mkstemp(name.data());
  ASSERT_EQ(write(fd, "not midi", 8), 8);
  close(fd);
  EXPECT_EQ(seq.Open(name.c_str()), 2);
  Bytes smf = Song();
  fd = open(name.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_EQ(write(fd, smf.data(), smf.size()), static_cast<ssize_t>(smf.size()));
  close(fd);
  SetMidiSoundFont("/no/such/font.sf2");
  EXPECT_FALSE(IsMidiOutputAvailable());
  EXPECT_EQ(seq.Open(name.c_str()), 3);
  SetMidiSoundFont("");
  std::remove(name.c_str());
}

TEST(SequencerSetupTest, NoSoundOutputMeansNoMidi) {
  const char* old = std::getenv("SDL_AUDIODRIVER");
  const std::string keep = old ? old : "";
  SetSoundOutputBackend(nullptr);
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  SetMidiSoundFont("");
  EXPECT_FALSE(IsMidiOutputAvailable());
  if (old) {
    setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
  SetSoundOutputBackend(&ManualSoundOutput());
}

}  // namespace
