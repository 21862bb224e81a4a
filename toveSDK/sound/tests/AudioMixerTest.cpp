// The mixer lines: relative volumes, balance, and restoring what was there.
#include <gtest/gtest.h>

#include "platform/audio/SoundOutput.h"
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

TEST_F(AudioMixerTest, DestroyingTheMixerRestoresTheLines) {
  SetSoundLineVolume(SoundLine::kSynth, 50000, 50000);
  {
    CAudioMixer mixer;
    for (double f = 1.0; f >= 0.0; f -= 0.25) mixer.SetVolume(2, f, 0);  // a fade to silence
    EXPECT_EQ(Synth(), std::make_pair(0, 0));
  }
  EXPECT_EQ(Synth(), std::make_pair(50000, 50000));
}

}  // namespace
