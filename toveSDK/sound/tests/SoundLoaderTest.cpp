// The load-on-demand cache of sound effects over real WAVE files made by sox.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "toveSDK/sound/Sound.h"
#include "toveSDK/sound/SoundLoader.h"
#include "toveSDK/sound/tests/SoundTestKit.h"

namespace {

// A fresh current folder for the sounds, removed afterwards.
class SoundLoaderTest : public tove_sound_test::SoundFolderTest {};

TEST_F(SoundLoaderTest, AnEmptyListHandsOutNothing) {
  CSoundLoader sounds;
  EXPECT_EQ(sounds.GetSound(0), nullptr);
  EXPECT_EQ(sounds.GetSound(-1), nullptr);
}

TEST_F(SoundLoaderTest, SoundEffectsLoadOnceAndFailuresStayNull) {
  for (const char* n : {"step.wav", "hit.wav"})
    ASSERT_EQ(std::system((std::string("sox -q -n -r 22050 -c 1 -b 16 ") + n + " synth 0.1 sine 500").c_str()), 0);
  std::ofstream("broken.wav") << "RIFF....WAVEjunk";
  const SLOAD_CACHE table[] = {{"step.wav", 1}, {"hit.wav", 1}, {"broken.wav", 1}, {"gone.wav", 0}, {nullptr, 0}};
  CSoundLoader cache;
  cache.Set(table);
  CSound* step = cache.GetSound(0);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->GetFileName(), "step.wav");
  EXPECT_EQ(cache.GetSound(0), step);
  EXPECT_EQ(step->Play(), 0);
  EXPECT_EQ(cache.GetSound(2), nullptr);
  CSound* broken = cache.GetSound(2);  // the second time: the empty sound
  ASSERT_NE(broken, nullptr);
  EXPECT_NE(broken->Play(), 0);
  EXPECT_EQ(cache.GetSound(3), nullptr);
  EXPECT_TRUE(cache.IsLoaded(3));
  EXPECT_NE(cache.GetSound(1), nullptr);
  cache.ReleaseByLevel(0);  // the effects (level 1) survive
  EXPECT_EQ(cache.GetSound(0), step);
  cache.ReleaseEntry(2);
  std::remove("broken.wav");
  ASSERT_EQ(std::system("cp step.wav broken.wav"), 0);
  EXPECT_NE(cache.GetSound(2), nullptr);  // released, then loaded again
}

}  // namespace
