// The sound objects inside a real application window: the end of a MIDI
// song comes back as a posted message through the window's hook chain,
// activating the application restores lost sound buffers, and the sound
// device joins and leaves the chain without holding the sounds' lock.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/midi/MidiSequencer.h"
#include "toveSDK/frame/AppBase.h"
#include "testing/FreshProcess.h"
#include "toveSDK/sound/MIDIOutput.h"
#include "toveSDK/sound/Sound.h"
#include "toveSDK/sound/tests/SoundTestKit.h"
#include "platform/audio/testing/ManualSoundOutput.h"
#include "testing/WaitUntil.h"

using namespace tove_sound_test;

namespace {

// Half a second at 120 bpm: one note.
Bytes ShortSong() {
  return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 13,
          0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
}

class WindowHookTest : public SoundFolderTest {};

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
  });
}

// The device's hook restores sounds under the sounds' lock while the chain's
// lock is held, so whoever touches the chain must not hold the sounds' lock
// (two threads would wait for each other). Each touch of a chain by the
// watched thread asks another thread to take the sounds' lock (through
// GetDirectSoundUseCount): held by the toucher, it is not free until the
// touch is over.
std::thread::id g_watched;
int g_touches = 0;
int g_underSoundLock = 0;
std::vector<std::thread> g_probes;

void ProbeSoundLock() {
  if (std::this_thread::get_id() != g_watched) return;
  ++g_touches;
  if (g_underSoundLock > 0) return;  // one wait to the limit is enough
  auto taken = std::make_shared<std::atomic<bool>>(false);
  g_probes.emplace_back([taken] {
    GetDirectSoundUseCount();
    *taken = true;
  });
  if (!tove_testing::WaitUntil([&] { return taken->load(); })) ++g_underSoundLock;
}

TEST_F(WindowHookTest, TheDeviceJoinsAndLeavesTheChainOutsideTheSoundLock) {
  IN_FRESH_PROCESS({
    struct CDeviceApp : CAppBase {
      int MainThread() override {
        g_watched = std::this_thread::get_id();
        CWinHookList::SetTouchObserver(&ProbeSoundLock);
        {
          CSound first;  // makes the device, which joins the chain
          EXPECT_EQ(g_touches, 1);
          CSound second;  // shares it
          EXPECT_EQ(GetDirectSoundUseCount(), 2);
        }  // the last use destroys it, which leaves the chain
        EXPECT_EQ(GetDirectSound(), nullptr);
        CWinHookList::SetTouchObserver(nullptr);
        for (std::thread& t : g_probes) t.join();
        EXPECT_EQ(g_touches, 2);
        EXPECT_EQ(g_underSoundLock, 0) << "the hook chain was touched under the sounds' lock";
        Close();
        while (PumpMessages()) {
        }
        return 0;
      }
    } app;
    EXPECT_EQ(app.Run(), 0);
  });
}

}  // namespace
