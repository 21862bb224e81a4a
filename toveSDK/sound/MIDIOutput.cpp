#include "toveSDK/sound/MIDIOutput.h"
#include "toveSDK/sound/testing/MIDIOutputTesting.h"

#include <algorithm>
#include <vector>

#include "platform/fs/Path.h"
#include "platform/midi/MidiSequencer.h"
#include "toveSDK/frame/AppBase.h"
#include "toveSDK/frame/COM.h"
#include "toveSDK/frame/ErrorLog.h"

namespace {

int g_midiMode = 3;
bool g_firstOutput = true;
bool g_noMidi = false;
std::vector<CMIDIOutput*> g_outputs;

}  // namespace

// ---- CMIDIOutput ---------------------------------------------------------------

CMIDIOutput::CMIDIOutput() {
  CheckMidiOut();
  CreateDevice(*this);
  g_outputs.push_back(this);
}

CMIDIOutput::~CMIDIOutput() {
  g_outputs.erase(std::remove(g_outputs.begin(), g_outputs.end(), this), g_outputs.end());
  m_device.reset();
}

void CMIDIOutput::SelectDevice(int mode) {
  if (g_firstOutput) {
    g_midiMode = mode;
    return;
  }
  if (g_noMidi || mode == g_midiMode) return;
  g_midiMode = mode;
  for (CMIDIOutput* o : g_outputs) CreateDevice(*o);
}

int CMIDIOutput::GetMode() { return g_midiMode; }

void CMIDIOutput::CheckMidiOut() {
  if (!g_firstOutput) return;
  g_firstOutput = false;
  // Our "MIDI mapper" is the synthesizer with its sound font.
  if (!IsMidiOutputAvailable()) {
    g_midiMode = 0;
    g_noMidi = true;
  }
}

void CMIDIOutput::CreateDevice(CMIDIOutput& output) {
  std::unique_ptr<CSoundBase> device;
  switch (g_midiMode) {
    case 0:
      device = std::make_unique<CSoundNullDevice>();
      break;
    case 2:
      device = std::make_unique<CMIDIOutputMCI>();
      break;
    case 3: {
      auto dm = std::make_unique<CMIDIOutputDM>();
      if (CDirectMusic::IsUsable()) {
        device = std::move(dm);
      } else {
        dm.reset();
        device = std::make_unique<CMIDIOutputMCI>();
      }
      break;
    }
    default:
      // An unknown mode leaves the output as it is (a new output stays
      // without a device and answers -1).
      return;
  }
  output.m_device = std::move(device);
}

void ResetMIDIOutputForTest() {
  g_midiMode = 3;
  g_firstOutput = true;
  g_noMidi = false;
}

// ---- CMIDIOutputMCI --------------------------------------------------------------

CMIDIOutputMCI::CMIDIOutputMCI() {
  AddWinHook(this);
  m_hooked = true;
}

CMIDIOutputMCI::~CMIDIOutputMCI() {
  Close();
  if (m_hooked) RemoveWinHook(this);
}

int CMIDIOutputMCI::Open(const char* name) {
  Close();
  const std::string song = name != nullptr ? name : "";
  if (m_songFile.Read(song) != 0) {
    Err.OutString("CMIDIOutputMCI::Openで読み込むファイルが無い" + song);
    return 1;
  }
  if (m_songFile.CreateTemporary() != 0) {
    Err.Out("CMIDIOutputMCI::OpenでCreateTemporaryに失敗");
    return 2;
  }
  return 0;
}

int CMIDIOutputMCI::OpenDevice() {
  auto sequencer = std::make_unique<MidiSequencer>();
  const std::string element = platform::fs::ToNativePath(CFile::MakeAbsolutePath(m_songFile.GetName()));
  if (m_songFile.GetName().empty() || sequencer->Open(element.c_str()) != 0) {
    Err.Out("CMIDIOutput::MIDIデバイスがオープンできない。");
    return 1;
  }
  m_deviceId = sequencer->DeviceId();
  m_sequencer = std::move(sequencer);
  return 0;
}

bool CMIDIOutputMCI::PlayFrom(int ms) { return m_sequencer->PlayNotify(ms, GetHWnd()); }

int CMIDIOutputMCI::Close() {
  m_songFile.Close();
  if (m_deviceId == -1) return 0;
  if (m_playing) Stop();
  m_sequencer.reset();
  m_deviceId = -1;
  m_resumePos = 0;
  return 0;
}

int CMIDIOutputMCI::Play() {
  m_pauseCount = 0;
  if (m_deviceId == -1 && OpenDevice() != 0) return 1;
  Stop();
  if (!PlayFrom(0)) return 2;
  m_playing = true;
  return 0;
}

int CMIDIOutputMCI::Resume() {
  if (m_pauseCount == 0) return 0;
  if (--m_pauseCount != 0) return 0;
  if (m_deviceId == -1) return 1;
  if (m_playing) return 0;
  if (!PlayFrom(m_resumePos)) return 2;
  m_pauseCount = 0;
  m_playing = true;
  return 0;
}

int CMIDIOutputMCI::Stop() {
  if (m_pauseCount > 0) ++m_pauseCount;
  if (m_deviceId == -1) return 1;
  if (!m_playing) return 0;
  m_pauseCount = 1;
  const int pos = m_sequencer->PositionMs();
  if (pos >= 0) {
    m_resumePos = pos;
    m_sequencer->Stop();
    m_playing = false;
    return 0;
  }
  Err.Out("CMIDIOutput::MIDIデバイスステータスが読み出せない。");
  m_resumePos = 0;
  m_sequencer->Stop();
  m_playing = false;
  return 2;
}

int CMIDIOutputMCI::GetCurrentPos() {
  if (m_deviceId == -1) return -1;
  const int pos = m_sequencer->PositionMs();
  if (pos < 0) {
    Err.Out("CMIDIOutputMCI::GetCurrentPosでMCI_STATUS(MCI_STATUS_POSITION)に失敗");
    return -1;
  }
  return pos;
}

int CMIDIOutputMCI::SetCurrentPos(int ms) {
  if (m_deviceId == -1) return -1;
  if (!m_sequencer->Seek(ms)) {
    Err.Out("Err SetCurrentPos");
    return -1;
  }
  if (m_playing && !PlayFrom(m_sequencer->PositionMs())) return 2;
  return 0;
}

int CMIDIOutputMCI::GetLength() {
  if (m_deviceId == -1) return -1;
  const int length = m_sequencer->LengthMs();
  if (length < 0) {
    Err.Out("CMIDIOutputMCI::GetCurrentPosでMCI_STATUS(MCI_STATUS_LENGTH)に失敗");
    return -1;
  }
  return length;
}

LRESULT CMIDIOutputMCI::WndProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != MM_MCINOTIFY || m_deviceId == -1 || lParam != m_deviceId || wParam != MCI_NOTIFY_SUCCESSFUL)
    return 0;
  if (m_loop) {
    Play();
  } else {
    Stop();
  }
  return 1;
}

// ---- DirectMusic ---------------------------------------------------------------

namespace {
bool g_dmNeedsSetup = true;
bool g_dmUsable = false;
int g_dmOutputs = 0;
std::unique_ptr<CDirectMusic> g_directMusic;
}  // namespace

CDirectMusic::CDirectMusic() : m_comReady(COMInitialize() == 0) {
  if (!g_dmNeedsSetup) return;
  g_dmNeedsSetup = false;
  // Creating the performance fails: there is no DirectMusic here.
  g_dmUsable = false;
}

CDirectMusic::~CDirectMusic() {
  if (m_comReady) COMUninitialize();
}

bool CDirectMusic::IsUsable() { return g_dmUsable; }

CMIDIOutputDM::CMIDIOutputDM() {
  if (g_dmOutputs++ == 0) {
    g_directMusic.reset();
    g_directMusic = std::make_unique<CDirectMusic>();
  }
}

CMIDIOutputDM::~CMIDIOutputDM() {
  Close();
  if (--g_dmOutputs == 0) {
    g_directMusic.reset();
    g_dmNeedsSetup = true;
  }
}

int CMIDIOutputDM::Open(const char* name) {
  if (!g_dmUsable) return -1;
  Close();
  const std::string song = name != nullptr ? name : "";
  if (m_songFile.Read(song) != 0) {
    Err.OutString("CMIDIOutputDM::Openで読み込むファイルが無い" + song);
    return 1;
  }
  return 2;  // no segment can be made without DirectMusic
}

int CMIDIOutputDM::Close() {
  if (!g_dmUsable) return -1;
  m_songFile.Close();
  return 0;
}
int CMIDIOutputDM::Play() { return g_dmUsable ? -2 : -1; }
int CMIDIOutputDM::Resume() { return g_dmUsable ? -2 : -1; }
int CMIDIOutputDM::Stop() { return g_dmUsable ? 0 : -1; }
int CMIDIOutputDM::GetCurrentPos() { return g_dmUsable ? -2 : -1; }
int CMIDIOutputDM::SetCurrentPos(int) { return -1; }
int CMIDIOutputDM::GetLength() { return g_dmUsable ? -2 : -1; }
int CMIDIOutputDM::SetVolume(int) { return -1; }
int CMIDIOutputDM::GetVolume() { return -1; }
