// The game's sound effects and the opening's logo chime, synthesised.
//
// Six effects are played by number from the game's effect table: the cursor
// blip, the decide jingle, the cancel, the party's hit, a step through a door
// and a plain step. They are short (the step plays on every move, the blip on
// every cursor move), 22050 Hz mono 16-bit, and levelled so the frequent ones
// sit below the rest. The logo chime rings out while the maker's logo stands.
#include <cmath>

#include "tools/tovedata/Generator.h"
#include "tools/tovedata/Wave.h"

namespace tove_data {

namespace {

constexpr int kRate = 22050;

double Note(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

Envelope Env(double attack, double decay, double release) {
  Envelope e;
  e.attack = attack;
  e.decay = decay;
  e.release = release;
  return e;
}

// Cursor moved: one short, bright, soft blip (E6 on a square with a sine
// an octave up), 70 ms.
PcmBuffer CursorBlip() {
  PcmBuffer b(kRate, 0.07);
  b.AddTone(0.0, 0.07, Note(88), Note(88), Shape::kSquare, 0.35, Env(0.002, 0.12, 0.01));
  b.AddTone(0.0, 0.07, Note(100), Note(100), Shape::kSine, 0.25, Env(0.001, 0.06, 0.01));
  b.Normalize(0.45);
  return b;
}

// Decide: "pi-ro-ri", a quick rising major arpeggio (G5 C6 E6, then G6
// held) on a soft square, with a short echo for sparkle.
PcmBuffer DecideJingle() {
  PcmBuffer b(kRate, 0.42);
  const int notes[] = {79, 84, 88, 91};
  for (int i = 0; i < 4; ++i) {
    const double start = i * 0.045;
    const double length = i == 3 ? 0.22 : 0.06;
    b.AddTone(start, length, Note(notes[i]), Note(notes[i]), Shape::kSquare, 0.25, Env(0.002, 0.5, 0.015));
    b.AddTone(start, length, Note(notes[i] + 12), Note(notes[i] + 12), Shape::kSine, 0.12, Env(0.001, 0.3, 0.015));
  }
  b.Echo(0.075, 0.3, 0.35);
  b.Normalize(0.6);
  return b;
}

// Cancel: "kyu", a quick downward squeak (1.2 kHz to 380 Hz) on a
// triangle with a little square bite, 130 ms.
PcmBuffer CancelSqueak() {
  PcmBuffer b(kRate, 0.13);
  b.AddTone(0.0, 0.13, 1200.0, 380.0, Shape::kTriangle, 0.6, Env(0.003, 0.35, 0.02));
  b.AddTone(0.0, 0.13, 1200.0, 380.0, Shape::kSquare, 0.15, Env(0.003, 0.2, 0.02));
  b.Normalize(0.6);
  return b;
}

// The party is hit: a crack of bright noise over a low thump that drops
// from 170 Hz to 45 Hz, a darker noise body, lightly driven.
PcmBuffer Hit() {
  PcmBuffer b(kRate, 0.34);
  b.AddNoise(0.0, 0.05, 1800.0, 0.0, 0.9, Env(0.0005, 0.05, 0.01), 0x51A7);
  b.AddNoise(0.0, 0.3, 120.0, 1400.0, 0.8, Env(0.002, 0.25, 0.05), 0x0B0D);
  b.AddTone(0.0, 0.3, 170.0, 45.0, Shape::kSine, 1.0, Env(0.001, 0.3, 0.05));
  b.AddTone(0.0, 0.12, 340.0, 110.0, Shape::kTriangle, 0.4, Env(0.001, 0.1, 0.02));
  b.Saturate(2.0);
  b.Normalize(0.8);
  return b;
}

// A step through a door: a short creak (a low saw, pitch wavering, through
// the noise's own band for grit) and the thud of the door falling shut.
PcmBuffer Door() {
  PcmBuffer b(kRate, 0.62);
  b.AddTone(0.0, 0.32, 210.0, 160.0, Shape::kSaw, 0.22, Env(0.04, 1.0, 0.06), 23.0, 0.06);
  b.AddTone(0.0, 0.32, 420.0, 300.0, Shape::kSaw, 0.08, Env(0.05, 1.0, 0.06), 17.0, 0.05);
  b.AddNoise(0.0, 0.32, 600.0, 2400.0, 0.12, Env(0.05, 1.0, 0.06), 0xD00A);
  b.AddTone(0.34, 0.28, 95.0, 55.0, Shape::kSine, 0.9, Env(0.002, 0.25, 0.04));
  b.AddNoise(0.34, 0.2, 60.0, 700.0, 0.7, Env(0.001, 0.12, 0.04), 0xD00B);
  b.AddNoise(0.34, 0.03, 1500.0, 5000.0, 0.35, Env(0.0005, 0.03, 0.01), 0xD00C);
  b.Normalize(0.7);
  return b;
}

// A step on stone: heel and toe, two soft taps of dark noise with a low
// body, 150 ms.
PcmBuffer Step() {
  PcmBuffer b(kRate, 0.15);
  b.AddNoise(0.0, 0.06, 150.0, 1800.0, 0.9, Env(0.001, 0.05, 0.01), 0x57E9);
  b.AddTone(0.0, 0.06, 120.0, 70.0, Shape::kSine, 0.6, Env(0.001, 0.05, 0.01));
  b.AddNoise(0.055, 0.08, 300.0, 2600.0, 0.45, Env(0.002, 0.06, 0.02), 0x57EA);
  b.Normalize(0.4);
  return b;
}

// The maker's logo: a bright bell arpeggio (D6 A6 D7 F#7) over a soft fifth
// that swells and rings out, about two and a half seconds.
PcmBuffer LogoChime() {
  PcmBuffer b(kRate, 2.6);
  const int notes[] = {86, 93, 98, 102};
  for (int i = 0; i < 4; ++i) b.AddBell(i * 0.09, 2.6 - i * 0.09, Note(notes[i]), 0.32, 1.6 + 0.2 * i);
  b.AddTone(0.0, 2.6, Note(62), Note(62), Shape::kTriangle, 0.2, Env(0.35, 3.0, 0.6), 5.0, 0.003);
  b.AddTone(0.0, 2.6, Note(69), Note(69), Shape::kTriangle, 0.14, Env(0.45, 3.0, 0.6), 5.5, 0.003);
  b.Echo(0.16, 0.35, 0.3);
  b.Normalize(0.75);
  return b;
}

}  // namespace

TOVE_DATA_MAKER(MakeSoundEffects, 300) {
  struct Effect {
    const char* path;
    PcmBuffer (*make)();
  };
  const Effect effects[] = {
      {"data/sound/pi.wav", CursorBlip},   {"data/sound/pirori.wav", DecideJingle},
      {"data/sound/kyu.wav", CancelSqueak}, {"data/sound/damage.wav", Hit},
      {"data/sound/walk.wav", Step},       {"data/sound/door.wav", Door},
      {"data/opening/ロゴサウンド.wav", LogoChime},
  };
  for (const Effect& effect : effects) out.Write(effect.path, effect.make().ToWave());
}

}  // namespace tove_data
