// MIDI output through the device of the MIDI mode: the sequencer behind the
// MCI rules (pause nesting, positions, the end-of-song notification coming
// back through the window hook), the DirectMusic fall-back and silence.
#include <gtest/gtest.h>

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

TEST_F(MidiOutputTest, DirectMusicIsNotUsableSoTheSequencerPlays) {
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

TEST_F(MidiOutputTest, StopNestsAndResumeContinuesWhereItStopped) {
  CMIDIOutput::SelectDevice(2);
  CMIDIOutput out;
  ASSERT_EQ(out.Open("song.mid"), 0);
  EXPECT_EQ(out.Stop(), 1);  // no device yet
  ASSERT_EQ(out.Play(), 0);
  Render(kSoundOutputRate / 5);
  EXPECT_EQ(out.Stop(), 0);
  EXPECT_EQ(out.Stop(), 0);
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
  // ...and only moves a stopped one.
  out.Pause();
  EXPECT_EQ(out.SetCurrentPos(300), 0);
  EXPECT_FALSE(out.IsPlaying());
  EXPECT_EQ(out.GetCurrentPos(), 300);
  EXPECT_EQ(out.Close(), 0);
  EXPECT_EQ(out.GetCurrentPos(), -1);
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
  // A "tovepack" archive standing for the folder "music".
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
  EXPECT_EQ(Err.GetLastMessage(), "CMIDIOutputMCI::Openで読み込むファイルが無いnone.mid");
  WriteFile("bad.mid", Bytes(100, 'x'));
  EXPECT_EQ(out.Open("bad.mid"), 0);  // read only: the device judges it at Play
  EXPECT_EQ(out.Play(), 1);
  EXPECT_EQ(Err.GetLastMessage(), "CMIDIOutput::MIDIデバイスがオープンできない。");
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
