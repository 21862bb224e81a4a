// Standard MIDI File output and the score notation the game's music is
// written in (data/music/*.txt; the notation is described in
// data/music/README.md).
//
// The writer keeps every event at an absolute tick and sorts each track
// stably when it is encoded (at one tick: meta events, then controllers
// and programs, then note-offs, then note-ons), so equal input gives equal
// bytes. Files are format 1: a conductor track (name, tempo, metre) and one
// track per part.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tove_data {

class MidiTrack {
 public:
  void Name(std::uint32_t tick, const std::string& text);
  // Tempo in quarter notes a minute.
  void Tempo(std::uint32_t tick, double bpm);
  // Metre numerator/denominator (denominator a power of two).
  void TimeSignature(std::uint32_t tick, int numerator, int denominator);
  void Program(std::uint32_t tick, int channel, int program);
  void Control(std::uint32_t tick, int channel, int controller, int value);
  // A note from `tick` for `length` ticks (channel 0..15, note 0..127, velocity 1..127).
  void Note(std::uint32_t tick, std::uint32_t length, int channel, int note, int velocity);
  // The end-of-track mark goes at max(tick, the last event).
  void End(std::uint32_t tick) { m_end = tick; }

  std::uint32_t LastTick() const;
  // The MTrk chunk (header included), with running status.
  std::vector<std::uint8_t> Encode() const;

 private:
  struct Event {
    std::uint32_t tick;
    int rank;    // order of kinds at one tick
    int serial;  // order of insertion
    std::vector<std::uint8_t> bytes;  // status (0xFF: meta) and data
  };
  void Add(std::uint32_t tick, int rank, std::vector<std::uint8_t> bytes);

  std::vector<Event> m_events;
  std::uint32_t m_end = 0;
};

// The whole file: MThd (format 1, `division` ticks a quarter note) and the tracks.
std::vector<std::uint8_t> EncodeMidiFile(const std::vector<MidiTrack>& tracks, int division);

// What a compiled score holds, for checks and for the README table.
struct ScoreInfo {
  std::string title;
  int division = 480;
  std::uint32_t lengthTicks = 0;  // where every track ends (the loop point)
  double lengthSeconds = 0.0;     // with every tempo change applied
  int parts = 0;                  // tracks besides the conductor
  int notes = 0;
  bool drums = false;             // something plays on channel 10
};

// Compiles a score (UTF-8 text) into a Standard MIDI File. False with a
// message naming the line when the text is wrong: unknown words, notes out
// of range, a bar line that does not fall on a bar, parts of unequal length.
bool CompileScore(const std::string& text, std::vector<std::uint8_t>& smf, ScoreInfo& info, std::string& error);

}  // namespace tove_data
