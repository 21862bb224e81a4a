// Replay driver for the fuzz harnesses in the normal (g++) build.
//
// Runs the harness over every file of the corpus folders given on the
// command line, then over deterministic mutations of each file (truncations,
// bit flips, byte runs and splices) and over pseudo-random buffers, so a
// harness catches crashes on every build even without clang's libFuzzer.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t g_state = 12345u;
uint32_t next_random() {
  g_state = g_state * 1103515245u + 12345u;
  return g_state >> 8;
}

std::size_t g_runs = 0;

void run(const Bytes& b) {
  ++g_runs;
  // Hand over an exact-size heap copy so reads past the end are caught by the
  // sanitizer build.
  std::vector<uint8_t> copy(b);
  LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
}

void mutate_and_run(const Bytes& seed, int rounds) {
  run(seed);
  for (size_t cut = 0; cut < seed.size(); cut += 1 + seed.size() / 64) {
    run(Bytes(seed.begin(), seed.begin() + static_cast<long>(cut)));
  }
  for (int i = 0; i < rounds && !seed.empty(); ++i) {
    Bytes m(seed);
    switch (next_random() % 4) {
      case 0:
        m[next_random() % m.size()] ^= static_cast<uint8_t>(1u << (next_random() % 8));
        break;
      case 1: {
        static const uint8_t kInteresting[] = {0x00, 0xFF, 0x7F, 0x80, 0x01, 0x5C, 0x0A, 0x0D};
        size_t at = next_random() % m.size();
        size_t n = 1 + next_random() % 8;
        uint8_t v = kInteresting[next_random() % sizeof kInteresting];
        for (size_t k = 0; k < n && at + k < m.size(); ++k) m[at + k] = v;
        break;
      }
      case 2: {
        size_t a = next_random() % m.size();
        size_t b = next_random() % m.size();
        m.insert(m.begin() + static_cast<long>(a), seed.begin() + static_cast<long>(b),
                 seed.begin() + static_cast<long>(std::min(seed.size(), b + 16)));
        break;
      }
      default:
        m.erase(m.begin() + static_cast<long>(next_random() % m.size()));
        break;
    }
    run(m);
  }
}

}  // namespace

int main(int argc, char** argv) {
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  std::vector<Bytes> seeds;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path p(argv[i]);
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) {
      std::ifstream in(p, std::ios::binary);
      seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      continue;
    }
    if (!std::filesystem::is_directory(p, ec)) continue;
    for (auto& e : std::filesystem::recursive_directory_iterator(p, ec)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  run(Bytes());
  for (const Bytes& s : seeds) mutate_and_run(s, 300);
  for (int i = 0; i < 200; ++i) {
    Bytes r(next_random() % 512);
    for (auto& c : r) c = static_cast<uint8_t>(next_random());
    run(r);
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double seconds = static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
  std::printf("replayed %zu inputs (%zu seed(s) with mutations) in %.2f s: no crash\n", g_runs, seeds.size(), seconds);
  return 0;
}
