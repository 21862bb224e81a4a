// MIDI music: CMIDIOutput forwards every sound operation to a device chosen
// by the process-wide MIDI mode: the MCI sequencer (CMIDIOutputMCI),
// DirectMusic (CMIDIOutputDM, the same synthesizer driven as a segment
// from the song's image in memory; the MCI sequencer takes its place when
// it cannot be set up) or silence (CSoundNullDevice).
#pragma once

#include <memory>

#include "toveSDK/frame/File.h"
#include "toveSDK/frame/Window.h"
#include "toveSDK/sound/SoundBase.h"

class MidiSequencer;

class CSoundNullDevice : public CSoundBase {
 public:
  int Open(const char*) override { return 0; }
  int Close() override { return 0; }
  int Play() override { return 0; }
  int Resume() override { return 0; }
  int Stop() override { return 0; }
  int Pause() override { return 0; }
  bool IsPlaying() override { return false; }
  bool IsLooping() override { return m_loop; }
  int SetLooping(bool loop) override {
    m_loop = loop;
    return 0;
  }
  int GetCurrentPos() override { return -1; }
  int SetCurrentPos(int) override { return -1; }
  int GetLength() override { return -1; }
  int SetVolume(int) override { return -1; }
  int GetVolume() override { return -10000; }

 private:
  bool m_loop = false;
};

// The MCI sequencer. The song is read at Open (from a plain file or an
// archive, through a temporary copy); the device opens at the first Play. A
// song that plays to its end posts MM_MCINOTIFY to the application window,
// whose hook chain brings it back here: a looping song starts again, any
// other one stops at its end.
class CMIDIOutputMCI : public CSoundBase, public CWinHook {
 public:
  CMIDIOutputMCI();
  ~CMIDIOutputMCI() override;

  // 0 done; 1 the song was not found; 2 the temporary copy failed.
  int Open(const char* name) override;
  // 0 done; 1 the device would not close.
  int Close() override;
  // 0 playing; 1 the device would not open (or the song is no Standard
  // MIDI File: logged with its name and the reason); 2 play refused.
  int Play() override;
  // 0 done (or nothing to do); 1 no device; 2 play refused.
  int Resume() override;
  // Also Pause: counts a nesting level and keeps the position. 0 done; 1 no
  // device; 2 the position or the stop failed.
  int Stop() override;
  int Pause() override { return Stop(); }
  bool IsPlaying() override { return m_playing; }
  bool IsLooping() override { return m_loop; }
  int SetLooping(bool loop) override {
    m_loop = loop;
    return 0;
  }
  int GetCurrentPos() override;
  int SetCurrentPos(int ms) override;
  int GetLength() override;
  // No volume of its own: the game scales the synthesizer line instead.
  int SetVolume(int) override { return -1; }
  int GetVolume() override { return 0; }

  LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  int GetDeviceId() const { return m_deviceId; }
  int GetPauseCount() const { return m_pauseCount; }
  // The file the device plays (the temporary copy for archive members).
  std::string GetSongFileName() const { return m_songFile.GetName(); }

 private:
  int OpenDevice();
  bool PlayFrom(int ms);

  CFile m_songFile;
  std::string m_songName;  // as Open was given it (the copy's name differs)
  int m_resumePos = 0;
  int m_deviceId = -1;
  int m_pauseCount = 0;
  bool m_loop = false;
  bool m_playing = false;
  std::unique_ptr<MidiSequencer> m_sequencer;
  bool m_hooked = false;
};

// The shared DirectMusic performance: the synthesizer with its sound font,
// set up by the first CMIDIOutputDM of a run of them. When it cannot be
// set up, DirectMusic is not usable and every DirectMusic operation
// answers -1.
class CDirectMusic {
 public:
  CDirectMusic();
  virtual ~CDirectMusic();
  static bool IsUsable();

 private:
  bool m_comReady = false;
  bool m_setUp = false;
};

// DirectMusic output: the song's file image (read through CFile, so songs
// inside archives need no temporary copy) loaded as a segment and played
// by the performance. A looping song repeats inside the performance (no
// notification); positions are milliseconds of song time. The volume is
// the performance's master volume in hundredths of a decibel, shared by
// every DirectMusic output.
class CMIDIOutputDM : public CSoundBase {
 public:
  CMIDIOutputDM();
  ~CMIDIOutputDM() override;
  // 0 done; 1 the song was not found; 2 not a song (no segment; logged with
  // the name and the reason); 4 the instruments could not be loaded (no
  // synthesizer).
  int Open(const char* name) override;
  int Close() override;
  // 0 playing; -2 nothing loaded; 1 the segment cannot be played.
  int Play() override;
  int Resume() override;
  // Also Pause: counts a nesting level and keeps the position. 0.
  int Stop() override;
  int Pause() override { return Stop(); }
  bool IsPlaying() override;
  bool IsLooping() override { return m_loop; }
  int SetLooping(bool loop) override {
    m_loop = loop;
    return 0;
  }
  // -2 nothing playing (no segment state), -3 the position cannot be read.
  int GetCurrentPos() override;
  int SetCurrentPos(int ms) override;
  // -2 nothing loaded, -3 the length cannot be read.
  int GetLength() override;
  int SetVolume(int volume) override;
  int GetVolume() override;

  int GetPauseCount() const { return m_pauseCount; }

 private:
  bool PlaySegment();

  CFile m_songFile;
  int m_startPoint = 0;
  int m_pauseCount = 0;
  bool m_loop = false;
  std::unique_ptr<MidiSequencer> m_segment;
  bool m_segmentState = false;
};

class CMIDIOutput : public CSoundBase {
 public:
  CMIDIOutput();
  ~CMIDIOutput() override;
  CMIDIOutput(const CMIDIOutput&) = delete;
  CMIDIOutput& operator=(const CMIDIOutput&) = delete;

  int Open(const char* name) override { return m_device ? m_device->Open(name) : -1; }
  int Close() override { return m_device ? m_device->Close() : -1; }
  int Play() override { return m_device ? m_device->Play() : -1; }
  int Resume() override { return m_device ? m_device->Resume() : -1; }
  int Stop() override { return m_device ? m_device->Stop() : -1; }
  int Pause() override { return m_device ? m_device->Pause() : -1; }
  bool IsPlaying() override { return m_device && m_device->IsPlaying(); }
  bool IsLooping() override { return m_device && m_device->IsLooping(); }
  int SetLooping(bool loop) override { return m_device ? m_device->SetLooping(loop) : -1; }
  int GetCurrentPos() override { return m_device ? m_device->GetCurrentPos() : -1; }
  int SetCurrentPos(int ms) override { return m_device ? m_device->SetCurrentPos(ms) : -1; }
  int GetLength() override { return m_device ? m_device->GetLength() : -1; }
  int SetVolume(int volume) override { return m_device ? m_device->SetVolume(volume) : -1; }
  int GetVolume() override { return m_device ? m_device->GetVolume() : -1; }

  // Modes: 3 DirectMusic with the sequencer as fall-back (the first value),
  // 2 the MCI sequencer, 0 silence. Before the first output exists the mode
  // is only stored; afterwards a new mode re-creates every live output's
  // device (closed: songs must be opened again). Ignored once no MIDI output
  // was found.
  static void SelectDevice(int mode);
  static int GetMode();
  // The MIDI output test, run by the first output only.
  static void CheckMidiOut();
  static void CreateDevice(CMIDIOutput& output);

  CSoundBase* GetDevice() const { return m_device.get(); }

 private:
  std::unique_ptr<CSoundBase> m_device;
};
