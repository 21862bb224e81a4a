// Measures of a sine in a block of samples, for sound tests and benchmarks:
// the sinusoid of a known frequency that fits best (least squares), its
// amplitude and how far it stands above everything else (noise, images,
// distortion), and the pitch counted from upward zero crossings.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace tove_testing {

struct SineFit {
  double amplitude;
  double snrDb;  // the fitted sine's power over the rest's, in dB
};

inline SineFit FitSine(const std::vector<double>& x, double hz, int rate) {
  auto s = [&](std::size_t i) { return std::sin(2 * M_PI * hz * static_cast<double>(i) / rate); };
  auto c = [&](std::size_t i) { return std::cos(2 * M_PI * hz * static_cast<double>(i) / rate); };
  double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    ss += s(i) * s(i), cc += c(i) * c(i), sc += s(i) * c(i), xs += x[i] * s(i), xc += x[i] * c(i);
  }
  const double det = ss * cc - sc * sc;
  const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
  double signal = 0, error = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double m = a * s(i) + b * c(i);
    signal += m * m;
    error += (x[i] - m) * (x[i] - m);
  }
  return {std::hypot(a, b), 10 * std::log10(signal / std::max(error, 1e-12))};
}

// Cycles per second between the first and the last upward zero crossing,
// each placed between its two samples.
inline double ZeroCrossingPitch(const std::vector<double>& x, int rate) {
  double first = -1, last = -1;
  int cycles = 0;
  for (std::size_t i = 1; i < x.size(); ++i) {
    if (x[i - 1] < 0 && x[i] >= 0) {
      const double t = (static_cast<double>(i) - 1 + x[i - 1] / (x[i - 1] - x[i])) / rate;
      if (first < 0) {
        first = t;
      } else {
        ++cycles;
      }
      last = t;
    }
  }
  return cycles > 0 ? cycles / (last - first) : 0.0;
}

}  // namespace tove_testing
