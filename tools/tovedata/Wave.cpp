/*
 * Synthesizes mono sound effects by adding tones, bells and filtered noise into one buffer of
 * doubles, then encodes it as a 16-bit WAVE image. Each source turns its start and length into
 * sample positions and sums onto what is already there, so sources may overlap and their order
 * hardly matters. Echo, saturation and normalization rework the whole buffer in place and affect
 * only what was added before them. Sums may pass full scale on the way, and the encoder clips
 * whatever still does, so scaling belongs last.
 */
#include "tools/tovedata/Wave.h"

#include <algorithm>
#include <cmath>

#include "tools/tovedata/Generator.h"

namespace tove_data {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Low byte first, whatever the host's byte order; bits above `bytes` bytes are dropped. 44100
// (0xAC44) in 4 bytes gives 44 AC 00 00.
void Le(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Byte by byte: GCC 12 warns falsely about a range insert into a reserved vector.
void Tag(std::vector<std::uint8_t>& out, const char* fourcc) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(fourcc[i]));
}

// One sample of a band-limited waveform at `phase` (cycles), summing only
// the harmonics below `limitHz`, so a bright square at 1.3 kHz does not fold
// back into audible whistles at 22 kHz.
double Oscillator(Shape shape, double phase, double hz, double limitHz) {
  const double angle = 2.0 * kPi * phase;
  if (shape == Shape::kSine) return std::sin(angle);
  // With a limit of 9922 Hz, a 1300 Hz tone gets 7 harmonics. The fundamental stays even above the
  // limit, and the floor of 1 Hz avoids a division by zero.
  const int harmonics = std::max(1, std::min(40, static_cast<int>(limitHz / std::max(hz, 1.0))));
  double sum = 0.0;
  for (int k = 1; k <= harmonics; ++k) {
    switch (shape) {
      case Shape::kSquare:
        if (k % 2) sum += std::sin(k * angle) / k;
        break;
      case Shape::kSaw:
        // Alternating signs put the jump at half a cycle, so the wave starts at 0 like the other
        // shapes.
        sum += ((k % 2) ? 1.0 : -1.0) * std::sin(k * angle) / k;
        break;
      case Shape::kTriangle:
        if (k % 2) sum += ((k / 2) % 2 ? -1.0 : 1.0) * std::sin(k * angle) / (static_cast<double>(k) * k);
        break;
      case Shape::kSine:
        break;
    }
  }
  // Each series has its own limit (pi/4 for the square), so these factors bring the shapes to
  // about full scale 1.0.
  switch (shape) {
    case Shape::kSquare:
      return sum * 4.0 / kPi;
    case Shape::kSaw:
      return sum * 2.0 / kPi;
    case Shape::kTriangle:
      return sum * 8.0 / (kPi * kPi);
    case Shape::kSine:
      break;
  }
  return sum;
}

// A second-order filter section (the usual cookbook high- and low-pass, Q 0.707).
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  static Biquad Make(bool highPass, double hz, double rate) {
    Biquad f;
    const double w = 2.0 * kPi * hz / rate;
    const double alpha = std::sin(w) / (2.0 * 0.70710678);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    if (highPass) {
      f.b0 = (1.0 + c) / 2.0 / a0;
      f.b1 = -(1.0 + c) / a0;
    } else {
      f.b0 = (1.0 - c) / 2.0 / a0;
      f.b1 = (1.0 - c) / a0;
    }
    f.b2 = f.b0;
    f.a1 = -2.0 * c / a0;
    f.a2 = (1.0 - alpha) / a0;
    return f;
  }
  // The history belongs to one signal: call once per sample, in order, and use a separate section
  // for each stage.
  double Run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

}  // namespace

std::vector<std::uint8_t> EncodeWave(const std::vector<double>& samples, int rate) {
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  Tag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field: 44 header bytes less 8.
  Le(out, 36 + dataBytes, 4);
  Tag(out, "WAVE");
  Tag(out, "fmt ");
  Le(out, 16, 4);
  Le(out, 1, 2);  // PCM
  Le(out, 1, 2);  // mono
  Le(out, static_cast<std::uint32_t>(rate), 4);
  Le(out, static_cast<std::uint32_t>(rate) * 2, 4);  // bytes a second
  Le(out, 2, 2);                                      // bytes a frame
  Le(out, 16, 2);                                     // bits a sample
  Tag(out, "data");
  Le(out, dataBytes, 4);
  for (double s : samples) {
    const double clipped = std::clamp(s, -1.0, 1.0);
    // Scaling by 32767 keeps both sides symmetric: -1.0 becomes -32767, and -32768 is never
    // written.
    const long value = std::lround(clipped * 32767.0);
    Le(out, static_cast<std::uint32_t>(static_cast<std::int16_t>(value)), 2);
  }
  return out;
}

PcmBuffer::PcmBuffer(int rate, double seconds)
    : m_rate(rate), m_samples(static_cast<std::size_t>(std::lround(seconds * rate)), 0.0) {}

// The result may equal the buffer size, which serves as an end position; sources running past the
// end are cut there.
std::size_t PcmBuffer::Index(double seconds) const {
  if (seconds <= 0.0) return 0;
  return std::min(m_samples.size(), static_cast<std::size_t>(std::lround(seconds * m_rate)));
}

double PcmBuffer::EnvelopeAt(const Envelope& e, double t, double length) const {
  double level = 1.0;
  if (e.attack > 0.0 && t < e.attack) {
    level = t / e.attack;
  } else if (e.decay > 0.0) {
    // -60 dB over `decay` seconds after the attack.
    level = std::pow(10.0, -3.0 * (t - e.attack) / e.decay);
  }
  const double left = length - t;
  // Multiplies rather than replaces the level, so the fade also works when it overlaps the attack
  // or decay.
  if (e.release > 0.0 && left < e.release) level *= std::max(0.0, left / e.release);
  return level;
}

void PcmBuffer::AddTone(double start, double length, double fromHz, double toHz, Shape shape, double amplitude,
                        const Envelope& envelope, double vibratoHz, double vibratoDepth) {
  const std::size_t first = Index(start);
  const std::size_t last = Index(start + length);
  const double limit = m_rate * 0.45;
  double phase = 0.0;
  for (std::size_t i = first; i < last; ++i) {
    const double t = static_cast<double>(i - first) / m_rate;
    const double along = length > 0.0 ? t / length : 0.0;
    // Equal times give equal ratios: 200 to 800 Hz passes 400 Hz halfway. Both frequencies must be
    // above 0.
    double hz = fromHz * std::pow(toHz / fromHz, along);
    if (vibratoHz > 0.0) hz *= 1.0 + vibratoDepth * std::sin(2.0 * kPi * vibratoHz * t);
    m_samples[i] += amplitude * EnvelopeAt(envelope, t, length) * Oscillator(shape, phase, hz, limit);
    // Summing the phase step by step keeps the wave continuous while the pitch moves; dropping
    // whole cycles preserves precision.
    phase += hz / m_rate;
    phase -= std::floor(phase);
  }
}

void PcmBuffer::AddBell(double start, double length, double hz, double amplitude, double decay) {
  // Partials of a small struck bar/bell: ratio, level, how much faster it dies.
  static const double kPartials[][3] = {
      {1.0, 1.0, 1.0}, {2.0, 0.45, 1.6}, {2.76, 0.35, 2.2}, {4.07, 0.18, 3.0}, {5.4, 0.12, 4.0}, {8.93, 0.05, 6.0}};
  for (const auto& p : kPartials) {
    // At 22050 Hz, a 2000 Hz bell loses its two highest partials, 10800 and 17860 Hz.
    if (hz * p[0] > m_rate * 0.45) continue;
    Envelope e;
    e.attack = 0.001;
    e.decay = decay / p[2];
    e.release = 0.02;
    AddTone(start, length, hz * p[0], hz * p[0], Shape::kSine, amplitude * p[1], e);
  }
}

void PcmBuffer::AddNoise(double start, double length, double lowHz, double highHz, double amplitude,
                         const Envelope& envelope, std::uint32_t seed) {
  Random random(seed);
  const std::size_t first = Index(start);
  const std::size_t last = Index(start + length);
  Biquad high = Biquad::Make(true, lowHz > 0.0 ? lowHz : 1.0, m_rate);
  Biquad low = Biquad::Make(false, highHz > 0.0 ? highHz : m_rate * 0.45, m_rate);
  // Copied before any sample has run, so both stages start silent. Two low-pass stages fall off
  // twice as steeply as the single high-pass.
  Biquad low2 = low;
  for (std::size_t i = first; i < last; ++i) {
    const double t = static_cast<double>(i - first) / m_rate;
    double x = random.Unit() * 2.0 - 1.0;
    if (lowHz > 0.0) x = high.Run(x);
    if (highHz > 0.0) x = low2.Run(low.Run(x));
    m_samples[i] += amplitude * EnvelopeAt(envelope, t, length) * x;
  }
}

void PcmBuffer::Echo(double delay, double feedback, double mix) {
  // A delay of at least one sample makes wet[i - d] an entry already computed.
  const std::size_t d = std::max<std::size_t>(1, Index(delay));
  std::vector<double> wet(m_samples.size(), 0.0);
  // With feedback 0.5, a click of 1.0 returns as 1.0, 0.5, 0.25 before `mix`. The separate buffer
  // keeps the input dry until all repeats are known.
  for (std::size_t i = d; i < m_samples.size(); ++i) wet[i] = m_samples[i - d] + feedback * wet[i - d];
  for (std::size_t i = 0; i < m_samples.size(); ++i) m_samples[i] += mix * wet[i];
}

void PcmBuffer::Saturate(double drive) {
  // Dividing by tanh(drive) keeps full scale at 1.0 while quieter samples rise: at drive 2, 0.5
  // becomes about 0.79. A drive of 0 would divide by zero.
  const double norm = std::tanh(drive);
  for (double& s : m_samples) s = std::tanh(s * drive) / norm;
}

void PcmBuffer::Normalize(double peak) {
  double loudest = 0.0;
  for (double s : m_samples) loudest = std::max(loudest, std::fabs(s));
  if (loudest <= 0.0) return;
  const double gain = peak / loudest;
  for (double& s : m_samples) s *= gain;
}

}  // namespace tove_data
