// The mixer heard through the manual clock: what was played comes back
// sample for sample, so volumes, loops, duplicates, cursors, notifications
// and frequency changes are checked on the output itself.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/audio/SoundDevice.h"
#include "platform/audio/SoundOutput.h"
#include "platform/audio/testing/ManualSoundOutput.h"
#include "testing/SineFit.h"
#include "testing/WaitUntil.h"

namespace {

// Derives the two dependent fields from the other three: 2 channels of 8 bits give 2 bytes a
// frame, and at 44100 Hz 88200 bytes a second. Nothing is checked here, so a test can also
// describe formats that must be refused, such as 3 channels or 24 bits.
WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

// An auto-reset event of the core, closed with the test.
struct Event {
  HANDLE h = CreateEvent(false, false);
  ~Event() { CloseHandle(h); }
  // A true result consumes the signal, so a second Wait tells whether the event was set again.
  // With 0 ms it only polls, which is enough here because Render runs on the test's own thread.
  bool Wait(DWORD ms) { return WaitForSingleObject(h, ms) == WAIT_OBJECT_0; }
};

class MixerTest : public ::testing::Test {
 protected:
  // The backend has to be installed before Create, because an output that is already open keeps
  // the backend it started with.
  void SetUp() override {
    SetSoundOutputBackend(&ManualSoundOutput());
    ASSERT_EQ(SoundDevice::Create(&device_), DS_OK);
  }
  // Drops every reference the test made, then checks that the output has closed, so a leaked
  // buffer or device shows up in the test that leaked it. The line volumes outlast the output, so
  // they go back to unity for the next test.
  void TearDown() override {
    for (SoundBuffer* b : buffers_) b->Release();
    device_->Release();
    EXPECT_FALSE(IsSoundOutputOpen());
    for (int l = 0; l < kSoundLineCount; ++l) SetSoundLineVolume(static_cast<SoundLine>(l), 65535, 65535);
  }

  // Creates a filled buffer and records it in buffers_, which owns the reference until TearDown; a
  // test must not release it itself. The default flags allow volume, frequency and notifications,
  // and a test of the refusals passes 0 instead.
  SoundBuffer* Make(const WAVEFORMATEX& f, const std::vector<std::uint8_t>& bytes,
                    DWORD flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPOSITIONNOTIFY) {
    DSBUFFERDESC d{20, flags, static_cast<DWORD>(bytes.size()), 0, &f};
    SoundBuffer* b = nullptr;
    EXPECT_EQ(device_->CreateSoundBuffer(&d, &b), DS_OK);
    Fill(b, bytes);
    buffers_.push_back(b);
    return b;
  }
  // The lock starts at 0 and is no longer than the buffer, so it cannot wrap and the second part
  // may be null. Buffers made by Make must get no more bytes than they were created with.
  static void Fill(SoundBuffer* b, const std::vector<std::uint8_t>& bytes) {
    void* p1;
    DWORD n1;
    EXPECT_EQ(b->Lock(0, static_cast<DWORD>(bytes.size()), &p1, &n1, nullptr, nullptr, 0), DS_OK);
    std::memcpy(p1, bytes.data(), n1);
    EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);
  }
  // The result is interleaved: frame i has its left value at 2 * i and its right value at 2 * i +
  // 1.
  static std::vector<std::int16_t> Render(int frames) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    EXPECT_TRUE(ManualSoundOutput().Render(out.data(), frames));
    return out;
  }
  static std::vector<std::uint8_t> Mono16(const std::vector<std::int16_t>& s) {
    std::vector<std::uint8_t> b(s.size() * 2);
    std::memcpy(b.data(), s.data(), b.size());
    return b;
  }
  // Starts at scale instead of 0 and rises at each step, so a skipped, repeated or silent sample
  // is visible. The last value, n * scale, must fit 16 bits: 300 * 100 is 30000, while 1000
  // samples need a scale of 10.
  static std::vector<std::int16_t> Ramp(int n, int scale = 100) {
    std::vector<std::int16_t> s(n);
    for (int i = 0; i < n; ++i) s[i] = static_cast<std::int16_t>((i + 1) * scale);
    return s;
  }

  SoundDevice* device_ = nullptr;
  std::vector<SoundBuffer*> buffers_;
};

TEST_F(MixerTest, OneShotPlaysEverySampleOnceThenStopsAtTheStart) {
  auto s = Ramp(300);
  SoundBuffer* b = Make(Pcm(1, kSoundOutputRate, 16), Mono16(s));
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  auto out = Render(400);
  // A mono sample must come out unchanged on both channels, as the rate matches the output's and
  // the volume is full.
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(out[2 * i], s[i]) << i;
    ASSERT_EQ(out[2 * i + 1], s[i]) << i;
  }
  for (int i = 300; i < 400; ++i) ASSERT_EQ(out[2 * i], 0) << i;
  // The values start at 99 so that the zeros expected below must have been written by the calls.
  DWORD status = 99, play = 99, write = 99;
  b->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  b->GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, 0u);
  EXPECT_EQ(write, 0u);
}

// The buffer is shorter than the block rendered, so the wrap happens inside one Render, twice, and
// no sample may be lost or doubled at the seam.
TEST_F(MixerTest, LoopingWrapsAndReportsTheLoopingBit) {
  auto s = Ramp(1000, 10);
  SoundBuffer* b = Make(Pcm(1, kSoundOutputRate, 16), Mono16(s));
  b->Play(0, 0, DSBPLAY_LOOPING);
  auto out = Render(2500);
  for (int i = 0; i < 2500; ++i) ASSERT_EQ(out[2 * i], s[i % 1000]) << i;
  DWORD status = 0, play = 0, write = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  b->GetCurrentPosition(&play, &write);
  // 2500 frames are two passes of 1000 and 500 more, at 2 bytes a frame: byte 1000.
  EXPECT_EQ(play, 500u * 2);
  EXPECT_EQ(write, (500u + 441u) * 2);  // 10 ms ahead
  Render(300);
  b->GetCurrentPosition(&play, &write);
  // The play cursor is now at frame 800; 441 frames ahead is 1241, which wraps to frame 241, byte
  // 482.
  EXPECT_EQ(write, (800u + 441u - 1000u) * 2);  // wrapped
}

// Eight-bit samples are unsigned with their centre at 0x80, so the output is (value - 128) * 256:
// 0xC0 gives 16384, 0x40 gives -16384, and the ends 0x00 and 0xFF give -32768 and 32512.
TEST_F(MixerTest, EightBitStereoIsCentredAndKeepsItsChannels) {
  std::vector<std::uint8_t> bytes = {0x80, 0x80, 0xC0, 0x40, 0x00, 0xFF};
  SoundBuffer* b = Make(Pcm(2, kSoundOutputRate, 8), bytes);
  b->Play(0, 0, 0);
  auto out = Render(3);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 64 * 256);
  EXPECT_EQ(out[3], -64 * 256);
  EXPECT_EQ(out[4], -128 * 256);
  EXPECT_EQ(out[5], 127 * 256);
}

// The gain is 10 to the power volume / 2000: -600 gives about 0.501, so 20000 comes out near
// 10024, and -2000 gives 0.1, so 2000.
TEST_F(MixerTest, VolumeIsHundredthsOfADecibel) {
  std::vector<std::int16_t> s(64, 20000);
  SoundBuffer* b = Make(Pcm(1, kSoundOutputRate, 16), Mono16(s));
  struct Case {
    LONG volume;
    double gain;
  } cases[] = {{0, 1.0}, {-600, std::pow(10.0, -0.3)}, {-2000, 0.1}, {-10000, 0.0}};
  for (const Case& c : cases) {
    ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
    // 1 lies outside the valid range, so it cannot be mistaken for a volume that was read back.
    LONG v = 1;
    b->GetVolume(&v);
    EXPECT_EQ(v, c.volume);
    b->SetCurrentPosition(0);
    b->Play(0, 0, 0);
    auto out = Render(8);
    EXPECT_NEAR(out[0], 20000 * c.gain, 1.0) << c.volume;
    b->Stop();
  }
  EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
}

// The volume and frequency passed here are in range, so the refusals can only come from the
// capability flags, which are 0.
TEST_F(MixerTest, ControlsNeedTheirCapabilityFlags) {
  std::vector<std::uint8_t> bytes(64);
  SoundBuffer* b = Make(Pcm(1, 22050, 16), bytes, 0);
  LONG v;
  DWORD hz;
  DSBPOSITIONNOTIFY n{0, nullptr};
  EXPECT_EQ(b->SetVolume(0), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->GetVolume(&v), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->SetFrequency(8000), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->GetFrequency(&hz), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->SetNotificationPositions(1, &n), DSERR_CONTROLUNAVAIL);
}

// The rates 99 and 100001 and the size of 3 bytes each lie one step outside the accepted range,
// which pins the limits themselves.
TEST_F(MixerTest, RefusesFormatsAndSizesItCannotPlay) {
  struct Case {
    WAVEFORMATEX f;
    DWORD bytes;
    HRESULT want;
  } cases[] = {
      {Pcm(1, 44100, 16), 1000, DS_OK},
      {Pcm(3, 44100, 16), 1000, DSERR_BADFORMAT},
      {Pcm(1, 44100, 24), 1000, DSERR_BADFORMAT},
      {Pcm(1, 99, 16), 1000, DSERR_BADFORMAT},
      {Pcm(1, 100001, 16), 1000, DSERR_BADFORMAT},
      {Pcm(1, 44100, 16), 3, DSERR_INVALIDPARAM},
  };
  for (auto& c : cases) {
    DSBUFFERDESC d{20, 0, c.bytes, 0, &c.f};
    SoundBuffer* b = nullptr;
    EXPECT_EQ(device_->CreateSoundBuffer(&d, &b), c.want);
    // Only the accepted case yields a buffer. It did not go through Make, so it is released here;
    // otherwise the output would still be open in TearDown.
    if (b) b->Release();
  }
  // All other fields describe playable PCM, so the refusal must come from the format tag alone.
  WAVEFORMATEX adpcm = Pcm(1, 44100, 16);
  adpcm.wFormatTag = WAVE_FORMAT_ADPCM;
  DSBUFFERDESC d{20, 0, 1000, 0, &adpcm};
  SoundBuffer* b = nullptr;
  EXPECT_EQ(device_->CreateSoundBuffer(&d, &b), DSERR_BADFORMAT);
  EXPECT_EQ(b, nullptr);
}

TEST_F(MixerTest, DuplicatesShareSamplesButNotCursorOrVolume) {
  auto s = Ramp(200);
  SoundBuffer* a = Make(Pcm(1, kSoundOutputRate, 16), Mono16(s));
  SoundBuffer* d = nullptr;
  ASSERT_EQ(device_->DuplicateSoundBuffer(a, &d), DS_OK);
  buffers_.push_back(d);
  // A write through the original after duplication is heard through the copy.
  std::vector<std::int16_t> s2 = s;
  s2[0] = -1234;
  // Writes after the duplicate was made, so the copy can only play -1234 if both use the same
  // memory.
  Fill(a, Mono16(s2));
  d->SetVolume(-2000);
  a->Play(0, 0, 0);
  Render(100);
  d->Play(0, 0, 0);
  auto out = Render(1);
  // The original is at frame 100 (10100) while the copy starts at frame 0 with a tenth of its
  // level (-123.4), so the sum is about 9976.6.
  EXPECT_NEAR(out[0], s2[100] + s2[0] * 0.1, 1.0);
  DWORD pa, pd;
  a->GetCurrentPosition(&pa, nullptr);
  d->GetCurrentPosition(&pd, nullptr);
  // The original has played 100 + 1 frames and the copy 1, so the cursors are at bytes 202 and 2.
  EXPECT_EQ(pa, 101u * 2);
  EXPECT_EQ(pd, 1u * 2);
  a->Stop();
  DWORD status;
  d->GetStatus(&status);
  // Stopping the original must leave the copy's own playing state alone.
  EXPECT_TRUE(status & DSBSTATUS_PLAYING);
}

TEST_F(MixerTest, FrequencyResamplesAndMovesTheCursorAtTheNewRate) {
  auto s = Ramp(1000, 10);
  SoundBuffer* b = Make(Pcm(1, 22050, 16), Mono16(s));
  DWORD hz = 0;
  b->GetFrequency(&hz);
  EXPECT_EQ(hz, 22050u);
  b->Play(0, 0, DSBPLAY_LOOPING);
  auto out = Render(200);
  // Every other output frame falls halfway between two samples.
  EXPECT_EQ(out[2 * 10], s[5]);
  // s[5] is 60 and s[6] is 70, so the halfway point is 65. On a straight ramp the exact middle is
  // the right answer whatever the resampling filter does elsewhere.
  EXPECT_EQ(out[2 * 11], (s[5] + s[6]) / 2);
  DWORD play;
  b->GetCurrentPosition(&play, nullptr);
  // At 22050 Hz each output frame moves the cursor half a frame, so 200 of them reach frame 100.
  EXPECT_EQ(play, 100u * 2);
  ASSERT_EQ(b->SetFrequency(88200), DS_OK);
  Render(100);
  b->GetCurrentPosition(&play, nullptr);
  // At 88200 Hz each output frame moves two frames: 100 of them add 200 to the 100 already played.
  EXPECT_EQ(play, 300u * 2);
  // DSBFREQUENCY_ORIGINAL is 0, a request for the rate the buffer was created with. Reading the
  // frequency back gives that rate, not 0.
  ASSERT_EQ(b->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
  b->GetFrequency(&hz);
  EXPECT_EQ(hz, 22050u);
  EXPECT_EQ(b->SetFrequency(99), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetFrequency(100001), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetFrequency(100), DS_OK);
  EXPECT_EQ(b->SetFrequency(100000), DS_OK);
}

TEST_F(MixerTest, NotificationsFireWhenTheCursorPassesAndOnStop) {
  // The samples are all zero because this test looks only at the cursor and the events.
  std::vector<std::uint8_t> bytes(400 * 2);
  SoundBuffer* b = Make(Pcm(1, kSoundOutputRate, 16), bytes);
  Event at100, at399, stop;
  DSBPOSITIONNOTIFY n[] = {{100 * 2, at100.h}, {399 * 2, at399.h}, {DSBPN_OFFSETSTOP, stop.h}};
  ASSERT_EQ(b->SetNotificationPositions(3, n), DS_OK);
  b->Play(0, 0, DSBPLAY_LOOPING);
  // Positions cannot be replaced while the buffer plays, even by the same list.
  EXPECT_EQ(b->SetNotificationPositions(3, n), DSERR_INVALIDCALL);
  Render(100);
  EXPECT_FALSE(at100.Wait(0));  // the cursor sits on 100, has not passed it
  Render(1);
  EXPECT_TRUE(at100.Wait(0));
  EXPECT_FALSE(at399.Wait(0));
  // The cursor goes from 101 to 451, which wraps at 400 to 51. It passes 399 on the way but does
  // not reach 100 again, so at100, whose signal was consumed above, must stay clear.
  Render(350);  // through 399, wraps to 51
  EXPECT_TRUE(at399.Wait(0));
  EXPECT_TRUE(at100.Wait(0) == false);
  EXPECT_FALSE(stop.Wait(0));
  b->Stop();
  EXPECT_TRUE(stop.Wait(0));
  // The buffer is 800 bytes long, so offset 800 is the first one outside it. The buffer is stopped
  // by now, so the error is about the offset and not about playing.
  DSBPOSITIONNOTIFY bad{400 * 2, stop.h};
  EXPECT_EQ(b->SetNotificationPositions(1, &bad), DSERR_INVALIDPARAM);
}

TEST_F(MixerTest, OneShotEndSignalsTheStopNotification) {
  std::vector<std::uint8_t> bytes(50 * 2);
  SoundBuffer* b = Make(Pcm(1, kSoundOutputRate, 16), bytes);
  Event stop;
  DSBPOSITIONNOTIFY n{DSBPN_OFFSETSTOP, stop.h};
  b->SetNotificationPositions(1, &n);
  b->Play(0, 0, 0);
  Render(49);
  EXPECT_FALSE(stop.Wait(0));
  // The fiftieth frame is the last one. The event must be set by the render that plays it, not by
  // the next one.
  Render(1);
  EXPECT_TRUE(stop.Wait(0));
}

TEST_F(MixerTest, LockWrapsAroundTheEndAndUnlockWritesBothParts) {
  std::vector<std::uint8_t> bytes(10 * 2);
  SoundBuffer* b = Make(Pcm(1, kSoundOutputRate, 16), bytes);
  void *p1, *p2;
  DWORD n1, n2;
  // Four frames from frame 8 of a 10-frame buffer: two fit before the end (4 bytes) and two
  // continue at frame 0 (4 bytes).
  ASSERT_EQ(b->Lock(8 * 2, 4 * 2, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 4u);
  EXPECT_EQ(n2, 4u);
  std::int16_t a[2] = {1, 2}, c[2] = {3, 4};
  std::memcpy(p1, a, 4);
  std::memcpy(p2, c, 4);
  ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  b->Play(0, 0, 0);
  auto out = Render(10);
  // The second part landed at the buffer's start, so 3 and 4 are heard first, and 1 and 2 come out
  // as frames 8 and 9, at out[16] and out[18].
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[2], 4);
  EXPECT_EQ(out[16], 1);
  EXPECT_EQ(out[18], 2);
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DSERR_INVALIDPARAM);  // not locked any more
  // An offset equal to the buffer's size is already outside, and so is a length of 22 bytes in a
  // buffer of 20.
  EXPECT_EQ(b->Lock(10 * 2, 2, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, 11 * 2, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
}

TEST_F(MixerTest, LostBuffersRefuseUntilRestored) {
  auto s = Ramp(100);
  SoundBuffer* b = Make(Pcm(1, kSoundOutputRate, 16), Mono16(s));
  b->Play(0, 0, DSBPLAY_LOOPING);
  ManualSoundOutput().LoseAllBuffers();
  DWORD status;
  b->GetStatus(&status);
  // The comparison is exact: losing the buffer also clears the playing and looping bits.
  EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
  EXPECT_EQ(b->Play(0, 0, 0), DSERR_BUFFERLOST);
  void* p1;
  DWORD n1;
  EXPECT_EQ(b->Lock(0, 4, &p1, &n1, nullptr, nullptr, 0), DSERR_BUFFERLOST);
  // The output stays open and keeps producing blocks; the lost buffer just adds nothing to them.
  auto out = Render(10);
  EXPECT_EQ(out[0], 0);
  ASSERT_EQ(b->Restore(), DS_OK);
  b->GetStatus(&status);
  // Restore brings back the memory but not the playback, so the caller must fill the buffer and
  // call Play again.
  EXPECT_EQ(status, 0u);
  Fill(b, Mono16(s));
  EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
  out = Render(1);
  EXPECT_EQ(out[0], s[0]);
}

TEST_F(MixerTest, LineVolumesScaleTheirOwnProducers) {
  std::vector<std::int16_t> s(16, 16000);
  SoundBuffer* b = Make(Pcm(1, kSoundOutputRate, 16), Mono16(s));
  // 32768 of 65535 is about half, so the right channel falls from 16000 to about 8000 while the
  // left keeps its level.
  SetSoundLineVolume(SoundLine::kWave, 65535, 32768);
  SetSoundLineVolume(SoundLine::kSynth, 0, 0);  // another line: no effect on buffers
  b->Play(0, 0, 0);
  auto out = Render(4);
  EXPECT_EQ(out[0], 16000);
  EXPECT_NEAR(out[1], 8000, 1);
  WORD l, r;
  GetSoundLineVolume(SoundLine::kWave, &l, &r);
  EXPECT_EQ(l, 65535);
  EXPECT_EQ(r, 32768);
  // The master gain multiplies the wave line's: the left becomes silent and the right stays at the
  // half set above. Two renders of 4 frames stay within the 16 in the buffer.
  SetSoundLineVolume(SoundLine::kMaster, 0, 65535);
  out = Render(4);
  EXPECT_EQ(out[0], 0);
  EXPECT_NEAR(out[1], 8000, 1);
}

TEST_F(MixerTest, LoudVoicesClipInsteadOfWrapping) {
  std::vector<std::int16_t> s(8, 30000);
  SoundBuffer* a = Make(Pcm(1, kSoundOutputRate, 16), Mono16(s));
  SoundBuffer* b = Make(Pcm(1, kSoundOutputRate, 16), Mono16(s));
  a->Play(0, 0, 0);
  b->Play(0, 0, 0);
  auto out = Render(2);
  // The sum is 60000, which would wrap to -5536 in 16 bits; it has to stop at the largest positive
  // value.
  EXPECT_EQ(out[0], 32767);
}

class SourceTest : public ::testing::Test {};

struct ConstantSource : SoundSource {
  void Render(float* mix, int frames) override {
    // Adds to the block instead of assigning, since it may already hold other producers' samples.
    for (int i = 0; i < frames * 2; ++i) mix[i] += 0.25f;
  }
};

// No device is created here, so the source alone must open the output and its removal must close
// it. The source has to be removed before src goes out of scope.
TEST(SoundSourceTest, SourcesKeepTheOutputOpenAndFollowTheirLine) {
  SetSoundOutputBackend(&ManualSoundOutput());
  ConstantSource src;
  AddSoundSource(&src, SoundLine::kSynth);
  EXPECT_TRUE(IsSoundOutputOpen());
  std::int16_t out[4];
  ASSERT_TRUE(ManualSoundOutput().Render(out, 2));
  // A quarter of full scale is 8192 in 16 bits; halving the line's left gain below makes it 4096.
  EXPECT_NEAR(out[0], 8192, 1);
  SetSoundLineVolume(SoundLine::kSynth, 32768, 0);
  ManualSoundOutput().Render(out, 2);
  EXPECT_NEAR(out[0], 4096, 1);
  EXPECT_EQ(out[1], 0);
  SetSoundLineVolume(SoundLine::kSynth, 65535, 65535);
  RemoveSoundSource(&src);
  EXPECT_FALSE(IsSoundOutputOpen());
  EXPECT_FALSE(ManualSoundOutput().Render(out, 2));
}

// The real SDL path, on SDL's dummy driver: its thread pulls the mix, the
// tap hears it and the cursor moves. Waits are bounded and generous.
TEST(SdlOutputTest, DummyDriverPullsTheMix) {
  // SDL reads this variable when its audio starts, so it must be set before Create opens the
  // output.
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // never a real card, whatever runs us
  SetSoundOutputBackend(nullptr);
  SoundDevice* device = nullptr;
  ASSERT_EQ(SoundDevice::Create(&device), DS_OK);
  // Atomic because the tap counts on the mixing thread while the test reads the count from its
  // own.
  std::atomic<int> loud{0};
  SetSoundOutputTap([&](const std::int16_t* s, int frames) {
    for (int i = 0; i < frames * 2; ++i)
      if (s[i] == 1000) loud++;
  });
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
  DSBUFFERDESC d{20, 0, 4410 * 2, 0, &f};
  SoundBuffer* b = nullptr;
  ASSERT_EQ(device->CreateSoundBuffer(&d, &b), DS_OK);
  void* p;
  DWORD n;
  // With DSBLOCK_ENTIREBUFFER the length argument does not matter; n comes back as all 8820 bytes,
  // or 4410 samples.
  b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
  for (DWORD i = 0; i < n / 2; ++i) static_cast<std::int16_t*>(p)[i] = 1000;
  b->Unlock(p, n, nullptr, 0);
  b->Play(0, 0, DSBPLAY_LOOPING);
  // Both channels are counted, so 4410 loud values are 2205 frames, or 50 ms of sound.
  tove_testing::WaitUntil([&] { return loud.load() >= 4410; });
  // The tap holds a reference to loud, so it must be gone before this function returns.
  SetSoundOutputTap(nullptr);
  EXPECT_GE(loud.load(), 4410);
  b->Release();
  device->Release();
  EXPECT_FALSE(IsSoundOutputOpen());
  SetSoundOutputBackend(&ManualSoundOutput());
}

}  // namespace

namespace {

// A sine of the given frequency and amplitude at `rate`, `seconds` long.
std::vector<std::int16_t> Sine(double hz, int rate, double seconds, double amplitude) {
  std::vector<std::int16_t> s(static_cast<std::size_t>(rate * seconds));
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Rounds to the nearest step to keep the quantizing error to half a step. Nothing is clamped,
    // so the amplitude must stay within 16 bits.
    s[i] = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate)));
  }
  return s;
}

// The left channel of an output block.
std::vector<double> Left(const std::vector<std::int16_t>& out) {
  std::vector<double> l(out.size() / 2);
  for (std::size_t i = 0; i < l.size(); ++i) l[i] = out[2 * i];
  return l;
}

}  // namespace

// A sound at another rate than the output's is resampled without images or
// noise: sines at 22050 Hz come out at their own pitch and level, clean to
// near the 16-bit floor (straight-line interpolation leaves 5 kHz at about
// 17 dB), and the cursor moves on at the sound's own rate.
TEST_F(MixerTest, ResampledSinesKeepPitchLevelAndCleanness) {
  struct Case {
    double hz;
    double minSnrDb;
  };
  // 9 kHz is the hardest case, close to the 11025 Hz limit of a sound at this rate, and has the
  // lower bound.
  for (const Case c : {Case{1000, 75}, Case{5000, 75}, Case{9000, 70}}) {
    SCOPED_TRACE(c.hz);
    SoundBuffer* b = Make(Pcm(1, 22050, 16), Mono16(Sine(c.hz, 22050, 1.0, 16000)));
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    Render(2205);  // the first 50 ms: the filter's start
    const std::vector<double> x = Left(Render(22050));
    EXPECT_NEAR(tove_testing::ZeroCrossingPitch(x, kSoundOutputRate), c.hz, c.hz * 1e-4);
    const tove_testing::SineFit fit = tove_testing::FitSine(x, c.hz, kSoundOutputRate);
    // 0.1 dB allows the level to be off by about 1.2 percent.
    EXPECT_NEAR(20 * std::log10(fit.amplitude / 16000), 0.0, 0.1);
    EXPECT_GT(fit.snrDb, c.minSnrDb);
    DWORD play = 0;
    b->GetCurrentPosition(&play, nullptr);
    // The 24255 output frames make 12127.5 source frames; the integer division drops the half,
    // which gives byte 24254.
    EXPECT_EQ(play, (2205u + 22050u) / 2 * 2);  // half a frame per output frame, 2 bytes a frame
    // The buffer lives until TearDown, so it must be silenced or it would sound under the next
    // case's sine.
    b->Stop();
  }
}

// A frequency change while playing moves the pitch by the ratio at the same
// level, and the cursor at the new rate, with no click at the change.
TEST_F(MixerTest, FrequencyChangeMovesThePitchAndKeepsTheLevel) {
  const auto s = Sine(1000, 22050, 1.0, 12000);
  SoundBuffer* b = Make(Pcm(1, 22050, 16), Mono16(s));
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  const std::vector<double> before = Left(Render(8820));
  DWORD start = 0, play = 0;
  b->GetCurrentPosition(&start, nullptr);
  ASSERT_EQ(b->SetFrequency(33075), DS_OK);  // 1.5 x
  const std::vector<double> after = Left(Render(22050));
  b->GetCurrentPosition(&play, nullptr);
  // The first part ends at frame 4410. At 0.75 source frames per output frame the second adds
  // 16537, so the cursor is at frame 20947, byte 41894.
  EXPECT_EQ(play, (start / 2 + 22050u * 3 / 4) % 22050u * 2);
  // Leaves out the first 10 ms after the change, so pitch and level are measured on the steady
  // tone; the change itself is checked below.
  const std::vector<double> settled(after.begin() + 441, after.end());
  EXPECT_NEAR(tove_testing::ZeroCrossingPitch(settled, kSoundOutputRate), 1500.0, 0.15);
  const tove_testing::SineFit fit = tove_testing::FitSine(settled, 1500.0, kSoundOutputRate);
  EXPECT_NEAR(20 * std::log10(fit.amplitude / 12000), 0.0, 0.1);
  EXPECT_GT(fit.snrDb, 75);
  // No step at the change: the first frames after it continue the wave.
  double biggest = 0;
  for (std::size_t i = 1; i < 64; ++i) biggest = std::max(biggest, std::abs(after[i] - after[i - 1]));
  // A sine's steepest step is 2 * pi * frequency / rate * amplitude, here about 2565 per frame,
  // and 5 percent is added for tolerance. The first check spans the boundary between the two
  // renders, the second the 63 steps after it.
  EXPECT_LT(std::abs(after[0] - before.back()), 2 * M_PI * 1500 / kSoundOutputRate * 12000 * 1.05);
  EXPECT_LT(biggest, 2 * M_PI * 1500 / kSoundOutputRate * 12000 * 1.05);
}
