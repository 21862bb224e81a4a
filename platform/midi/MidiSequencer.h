// Our stand-in for the MCI sequencer: plays a Standard MIDI File through
// FluidSynth, rendered inside our own mixer (on the synthesizer line).
//
// The General MIDI sound font is Debian's TimGM6mb unless a setting names
// another one (SetMidiSoundFont, or TOVE_SOUNDFONT in the environment). All
// sequencers share one synthesizer, as the system has one MIDI port: a
// sequencer that starts playing silences any other. Positions are
// milliseconds of song time (tempo changes applied).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/wintypes.h"

// The notification a sequencer posts when a song has played to its end:
// message MM_MCINOTIFY, wParam MCI_NOTIFY_SUCCESSFUL, lParam the device id.
constexpr UINT MM_MCINOTIFY = 0x03B9;
constexpr WPARAM MCI_NOTIFY_SUCCESSFUL = 0x0001;
constexpr WPARAM MCI_NOTIFY_SUPERSEDED = 0x0002;
constexpr WPARAM MCI_NOTIFY_ABORTED = 0x0004;
constexpr WPARAM MCI_NOTIFY_FAILURE = 0x0008;

// The sound font file used from now on (native path). Empty: the default.
void SetMidiSoundFont(const std::string& path);
std::string MidiSoundFont();
// Whether MIDI can be played at all: the sound font is there and the sound
// output opens.
bool IsMidiOutputAvailable();

// The synthesizer's master volume in hundredths of a decibel (0 is the
// synthesizer's own level; -20000 to +2000 are heard, values beyond count
// as those ends). It holds for every sequencer, now and later.
void SetMidiMasterVolume(int hundredthsOfDb);
int MidiMasterVolume();

struct MidiSequencerState;

class MidiSequencer {
 public:
  MidiSequencer();
  ~MidiSequencer();
  MidiSequencer(const MidiSequencer&) = delete;
  MidiSequencer& operator=(const MidiSequencer&) = delete;

  // Opens a song file (native path). 0 done; 1 the file cannot be read;
  // 2 not a Standard MIDI File; 3 no synthesizer. For 1 and 2, `why`
  // (when given) receives the reason, such as "no MThd header".
  int Open(const char* path, std::string* why = nullptr);
  // The same for a file image in memory (copied: the caller may free it).
  int OpenMemory(const std::uint8_t* data, std::size_t size, std::string* why = nullptr);
  void Close();
  bool IsOpen() const;
  // The device id of an open sequencer (1 and up, unique in the process), 0 when closed.
  int DeviceId() const;

  // Plays from a position. When the song plays to its end, onEnd runs once
  // (on the mixing thread); a play that is stopped, moved or replaced before
  // then never calls it.
  // With repeat set the song starts again from its beginning whenever it
  // reaches its end, for ever (onEnd is then never called).
  bool Play(int fromMs, std::function<void()> onEnd, bool repeat = false);
  // Plays from a position and posts MM_MCINOTIFY to the window at the end
  // (nothing is posted when window is null).
  bool PlayNotify(int fromMs, HWND window);
  void Stop();
  bool IsPlaying() const;
  int PositionMs() const;
  int LengthMs() const;
  // Moves the position (playing goes on from there when it was playing).
  bool Seek(int ms);

 private:
  std::shared_ptr<MidiSequencerState> state_;
};
