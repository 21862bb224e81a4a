// Sound effects and jingles held whole in one sound buffer (CSound), and
// the one DirectSound object of the process that they share with the
// streaming player (CDirectSound).
#pragma once

#include <string>

#include "platform/audio/SoundDevice.h"
#include "toveSDK/frame/Window.h"
#include "toveSDK/sound/Acm.h"
#include "toveSDK/sound/SoundBase.h"

// The DirectSound object of the process. It joins the application window's
// hook chain to restore lost sound buffers when the application is
// activated again.
class CDirectSound : public CWinHook {
 public:
  CDirectSound();
  ~CDirectSound() override;
  CDirectSound(const CDirectSound&) = delete;
  CDirectSound& operator=(const CDirectSound&) = delete;

  // WM_ACTIVATEAPP with wParam != 0 restores every sound; never ends the chain.
  LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  // 0 ready; 1 COM not initialised; 2 the device could not be made;
  // 3 it could not be initialised; 4 the cooperative level was refused.
  int Init();
  // Releases every sound's buffer, then the device. 0.
  int ReleaseObjects();
  // Reloads every live sound whose buffer was lost. Always false.
  bool RestoreSounds();
  // The device, or null when creation failed.
  SoundDevice* GetDevice() const { return m_device; }

 private:
  SoundDevice* m_device = nullptr;
  HWND m_hwnd = nullptr;
  bool m_comReady = false;
  bool m_hooked = false;
};

// The shared DirectSound object: one CDirectSound with a use count shared
// by every CSound, the streaming player and its buffer writer. The first use
// makes it, the last one deletes it; a use taken meanwhile waits until the
// object is whole again. Thread-safe: the streaming thread takes a use for
// its buffer writer. The object is made and deleted without the sounds' lock
// held, since it joins and leaves the window's hook chain, whose lock comes
// first (its hook restores sounds under the sounds' lock): never call these
// from a window hook.
void AddRefDirectSound();
void ReleaseDirectSound();
// The object as held now (null when no user exists).
CDirectSound* GetDirectSound();
// The number of uses (for tests).
int GetDirectSoundUseCount();

class CSound : public CSoundBase {
 public:
  CSound();
  ~CSound() override;
  CSound(const CSound&) = delete;
  CSound& operator=(const CSound&) = delete;

  int Open(const char* name) override;
  int Close() override;
  int Play() override;
  int Resume() override;
  int Stop() override;
  int Pause() override;
  bool IsPlaying() override;
  bool IsLooping() override { return m_loop; }
  int SetLooping(bool loop) override {
    m_loop = loop;
    return 0;
  }
  int GetCurrentPos() override;
  int SetCurrentPos(int ms) override;
  int GetLength() override { return m_lengthMs; }
  int SetVolume(int volume) override;
  int GetVolume() override;

  // Reads a WAVE (PCM or compressed) or MP3 file into a buffer, or shares
  // the buffer of a live sound of the same name. 0 loaded (or an empty
  // name); 1 no device, sharing failed or the file could not be read; 2 the
  // image could not be opened; 3 neither WAVE nor MP3; 4 no usable "fmt "
  // chunk; 5 no "data" chunk; 6 a format without conversion to PCM; 7 no
  // buffer; 8 lock failed; 9 conversion failed; 10 unlock failed.
  virtual int Load(const std::string& name);
  // Stops and frees the buffer and forgets the name. 0.
  virtual int Release();
  // Reloads a lost buffer from the name. 0 when nothing needed doing.
  virtual int Restore();
  // Hz; -1 no buffer, -2 not readable.
  virtual int GetFrequency();
  // 0 (the file's own rate) or 100..100000: 0 done; 1 no buffer; 2 refused.
  virtual int SetFrequency(unsigned hz);

  static int ReleaseAll();
  static int RestoreAll();

  // What Load takes from a file image: the RIFF walk to the "fmt " and
  // "data" chunks (or an MP3 image opened in acm), and the format the
  // buffer gets. The pointers point into image, or, for a compressed
  // format, at acm, which then converts into the buffer.
  struct WaveImage {
    WAVEFORMATEX pcm{};                     // the file's own format
    const WAVEFORMATEX* format = nullptr;  // the buffer's: &pcm or acm's
    const BYTE* data = nullptr;             // PCM bytes (when acm is not open)
    DWORD size = 0;                         // the buffer's bytes
  };
  // 0, or Load's codes 2 to 6, logged as "CSound::Load <name>: <reason>".
  static int ReadWaveImage(const BYTE* image, DWORD imageSize, CAcm& acm, WaveImage& out,
                           const std::string& name = std::string());

  const std::string& GetFileName() const { return m_fileName; }
  int GetPauseCount() const { return m_pauseCount; }

 private:
  int LoadLocked(const std::string& name);

  SoundBuffer* m_buffer = nullptr;
  std::string m_fileName;
  int m_pauseCount = 0;
  bool m_loop = false;
  DWORD m_bytesPerSecond = 0;
  int m_lengthMs = 0;
};
