#include "game/flow/MusicService.h"

#include "toveSDK/frame/File.h"
#include "toveSDK/frame/FolderWalk.h"
#include "toveSDK/sound/AudioMixer.h"
#include "toveSDK/sound/MIDIOutput.h"
#include "toveSDK/sound/Sound.h"
#include "toveSDK/sound/StreamSound.h"

namespace {
constexpr int kSilent = -10000;  // hundredths of a decibel
constexpr int kSynthesizerLine = 2;
}  // namespace

const SLOAD_CACHE kSoundEffectTable[] = {
    {"data/sound/pi.wav", 1},     {"data/sound/pirori.wav", 1}, {"data/sound/kyu.wav", 1},
    {"data/sound/damage.wav", 1}, {"data/sound/walk.wav", 1},   {"data/sound/door.wav", 1},
    {"", 0},
};

CGameSoundDevices::CGameSoundDevices() : m_stream(new CStreamSound), m_mixer(new CAudioMixer) {
  m_loader.Set(kSoundEffectTable);
}

CGameSoundDevices::~CGameSoundDevices() = default;

CSoundBase& CGameSoundDevices::musicStream() { return *m_stream; }

CSoundBase* CGameSoundDevices::newMidiOutput() { return new CMIDIOutput; }

void CGameSoundDevices::setSynthesizerVolume(double factor) { m_mixer->SetVolume(kSynthesizerLine, factor, 0); }

CSoundBase* CGameSoundDevices::soundEffect(int n) { return m_loader.GetSound(n); }

CMusicService::CMusicService(const int& soundMode, IMusicDevices& devices) : m_soundMode(soundMode), m_devices(devices) {}

CMusicService::~CMusicService() = default;

bool CMusicService::fileExists(const std::string& name) {
  // No file name (a floor without music names none): nothing to look for.
  // The walk below would otherwise take the game's folder for the name and
  // search the folders above it.
  if (CFile::GetFileName(name).empty()) return false;
  const std::string absolute = CFile::MakeAbsolutePath(name);
  std::string folder = absolute;
  if (CFile::GetParentFolder(folder) != 0 || folder.empty() || folder.size() >= absolute.size()) return false;
  const std::string fileName = absolute.substr(folder.size());
  // The file's own folder and the folder above, never what lies under
  // them: a name from a floor map may point anywhere, even at the root.
  CDir dir;
  dir.SetFolder(folder);
  dir.SetPattern(fileName);
  dir.SetSubFolders(false);
  std::string found;
  if (dir.FindNext(found) == 0) return true;
  // The folder itself may be packed: its archive (data\sound.dat for
  // data\sound) sits in the folder above, where the walk lists its members
  // as folder\member.
  std::string above = folder.substr(0, folder.size() - 1);
  if (CFile::GetParentFolder(above) != 0 || above.empty() || above.size() >= folder.size()) return false;
  CDir archiveDir;
  archiveDir.SetFolder(above);
  archiveDir.SetPattern(fileName);
  archiveDir.SetSubFolders(false);
  while (archiveDir.FindNext(found) == 0) {
    if (found == absolute) return true;
  }
  return false;
}

void CMusicService::stopMidi() {
  if (!m_currentMidiOutput) return;
  m_devices.setSynthesizerVolume(0.0);
  m_currentMidiOutput->Stop();
}

void CMusicService::playMidi(const std::string& name, bool loop) {
  stopMidi();
  auto cached = m_midiOutputs.find(name);
  if (cached == m_midiOutputs.end()) {
    if (!fileExists(name)) {
      m_currentMidiOutput = Count_Ptr<CSoundBase>();
      return;
    }
    Count_Ptr<CSoundBase> output(m_devices.newMidiOutput());
    output->SetLooping(true);
    // Only an output that opened is kept: a song that could not be read
    // (or copied for the sequencer) is tried again at the next request
    // instead of being played as silence for the rest of the game.
    if (output->Open(name.c_str()) != 0) {
      m_currentMidiOutput = Count_Ptr<CSoundBase>();
      return;
    }
    m_midiOutputs[name] = output;
    m_currentMidiOutput = output;
  } else {
    m_currentMidiOutput = cached->second;
  }
  m_currentMidi = name;
  m_currentMidiOutput->SetLooping(loop);
  m_devices.setSynthesizerVolume(1.0);
  m_currentMidiOutput->Play();
}

void CMusicService::playBgm(const char* mp3Name, const std::string& midiName, bool loop) {
  stopBgm();
  if (m_soundMode == 0) {
    const std::string mp3 = mp3Name != nullptr ? mp3Name : "";
    if (mp3.empty() || !fileExists(mp3)) return;
    CSoundBase& stream = m_devices.musicStream();
    stream.SetVolume(kSilent);
    if (stream.Open(mp3.c_str()) != 0) return;
    m_currentMp3 = mp3;
    stream.SetVolume(0);
    stream.SetLooping(loop);
    stream.Play();
  } else if (m_soundMode == 1) {
    playMidi(midiName, loop);
  }
}

void CMusicService::stopBgm() {
  m_fadeElapsed = 0;
  m_fadeLength = 1;
  m_currentMp3.clear();
  m_currentMidi.clear();
  stopMidi();
  CSoundBase& stream = m_devices.musicStream();
  stream.SetVolume(kSilent);
  stream.Stop();
}

bool CMusicService::isBgmPlaying() {
  if (m_soundMode == 0) return m_devices.musicStream().IsPlaying();
  if (m_soundMode == 1) return m_currentMidiOutput && m_currentMidiOutput->IsPlaying();
  return false;
}

void CMusicService::requestBgm(int fadeMs, const char* mp3Name, const char* midiName, bool loop) {
  if (fadeMs <= 0) fadeMs = 1;
  m_pendingMp3.clear();
  m_pendingMidi.clear();
  if (mp3Name != nullptr) m_pendingMp3 = mp3Name;
  if (midiName != nullptr) m_pendingMidi = midiName;
  m_fadeLength = fadeMs;
  if (m_soundMode == 0 || m_soundMode == 1) {
    m_pendingLoop = loop;
    // A fade already running goes on from where it is, with the new length.
    if (m_fadeElapsed <= 0) m_fadeElapsed = 1;
  } else {
    m_fadeElapsed = 0;
  }
}

void CMusicService::changeBgm(int fadeMs, const std::string& mp3Name, const std::string& midiName, bool loop) {
  if (m_soundMode == 0) {
    if (mp3Name == m_currentMp3) return;
  } else if (m_soundMode == 1) {
    if (midiName == m_currentMidi) return;
  } else {
    return;
  }
  requestBgm(fadeMs, mp3Name.c_str(), midiName.c_str(), loop);
}

void CMusicService::updateBgmFade(int frameMs) {
  if (m_fadeElapsed <= 0) return;
  m_fadeElapsed += frameMs;
  if (m_fadeElapsed >= m_fadeLength) {
    // stopBgm ends the fade; the pending names survive it.
    stopBgm();
    if (!m_pendingMp3.empty()) {
      const std::string mp3 = m_pendingMp3;
      const std::string midi = m_pendingMidi;
      playBgm(mp3.c_str(), midi, m_pendingLoop);
    }
    return;
  }
  if (m_soundMode == 0) {
    m_devices.musicStream().SetVolume(-(10000 * m_fadeElapsed) / m_fadeLength);
  } else if (m_soundMode == 1) {
    m_devices.setSynthesizerVolume(1.0 - static_cast<double>(m_fadeElapsed) / m_fadeLength);
  }
}

void CMusicService::playSoundEffect(int n) {
  if (n < 0 || (m_soundMode != 0 && m_soundMode != 1)) return;
  CSoundBase* effect = m_devices.soundEffect(n);
  if (effect != nullptr) effect->Play();
}
