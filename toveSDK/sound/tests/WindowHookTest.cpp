// The sound objects inside a real application window: the end of a MIDI
// song comes back as a posted message through the window's hook chain, and
// activating the application restores lost sound buffers.
#include <gtest/gtest.h>

#include "platform/midi/MidiSequencer.h"
#include "toveSDK/frame/AppBase.h"
#include "testing/FreshProcess.h"
#include "toveSDK/sound/MIDIOutput.h"
#include "toveSDK/sound/Sound.h"
#include "toveSDK/sound/tests/SoundTestKit.h"
#include "platform/audio/testing/ManualSoundOutput.h"

using namespace tove_sound_test;

namespace {

// Half a second at 120 bpm: one note.
Bytes ShortSong() {
  return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 13,
          0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
}

// The fresh process runs the whole test again, its folder included, and
// ends without the fixture's tear-down: it removes its own folder.
class WindowHookTest : public SoundFolderTest {
 protected:
  void LeaveChildFolder() { TearDown(); }
};

// Pumps until the condition holds (at most about two seconds of rounds).
template <class App, class Cond>
bool PumpUntil(App& app, Cond cond) {
  for (int i = 0; i < 2000 && !cond(); ++i) {
    if (!app.PumpMessages()) return false;
  }
  return cond();
}

TEST_F(WindowHookTest, EndOfSongArrivesThroughTheHookChain) {
  WriteFile("song.mid", ShortSong());
  if (!IsMidiOutputAvailable()) GTEST_SKIP() << "no General MIDI sound font";
  IN_FRESH_PROCESS({
    struct CSongApp : CAppBase {
      int MainThread() override {
        CMIDIOutput::SelectDevice(2);
        CMIDIOutput once, again;
        EXPECT_EQ(once.Open("song.mid"), 0);
        EXPECT_EQ(again.Open("song.mid"), 0);
        // A song that does not loop stops at its end...
        EXPECT_EQ(once.Play(), 0);
        Render(kSoundOutputRate);
        EXPECT_TRUE(once.IsPlaying());  // the notice waits in the queue
        EXPECT_TRUE(PumpUntil(*this, [&] { return !once.IsPlaying(); }));
        EXPECT_EQ(once.GetCurrentPos(), 500);
        // ...a looping one starts again from its beginning.
        again.SetLooping(true);
        EXPECT_EQ(again.Play(), 0);
        Render(kSoundOutputRate * 6 / 10);
        EXPECT_TRUE(PumpUntil(*this, [&] { return again.GetCurrentPos() == 0; }));
        EXPECT_TRUE(again.IsPlaying());
        Close();
        while (PumpMessages()) {
        }
        return 0;
      }
    } app;
    EXPECT_EQ(app.Run(), 0);
    LeaveChildFolder();
  });
}

TEST_F(WindowHookTest, ActivationRestoresLostSounds) {
  Wave("a.wav", "-b 16", 22050, 1);
  IN_FRESH_PROCESS({
    struct CActivateApp : CAppBase {
      int MainThread() override {
        CSound s;
        EXPECT_EQ(s.Load("a.wav"), 0);
        ManualSoundOutput().LoseAllBuffers();
        SendMessage(GetHWnd(), WM_ACTIVATEAPP, 1, 0);
        s.SetLooping(true);
        EXPECT_EQ(s.Play(), 0);
        EXPECT_TRUE(s.IsPlaying());  // restored by the hook: Play starts at once
        Close();
        while (PumpMessages()) {
        }
        return 0;
      }
    } app;
    EXPECT_EQ(app.Run(), 0);
    LeaveChildFolder();
  });
}

}  // namespace
