// PCM WAVE output and the small synthesizer the sound effects are made with.
//
// Effects are mono 16-bit PCM RIFF WAVE files, the plainest form the game's
// sound loader takes (format tag 1, a 16-byte "fmt " chunk, one "data"
// chunk). They are built in a PcmBuffer of double samples (full scale 1.0)
// from oscillators with envelopes and filtered noise, then normalised and
// written. All of it is plain arithmetic on a fixed random generator, so
// the same code makes the same bytes on every run.
#pragma once

#include <cstdint>
#include <vector>

namespace tove_data {

// The RIFF WAVE image of mono samples (full scale 1.0, clipped beyond),
// 16-bit PCM at `rate` samples a second. Rounding is to the nearest value.
std::vector<std::uint8_t> EncodeWave(const std::vector<double>& samples, int rate);

enum class Shape { kSine, kTriangle, kSquare, kSaw };

// An attack/decay envelope: linear rise over `attack` seconds, then an
// exponential fall that loses 60 dB over `decay` seconds; `release` seconds
// before the end of the tone it fades linearly to 0 so no tone ends in a click.
struct Envelope {
  double attack = 0.002;
  double decay = 1.0;
  double release = 0.01;
};

class PcmBuffer {
 public:
  PcmBuffer(int rate, double seconds);

  int Rate() const { return m_rate; }
  std::size_t Size() const { return m_samples.size(); }
  std::vector<double>& Samples() { return m_samples; }
  const std::vector<double>& Samples() const { return m_samples; }

  // Adds a tone from `start` for `length` seconds whose frequency glides
  // exponentially from `fromHz` to `toHz`, at `amplitude`. `vibratoHz` and
  // `vibratoDepth` (a fraction of the frequency) wobble the pitch.
  void AddTone(double start, double length, double fromHz, double toHz, Shape shape, double amplitude,
               const Envelope& envelope, double vibratoHz = 0.0, double vibratoDepth = 0.0);
  // Adds a bell: a struck tone of inharmonic partials (ratio, level pairs
  // are fixed), each higher partial dying faster.
  void AddBell(double start, double length, double hz, double amplitude, double decay);
  // Adds white noise through a two-pole band filter: `lowHz` high-pass and
  // `highHz` low-pass corners (0 leaves that side open), with the envelope.
  void AddNoise(double start, double length, double lowHz, double highHz, double amplitude,
                const Envelope& envelope, std::uint32_t seed);

  // A feedback echo over the whole buffer: `delay` seconds, each repeat
  // `feedback` times the one before, mixed in at `mix`.
  void Echo(double delay, double feedback, double mix);
  // Soft saturation (tanh) with `drive` >= 1, for a harder edge.
  void Saturate(double drive);
  // Scales so the loudest sample is `peak` (of full scale); a silent buffer stays silent.
  void Normalize(double peak);

  std::vector<std::uint8_t> ToWave() const { return EncodeWave(m_samples, m_rate); }

 private:
  std::size_t Index(double seconds) const;
  double EnvelopeAt(const Envelope& e, double t, double length) const;

  int m_rate;
  std::vector<double> m_samples;
};

}  // namespace tove_data
