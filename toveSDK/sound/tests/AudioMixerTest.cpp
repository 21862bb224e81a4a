// The mixer lines: relative volumes, balance, and restoring what was there.
#include <gtest/gtest.h>

#include "platform/audio/SoundOutput.h"
#include "platform/audio/SoundOutputBackend.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/sound/AudioMixer.h"

namespace {

class AudioMixerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int l = 0; l < kSoundLineCount; ++l) SetSoundLineVolume(static_cast<SoundLine>(l), 65535, 65535);
  }
  static std::pair<int, int> Synth() {
    WORD l, r;
    GetSoundLineVolume(SoundLine::kSynth, &l, &r);
    return {l, r};
  }
};

TEST_F(AudioMixerTest, FactorsScaleTheSavedVolumeAndKeepItsBalance) {
  SetSoundLineVolume(SoundLine::kSynth, 40000, 20000);
  CAudioMixer mixer;
  EXPECT_EQ(mixer.SetVolume(2, 0.5, 0), 0);
  EXPECT_EQ(Synth(), std::make_pair(20000, 10000));
  EXPECT_EQ(mixer.SetVolume(2, 0.0, 0), 0);
  EXPECT_EQ(Synth(), std::make_pair(0, 0));
  EXPECT_EQ(mixer.SetVolume(2, 1.0, 0), 0);
  EXPECT_EQ(Synth(), std::make_pair(40000, 20000));
  // The balance extremes silence one side.
  EXPECT_EQ(mixer.SetVolume(2, 1.0, 32768), 0);
  EXPECT_EQ(Synth().second, 0);
  EXPECT_EQ(mixer.SetVolume(2, 1.0, -32767 - 32768), 0);
  EXPECT_EQ(Synth().first, 0);
  EXPECT_EQ(mixer.SetVolume(7, 1.0, 0), -1);
}

TEST_F(AudioMixerTest, RightHeavyLinesKeepTheirBalanceToo) {
  SetSoundLineVolume(SoundLine::kWave, 16384, 65535);
  CAudioMixer mixer;
  mixer.SetVolume(1, 0.5, 0);
  WORD l, r;
  GetSoundLineVolume(SoundLine::kWave, &l, &r);
  EXPECT_EQ(r, 32767);
  EXPECT_NEAR(l, 8192, 2);
}

// What each line held when the mixer opened is what it keeps as the line's
// saved volume: left and right apart, per line, whatever happens to the
// lines afterwards; a mixer opened later saves the lines as they are then,
// and the two put back what each saved, the last one opened first.
TEST_F(AudioMixerTest, SavedVolumesAreEachLinesOwnAtOpening) {
  struct Line {
    SoundLine line;
    WORD left, right;
  };
  const Line atStart[] = {
      {SoundLine::kMaster, 65535, 1000},
      {SoundLine::kWave, 0, 0},
      {SoundLine::kSynth, 40000, 20000},
      {SoundLine::kCd, 12345, 54321},
  };
  auto expectSaved = [](const CAudioMixer& mixer, const Line& want, const char* when) {
    DWORD left = 0xDEADBEEF, right = 0xDEADBEEF;
    mixer.GetSavedVolume(static_cast<int>(want.line), &left, &right);
    EXPECT_EQ(left, want.left) << "line " << static_cast<int>(want.line) << ", " << when;
    EXPECT_EQ(right, want.right) << "line " << static_cast<int>(want.line) << ", " << when;
  };
  for (const Line& l : atStart) SetSoundLineVolume(l.line, l.left, l.right);
  {
    CAudioMixer mixer;
    for (const Line& l : atStart) expectSaved(mixer, l, "at opening");

    mixer.SetVolume(2, 0.25, 0);                    // the music fades
    SetSoundLineVolume(SoundLine::kCd, 1, 2);       // someone else turns a line
    for (const Line& l : atStart) expectSaved(mixer, l, "after changes");
    {
      CAudioMixer later;
      expectSaved(later, {SoundLine::kSynth, 10000, 5000}, "opened after the fade");
      expectSaved(later, {SoundLine::kCd, 1, 2}, "opened after the fade");
      expectSaved(later, atStart[0], "opened after the fade");
    }
    EXPECT_EQ(Synth(), std::make_pair(10000, 5000));  // the later mixer's own saving
  }
  for (const Line& l : atStart) {
    WORD left, right;
    GetSoundLineVolume(l.line, &left, &right);
    EXPECT_EQ(left, l.left) << "line " << static_cast<int>(l.line) << " after both mixers";
    EXPECT_EQ(right, l.right) << "line " << static_cast<int>(l.line) << " after both mixers";
  }
}

TEST_F(AudioMixerTest, DestroyingTheMixerRestoresTheLines) {
  SetSoundLineVolume(SoundLine::kSynth, 50000, 50000);
  {
    CAudioMixer mixer;
    for (double f = 1.0; f >= 0.0; f -= 0.25) mixer.SetVolume(2, f, 0);  // a fade to silence
    EXPECT_EQ(Synth(), std::make_pair(0, 0));
  }
  EXPECT_EQ(Synth(), std::make_pair(50000, 50000));
}

// An audio backend that never opens: the machine has no sound output.
class NoOutput final : public ISoundOutputBackend {
 public:
  bool Start(SoundMixFunction) override { return false; }
  void Stop() override {}
};

TEST_F(AudioMixerTest, NoSoundOutputMeansNoMixerDevice) {
  NoOutput none;
  ISoundOutputBackend* old = SetSoundOutputBackend(&none);
  ASSERT_FALSE(IsSoundOutputOpen());
  SetSoundLineVolume(SoundLine::kSynth, 30000, 30000);
  {
    CAudioMixer mixer;  // its own opening fails
    EXPECT_EQ(Err.GetLastMessage(), "ミキサデバイス数が 0か、エラーが発生しました");
    EXPECT_EQ(mixer.Open(), 2);
    for (int line = 0; line < 4; ++line) EXPECT_FALSE(mixer.IsLineFound(line)) << line;
    // Every later call fails with a note and touches no line.
    EXPECT_EQ(mixer.SetVolume(2, 0.0, 0), -1);
    EXPECT_EQ(Err.GetLastMessage(), "ミキサデバイスのハンドルがありませんでした");
    EXPECT_EQ(Synth(), std::make_pair(30000, 30000));
  }
  EXPECT_EQ(Synth(), std::make_pair(30000, 30000));
  // Once an output can be opened, so can the mixer.
  SetSoundOutputBackend(old);
  CAudioMixer mixer;
  EXPECT_EQ(mixer.Open(), 0);
  EXPECT_TRUE(mixer.IsLineFound(2));
}

}  // namespace
