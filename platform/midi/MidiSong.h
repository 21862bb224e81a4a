// A Standard MIDI File read into one time-ordered list of channel events,
// with times in microseconds from the song's start (every tempo change
// applied), as a sequencer plays it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MidiEvent {
  std::int64_t timeUs;       // from the start of the song
  std::uint8_t status;       // 0x80..0xEF channel messages, 0xF0 system exclusive
  std::uint8_t data1;
  std::uint8_t data2;
  std::uint32_t sysexOffset;  // system exclusive: its bytes in MidiSong::sysex
  std::uint32_t sysexLength;
};

class MidiSong {
 public:
  // Parses a whole file image. False (with a reason in error()) for anything
  // that is not a well-formed Standard MIDI File of format 0, 1 or 2.
  bool Parse(const std::uint8_t* data, std::size_t size);

  const std::vector<MidiEvent>& events() const { return events_; }
  const std::vector<std::uint8_t>& sysex() const { return sysex_; }
  // The time of the song's last event (its last end-of-track mark included).
  std::int64_t lengthUs() const { return lengthUs_; }
  int format() const { return format_; }
  int tracks() const { return tracks_; }
  const std::string& error() const { return error_; }

 private:
  std::vector<MidiEvent> events_;
  std::vector<std::uint8_t> sysex_;
  std::int64_t lengthUs_ = 0;
  int format_ = 0;
  int tracks_ = 0;
  std::string error_;
};
