#include "toveSDK/sound/Sound.h"

#include <algorithm>
#include <memory>
#include <cstring>
#include <vector>

#include "platform/audio/Mmio.h"
#include "toveSDK/frame/AppBase.h"
#include "toveSDK/frame/COM.h"
#include "toveSDK/frame/CriticalSection.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/File.h"
#include "toveSDK/sound/Acm.h"

namespace {

// The live-sound set. The primary thread uses sounds; the streaming thread
// restores them all when its own buffer was lost. Every CSound operation
// therefore runs under this one (re-entrant) lock.
// Both live for the whole process (never destroyed), since the holder below
// may still release sounds while static objects go away at exit.
CCriticalSection& SoundLock() {
  static auto* lock = new CCriticalSection;
  return *lock;
}
std::vector<CSound*>& LiveSounds() {
  static auto* sounds = new std::vector<CSound*>;
  return *sounds;
}

// The shared DirectSound object and its use count sit under the same lock.
// The object itself is made and destroyed outside it: it joins and leaves
// the window's hook chain, whose lock is held while the hooks run, and its
// own hook restores sounds under SoundLock. So the order is always the hook
// chain's lock, then SoundLock; SoundLock is never held while the chain is
// touched.
std::unique_ptr<CDirectSound> g_ds;
int g_dsUses = 0;

// Makes and destroys the object one at a time: a first use waits until an
// object a last use let go is gone, and a use taken meanwhile waits until
// the object it shares exists. Taken before the hook chain's lock and
// SoundLock, never while either is held.
CCriticalSection& DeviceLifeLock() {
  static auto* lock = new CCriticalSection;
  return *lock;
}

}  // namespace

void AddRefDirectSound() {
  CCriticalLock life(DeviceLifeLock());
  {
    CCriticalLock lock(SoundLock());
    if (g_dsUses > 0) {
      ++g_dsUses;
      return;
    }
  }
  auto made = std::make_unique<CDirectSound>();
  CCriticalLock lock(SoundLock());
  g_ds = std::move(made);
  g_dsUses = 1;
}

void ReleaseDirectSound() {
  CCriticalLock life(DeviceLifeLock());
  std::unique_ptr<CDirectSound> gone;
  {
    CCriticalLock lock(SoundLock());
    if (g_dsUses == 0) return;
    if (--g_dsUses == 0) gone = std::move(g_ds);
  }
  gone.reset();  // leaves the hook chain, then releases every live sound's buffer
}

CDirectSound* GetDirectSound() {
  CCriticalLock lock(SoundLock());
  return g_ds.get();
}

int GetDirectSoundUseCount() {
  CCriticalLock lock(SoundLock());
  return g_dsUses;
}

// ---- CDirectSound -----------------------------------------------------------

CDirectSound::CDirectSound() : m_comReady(COMInitialize() == 0) {
  if (Init() == 0) {
    AddWinHook(this);
    m_hooked = true;
  }
}

CDirectSound::~CDirectSound() {
  // Out of the chain first: once Remove returns, no message is passing this
  // hook (the chain's lock is held while one does), so none meets the
  // device half released.
  if (m_hooked) RemoveWinHook(this);
  ReleaseObjects();
  if (m_comReady) COMUninitialize();
}

int CDirectSound::Init() {
  ReleaseObjects();
  m_hwnd = GetHWnd();
  if (!m_comReady) {
    Err.Out("CDirectSound::CoInitializeに失敗");
    return 1;
  }
  if (FAILED(SoundDevice::Create(&m_device))) {
    m_device = nullptr;
    Err.Out("CDirectSound objectの作成に失敗");
    return 2;
  }
  if (FAILED(m_device->SetCooperativeLevel(m_hwnd, DSSCL_NORMAL))) {
    Err.Out("CDirectSoundの初期化エラー。SetCooperativeLevelの失敗");
    ReleaseObjects();
    return 4;
  }
  return 0;
}

int CDirectSound::ReleaseObjects() {
  CSound::ReleaseAll();
  if (m_device) {
    m_device->SetCooperativeLevel(m_hwnd, DSSCL_NORMAL);
    m_device->Release();
    m_device = nullptr;
  }
  return 0;
}

bool CDirectSound::RestoreSounds() {
  if (m_device) CSound::RestoreAll();
  return false;
}

LRESULT CDirectSound::WndProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_ACTIVATEAPP && wParam != 0) RestoreSounds();
  return 0;
}

// ---- CSound -----------------------------------------------------------------

CSound::CSound() {
  AddRefDirectSound();
  CCriticalLock lock(SoundLock());
  LiveSounds().push_back(this);
}

CSound::~CSound() {
  {
    CCriticalLock lock(SoundLock());
    Release();
    auto& s = LiveSounds();
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
  }
  ReleaseDirectSound();
}

int CSound::Open(const char* name) { return Load(name != nullptr ? name : ""); }

int CSound::Close() { return Release(); }

int CSound::Release() {
  CCriticalLock lock(SoundLock());
  if (m_buffer == nullptr) return 0;
  if (IsPlaying()) Stop();
  m_buffer->Release();
  m_buffer = nullptr;
  m_fileName.clear();
  return 0;
}

int CSound::Restore() {
  CCriticalLock lock(SoundLock());
  if (!m_fileName.empty()) {
    if (m_buffer == nullptr) return 1;
    DWORD status = 0;
    if (SUCCEEDED(m_buffer->GetStatus(&status)) && !(status & DSBSTATUS_BUFFERLOST)) return 0;
  }
  if (m_buffer) {
    m_buffer->Release();
    m_buffer = nullptr;
  }
  const std::string name = m_fileName;
  return LoadLocked(name);
}

int CSound::Load(const std::string& name) {
  CCriticalLock lock(SoundLock());
  return LoadLocked(name);
}

int CSound::ReadWaveImage(const BYTE* image, DWORD imageSize, CAcm& acm, WaveImage& out, const std::string& name) {
  // Every refusal names the file; the reasons are the sound library's own.
  auto refused = [&name](int code, const char* reason) {
    ReportRefusedFile("CSound::Load", name, reason);
    return code;
  };
  out = WaveImage();
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = reinterpret_cast<char*>(const_cast<BYTE*>(image));
  info.cchBuffer = static_cast<LONG>(imageSize);
  HMMIO mmio = mmioOpen(nullptr, &info, MMIO_READ);
  if (mmio == nullptr) {
    return refused(2, "mmioOpenの失敗");
  }

  WAVEFORMATEX& format = out.pcm;
  DWORD formatBytes = 0;
  const WAVEFORMATEX* formatInPlace = nullptr;
  const BYTE* data = nullptr;
  DWORD dataSize = 0;
  MMCKINFO riff{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  if (mmioDescend(mmio, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) {
    mmioClose(mmio, 0);
    if (acm.Open(image, imageSize) != 0) {
      return refused(3, "Waveファイルでない");
    }
  } else {
    MMCKINFO fmt{};
    fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
    // A format shorter than its PCM fields cannot describe anything.
    if (mmioDescend(mmio, &fmt, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR || fmt.cksize < 16) {
      mmioClose(mmio, 0);
      return refused(4, "fmtチャンクが指定できない");
    }
    formatInPlace = reinterpret_cast<const WAVEFORMATEX*>(image + fmt.dwDataOffset);
    formatBytes = fmt.cksize;
    std::memcpy(&format, formatInPlace, std::min<DWORD>(formatBytes, sizeof format));
    if (formatBytes < sizeof format) format.cbSize = 0;
    mmioAscend(mmio, &fmt, 0);
    MMCKINFO dataChunk{};
    dataChunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (mmioDescend(mmio, &dataChunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) {
      mmioClose(mmio, 0);
      return refused(5, "データチャンクに行けない");
    }
    data = image + dataChunk.dwDataOffset;
    dataSize = dataChunk.cksize;
    mmioClose(mmio, 0);
  }

  const WAVEFORMATEX* chosen = &format;
  DWORD size = dataSize;
  out.data = data;
  if (acm.IsOpen()) {
    chosen = acm.GetDestFormat();
    size = acm.GetDestSize();
  } else if (format.wFormatTag != WAVE_FORMAT_PCM) {
    // The format record as the file holds it, extra bytes included.
    if (formatBytes < sizeof(WAVEFORMATEX) || acm.OpenWave(formatInPlace, formatBytes, data, dataSize) != 0) {
      return refused(6, "非対応のWAVE FORMAT");
    }
    chosen = acm.GetDestFormat();
    size = acm.GetDestSize();
  } else if (format.nAvgBytesPerSec == 0) {
    // Positions and the length divide by the byte rate.
    return refused(6, "非対応のWAVE FORMAT");
  }
  out.format = chosen;
  out.size = size;
  return 0;
}

int CSound::LoadLocked(const std::string& nameIn) {
  const std::string name = nameIn;  // may be our own name, which Release empties
  m_loop = false;
  CDirectSound* ds = GetDirectSound();
  if (ds == nullptr || ds->GetDevice() == nullptr) return 1;
  SoundDevice* device = ds->GetDevice();
  Release();
  m_fileName.clear();
  if (name.empty()) return 0;

  for (CSound* other : LiveSounds()) {
    if (other == this || other->m_fileName != name) continue;
    other->Restore();
    if (other->m_buffer == nullptr || FAILED(device->DuplicateSoundBuffer(other->m_buffer, &m_buffer))) {
      m_buffer = nullptr;
      return 1;
    }
    m_fileName = name;
    m_bytesPerSecond = other->m_bytesPerSecond;
    m_lengthMs = other->m_lengthMs;
    return 0;
  }

  CFile file;
  if (file.Read(name) != 0) {
    Err.OutString("CSound::Load " + name + "のファイル読み込み時のエラー (" + file.GetReadFault() + ")");
    return 1;
  }
  CAcm acm;
  WaveImage wave;
  if (int rc = ReadWaveImage(static_cast<const BYTE*>(file.GetMemory()), file.GetSize(), acm, wave, name); rc != 0) {
    return rc;
  }
  const WAVEFORMATEX* chosen = wave.format;
  const BYTE* data = wave.data;
  DWORD size = wave.size;

  DSBUFFERDESC desc{20, DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY, size, 0, chosen};
  if (FAILED(device->CreateSoundBuffer(&desc, &m_buffer))) {
    desc.dwFlags = DSBCAPS_CTRLVOLUME;
    if (FAILED(device->CreateSoundBuffer(&desc, &m_buffer))) {
      m_buffer = nullptr;
      Err.Out("CSound::LoadのCreateSoundBuffer()で失敗！");
      return 7;
    }
  }
  // From here a failure frees the buffer again: a buffer left unfilled must
  // never be played.
  auto fail = [this](int code, const char* text) {
    Err.Out("%s", text);
    m_buffer->Release();
    m_buffer = nullptr;
    return code;
  };
  void* p1 = nullptr;
  DWORD n1 = 0;
  HRESULT hr = m_buffer->Lock(0, size, &p1, &n1, nullptr, nullptr, 0);
  if (hr == DSERR_BUFFERLOST) {
    m_buffer->Restore();
    hr = m_buffer->Lock(0, size, &p1, &n1, nullptr, nullptr, 0);
  }
  if (FAILED(hr)) return fail(8, "CSound::LoadのLock()に失敗！");
  if (acm.IsOpen()) {
    if (acm.Convert(static_cast<BYTE*>(p1)) != 0) {
      m_buffer->Unlock(p1, 0, nullptr, 0);
      return fail(9, "CSound::Acmでの変換に失敗");
    }
  } else {
    std::memcpy(p1, data, size);
  }
  if (FAILED(m_buffer->Unlock(p1, n1, nullptr, 0))) return fail(10, "CSound::LoadのUnlock()に失敗！");

  WAVEFORMATEX readBack{};
  m_bytesPerSecond = 0;
  if (SUCCEEDED(m_buffer->GetFormat(&readBack, sizeof readBack, nullptr)) && readBack.nAvgBytesPerSec != 0)
    m_bytesPerSecond = readBack.nAvgBytesPerSec;
  m_fileName = name;
  m_lengthMs = m_bytesPerSecond != 0
                   ? static_cast<int>(static_cast<std::uint64_t>(size) * 1000 / m_bytesPerSecond)
                   : 0;
  return 0;
}

int CSound::Play() {
  CCriticalLock lock(SoundLock());
  m_pauseCount = 0;
  if (m_buffer == nullptr) return 1;
  m_buffer->SetCurrentPosition(0);
  if (IsPlaying()) {
    m_buffer->Stop();
    m_buffer->SetCurrentPosition(0);
  }
  const HRESULT hr = m_buffer->Play(0, 0, m_loop ? DSBPLAY_LOOPING : 0);
  if (hr == DSERR_BUFFERLOST) return Restore();
  // A start that fails is reported, not taken for a sound that plays.
  return FAILED(hr) ? 2 : 0;
}

int CSound::Stop() {
  CCriticalLock lock(SoundLock());
  if (IsPlaying()) {
    m_buffer->Stop();
    m_buffer->SetCurrentPosition(0);
  }
  return 0;
}

int CSound::Pause() {
  CCriticalLock lock(SoundLock());
  if (m_pauseCount > 0) ++m_pauseCount;
  if (IsPlaying()) {
    m_pauseCount = 1;
    return FAILED(m_buffer->Stop()) ? 1 : 0;
  }
  return 0;
}

int CSound::Resume() {
  CCriticalLock lock(SoundLock());
  if (m_pauseCount == 0) return 0;
  if (--m_pauseCount != 0) return 0;
  if (m_buffer == nullptr) return 1;
  return FAILED(m_buffer->Play(0, 0, m_loop ? DSBPLAY_LOOPING : 0)) ? 2 : 0;
}

bool CSound::IsPlaying() {
  CCriticalLock lock(SoundLock());
  if (m_buffer == nullptr) return false;
  DWORD status = 0;
  m_buffer->GetStatus(&status);
  return (status & DSBSTATUS_PLAYING) != 0;
}

int CSound::GetCurrentPos() {
  CCriticalLock lock(SoundLock());
  if (m_buffer == nullptr || m_bytesPerSecond == 0) return -1;
  DWORD play = 0;
  if (FAILED(m_buffer->GetCurrentPosition(&play, nullptr))) return -1;
  return static_cast<int>(static_cast<std::uint64_t>(play) * 1000 / m_bytesPerSecond);
}

int CSound::SetCurrentPos(int ms) {
  CCriticalLock lock(SoundLock());
  if (m_buffer == nullptr || m_bytesPerSecond == 0) return -1;
  const std::int64_t bytes = static_cast<std::int64_t>(ms) * m_bytesPerSecond / 1000;
  if (bytes < 0 || bytes > 0xFFFFFFFFLL) return -1;
  return m_buffer->SetCurrentPosition(static_cast<DWORD>(bytes));
}

int CSound::SetVolume(int volume) {
  CCriticalLock lock(SoundLock());
  if (m_buffer == nullptr) return 1;
  return m_buffer->SetVolume(volume);
}

int CSound::GetVolume() {
  CCriticalLock lock(SoundLock());
  if (m_buffer == nullptr) return 1;
  LONG v = 0;
  if (FAILED(m_buffer->GetVolume(&v))) {
    Err.Out("CSound::GetVolumeに失敗");
    return 0;
  }
  return v;
}

int CSound::GetFrequency() {
  CCriticalLock lock(SoundLock());
  if (m_buffer == nullptr) return -1;
  DWORD hz = 0;
  if (FAILED(m_buffer->GetFrequency(&hz))) return -2;
  return static_cast<int>(hz);
}

int CSound::SetFrequency(unsigned hz) {
  CCriticalLock lock(SoundLock());
  if (m_buffer == nullptr) return 1;
  if (hz != 0 && (hz < 100 || hz > 100000)) return 2;
  return FAILED(m_buffer->SetFrequency(hz)) ? 2 : 0;
}

int CSound::ReleaseAll() {
  CCriticalLock lock(SoundLock());
  for (CSound* s : LiveSounds()) s->Release();
  return 0;
}

int CSound::RestoreAll() {
  CCriticalLock lock(SoundLock());
  for (CSound* s : LiveSounds()) s->Restore();
  return 0;
}
