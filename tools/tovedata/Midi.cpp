/*
 * Builds a Standard MIDI File in memory. The MidiTrack calls queue finished message bytes under
 * absolute ticks, in whatever order the caller likes; Encode sorts them and only then turns ticks
 * into deltas. EncodeMidiFile joins the encoded tracks behind one header. Encoding leaves the
 * queue unchanged, so a track can be encoded again.
 */
#include "tools/tovedata/Midi.h"

#include <algorithm>
#include <cmath>

namespace tove_data {

namespace {

// High byte first, as MIDI fields need: 500000 in 3 bytes gives 07 A1 20.
void Be(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Variable-length quantity: 7 bits a byte, high bit set on all but the last.
void Vlq(std::vector<std::uint8_t>& out, std::uint32_t value) {
  // Five groups of 7 bits hold any 32-bit value. They are collected lowest first and sent in
  // reverse: 200 is stored as 48, 81 and written as 81 48 (hex).
  std::uint8_t tmp[5];
  int n = 0;
  tmp[n++] = static_cast<std::uint8_t>(value & 0x7F);
  while (value >>= 7) tmp[n++] = static_cast<std::uint8_t>(0x80 | (value & 0x7F));
  while (n) out.push_back(tmp[--n]);
}

// A data byte with its high bit set would be read as a status byte.
std::uint8_t Clamp7(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 127)); }

// Ranks of events at one tick: what sets a channel up comes before its
// notes, and a note ends before the next one on the same key starts.
constexpr int kMeta = 0;
constexpr int kSetup = 1;
constexpr int kNoteOff = 2;
constexpr int kNoteOn = 3;

}  // namespace

void MidiTrack::Add(std::uint32_t tick, int rank, std::vector<std::uint8_t> bytes) {
  // The serial is the count so far, so events equal in tick and rank keep the order they were
  // added in.
  m_events.push_back(Event{tick, rank, static_cast<int>(m_events.size()), std::move(bytes)});
}

void MidiTrack::Name(std::uint32_t tick, const std::string& text) {
  std::vector<std::uint8_t> b = {0xFF, 0x03};
  Vlq(b, static_cast<std::uint32_t>(text.size()));
  b.insert(b.end(), text.begin(), text.end());
  Add(tick, kMeta, std::move(b));
}

void MidiTrack::Tempo(std::uint32_t tick, double bpm) {
  // Microseconds per quarter note: 120 bpm gives 500000. The floor of 1 bpm prevents a division by
  // zero, and the cap below fits the 3-byte field, so tempos under about 3.58 bpm all come out
  // alike.
  const std::uint32_t us = static_cast<std::uint32_t>(std::lround(60000000.0 / std::max(bpm, 1.0)));
  std::vector<std::uint8_t> b = {0xFF, 0x51, 3};
  Be(b, std::min<std::uint32_t>(us, 0xFFFFFF), 3);
  Add(tick, kMeta, std::move(b));
}

void MidiTrack::TimeSignature(std::uint32_t tick, int numerator, int denominator) {
  // The file stores the denominator as a power of two: 8 gives 3, and 6 is rounded up to 3 as
  // well.
  int power = 0;
  while ((1 << power) < denominator && power < 7) ++power;
  // 24 clocks a metronome click, 8 thirty-seconds a quarter note.
  Add(tick, kMeta, {0xFF, 0x58, 4, Clamp7(numerator), static_cast<std::uint8_t>(power), 24, 8});
}

void MidiTrack::Program(std::uint32_t tick, int channel, int program) {
  Add(tick, kSetup, {static_cast<std::uint8_t>(0xC0 | (channel & 0x0F)), Clamp7(program)});
}

void MidiTrack::Control(std::uint32_t tick, int channel, int controller, int value) {
  Add(tick, kSetup, {static_cast<std::uint8_t>(0xB0 | (channel & 0x0F)), Clamp7(controller), Clamp7(value)});
}

void MidiTrack::Note(std::uint32_t tick, std::uint32_t length, int channel, int note, int velocity) {
  const std::uint8_t ch = static_cast<std::uint8_t>(channel & 0x0F);
  // A note-on with velocity 0 means note-off, hence the minimum of 1.
  Add(tick, kNoteOn, {static_cast<std::uint8_t>(0x90 | ch), Clamp7(note), Clamp7(std::max(velocity, 1))});
  // At least one tick long: within one tick note-offs sort first, so a zero-length note would be
  // ended before it began.
  Add(tick + std::max<std::uint32_t>(length, 1), kNoteOff, {static_cast<std::uint8_t>(0x80 | ch), Clamp7(note), 64});
}

std::uint32_t MidiTrack::LastTick() const {
  // Starting from m_end lets a track last beyond its final event.
  std::uint32_t last = m_end;
  for (const Event& e : m_events) last = std::max(last, e.tick);
  return last;
}

std::vector<std::uint8_t> MidiTrack::Encode() const {
  std::vector<const Event*> order;
  order.reserve(m_events.size());
  for (const Event& e : m_events) order.push_back(&e);
  std::stable_sort(order.begin(), order.end(), [](const Event* a, const Event* b) {
    if (a->tick != b->tick) return a->tick < b->tick;
    if (a->rank != b->rank) return a->rank < b->rank;
    return a->serial < b->serial;
  });
  std::vector<std::uint8_t> body;
  std::uint32_t now = 0;
  std::uint8_t running = 0;
  for (const Event* e : order) {
    // Ticks 0, 96, 96 become deltas 0, 96, 0; the sort keeps this unsigned difference from
    // wrapping.
    Vlq(body, e->tick - now);
    now = e->tick;
    const std::uint8_t status = e->bytes[0];
    if (status == 0xFF) {
      running = 0;  // meta events cancel running status
      body.insert(body.end(), e->bytes.begin(), e->bytes.end());
      continue;
    }
    // Running status: a status byte equal to the previous one is left out, and only the data bytes
    // follow.
    if (status != running) body.push_back(status);
    running = status;
    body.insert(body.end(), e->bytes.begin() + 1, e->bytes.end());
  }
  Vlq(body, LastTick() - now);
  body.insert(body.end(), {0xFF, 0x2F, 0x00});
  std::vector<std::uint8_t> chunk = {'M', 'T', 'r', 'k'};
  // The length covers the end-of-track event but not the 8 bytes of chunk header.
  Be(chunk, static_cast<std::uint32_t>(body.size()), 4);
  chunk.insert(chunk.end(), body.begin(), body.end());
  return chunk;
}

std::vector<std::uint8_t> EncodeMidiFile(const std::vector<MidiTrack>& tracks, int division) {
  std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  // Format 1: the tracks play together.
  Be(out, 1, 2);
  Be(out, static_cast<std::uint32_t>(tracks.size()), 2);
  // The top bit must stay clear, or the field would mean SMPTE time instead of ticks per quarter
  // note.
  Be(out, static_cast<std::uint32_t>(std::clamp(division, 1, 0x7FFF)), 2);
  for (const MidiTrack& track : tracks) {
    const std::vector<std::uint8_t> chunk = track.Encode();
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

}  // namespace tove_data
