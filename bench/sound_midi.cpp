// MIDI sequencing: a dense 2-second song (16 channels of short notes,
// controller and pitch-bend changes) played through our sequencer into
// FluidSynth and rendered by the mixer on a manual clock, beside
// FluidSynth's own player sequencing the same file into a synthesizer of
// the same settings and rendering the same frames. Both count the song's
// events; the synthesis is in both. Counter: events per second.
#include <benchmark/benchmark.h>
#include <fluidsynth.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/midi/MidiSequencer.h"
#include "platform/midi/MidiSong.h"
#include "testing/ManualSoundClock.h"
#include "testing/TempGameFolder.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSongMs = 2000;

// A format 0 file: 480 ticks a quarter at 120 beats a minute (1 ms a tick
// is 0.96 ticks); every 20 ticks one note on each of 16 channels, ended 15
// ticks later, and a controller or pitch bend on one channel.
std::vector<std::uint8_t> DenseSong() {
  std::vector<std::uint8_t> track;
  auto delta = [&track](unsigned t) {
    std::uint8_t b[4];
    int n = 0;
    b[n++] = t & 0x7F;
    while (t >>= 7) b[n++] = static_cast<std::uint8_t>(0x80 | (t & 0x7F));
    while (n) track.push_back(b[--n]);
  };
  delta(0);
  track.insert(track.end(), {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // 500000 us a quarter
  for (int ch = 0; ch < 16; ++ch) {
    delta(0);
    track.insert(track.end(), {static_cast<std::uint8_t>(0xC0 | ch), static_cast<std::uint8_t>(ch * 7)});
  }
  const int steps = kSongMs * 96 / 100 / 20;
  for (int s = 0; s < steps; ++s) {
    for (int ch = 0; ch < 16; ++ch) {
      delta(0);
      track.insert(track.end(), {static_cast<std::uint8_t>(0x90 | ch), static_cast<std::uint8_t>(36 + (s * 5 + ch * 3) % 48), 90});
    }
    delta(0);
    if (s % 2) track.insert(track.end(), {static_cast<std::uint8_t>(0xB0 | (s % 16)), 7, static_cast<std::uint8_t>(60 + s % 60)});
    else track.insert(track.end(), {static_cast<std::uint8_t>(0xE0 | (s % 16)), 0, static_cast<std::uint8_t>(32 + s % 64)});
    for (int ch = 0; ch < 16; ++ch) {
      delta(ch == 0 ? 15 : 0);
      track.insert(track.end(), {static_cast<std::uint8_t>(0x80 | ch), static_cast<std::uint8_t>(36 + (s * 5 + ch * 3) % 48), 0});
    }
    delta(5);
    track.insert(track.end(), {0xFF, 0x01, 0x00});  // an empty text event keeps the step
  }
  delta(0);
  track.insert(track.end(), {0xFF, 0x2F, 0x00});
  std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
  const auto n = static_cast<std::uint32_t>(track.size());
  file.insert(file.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                           static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

struct SongFile {
  std::string path;
  std::size_t events = 0;
  SongFile() {
    std::string name = tove_testing::TemporaryPath("tove-bench-midi-XXXXXX");
    const int fd = mkstemp(name.data());
    if (fd < 0) return;
    close(fd);
    path = name;
    const std::vector<std::uint8_t> bytes = DenseSong();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    MidiSong song;
    if (song.Parse(bytes.data(), bytes.size())) events = song.events().size();
  }
  ~SongFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

const SongFile& Song() {
  static const SongFile s;
  return s;
}

void Count(benchmark::State& state) {
  state.counters["events/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * Song().events,
                                                  benchmark::Counter::kIsRate);
  state.counters["events"] = static_cast<double>(Song().events);
}

void BM_SequencerSong(benchmark::State& state) {
  static tove_testing::ManualSoundClock clock;
  if (!IsMidiOutputAvailable() || Song().events == 0) {
    state.SkipWithError("no sound font or no song");
    return;
  }
  MidiSequencer seq;
  if (seq.Open(Song().path.c_str()) != 0) {
    state.SkipWithError("did not open");
    return;
  }
  for (auto _ : state) {
    seq.Play(0, nullptr);
    for (int ms = 0; ms < kSongMs; ms += 100) benchmark::DoNotOptimize(clock.RenderMs(100).data());
    seq.Stop();
  }
  Count(state);
}
BENCHMARK(BM_SequencerSong)->Unit(benchmark::kMillisecond);

// The peer: FluidSynth's player on the same file, rendered in the same
// 100 ms blocks at the same rate, one synthesis thread.
void BM_FluidPlayerSong(benchmark::State& state) {
  if (!IsMidiOutputAvailable() || Song().events == 0) {
    state.SkipWithError("no sound font or no song");
    return;
  }
  for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) fluid_set_log_function(level, nullptr, nullptr);
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", kRate);
  fluid_settings_setint(settings, "synth.cpu-cores", 1);
  fluid_settings_setstr(settings, "player.timing-source", "sample");
  fluid_synth_t* synth = new_fluid_synth(settings);
  fluid_synth_sfload(synth, MidiSoundFont().c_str(), 1);
  std::vector<std::int16_t> block(2 * kRate / 10);
  for (auto _ : state) {
    fluid_player_t* player = new_fluid_player(synth);
    fluid_player_add(player, Song().path.c_str());
    fluid_player_play(player);
    for (int ms = 0; ms < kSongMs; ms += 100)
      fluid_synth_write_s16(synth, kRate / 10, block.data(), 0, 2, block.data(), 1, 2);
    fluid_player_stop(player);
    delete_fluid_player(player);
    fluid_synth_system_reset(synth);
    benchmark::DoNotOptimize(block.data());
  }
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  Count(state);
}
BENCHMARK(BM_FluidPlayerSong)->Unit(benchmark::kMillisecond);

}  // namespace
