// Rules of the sound side that each have one worked example: the MP3
// reader's data size, the sound cache's answer for a sound that failed to
// load, and what counts as a failed COM start.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "toveSDK/frame/COM.h"
#include "toveSDK/frame/testing/COMTesting.h"
#include "toveSDK/sound/PCMStream.h"
#include "toveSDK/sound/Sound.h"
#include "toveSDK/sound/SoundLoader.h"
#include "toveSDK/sound/tests/SoundTestKit.h"

using namespace tove_sound_test;

namespace {

class SoundRulesTest : public SoundFolderTest {};

TEST_F(SoundRulesTest, EachRuleGivesItsExample) {
  struct Case {
    const char* rule;
    std::function<long()> actual;
    long expected;
  } cases[] = {
      // A 25,076-byte MP3 without tags (one MPEG-1 Layer III frame header,
      // 128 kbit/s at 44.1 kHz, then frame bytes): the data starts after
      // the first frame's 4-byte header and is 4 bytes shorter.
      {"MP3 reader: data size",
       [] {
         Bytes mp3(25076, 0);
         mp3[0] = 0xFF, mp3[1] = 0xFB, mp3[2] = 0x90, mp3[3] = 0x00;
         mp3[4] = 0xA5;
         WriteFile("frames.mp3", mp3);
         wendLib::wdMp3File r;
         if (!r.Open("frames.mp3")) return -1L;
         return static_cast<long>(r.getSize());
       },
       25072},
      {"MP3 reader: first data byte follows the header",
       [] {
         wendLib::wdMp3File r;
         BYTE b = 0;
         if (!r.Open("frames.mp3") || r.read(&b, 1) != 1) return -1L;
         return static_cast<long>(b);
       },
       0xA5},
      // A sound effect that fails to load: null on the failing call, then
      // the (empty) sound object on the calls after it.
      {"sound cache: failed entry, first call is null",
       [] {
         WriteFile("broken.wav", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
         const SLOAD_CACHE table[] = {{"broken.wav", 1}, {nullptr, 0}};
         CSoundLoader cache;
         cache.Set(table);
         return cache.GetSound(0) == nullptr ? 1L : 0L;
       },
       1},
      {"sound cache: failed entry, second call is the empty sound",
       [] {
         const SLOAD_CACHE table[] = {{"broken.wav", 1}, {nullptr, 0}};
         CSoundLoader cache;
         cache.Set(table);
         cache.GetSound(0);
         CSound* again = cache.GetSound(0);
         return again != nullptr && again->Play() != 0 ? 1L : 0L;  // empty: plays nothing
       },
       1},
      // COM already initialised on the thread (S_FALSE): a failure, and the
      // use count stays as it was.
      {"COM start: S_FALSE is a failure",
       [] {
         CoInitializeStandIn();
         const long rc = COMInitialize();
         const long count = COMUseCount();
         if (rc == 0) COMUninitialize();
         CoUninitializeStandIn();
         CoUninitializeStandIn();
         return rc * 10 + count;
       },
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(c.actual(), c.expected);
  }
}

}  // namespace
