/*
 * Turns a Standard MIDI File image into one list of events with times in microseconds. Parse
 * checks the header, reads each track into raw events stamped with ticks, sorts them all together,
 * and then walks them once to turn ticks into time as the tempo changes. System exclusive bytes go
 * into one shared buffer that events refer to by offset. Events are handed out only when every
 * declared track was found.
 */
#include "platform/midi/MidiSong.h"

#include <algorithm>

namespace {

// A bounded big-endian reader. Running past the end gives zeros and clears `ok`, which is never
// set again, so a caller can read several values and test once.
struct Reader {
  const std::uint8_t* p;
  const std::uint8_t* end;
  bool ok = true;

  std::uint32_t Byte() {
    if (p >= end) {
      ok = false;
      return 0;
    }
    return *p++;
  }
  std::uint32_t Be(int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | Byte();
    return v;
  }
  // A variable-length quantity: at most four bytes (28 bits).
  std::uint32_t Vlq() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint32_t b = Byte();
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) return v;
    }
    ok = false;
    return 0;
  }
  bool Skip(std::uint32_t n) {
    // Compares with what is left instead of forming p + n, which could point outside the buffer.
    if (static_cast<std::size_t>(end - p) < n) {
      ok = false;
      p = end;
      return false;
    }
    p += n;
    return true;
  }
};

struct RawEvent {
  std::uint64_t tick;
  int track;
  // Position in the file, which settles the order of events on the same tick.
  int order;
  std::uint8_t status, data1, data2;
  std::uint32_t sysexOffset, sysexLength;
  std::uint32_t tempo;  // microseconds per quarter note, for tempo events (status 0xFF)
  bool endOfTrack;
};

// Called with channel statuses 0x80 to 0xEF; Parse deals with the system bytes before it gets
// here.
int DataBytes(std::uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 1;
    default:
      return 2;
  }
}

}  // namespace

bool MidiSong::Parse(const std::uint8_t* data, std::size_t size) {
  events_.clear();
  sysex_.clear();
  lengthUs_ = 0;
  error_.clear();
  Reader r{data, data + size};
  // 14 bytes are the id, the size field and the smallest header. The tests run left to right, so
  // nothing is read from a null or short buffer.
  if (data == nullptr || size < 14 || r.Be(4) != 0x4D546864u) {  // "MThd"
    error_ = "no MThd header";
    return false;
  }
  const std::uint32_t headerSize = r.Be(4);
  if (headerSize < 6 || headerSize > size - 8) {
    error_ = "bad header size";
    return false;
  }
  const std::uint8_t* afterHeader = r.p + headerSize;
  format_ = static_cast<int>(r.Be(2));
  tracks_ = static_cast<int>(r.Be(2));
  const std::uint32_t division = r.Be(2);
  // A header may be longer than the six bytes used; the extra ones are stepped over.
  r.p = afterHeader;
  if (format_ > 2 || tracks_ == 0 || division == 0) {
    error_ = "unsupported format, no tracks or no time division";
    return false;
  }
  // SMPTE division: frames per second (negative high byte) x ticks per frame.
  const bool smpte = (division & 0x8000) != 0;
  // 0xE728 has the high byte -25 and the low byte 40: 25 frames of 40 ticks, so 1000 ticks a
  // second.
  const int fps = smpte ? -static_cast<std::int8_t>(division >> 8) : 0;
  const int ticksPerFrame = static_cast<int>(division & 0xFF);
  if (smpte && (fps <= 0 || ticksPerFrame == 0)) {
    error_ = "bad SMPTE division";
    return false;
  }

  std::vector<RawEvent> raw;
  int order = 0;
  int found = 0;
  std::uint64_t formatTwoOffset = 0;  // format 2: tracks play one after another
  while (found < tracks_ && r.p + 8 <= r.end) {
    const std::uint32_t id = r.Be(4);
    const std::uint32_t length = r.Be(4);
    if (length > static_cast<std::size_t>(r.end - r.p)) {
      error_ = "track longer than the file";
      return false;
    }
    if (id != 0x4D54726Bu) {  // not "MTrk": an alien chunk, skipped
      r.Skip(length);
      continue;
    }
    // The track gets its own reader and `r` moves on at once, so a broken event ends this track
    // without disturbing the next. Events read before the break are kept.
    Reader t{r.p, r.p + length};
    r.p += length;
    std::uint64_t tick = formatTwoOffset;
    std::uint8_t running = 0;
    bool ended = false;
    while (t.p < t.end && !ended) {
      const std::uint32_t delta = t.Vlq();
      tick += delta;
      std::uint32_t b = t.Byte();
      if (!t.ok) break;
      RawEvent e{tick, found, order++, 0, 0, 0, 0, 0, 0, false};
      if (b == 0xFF) {
        const std::uint32_t type = t.Byte();
        const std::uint32_t n = t.Vlq();
        if (!t.ok || n > static_cast<std::size_t>(t.end - t.p)) break;
        if (type == 0x51 && n >= 3) {
          e.status = 0xFF;
          // 07 A1 20 gives 500000 microseconds per quarter note, 120 beats a minute. A tempo of 0
          // is dropped, as it would put all later events at one instant.
          e.tempo = (static_cast<std::uint32_t>(t.p[0]) << 16) | (t.p[1] << 8) | t.p[2];
          if (e.tempo != 0) raw.push_back(e);
        } else if (type == 0x2F) {
          e.status = 0xFF;
          e.endOfTrack = true;
          raw.push_back(e);
          ended = true;
        }
        t.Skip(n);
        continue;
      }
      if (b == 0xF0 || b == 0xF7) {
        const std::uint32_t n = t.Vlq();
        if (!t.ok || n > static_cast<std::size_t>(t.end - t.p)) break;
        if (b == 0xF0) {
          e.status = 0xF0;
          // An offset, not a pointer, because the buffer may move as it grows.
          e.sysexOffset = static_cast<std::uint32_t>(sysex_.size());
          e.sysexLength = n;
          sysex_.insert(sysex_.end(), t.p, t.p + n);
          raw.push_back(e);
        }
        t.Skip(n);
        running = 0;
        continue;
      }
      if (b >= 0xF1) break;  // system common and real-time bytes do not belong in files
      std::uint32_t first;
      if (b & 0x80) {
        running = static_cast<std::uint8_t>(b);
        first = t.Byte();
      } else {
        // Running status: after 90 3C 40, the bytes 3E 40 following the next delta are another
        // note-on, with 3E as its first data byte.
        if (running == 0) break;  // data without a status
        first = b;
      }
      e.status = running;
      e.data1 = static_cast<std::uint8_t>(first & 0x7F);
      if (DataBytes(running) == 2) e.data2 = static_cast<std::uint8_t>(t.Byte() & 0x7F);
      if (!t.ok) break;
      raw.push_back(e);
    }
    if (!ended) {
      // A track without its end mark ends at its last event.
      RawEvent e{tick, found, order++, 0xFF, 0, 0, 0, 0, 0, true};
      raw.push_back(e);
    }
    // If this track ends at tick 960, the next one's first event with delta 0 falls on tick 960.
    if (format_ == 2) formatTwoOffset = tick;
    ++found;
  }
  if (found == 0) {
    error_ = "no track";
    return false;
  }
  if (found < tracks_) {
    // A file cut short: what is left would play as a long silence (the
    // missing tracks' notes gone, the tempo track's length kept).
    error_ = "the file holds " + std::to_string(found) + " of the " + std::to_string(tracks_) +
             " tracks its header declares";
    return false;
  }

  std::stable_sort(raw.begin(), raw.end(), [](const RawEvent& a, const RawEvent& b) {
    // On equal ticks file order decides, so a tempo change in the first track comes before the
    // notes of later tracks.
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  // Ticks to microseconds, tempo by tempo (120 beats a minute until the first change).
  std::uint64_t lastTick = 0;
  double us = 0.0;
  double usPerTick = smpte ? 1e6 / (fps * ticksPerFrame) : 500000.0 / division;
  for (const RawEvent& e : raw) {
    // The stretch up to an event is timed at the old tempo; a new one applies from its own tick
    // on. With 480 ticks per quarter note at the starting tempo, 480 ticks make 500000
    // microseconds.
    us += static_cast<double>(e.tick - lastTick) * usPerTick;
    lastTick = e.tick;
    us = std::min(us, 4.0e12);  // about 46 days: beyond any song, inside every integer
    // Rounding a copy keeps `us` exact, so errors do not add up over the song.
    const std::int64_t at = static_cast<std::int64_t>(us + 0.5);
    // End marks count too, so trailing silence is part of the length.
    lengthUs_ = std::max(lengthUs_, at);
    if (e.status == 0xFF) {
      if (!e.endOfTrack && !smpte) usPerTick = static_cast<double>(e.tempo) / division;
      continue;
    }
    events_.push_back(MidiEvent{at, e.status, e.data1, e.data2, e.sysexOffset, e.sysexLength});
  }
  return true;
}
