// The one interface through which the game handles every sound: effects
// held whole in a sound buffer (CSound), streamed music (CStreamSound) and
// MIDI music (CMIDIOutput).
//
// Positions and lengths are milliseconds; volumes are attenuations in
// hundredths of a decibel, from 0 (full) down to -10000 (silence). Result
// codes belong to each device: 0 is success for CSound and the MIDI devices,
// while CStreamSound answers 1 (done) for Play, Resume, Stop and Pause.
#pragma once

class CSoundBase {
 public:
  virtual ~CSoundBase() = default;
  // Loads or remembers the named file; 0 success.
  virtual int Open(const char* name) = 0;
  // Releases what Open made; the object can Open again.
  virtual int Close() = 0;
  // Plays from the start (looping with the loop flag); clears the pause count.
  virtual int Play() = 0;
  // Undoes one level of Pause/Stop nesting; continues at 0.
  virtual int Resume() = 0;
  virtual int Stop() = 0;
  // Stops, keeps the position, counts one nesting level.
  virtual int Pause() = 0;
  virtual bool IsPlaying() = 0;
  virtual bool IsLooping() = 0;
  // The loop flag for the next Play; 0.
  virtual int SetLooping(bool loop) = 0;
  // Position in ms, -1 when unknown.
  virtual int GetCurrentPos() = 0;
  virtual int SetCurrentPos(int ms) = 0;
  // Length in ms, -1 when unknown.
  virtual int GetLength() = 0;
  virtual int SetVolume(int volume) = 0;
  virtual int GetVolume() = 0;
  // Splits ms into hours (not reduced), minutes, seconds, milliseconds.
  // -1 for a negative ms (nothing written), else 0.
  virtual int MsToTime(int ms, int& hours, int& minutes, int& seconds, int& milliseconds);
  // The inverse; -1 when any part is negative (nothing written), else 0.
  virtual int TimeToMs(int& ms, int hours, int minutes, int seconds, int milliseconds);
};
