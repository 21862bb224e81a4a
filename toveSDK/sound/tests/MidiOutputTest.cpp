// MIDI output through the device of the MIDI mode: the sequencer behind the
// MCI rules (pause nesting, positions, the end-of-song notification coming
// back through the window hook), the DirectMusic fall-back and silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/midi/MidiSequencer.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/sound/MIDIOutput.h"
#include "toveSDK/sound/tests/SoundTestKit.h"
#include "toveSDK/sound/testing/MIDIOutputTesting.h"

using namespace tove_sound_test;

namespace {

void Be(Bytes& b, std::uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One second at 120 bpm (480 ticks a beat): a note from 0 to 0.5 s.
Bytes OneSecondSong() {
  Bytes t = {0x00, 0xC0, 0x00, 0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0, 0x83, 0x60, 0xFF, 0x2F, 0x00};
  Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
  Be(b, 480, 2);
  b.insert(b.end(), {'M', 'T', 'r', 'k'});
  Be(b, static_cast<std::uint32_t>(t.size()), 4);
  b.insert(b.end(), t.begin(), t.end());
  return b;
}

// A "tovepack" archive standing for the folder "music", holding song.mid.
void WriteSongArchive() {
  Bytes song = OneSecondSong();
  Bytes pack = {'t', 'o', 'v', 'e', 'p', 'a', 'c', 'k', 1, 0, 0, 0};
  Bytes entry(32, 0);
  std::memcpy(entry.data(), "song.mid", 8);
  pack.insert(pack.end(), entry.begin(), entry.end());
  const std::uint32_t offset = 12 + 40;
  for (std::uint32_t v : {offset, static_cast<std::uint32_t>(song.size())})
    for (int i = 0; i < 4; ++i) pack.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  pack.insert(pack.end(), song.begin(), song.end());
  WriteFile("music.dat", pack);
}

class MidiOutputTest : public SoundFolderTest {
 protected:
  void SetUp() override {
    SoundFolderTest::SetUp();
    SetMidiSoundFont("");
    ResetMIDIOutputForTest();
    WriteFile("song.mid", OneSecondSong());
    if (!IsMidiOutputAvailable()) GTEST_SKIP() << "no General MIDI sound font";
  }
  void TearDown() override {
    ResetMIDIOutputForTest();
    SetMidiSoundFont("");
    SoundFolderTest::TearDown();
  }
  // The end-of-song notice as the window hook chain hands it over.
  static LRESULT Notify(CMIDIOutputMCI* mci) {
    return mci->WndProc(nullptr, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, mci->GetDeviceId());
  }
};

TEST_F(MidiOutputTest, DirectMusicThatCannotBeSetUpFallsBackToTheSequencer) {
  SetDirectMusicFailureForTest(true);
  CMIDIOutput out;  // mode 3, the first value
  EXPECT_EQ(CMIDIOutput::GetMode(), 3);
  auto* mci = dynamic_cast<CMIDIOutputMCI*>(out.GetDevice());
  ASSERT_NE(mci, nullptr);
  ASSERT_EQ(out.Open("song.mid"), 0);
  EXPECT_EQ(out.GetLength(), -1);  // the device opens at the first Play
  ASSERT_EQ(out.Play(), 0);
  EXPECT_TRUE(out.IsPlaying());
  EXPECT_EQ(out.GetLength(), 1000);
  Render(4410);
  EXPECT_EQ(out.GetCurrentPos(), 100);
  EXPECT_EQ(out.SetVolume(-100), -1);
  EXPECT_EQ(out.GetVolume(), 0);
  // A DirectMusic device of its own answers -1 to everything.
  CMIDIOutputDM dm;
  EXPECT_FALSE(CDirectMusic::IsUsable());
  for (int rc : {dm.Open("song.mid"), dm.Play(), dm.Resume(), dm.Stop(), dm.GetCurrentPos(), dm.SetCurrentPos(10),
                 dm.GetLength(), dm.SetVolume(0), dm.GetVolume(), dm.Close()})
    EXPECT_EQ(rc, -1);
}

// Mode 3 plays through DirectMusic: the song's image as a segment of the
// performance, the same synthesizer heard through the manual clock.
TEST_F(MidiOutputTest, DirectMusicPlaysTheSongAsASegment) {
  CMIDIOutput out;
  auto* dm = dynamic_cast<CMIDIOutputDM*>(out.GetDevice());
  ASSERT_NE(dm, nullptr);
  EXPECT_TRUE(CDirectMusic::IsUsable());
  EXPECT_EQ(out.Play(), -2);  // nothing loaded
  EXPECT_EQ(out.Resume(), -2);
  EXPECT_EQ(out.GetLength(), -2);
  EXPECT_EQ(out.GetCurrentPos(), -2);
  ASSERT_EQ(out.Open("song.mid"), 0);
  EXPECT_EQ(out.GetLength(), 1000);  // known as soon as it is loaded
  EXPECT_EQ(out.GetCurrentPos(), -2);  // not played yet
  ASSERT_EQ(out.Play(), 0);
  EXPECT_TRUE(out.IsPlaying());
  const auto heard = Render(4410);
  EXPECT_GT(*std::max_element(heard.begin(), heard.end()), 100);  // the note sounds
  EXPECT_EQ(out.GetCurrentPos(), 100);
  // Played to its end, a song that does not loop stops by itself...
  Render(kSoundOutputRate);
  EXPECT_FALSE(out.IsPlaying());
  // ...and a looping one starts again inside the performance (no hook).
  out.SetLooping(true);
  ASSERT_EQ(out.Play(), 0);
  Render(kSoundOutputRate + 4410);
  EXPECT_TRUE(out.IsPlaying());
  EXPECT_EQ(out.GetCurrentPos(), 100);
  EXPECT_EQ(out.Close(), 0);
  EXPECT_FALSE(out.IsPlaying());
  EXPECT_EQ(out.GetLength(), -2);
}

// The volume is the performance's master volume in hundredths of a
// decibel: -600 is half the amplitude (10^(-600/2000) = 0.501).
TEST_F(MidiOutputTest, DirectMusicVolumeIsTheMasterVolumeInHundredthsOfDecibels) {
  auto loudness = [](const std::vector<std::int16_t>& s) {
    double sum = 0;
    for (std::int16_t v : s) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(s.size()));
  };
  {
    CMIDIOutput out;
    ASSERT_NE(dynamic_cast<CMIDIOutputDM*>(out.GetDevice()), nullptr);
    EXPECT_EQ(out.GetVolume(), 0);
    ASSERT_EQ(out.Open("song.mid"), 0);
    ASSERT_EQ(out.Play(), 0);
    const double full = loudness(Render(kSoundOutputRate / 4));
    ASSERT_GT(full, 50.0);
    EXPECT_EQ(out.SetVolume(-600), 0);
    EXPECT_EQ(out.GetVolume(), -600);
    ASSERT_EQ(out.Play(), 0);
    const double half = loudness(Render(kSoundOutputRate / 4));
    EXPECT_NEAR(half / full, 0.501, 0.03);
    CMIDIOutput other;  // one performance: the same volume for every output
    EXPECT_EQ(other.GetVolume(), -600);
  }
  // The performance closed down with its last output, and its volume too.
  EXPECT_EQ(MidiMasterVolume(), 0);
}

TEST_F(MidiOutputTest, DirectMusicReportsWhatCannotBeLoaded) {
  CMIDIOutput out;
  ASSERT_NE(dynamic_cast<CMIDIOutputDM*>(out.GetDevice()), nullptr);
  EXPECT_EQ(out.Open("none.mid"), 1);
  EXPECT_EQ(Err.GetLastMessage(), "CMIDIOutputDM::Openで読み込むファイルが無いnone.mid (ファイルがない)");
  WriteFile("bad.mid", Bytes(100, 'x'));
  EXPECT_EQ(out.Open("bad.mid"), 2);  // no segment
  EXPECT_EQ(Err.GetLastMessage(), "CMIDIOutputDM::Open bad.mid: MIDIファイルでない (no MThd header)");
  EXPECT_EQ(out.Play(), -2);
  SetMidiSoundFont("/no/such/font.sf2");
  EXPECT_EQ(out.Open("song.mid"), 4);  // the instruments cannot be loaded
  SetMidiSoundFont("");
  EXPECT_EQ(out.Open("song.mid"), 0);
}

TEST_F(MidiOutputTest, DirectMusicPlaysSongsInsideAnArchiveFromMemory) {
  WriteSongArchive();
  CMIDIOutput out;
  ASSERT_NE(dynamic_cast<CMIDIOutputDM*>(out.GetDevice()), nullptr);
  ASSERT_EQ(out.Open("music/song.mid"), 0) << Err.GetLastMessage();
  ASSERT_EQ(out.Play(), 0);
  EXPECT_EQ(out.GetLength(), 1000);
  Render(4410);
  EXPECT_EQ(out.GetCurrentPos(), 100);
}

TEST_F(MidiOutputTest, EndOfSongStopsOrLoopsThroughTheHook) {
  CMIDIOutput::SelectDevice(2);
  CMIDIOutput out;
  auto* mci = dynamic_cast<CMIDIOutputMCI*>(out.GetDevice());
  ASSERT_NE(mci, nullptr);
  ASSERT_EQ(out.Open("song.mid"), 0);
  ASSERT_EQ(out.Play(), 0);
  Render(kSoundOutputRate * 11 / 10);
  // Other messages and other devices' notices pass the hook by.
  EXPECT_EQ(mci->WndProc(nullptr, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, mci->GetDeviceId() + 1), 0);
  EXPECT_EQ(mci->WndProc(nullptr, MM_MCINOTIFY, MCI_NOTIFY_ABORTED, mci->GetDeviceId()), 0);
  EXPECT_EQ(mci->WndProc(nullptr, WM_ACTIVATEAPP, 1, 0), 0);
  EXPECT_EQ(Notify(mci), 1);
  EXPECT_FALSE(out.IsPlaying());
  EXPECT_EQ(mci->GetPauseCount(), 1);
  EXPECT_EQ(out.GetCurrentPos(), 1000);
  // Resume plays from the end: nothing is heard.
  EXPECT_EQ(out.Resume(), 0);
  EXPECT_TRUE(out.IsPlaying());
  // A looping song starts again.
  out.SetLooping(true);
  Render(kSoundOutputRate / 10);
  EXPECT_EQ(Notify(mci), 1);
  EXPECT_TRUE(out.IsPlaying());
  EXPECT_EQ(out.GetCurrentPos(), 0);
}

// Both devices nest Stop and Pause, resume where they stopped and move a
// playing song on; they differ in what a stopped song does with a move.
TEST_F(MidiOutputTest, StopNestsAndResumeContinuesWhereItStopped) {
  for (int mode : {2, 3}) {
    SCOPED_TRACE(mode == 2 ? "sequencer" : "DirectMusic");
    ResetMIDIOutputForTest();
    CMIDIOutput::SelectDevice(mode);
    CMIDIOutput out;
    auto* mci = dynamic_cast<CMIDIOutputMCI*>(out.GetDevice());
    auto* dm = dynamic_cast<CMIDIOutputDM*>(out.GetDevice());
    ASSERT_TRUE(mode == 2 ? mci != nullptr : dm != nullptr);
    auto pauseCount = [&] { return mci ? mci->GetPauseCount() : dm->GetPauseCount(); };
    ASSERT_EQ(out.Open("song.mid"), 0);
    EXPECT_EQ(out.Stop(), mci ? 1 : 0);  // the sequencer has no device yet
    ASSERT_EQ(out.Play(), 0);
    Render(kSoundOutputRate / 5);
    EXPECT_EQ(out.Stop(), 0);
    EXPECT_EQ(out.Stop(), 0);
    EXPECT_EQ(pauseCount(), 2);
    EXPECT_EQ(out.Resume(), 0);
    EXPECT_FALSE(out.IsPlaying());
    EXPECT_EQ(out.Resume(), 0);
    EXPECT_TRUE(out.IsPlaying());
    EXPECT_EQ(out.GetCurrentPos(), 200);
    // SetCurrentPos moves a playing song and keeps it playing...
    EXPECT_EQ(out.SetCurrentPos(700), 0);
    EXPECT_TRUE(out.IsPlaying());
    Render(441);
    EXPECT_EQ(out.GetCurrentPos(), 710);
    out.Pause();
    EXPECT_EQ(out.SetCurrentPos(300), 0);
    EXPECT_FALSE(out.IsPlaying());
    if (mci) {
      // ...the sequencer's stopped song only moves...
      EXPECT_EQ(out.GetCurrentPos(), 300);
      EXPECT_EQ(out.Close(), 0);
      EXPECT_EQ(out.GetCurrentPos(), -1);
    } else {
      // ...DirectMusic keeps the place for its Resume...
      EXPECT_EQ(out.Resume(), 0);
      EXPECT_EQ(out.GetCurrentPos(), 300);
      // ...and Play on a playing song goes through Stop: the count stays 1.
      EXPECT_EQ(out.Play(), 0);
      EXPECT_EQ(pauseCount(), 1);
      EXPECT_EQ(out.GetCurrentPos(), 0);
    }
  }
}

TEST_F(MidiOutputTest, ChangingTheModeReplacesTheDevice) {
  CMIDIOutput::SelectDevice(2);
  CMIDIOutput out;
  ASSERT_EQ(out.Open("song.mid"), 0);
  ASSERT_EQ(out.Play(), 0);
  CMIDIOutput::SelectDevice(0);
  EXPECT_NE(dynamic_cast<CSoundNullDevice*>(out.GetDevice()), nullptr);
  EXPECT_FALSE(out.IsPlaying());
  CMIDIOutput::SelectDevice(2);
  EXPECT_EQ(out.Play(), 1);  // closed: the song must be opened again
  ASSERT_EQ(out.Open("song.mid"), 0);
  EXPECT_EQ(out.Play(), 0);
}

TEST_F(MidiOutputTest, SongsInsideAnArchivePlayFromATemporaryCopy) {
  WriteSongArchive();
  CMIDIOutput::SelectDevice(2);
  CMIDIOutput out;
  auto* mci = dynamic_cast<CMIDIOutputMCI*>(out.GetDevice());
  ASSERT_EQ(out.Open("music/song.mid"), 0) << Err.GetLastMessage();
  const std::string temp = mci->GetSongFileName();
  EXPECT_NE(temp, "music/song.mid");
  ASSERT_EQ(out.Play(), 0);
  EXPECT_EQ(out.GetLength(), 1000);
  out.Close();
  EXPECT_FALSE(CFile().ReadDirect(temp) == 0);  // the copy is gone
}

TEST_F(MidiOutputTest, MissingSongsAreReported) {
  CMIDIOutput::SelectDevice(2);
  CMIDIOutput out;
  EXPECT_EQ(out.Open("none.mid"), 1);
  EXPECT_EQ(Err.GetLastMessage(), "CMIDIOutputMCI::Openで読み込むファイルが無いnone.mid (ファイルがない)");
  // Damaged songs are read at Open and judged at Play: the song is blamed,
  // by its own name (not the temporary copy's), never the device.
  struct Case {
    const char* name;
    Bytes bytes;
    const char* text;
  } cases[] = {
      {"bad.mid", Bytes(100, 'x'), "CMIDIOutputMCI::Play bad.mid: MIDIファイルでない (no MThd header)"},
      {"cut.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 1, 0, 0},
       "CMIDIOutputMCI::Play cut.mid: MIDIファイルでない (track longer than the file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.name, c.bytes);
    EXPECT_EQ(out.Open(c.name), 0);
    EXPECT_EQ(out.Play(), 1);
    EXPECT_EQ(Err.GetLastMessage(), c.text);
  }
  // The same from inside an archive, whose copy has a name of its own.
  std::vector<tove_pack::Member> members = {{"damaged.mid", Bytes(50, 'y')}};
  Bytes archive;
  ASSERT_EQ(tove_pack::PackArchive(members, false, archive), 0);
  WriteFile("music.dat", archive);
  EXPECT_EQ(out.Open("music/damaged.mid"), 0);
  EXPECT_EQ(out.Play(), 1);
  EXPECT_EQ(Err.GetLastMessage(), "CMIDIOutputMCI::Play music/damaged.mid: MIDIファイルでない (no MThd header)");
}

TEST_F(MidiOutputTest, WithoutAnyMidiOutputEverySongIsSilent) {
  SetMidiSoundFont("/no/such/font.sf2");
  CMIDIOutput out;
  EXPECT_EQ(CMIDIOutput::GetMode(), 0);
  EXPECT_NE(dynamic_cast<CSoundNullDevice*>(out.GetDevice()), nullptr);
  EXPECT_EQ(out.Open("song.mid"), 0);
  EXPECT_EQ(out.Play(), 0);
  EXPECT_EQ(out.GetLength(), -1);
  EXPECT_EQ(out.GetVolume(), -10000);
  CMIDIOutput::SelectDevice(2);
  EXPECT_EQ(CMIDIOutput::GetMode(), 0);
  EXPECT_NE(dynamic_cast<CSoundNullDevice*>(out.GetDevice()), nullptr);
}

TEST_F(MidiOutputTest, ModeChosenBeforeTheFirstOutputIsKept) {
  CMIDIOutput::SelectDevice(0);
  CMIDIOutput a;
  CMIDIOutput b;
  EXPECT_NE(dynamic_cast<CSoundNullDevice*>(a.GetDevice()), nullptr);
  EXPECT_NE(dynamic_cast<CSoundNullDevice*>(b.GetDevice()), nullptr);
}

}  // namespace
