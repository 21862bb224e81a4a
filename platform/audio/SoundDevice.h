// Our stand-in for the DirectSound device and its secondary buffers.
//
// One process-wide mixer (see SoundOutput.h) plays every buffer. A buffer
// holds PCM (8 or 16 bits, 1 or 2 channels, any rate from 100 to 100000 Hz)
// that the caller fills through Lock/Unlock; it plays once or looping from a
// play cursor, at a frequency of its own (resampled to the output rate),
// attenuated in hundredths of a decibel (0 full, -10000 silence). Duplicates
// share the sample memory but keep their own cursor, state, volume and
// frequency. Position notifications set an event when the play cursor passes
// an offset (or at a stop, for DSBPN_OFFSETSTOP). Result codes and flag
// values are DirectSound's, since the sound code compares them.
#pragma once

#include <memory>

#include "platform/audio/WaveFormat.h"
#include "platform/core/Sync.h"
#include "platform/core/wintypes.h"

constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_GENERIC = static_cast<HRESULT>(0x80004005);
constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057);
constexpr HRESULT DSERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001);
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001E);
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032);
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064);
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078);
constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096);

constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x00000001;
constexpr DWORD DSBCAPS_STATIC = 0x00000002;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x00000020;
constexpr DWORD DSBCAPS_CTRLPAN = 0x00000040;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x00000080;
constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x00000100;
constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x00008000;
constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;

constexpr DWORD DSBSTATUS_PLAYING = 0x00000001;
constexpr DWORD DSBSTATUS_BUFFERLOST = 0x00000002;
constexpr DWORD DSBSTATUS_LOOPING = 0x00000004;

constexpr DWORD DSBPLAY_LOOPING = 0x00000001;
constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x00000001;
constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x00000002;

constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;
constexpr DWORD DSBFREQUENCY_ORIGINAL = 0;
constexpr DWORD DSBFREQUENCY_MIN = 100;
constexpr DWORD DSBFREQUENCY_MAX = 100000;
constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;
constexpr DWORD DSBPN_OFFSETSTOP = 0xFFFFFFFF;

constexpr DWORD DSSCL_NORMAL = 1;
constexpr DWORD DSSCL_PRIORITY = 2;

struct DSBUFFERDESC {
  DWORD dwSize;   // 20 in the callers (the first-version description)
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  const WAVEFORMATEX* lpwfxFormat;
};

struct DSBPOSITIONNOTIFY {
  DWORD dwOffset;            // byte offset, or DSBPN_OFFSETSTOP
  HANDLE hEventNotify;  // an event (CreateEvent), set when the play cursor passes dwOffset
};

struct MixCore;
struct MixVoice;

// One secondary buffer (or a duplicate of one). Reference counted like the
// COM object it stands for: the creator holds one reference.
class SoundBuffer {
 public:
  DWORD AddRef();
  DWORD Release();

  HRESULT GetCaps(DWORD* flags, DWORD* bufferBytes);
  HRESULT GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* sizeWritten);
  HRESULT GetStatus(DWORD* status);
  HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor);
  HRESULT SetCurrentPosition(DWORD offset);
  HRESULT Play(DWORD reserved1, DWORD priority, DWORD flags);
  HRESULT Stop();
  // Locks bytes of the buffer for writing. The region may wrap: the first
  // part runs from offset to the buffer's end, the second from 0. What the
  // caller writes reaches the buffer at Unlock.
  HRESULT Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2, DWORD flags);
  HRESULT Unlock(void* ptr1, DWORD bytes1, void* ptr2, DWORD bytes2);
  // Gives a lost buffer its memory back (zero-filled); a no-op otherwise.
  HRESULT Restore();
  HRESULT SetVolume(LONG volume);
  HRESULT GetVolume(LONG* volume);
  HRESULT SetFrequency(DWORD hz);
  HRESULT GetFrequency(DWORD* hz);
  HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions);

 private:
  friend class SoundDevice;
  SoundBuffer(std::shared_ptr<MixCore> core, MixVoice* voice);
  ~SoundBuffer();
  std::shared_ptr<MixCore> core_;
  MixVoice* voice_;
};

// The DirectSound object: makes buffers on the process-wide mixer.
class SoundDevice {
 public:
  // Opens the process's sound output (on the installed backend, see
  // SoundOutputBackend.h). DSERR_NODRIVER when no output can be opened.
  static HRESULT Create(SoundDevice** device);

  DWORD AddRef();
  DWORD Release();

  // Accepted and ignored: our buffers never take the device from others.
  HRESULT SetCooperativeLevel(HWND window, DWORD level);
  HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, SoundBuffer** buffer);
  HRESULT DuplicateSoundBuffer(SoundBuffer* original, SoundBuffer** duplicate);

 private:
  explicit SoundDevice(std::shared_ptr<MixCore> core);
  ~SoundDevice();
  std::shared_ptr<MixCore> core_;
  int refs_ = 1;
};
