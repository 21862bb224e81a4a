// Standard MIDI Files as the sequencer reads them.
#include <cstdint>

#include "platform/midi/MidiSong.h"

// Parses the input as a song and traps if an accepted one has events out of time order or out of
// bounds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  MidiSong song;
  if (song.Parse(data, size)) {
    std::int64_t last = 0;
    for (const MidiEvent& e : song.events()) {
      // Equal times pass; as last starts at 0, a negative first time traps too.
      if (e.timeUs < last || e.timeUs > song.lengthUs()) __builtin_trap();
      if (e.status == 0xF0 && static_cast<std::size_t>(e.sysexOffset) + e.sysexLength > song.sysex().size())
        __builtin_trap();
      last = e.timeUs;
    }
  }
  return 0;
}
