// The game's music and sound-effect service. Music is a pair of names, an
// MP3 file for the streamed mode and a MIDI file for the MIDI mode; the sound
// mode picks one. A change fades the playing piece out (stepped once a frame)
// before the next starts. Sound effects are six short WAVE files held by a
// load-on-demand cache. With the sound off nothing plays.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "toveSDK/frame/Holders.h"
#include "toveSDK/frame/LoadCache.h"
#include "toveSDK/sound/SoundLoader.h"
#include "toveSDK/sound/SoundBase.h"

class CAudioMixer;
class CStreamSound;

// The sound effects by number.
enum SoundEffect {
  kSoundCursor = 0,  // cursor moved to another choice
  kSoundDecide = 1,
  kSoundCancel = 2,
  kSoundDamage = 3,  // the party takes damage
  kSoundWalk = 4,    // a step
  kSoundDoor = 5,    // a step through a passable wall or door
};

// The effect table handed to the loader (level 1 each, ends with an empty
// entry).
extern const SLOAD_CACHE kSoundEffectTable[];

// What the service plays through. The game's devices are CGameSoundDevices;
// tests give recording ones.
class IMusicDevices {
 public:
  virtual ~IMusicDevices() = default;
  // The MP3 music player.
  virtual CSoundBase& musicStream() = 0;
  // A new MIDI output; the service owns it.
  virtual CSoundBase* newMidiOutput() = 0;
  // The synthesizer line (mixer line 2) at factor 0.0 .. 1.0 of its volume.
  virtual void setSynthesizerVolume(double factor) = 0;
  // Effect n, loaded on first use; null when it cannot be loaded.
  virtual CSoundBase* soundEffect(int n) = 0;
};

// The game's devices: a streamed-music player, MIDI outputs, the mixer and
// the effect cache over kSoundEffectTable.
class CGameSoundDevices : public IMusicDevices {
 public:
  CGameSoundDevices();
  ~CGameSoundDevices() override;
  CSoundBase& musicStream() override;
  CSoundBase* newMidiOutput() override;
  void setSynthesizerVolume(double factor) override;
  CSoundBase* soundEffect(int n) override;

  CSoundLoader& loader() { return m_loader; }

 private:
  CSoundLoader m_loader;
  std::unique_ptr<CStreamSound> m_stream;
  std::unique_ptr<CAudioMixer> m_mixer;
};

class CMusicService {
 public:
  // soundMode: the main object's sound mode (0 streamed MP3, 1 MIDI, 2 off),
  // read at every call. devices: what plays (not owned).
  CMusicService(const int& soundMode, IMusicDevices& devices);
  virtual ~CMusicService();
  CMusicService(const CMusicService&) = delete;
  CMusicService& operator=(const CMusicService&) = delete;

  // Stops the music and starts the given one at once.
  void playBgm(const char* mp3Name, const std::string& midiName, bool loop);
  // Stops all music and ends any fade, whatever the sound mode.
  void stopBgm();
  bool isBgmPlaying();
  // Fades the music out over fadeMs, then starts the given one; null names
  // (or an empty MP3 name) mean silence after the fade.
  void requestBgm(int fadeMs, const char* mp3Name, const char* midiName, bool loop);
  // requestBgm unless the music of the current mode is already this one.
  void changeBgm(int fadeMs, const std::string& mp3Name, const std::string& midiName, bool loop);
  // The per-frame fade step.
  void updateBgmFade(int frameMs);
  void playSoundEffect(int n);

  // Steps of the service.
  void playMidi(const std::string& name, bool loop);
  void stopMidi();
  // The file is there, as a plain file or as a member of the archive that
  // stands for its folder.
  virtual bool fileExists(const std::string& name);

  // State, for the frame and for tests.
  int fadeElapsed() const { return m_fadeElapsed; }
  int fadeLength() const { return m_fadeLength; }
  const std::string& pendingMp3() const { return m_pendingMp3; }
  const std::string& pendingMidi() const { return m_pendingMidi; }
  bool pendingLoop() const { return m_pendingLoop; }
  const std::string& currentMp3() const { return m_currentMp3; }
  const std::string& currentMidi() const { return m_currentMidi; }
  CSoundBase* currentMidiOutput() const { return m_currentMidiOutput.get(); }
  size_t midiOutputCount() const { return m_midiOutputs.size(); }

 private:
  const int& m_soundMode;
  IMusicDevices& m_devices;
  int m_fadeElapsed = 0;  // ms; 0 no fade
  int m_fadeLength = 1;   // ms, at least 1
  std::string m_pendingMp3, m_pendingMidi;
  bool m_pendingLoop = false;
  std::string m_currentMp3, m_currentMidi;
  // Every MIDI output opened so far, by file name, for the rest of the game.
  std::map<std::string, Count_Ptr<CSoundBase>> m_midiOutputs;
  Count_Ptr<CSoundBase> m_currentMidiOutput;
};
