// The process-wide mixer behind SoundDevice, SoundBuffer and SoundOutput.
//
// Every buffer is a voice of one mixing core. The core is made by the first
// user (a device or a sound source) and closed with the last one. All voice
// state sits under the core's mutex; the mixing thread (SDL's callback, or
// the test that renders the manual output) takes the same mutex for one
// block. Where the blocks go is the output backend's business.
// Lock hands out a private copy of the locked bytes that Unlock writes back
// under the mutex, so the mixer never reads memory a caller is writing.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "platform/audio/Resampler.h"
#include "platform/audio/SoundDevice.h"
#include "platform/audio/SdlSoundOutput.h"
#include "platform/audio/SoundOutput.h"
#include "platform/audio/SoundOutputBackend.h"

// One Lock that has not been unlocked yet. staging holds bytes1 bytes belonging at offset,
// followed directly by bytes2 bytes belonging at the start of the buffer, for a range that wraps
// round the end.
struct MixLock {
  std::vector<std::uint8_t> staging;
  DWORD offset;
  DWORD bytes1;
  DWORD bytes2;
};

struct MixVoice {
  // Shared between a buffer and its duplicates, so a write through one of them is heard in all of
  // them. The fields below belong to each voice alone.
  std::shared_ptr<std::vector<std::uint8_t>> data;
  WAVEFORMATEX format{};
  DWORD flags = 0;
  DWORD size = 0;
  bool playing = false;
  bool looping = false;
  // A lost voice is skipped by the mixer and refuses Play and Lock until Restore clears the flag.
  bool lost = false;
  std::uint64_t pos = 0;  // play position in frames, 32.32 fixed point
  DWORD frequency = 0;    // 0: the format's own rate
  LONG volume = 0;
  // The factor computed from volume, kept so that mixing needs no pow; the two must change
  // together.
  float gain = 1.0f;
  std::vector<DSBPOSITIONNOTIFY> notify;
  std::vector<MixLock> locks;
  // The reference count of the SoundBuffer that owns this voice. It is atomic because AddRef and
  // Release do not take the core's mutex.
  std::atomic<int> refs{1};
  VoiceResampler resampler;  // used while the voice's rate is not the output's
};

// Kept alive by shared pointers in each device, each buffer and g_sourceHolds. When the last of
// them goes, the destructor stops the backend.
struct MixCore {
  std::mutex mutex;
  // Not owned: a voice is deleted by its SoundBuffer, which first takes it out of this list under
  // the mutex.
  std::vector<MixVoice*> voices;
  std::vector<std::pair<SoundSource*, SoundLine>> sources;
  // The three float blocks are work space for Mix, used under the mutex. As members they keep
  // their memory from one block to the next instead of allocating on the audio thread each time.
  std::vector<float> mix;
  std::vector<float> sourceMix;
  std::vector<float> voiceFrames;  // one voice's block at the output rate
  ISoundOutputBackend* backend = nullptr;  // started; stopped by the destructor

  ~MixCore();
  void Mix(std::int16_t* out, int frames);
  void MixVoiceInto(MixVoice& v, float* mix, int frames, float lineL, float lineR);
};

namespace {

std::mutex g_coreMutex;
// Weak, so that this global does not keep the output open after its last user has gone.
std::weak_ptr<MixCore> g_core;
ISoundOutputBackend* g_backend = nullptr;  // for the next core; null: SDL's
// Left volume in the low 16 bits, right in the high 16 bits. One atomic word lets the mixer read a
// matching pair without a lock.
std::atomic<std::uint32_t> g_lines[kSoundLineCount] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
std::mutex g_tapMutex;
std::function<void(const std::int16_t*, int)> g_tap;
std::mutex g_sourceMutex;
// Holds the core for each added source, since a source has no shared pointer of its own;
// RemoveSoundSource gives it up.
std::map<SoundSource*, std::shared_ptr<MixCore>> g_sourceHolds;

// The stored 0x8000FFFF, for example, gives left 65535 / 65535 = 1.0 and right 32768 / 65535,
// about 0.5.
void LineGains(SoundLine line, float* left, float* right) {
  std::uint32_t v = g_lines[static_cast<int>(line)].load(std::memory_order_relaxed);
  *left = static_cast<float>(v & 0xFFFF) / 65535.0f;
  *right = static_cast<float>(v >> 16) / 65535.0f;
}

float GainOf(LONG volume) {
  if (volume <= DSBVOLUME_MIN) return 0.0f;  // -100 dB: silence
  // The volume is in hundredths of a decibel, so the amplitude is 10^(volume / 2000): 0 gives 1.0,
  // -600 about 0.5 and -2000 gives 0.1.
  return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

std::shared_ptr<MixCore> AcquireCore() {
  // Held over the whole creation, so two first users on different threads cannot each start an
  // output.
  std::lock_guard<std::mutex> lock(g_coreMutex);
  if (auto core = g_core.lock()) return core;
  auto core = std::make_shared<MixCore>();
  ISoundOutputBackend* backend = g_backend != nullptr ? g_backend : &SdlSoundOutput();
  MixCore* mixer = core.get();
  // The callback gets a plain pointer: a shared one would make the core keep itself alive through
  // its own backend. If Start fails, core->backend is still null, and the destructor therefore
  // does not call Stop.
  if (!backend->Start([mixer](std::int16_t* out, int frames) { mixer->Mix(out, frames); })) return nullptr;
  core->backend = backend;
  g_core = core;
  return core;
}

std::shared_ptr<MixCore> CurrentCore() {
  std::lock_guard<std::mutex> lock(g_coreMutex);
  return g_core.lock();
}

// Signals the positions in the half-open byte range from <= offset < to. Since each range starts
// where the last one ended, a position on the border is reported once.
void Notify(MixVoice& v, DWORD from, DWORD to) {
  if (from >= to) return;
  for (const DSBPOSITIONNOTIFY& n : v.notify) {
    if (n.dwOffset != DSBPN_OFFSETSTOP && n.dwOffset >= from && n.dwOffset < to && n.hEventNotify) SetEvent(n.hEventNotify);
  }
}

void NotifyStop(MixVoice& v) {
  for (const DSBPOSITIONNOTIFY& n : v.notify) {
    if (n.dwOffset == DSBPN_OFFSETSTOP && n.hEventNotify) SetEvent(n.hEventNotify);
  }
}

// Delivers one frame at 16-bit scale whatever the format. 8-bit samples are unsigned with silence
// at 128, so 0 becomes -32768 and 255 becomes 32512. Mono goes to both sides.
inline void ReadFrame(const MixVoice& v, const std::uint8_t* data, std::uint32_t index, float* l, float* r) {
  const std::uint8_t* p = data + static_cast<std::size_t>(index) * v.format.nBlockAlign;
  if (v.format.wBitsPerSample == 8) {
    *l = static_cast<float>((static_cast<int>(p[0]) - 128) * 256);
    *r = v.format.nChannels == 2 ? static_cast<float>((static_cast<int>(p[1]) - 128) * 256) : *l;
  } else {
    std::int16_t a;
    // Copied bytewise because the data is a plain byte array, which must not be read through a
    // 16-bit pointer.
    std::memcpy(&a, p, 2);
    *l = a;
    if (v.format.nChannels == 2) {
      std::int16_t b;
      std::memcpy(&b, p + 2, 2);
      *r = b;
    } else {
      *r = *l;
    }
  }
}

// The fraction of a frame is dropped, so the result lies on a frame boundary: 2.5 frames of 16-bit
// stereo give byte 8.
DWORD PlayByte(const MixVoice& v) { return static_cast<DWORD>(v.pos >> 32) * v.format.nBlockAlign; }

}  // namespace

MixCore::~MixCore() {
  // Stopped here, in the destructor's body, because the members the callback uses through its
  // plain pointer are destroyed only after it.
  if (backend != nullptr) backend->Stop();
}

// Adds one block of the voice to out, advances its cursor and signals the positions it passes. The
// caller holds the mutex.
void MixCore::MixVoiceInto(MixVoice& v, float* out, int frames, float lineL, float lineR) {
  const std::uint32_t nframes = v.size / v.format.nBlockAlign;
  // With no whole frame, end would be 0: the wrap loop below would never finish and the modulo
  // would divide by zero.
  if (nframes == 0) {
    v.playing = false;
    return;
  }
  const std::uint8_t* data = v.data->data();
  const DWORD rate = v.frequency != 0 ? v.frequency : v.format.nSamplesPerSec;
  // Frames to advance per output frame, in 32.32 fixed point. At the output's own rate this is
  // exactly 1 << 32, at half that rate 1 << 31, which plays each source frame over two output
  // frames.
  const std::uint64_t step = (static_cast<std::uint64_t>(rate) << 32) / kSoundOutputRate;
  const std::uint64_t end = static_cast<std::uint64_t>(nframes) << 32;
  const float gl = v.gain * lineL;
  const float gr = v.gain * lineR;
  // A voice at the output's rate plays its own samples; any other rate goes
  // through the voice's resampler, which reads on from the cursor (round the
  // ring when looping, silence past a one-shot's end).
  const bool resampled = rate != static_cast<DWORD>(kSoundOutputRate);
  if (resampled) {
    voiceFrames.resize(static_cast<std::size_t>(frames) * 2);
    const bool looping = v.looping;
    v.resampler.Render(v.pos, rate, kSoundOutputRate, frames,
                       [&](std::uint64_t frame, float* l, float* r) {
                         // The resampler may ask for frames beyond the buffer. With 100 frames,
                         // frame 103 is frame 3 of a looping voice and silence for a one-shot.
                         if (frame >= nframes) {
                           if (!looping) {
                             *l = *r = 0.0f;
                             return;
                           }
                           frame %= nframes;
                         }
                         ReadFrame(v, data, static_cast<std::uint32_t>(frame), l, r);
                       },
                       voiceFrames.data());
  } else {
    v.resampler.Forget();  // its history ends here
  }
  // The first byte whose notifications have not been signalled yet in this block.
  DWORD from = PlayByte(v);
  for (int f = 0; f < frames; ++f) {
    float l0, r0;
    if (resampled) {
      l0 = voiceFrames[2 * f];
      r0 = voiceFrames[2 * f + 1];
    } else {
      ReadFrame(v, data, static_cast<std::uint32_t>(v.pos >> 32), &l0, &r0);
    }
    // Added, not assigned: out already holds the voices mixed before this one.
    out[2 * f] += l0 * gl;
    out[2 * f + 1] += r0 * gr;
    v.pos += step;
    if (v.pos >= end) {
      // Signals up to v.size before the cursor is moved back, otherwise positions near the end of
      // the buffer would be passed without a signal.
      Notify(v, from, v.size);
      if (!v.looping) {
        // A one-shot that has run out is rewound, so the next Play starts from the beginning, and
        // the rest of the block is left as it was.
        v.playing = false;
        v.pos = 0;
        v.resampler.Forget();
        NotifyStop(v);
        return;
      }
      while (v.pos >= end) v.pos -= end;
      // After the wrap the range to signal starts again at the front of the buffer.
      from = 0;
    }
  }
  v.resampler.Expect(v.pos);
  Notify(v, from, PlayByte(v));
}

void MixCore::Mix(std::int16_t* out, int frames) {
  {
    // Held for the whole block, including each source's Render. A Render must therefore not call
    // anything that takes this mutex, such as RemoveSoundSource or a buffer's methods, as
    // std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(mutex);
    // Summing in float at 16-bit scale lets loud voices exceed the range for now; the limit is
    // applied once, after the master volume.
    mix.assign(static_cast<std::size_t>(frames) * 2, 0.0f);
    float wl, wr, ml, mr;
    LineGains(SoundLine::kWave, &wl, &wr);
    LineGains(SoundLine::kMaster, &ml, &mr);
    for (MixVoice* v : voices) {
      if (v->playing && !v->lost) MixVoiceInto(*v, mix.data(), frames, wl, wr);
    }
    for (auto& [source, line] : sources) {
      sourceMix.assign(static_cast<std::size_t>(frames) * 2, 0.0f);
      source->Render(sourceMix.data(), frames);
      float sl, sr;
      LineGains(line, &sl, &sr);
      // A source delivers samples around 1.0 as full scale, so 32767 brings them to the scale of
      // the voices.
      sl *= 32767.0f;
      sr *= 32767.0f;
      for (int f = 0; f < frames; ++f) {
        mix[2 * f] += sourceMix[2 * f] * sl;
        mix[2 * f + 1] += sourceMix[2 * f + 1] * sr;
      }
    }
    for (int f = 0; f < frames; ++f) {
      const float l = std::nearbyint(mix[2 * f] * ml);
      const float r = std::nearbyint(mix[2 * f + 1] * mr);
      // Clamped before the cast, because converting a float outside the target's range is
      // undefined: 40000 becomes 32767.
      out[2 * f] = static_cast<std::int16_t>(std::clamp(l, -32768.0f, 32767.0f));
      out[2 * f + 1] = static_cast<std::int16_t>(std::clamp(r, -32768.0f, 32767.0f));
    }
  }
  // The core's mutex is already released here, so the tap may use sound buffers. It must not call
  // SetSoundOutputTap, which takes the mutex held during the call.
  std::lock_guard<std::mutex> lock(g_tapMutex);
  if (g_tap) g_tap(out, frames);
}

// ---- SoundOutput -----------------------------------------------------------

ISoundOutputBackend* SetSoundOutputBackend(ISoundOutputBackend* backend) {
  std::lock_guard<std::mutex> lock(g_coreMutex);
  ISoundOutputBackend* old = g_backend;
  // Affects only the next core; one that is running keeps the backend it was started with. The old
  // pointer is returned so that a caller can put it back.
  g_backend = backend;
  return old;
}

void SetSoundOutputTap(std::function<void(const std::int16_t*, int)> tap) {
  // Waits for a tap call in progress, so once this returns the previous tap is no longer running.
  std::lock_guard<std::mutex> lock(g_tapMutex);
  g_tap = std::move(tap);
}

bool IsSoundOutputOpen() { return CurrentCore() != nullptr; }

bool IsSoundOutputAvailable() {
  if (IsSoundOutputOpen()) return true;
  return AcquireCore() != nullptr;  // dropped again at once
}

void LoseAllSoundBuffers() {
  // Without a core there is no buffer to lose, since each buffer keeps the core alive.
  auto core = CurrentCore();
  if (!core) return;
  std::lock_guard<std::mutex> lock(core->mutex);
  for (MixVoice* v : core->voices) {
    if (v->playing) NotifyStop(*v);
    v->lost = true;
    v->playing = false;
  }
}

void SetSoundLineVolume(SoundLine line, WORD left, WORD right) {
  g_lines[static_cast<int>(line)].store(static_cast<std::uint32_t>(left) | (static_cast<std::uint32_t>(right) << 16));
}

void GetSoundLineVolume(SoundLine line, WORD* left, WORD* right) {
  std::uint32_t v = g_lines[static_cast<int>(line)].load();
  *left = static_cast<WORD>(v & 0xFFFF);
  *right = static_cast<WORD>(v >> 16);
}

void AddSoundSource(SoundSource* source, SoundLine line) {
  auto core = AcquireCore();
  // When no output can be opened the source is simply not added, and a later RemoveSoundSource
  // finds no hold and returns.
  if (!core) return;
  {
    std::lock_guard<std::mutex> lock(core->mutex);
    core->sources.emplace_back(source, line);
  }
  std::lock_guard<std::mutex> lock(g_sourceMutex);
  g_sourceHolds[source] = core;
}

void RemoveSoundSource(SoundSource* source) {
  std::shared_ptr<MixCore> core;
  {
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    auto it = g_sourceHolds.find(source);
    if (it == g_sourceHolds.end()) return;
    // The local pointer keeps the core alive while its mutex is used below. It is declared before
    // the lock and so released after it: if this was the last user, the backend is stopped with
    // the mutex free.
    core = it->second;
    g_sourceHolds.erase(it);
  }
  // Mix renders sources under this mutex, so after the return the source is not being rendered and
  // its owner may destroy it.
  std::lock_guard<std::mutex> lock(core->mutex);
  auto& s = core->sources;
  s.erase(std::remove_if(s.begin(), s.end(), [source](auto& p) { return p.first == source; }), s.end());
}

// ---- SoundDevice -----------------------------------------------------------

SoundDevice::SoundDevice(std::shared_ptr<MixCore> core) : core_(std::move(core)) {}
SoundDevice::~SoundDevice() = default;

HRESULT SoundDevice::Create(SoundDevice** device) {
  if (device == nullptr) return DSERR_INVALIDPARAM;
  *device = nullptr;
  auto core = AcquireCore();
  if (!core) return DSERR_NODRIVER;
  *device = new (std::nothrow) SoundDevice(std::move(core));
  return *device ? DS_OK : DSERR_OUTOFMEMORY;
}

DWORD SoundDevice::AddRef() { return static_cast<DWORD>(++refs_); }

DWORD SoundDevice::Release() {
  // The count is kept in a local because the member is gone after the delete.
  int left = --refs_;
  if (left == 0) delete this;
  return static_cast<DWORD>(left);
}

HRESULT SoundDevice::SetCooperativeLevel(HWND, DWORD level) {
  return level >= DSSCL_NORMAL && level <= 3 ? DS_OK : DSERR_INVALIDPARAM;
}

HRESULT SoundDevice::CreateSoundBuffer(const DSBUFFERDESC* desc, SoundBuffer** buffer) {
  if (buffer == nullptr) return DSERR_INVALIDPARAM;
  *buffer = nullptr;
  if (desc == nullptr || desc->dwSize < 20 || desc->lpwfxFormat == nullptr) return DSERR_INVALIDPARAM;
  if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) return DSERR_UNSUPPORTED;
  const WAVEFORMATEX& f = *desc->lpwfxFormat;
  // nBlockAlign must agree with channels and bits, 2 * 16 / 8 = 4 for 16-bit stereo, because the
  // mixer divides by it and steps through the data with it.
  if (f.wFormatTag != WAVE_FORMAT_PCM || (f.nChannels != 1 && f.nChannels != 2) ||
      (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) || f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8 ||
      f.nSamplesPerSec < DSBFREQUENCY_MIN || f.nSamplesPerSec > DSBFREQUENCY_MAX) {
    return DSERR_BADFORMAT;
  }
  if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
  auto* v = new (std::nothrow) MixVoice;
  if (v == nullptr) return DSERR_OUTOFMEMORY;
  try {
    // Starts as silence, which is 0x80 for unsigned 8-bit samples and 0 for 16-bit ones.
    v->data = std::make_shared<std::vector<std::uint8_t>>(desc->dwBufferBytes, f.wBitsPerSample == 8 ? 0x80 : 0x00);
  } catch (const std::bad_alloc&) {
    delete v;
    return DSERR_OUTOFMEMORY;
  }
  v->format = f;
  v->format.cbSize = 0;
  v->flags = desc->dwFlags;
  v->size = desc->dwBufferBytes;
  *buffer = new SoundBuffer(core_, v);
  std::lock_guard<std::mutex> lock(core_->mutex);
  // Added to the list last and under the mutex, so the mixer sees only a voice that is completely
  // set up.
  core_->voices.push_back(v);
  return DS_OK;
}

HRESULT SoundDevice::DuplicateSoundBuffer(SoundBuffer* original, SoundBuffer** duplicate) {
  if (original == nullptr || duplicate == nullptr) return DSERR_INVALIDPARAM;
  *duplicate = nullptr;
  auto* v = new (std::nothrow) MixVoice;
  if (v == nullptr) return DSERR_OUTOFMEMORY;
  // Taken before the original is read, as its settings may be changed by another thread.
  std::lock_guard<std::mutex> lock(core_->mutex);
  const MixVoice& o = *original->voice_;
  // Copies the pointer, not the samples. Cursor, play state, notifications and open locks are not
  // taken over: the duplicate starts stopped at 0.
  v->data = o.data;
  v->format = o.format;
  v->flags = o.flags;
  v->size = o.size;
  v->volume = o.volume;
  v->gain = o.gain;
  v->frequency = o.frequency;
  v->lost = o.lost;
  *duplicate = new SoundBuffer(core_, v);
  core_->voices.push_back(v);
  return DS_OK;
}

// ---- SoundBuffer -----------------------------------------------------------

SoundBuffer::SoundBuffer(std::shared_ptr<MixCore> core, MixVoice* voice) : core_(std::move(core)), voice_(voice) {}

SoundBuffer::~SoundBuffer() {
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    auto& vs = core_->voices;
    // Once it is off the list the mixer can no longer reach the voice, so the delete below needs
    // no lock.
    vs.erase(std::remove(vs.begin(), vs.end(), voice_), vs.end());
  }
  delete voice_;
}

DWORD SoundBuffer::AddRef() { return static_cast<DWORD>(++voice_->refs); }

DWORD SoundBuffer::Release() {
  int left = --voice_->refs;
  if (left == 0) delete this;
  return static_cast<DWORD>(left);
}

HRESULT SoundBuffer::GetCaps(DWORD* flags, DWORD* bufferBytes) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  if (flags) *flags = voice_->flags;
  if (bufferBytes) *bufferBytes = voice_->size;
  return DS_OK;
}

HRESULT SoundBuffer::GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* sizeWritten) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  DWORD n = sizeof(WAVEFORMATEX);
  // A null format is a question for the size alone; otherwise at most sizeAllocated bytes are
  // copied, even if that cuts the structure short.
  if (format != nullptr) {
    if (sizeAllocated == 0) return DSERR_INVALIDPARAM;
    n = std::min<DWORD>(n, sizeAllocated);
    std::memcpy(format, &voice_->format, n);
  }
  if (sizeWritten) *sizeWritten = n;
  return DS_OK;
}

HRESULT SoundBuffer::GetStatus(DWORD* status) {
  if (status == nullptr) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(core_->mutex);
  DWORD s = 0;
  // The looping bit is reported only while playing, although the flag itself keeps its value after
  // a stop.
  if (voice_->playing) s |= DSBSTATUS_PLAYING | (voice_->looping ? DSBSTATUS_LOOPING : 0);
  if (voice_->lost) s |= DSBSTATUS_BUFFERLOST;
  *status = s;
  return DS_OK;
}

HRESULT SoundBuffer::GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  const MixVoice& v = *voice_;
  const DWORD play = PlayByte(v);
  DWORD write = play;
  if (v.playing) {
    // The next mixing block may already read about 10 ms past the play
    // cursor; writing is only safe beyond that.
    const DWORD rate = v.frequency != 0 ? v.frequency : v.format.nSamplesPerSec;
    // 10 ms rounded up to whole frames: at 22050 Hz (22050 + 99) / 100 = 221 frames, or 884 bytes
    // for 16-bit stereo. The result wraps, so in a buffer of 88200 bytes a play cursor at 87900
    // gives a write cursor at 584.
    const DWORD guard = std::min<DWORD>(v.size, ((rate + 99) / 100) * v.format.nBlockAlign);
    write = static_cast<DWORD>((static_cast<std::uint64_t>(play) + guard) % v.size);
  }
  if (playCursor) *playCursor = play;
  if (writeCursor) *writeCursor = write;
  return DS_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(DWORD offset) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  if (offset >= voice_->size) return DSERR_INVALIDPARAM;
  // Rounds down to a whole frame and clears the fraction: offset 7 with 4-byte frames goes to
  // frame 1.
  voice_->pos = static_cast<std::uint64_t>(offset / voice_->format.nBlockAlign) << 32;
  return DS_OK;
}

HRESULT SoundBuffer::Play(DWORD, DWORD, DWORD flags) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  if (voice_->lost) return DSERR_BUFFERLOST;
  // The cursor is not touched, so playback goes on from where it was stopped or set. On a voice
  // already playing, the call changes only the looping mode.
  voice_->playing = true;
  voice_->looping = (flags & DSBPLAY_LOOPING) != 0;
  return DS_OK;
}

HRESULT SoundBuffer::Stop() {
  std::lock_guard<std::mutex> lock(core_->mutex);
  // The stop event is signalled only if the voice was really playing; a second Stop does nothing.
  if (voice_->playing) {
    voice_->playing = false;
    NotifyStop(*voice_);
  }
  return DS_OK;
}

HRESULT SoundBuffer::Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2,
                          DWORD flags) {
  if (ptr1 == nullptr || bytes1 == nullptr) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(core_->mutex);
  MixVoice& v = *voice_;
  if (v.lost) return DSERR_BUFFERLOST;
  if (flags & DSBLOCK_ENTIREBUFFER) {
    offset = 0;
    bytes = v.size;
  } else if (flags & DSBLOCK_FROMWRITECURSOR) {
    offset = PlayByte(v);
  }
  if (bytes == 0 || bytes > v.size || offset >= v.size) return DSERR_INVALIDPARAM;
  MixLock l;
  l.offset = offset;
  // Splits a range that passes the end: with size 1000, offset 900 and 300 bytes, the parts are
  // 100 bytes at 900 and 200 bytes at 0.
  l.bytes1 = std::min(bytes, v.size - offset);
  l.bytes2 = bytes - l.bytes1;
  // A caller that gave no place for the second part could not learn of the wrap, so the lock is
  // refused instead of silently shortened.
  if (l.bytes2 != 0 && (ptr2 == nullptr || bytes2 == nullptr)) return DSERR_INVALIDPARAM;
  try {
    l.staging.resize(bytes);
  } catch (const std::bad_alloc&) {
    return DSERR_OUTOFMEMORY;
  }
  // The current bytes are copied out first, so whatever the caller leaves alone is written back
  // unchanged.
  std::memcpy(l.staging.data(), v.data->data() + offset, l.bytes1);
  if (l.bytes2) std::memcpy(l.staging.data() + l.bytes1, v.data->data(), l.bytes2);
  *ptr1 = l.staging.data();
  *bytes1 = l.bytes1;
  if (ptr2) *ptr2 = l.bytes2 ? l.staging.data() + l.bytes1 : nullptr;
  if (bytes2) *bytes2 = l.bytes2;
  // Moving a vector hands over its memory, so the pointers given to the caller stay valid, even
  // when the list grows.
  v.locks.push_back(std::move(l));
  return DS_OK;
}

HRESULT SoundBuffer::Unlock(void* ptr1, DWORD bytes1, void*, DWORD bytes2) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  MixVoice& v = *voice_;
  // The staging address identifies the lock, so ptr1 has to be exactly the pointer Lock returned.
  // Several locks may be open and be closed in any order.
  auto it = std::find_if(v.locks.begin(), v.locks.end(), [ptr1](const MixLock& l) { return l.staging.data() == ptr1; });
  if (it == v.locks.end()) return DSERR_INVALIDPARAM;
  // If the buffer was lost in the meantime the data is dropped, yet the lock is still closed and
  // the call succeeds.
  if (!v.lost) {
    // The smaller of the two counts is used: a caller may report fewer bytes than it locked, but a
    // larger number cannot write outside the locked range.
    std::memcpy(v.data->data() + it->offset, it->staging.data(), std::min(bytes1, it->bytes1));
    std::memcpy(v.data->data(), it->staging.data() + it->bytes1, std::min(bytes2, it->bytes2));
  }
  v.locks.erase(it);
  return DS_OK;
}

HRESULT SoundBuffer::Restore() {
  std::lock_guard<std::mutex> lock(core_->mutex);
  MixVoice& v = *voice_;
  if (v.lost) {
    // The old content is replaced by silence and the cursor rewound, so the caller has to fill the
    // buffer and call Play again. As the data is shared, duplicates are silenced too.
    std::fill(v.data->begin(), v.data->end(), v.format.wBitsPerSample == 8 ? 0x80 : 0x00);
    v.lost = false;
    v.pos = 0;
  }
  return DS_OK;
}

HRESULT SoundBuffer::SetVolume(LONG volume) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  // Volume, frequency and notifications each work only if the matching flag was given when the
  // buffer was created.
  if (!(voice_->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  voice_->volume = volume;
  voice_->gain = GainOf(volume);
  return DS_OK;
}

HRESULT SoundBuffer::GetVolume(LONG* volume) {
  if (volume == nullptr) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(core_->mutex);
  if (!(voice_->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  *volume = voice_->volume;
  return DS_OK;
}

HRESULT SoundBuffer::SetFrequency(DWORD hz) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  if (!(voice_->flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  if (hz != DSBFREQUENCY_ORIGINAL && (hz < DSBFREQUENCY_MIN || hz > DSBFREQUENCY_MAX)) return DSERR_INVALIDPARAM;
  // DSBFREQUENCY_ORIGINAL is 0 and is stored as such; the mixer and GetFrequency then fall back to
  // the format's rate.
  voice_->frequency = hz;
  return DS_OK;
}

HRESULT SoundBuffer::GetFrequency(DWORD* hz) {
  if (hz == nullptr) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(core_->mutex);
  if (!(voice_->flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  *hz = voice_->frequency != 0 ? voice_->frequency : voice_->format.nSamplesPerSec;
  return DS_OK;
}

HRESULT SoundBuffer::SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  MixVoice& v = *voice_;
  if (!(v.flags & DSBCAPS_CTRLPOSITIONNOTIFY)) return DSERR_CONTROLUNAVAIL;
  if (v.playing) return DSERR_INVALIDCALL;
  if (count != 0 && positions == nullptr) return DSERR_INVALIDPARAM;
  // All entries are checked before the list is replaced, so one bad offset leaves the earlier
  // positions in force. A count of 0 clears the list.
  for (DWORD i = 0; i < count; ++i) {
    if (positions[i].dwOffset != DSBPN_OFFSETSTOP && positions[i].dwOffset >= v.size) return DSERR_INVALIDPARAM;
  }
  v.notify.assign(positions, positions + count);
  return DS_OK;
}
