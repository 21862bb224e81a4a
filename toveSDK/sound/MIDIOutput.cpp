/*
 * Plays MIDI songs through a device picked by one process-wide mode, which every live output
 * follows when it changes. The first output tests whether MIDI is available before any device is
 * made. Both real devices count nested stops: the stop that interrupts a song keeps its position,
 * and only the resume that brings the count back to zero plays on. The sequencer device learns of
 * a song's end from a window message, while the DirectMusic devices share one performance that
 * lives as long as at least one of them exists.
 */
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
// True until the first output has run the MIDI test; until then SelectDevice() only stores its
// mode.
bool g_firstOutput = true;
bool g_noMidi = false;
// Live outputs, not owned: each enters itself when constructed and leaves when destroyed.
std::vector<CMIDIOutput*> g_outputs;

}  // namespace

// ---- CMIDIOutput ---------------------------------------------------------------

CMIDIOutput::CMIDIOutput() {
  // Has to come before CreateDevice(), as a failed test switches the mode to silence.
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
  // After a failed test the mode stays at 0 for good. Choosing the current mode again changes
  // nothing, so songs stay open.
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
      // Constructing the device is what sets DirectMusic up, so IsUsable() can only be asked
      // afterwards.
      auto dm = std::make_unique<CMIDIOutputDM>();
      if (CDirectMusic::IsUsable()) {
        device = std::move(dm);
      } else {
        // Gives back its place in the count of DirectMusic outputs; if it was the only one, the
        // next attempt runs the setup again.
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
  SetDirectMusicFailureForTest(false);
}

// ---- CMIDIOutputMCI --------------------------------------------------------------

CMIDIOutputMCI::CMIDIOutputMCI() {
  // Without the hook the end-of-song message would not get here, and a looping song would play
  // only once.
  AddWinHook(this);
  m_hooked = true;
}

CMIDIOutputMCI::~CMIDIOutputMCI() {
  Close();
  if (m_hooked) RemoveWinHook(this);
}

// Only prepares the file; problems with the device or the song's format show at the first Play().
int CMIDIOutputMCI::Open(const char* name) {
  Close();
  const std::string song = name != nullptr ? name : "";
  m_songName = song;
  if (m_songFile.Read(song) != 0) {
    Err.OutString("CMIDIOutputMCI::Openで読み込むファイルが無い" + song + " (" + m_songFile.GetReadFault() + ")");
    return 1;
  }
  if (m_songFile.CreateTemporary() != 0) {
    Err.Out("CMIDIOutputMCI::OpenでCreateTemporaryに失敗");
    return 2;
  }
  return 0;
}

// The members are set only on success, so after a failure the id is still -1 and the next Play()
// tries again.
int CMIDIOutputMCI::OpenDevice() {
  auto sequencer = std::make_unique<MidiSequencer>();
  const std::string element = platform::fs::ToNativePath(CFile::MakeAbsolutePath(m_songFile.GetName()));
  std::string why;
  const int opened = m_songFile.GetName().empty() ? 1 : sequencer->Open(element.c_str(), &why);
  if (opened == 2) {
    // The song itself is at fault, not the device.
    ReportRefusedFile("CMIDIOutputMCI::Play", m_songName, "MIDIファイルでない (" + why + ")");
    return 1;
  }
  if (opened != 0) {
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
  // Must come before the sequencer is destroyed, because Stop() asks it for the position.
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

// Undoes one Stop(). After two stops the count is 2: the first resume lowers it to 1 and stays
// silent, the second reaches 0 and plays from the kept position.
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

// While already stopped, a further call only raises the count, even without a device. Stopping a
// playing song starts the count afresh at 1.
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
  // The song is stopped even when its position cannot be read; a later resume then starts from the
  // beginning.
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
  // A playing song is started again from the position the sequencer reports after the seek.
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
  // Several outputs can hook the same window, so the device id picks out this one's message. Only
  // a normal finish counts; a notification for an interrupted play must not restart the song.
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
bool g_dmFailForTest = false;
// Number of living CMIDIOutputDM objects: the first creates the performance, the last destroys it.
int g_dmOutputs = 0;
std::unique_ptr<CDirectMusic> g_directMusic;
}  // namespace

void SetDirectMusicFailureForTest(bool fail) { g_dmFailForTest = fail; }

// Only the instance that runs the setup successfully gets m_setUp, and so only that one silences
// the master volume when it goes.
CDirectMusic::CDirectMusic() : m_comReady(COMInitialize() == 0) {
  if (!g_dmNeedsSetup) return;
  g_dmNeedsSetup = false;
  // The performance is the synthesizer: usable when its sound font is
  // there and the sound output opens.
  g_dmUsable = !g_dmFailForTest && IsMidiOutputAvailable();
  m_setUp = g_dmUsable;
}

CDirectMusic::~CDirectMusic() {
  // Closing the performance down drops its master volume.
  if (m_setUp) SetMidiMasterVolume(0);
  // COM is released only if this object's own initialization succeeded, which keeps the calls
  // paired.
  if (m_comReady) COMUninitialize();
}

bool CDirectMusic::IsUsable() { return g_dmUsable; }

CMIDIOutputDM::CMIDIOutputDM() {
  if (g_dmOutputs++ == 0) {
    // Emptied first, so that an older performance would be gone before the new constructor runs;
    // plain assignment would build the new one first.
    g_directMusic.reset();
    g_directMusic = std::make_unique<CDirectMusic>();
  }
}

CMIDIOutputDM::~CMIDIOutputDM() {
  Close();
  if (--g_dmOutputs == 0) {
    g_directMusic.reset();
    // Lets the next first output test again, so an earlier failure is not final.
    g_dmNeedsSetup = true;
  }
}

int CMIDIOutputDM::Open(const char* name) {
  if (!g_dmUsable) return -1;
  Close();
  const std::string song = name != nullptr ? name : "";
  if (m_songFile.Read(song) != 0) {
    Err.OutString("CMIDIOutputDM::Openで読み込むファイルが無い" + song + " (" + m_songFile.GetReadFault() + ")");
    return 1;
  }
  // Kept local until it has loaded. Close() has dropped the old song by then, so after a failed
  // Open() there is no segment and Play() answers -2.
  auto segment = std::make_unique<MidiSequencer>();
  std::string why;
  switch (segment->OpenMemory(static_cast<const std::uint8_t*>(m_songFile.GetMemory()), m_songFile.GetSize(), &why)) {
    case 0:
      break;
    case 3:
      return 4;  // the instruments (the synthesizer) could not be had
    default:
      // No segment: not a Standard MIDI File.
      ReportRefusedFile("CMIDIOutputDM::Open", song, "MIDIファイルでない (" + why + ")");
      return 2;
  }
  m_segment = std::move(segment);
  return 0;
}

int CMIDIOutputDM::Close() {
  if (!g_dmUsable) return -1;
  m_songFile.Close();
  Stop();
  m_segmentState = false;
  m_segment.reset();
  return 0;
}

bool CMIDIOutputDM::PlaySegment() {
  // The loop setting is handed over here, so a change made during playback takes effect at the
  // next start.
  if (!m_segment->Play(m_startPoint, nullptr, m_loop)) return false;
  m_segmentState = true;
  return true;
}

int CMIDIOutputDM::Play() {
  if (!g_dmUsable) return -1;
  if (!m_segment) return -2;
  m_pauseCount = 0;
  Stop();
  // Set after Stop(), which stores the interrupted position in the same field.
  m_startPoint = 0;
  return PlaySegment() ? 0 : 1;
}

int CMIDIOutputDM::Resume() {
  if (!g_dmUsable) return -1;
  if (!m_segment) return -2;
  if (m_pauseCount == 0) return 0;
  if (--m_pauseCount != 0) return 0;
  if (IsPlaying()) return 0;
  Stop();
  if (!PlaySegment()) return 1;
  m_pauseCount = 0;
  return 0;
}

// A song that has ended by itself is not playing, so stopping it neither starts a count nor
// changes the start point.
int CMIDIOutputDM::Stop() {
  if (!g_dmUsable) return -1;
  if (m_pauseCount > 0) ++m_pauseCount;
  if (!IsPlaying()) return 0;
  m_pauseCount = 1;
  if (m_segment && m_segmentState) {
    const int at = m_segment->PositionMs();
    m_segment->Stop();
    m_startPoint = at >= 0 ? at : 0;
    m_segmentState = false;
  }
  return 0;
}

bool CMIDIOutputDM::IsPlaying() {
  return g_dmUsable && m_segment && m_segmentState && m_segment->IsPlaying();
}

int CMIDIOutputDM::GetCurrentPos() {
  if (!g_dmUsable) return -1;
  if (!m_segment || !m_segmentState) return -2;
  const int at = m_segment->PositionMs();
  return at >= 0 ? at : -3;
}

// Pause() comes before the new start point because it would overwrite it. A playing song goes to
// count 1 and back to 0, so it restarts at the new place; one paused at 1 goes to 2 and back to 1,
// and stays paused until its own resume.
int CMIDIOutputDM::SetCurrentPos(int ms) {
  if (!g_dmUsable) return -1;
  if (!m_segment) return -1;
  const int length = GetLength();
  const int musicLength = m_segment->LengthMs();
  Pause();
  // A song without length (or whose length cannot be read) starts over.
  m_startPoint = length > 0 && musicLength > 0
                     ? static_cast<int>(static_cast<std::int64_t>(musicLength) * ms / length)
                     : 0;
  Resume();
  return 0;
}

int CMIDIOutputDM::GetLength() {
  if (!g_dmUsable) return -1;
  if (!m_segment) return -2;
  const int length = m_segment->LengthMs();
  return length >= 0 ? length : -3;
}

// Works without a loaded song, since the level belongs to the synthesizer and not to the segment.
int CMIDIOutputDM::SetVolume(int volume) {
  if (!g_dmUsable) return -1;
  SetMidiMasterVolume(volume);
  return 0;
}

int CMIDIOutputDM::GetVolume() {
  if (!g_dmUsable) return -1;
  return MidiMasterVolume();
}
