/*
 * Plays parsed songs through one FluidSynth instance shared by all open sequencers. OpenMemory
 * parses a song and takes a user count on the synth, Play hands it the sequencer's state, and the
 * mixing thread pulls sound through Render, which sends events as their sample position comes up.
 * Callers and the mixing thread share that state under the synth's mutex. Where g_synthMutex is
 * needed as well, it is taken first. Close gives the user count back, and the last one tears the
 * synth down.
 */
#include "platform/midi/MidiSequencer.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/audio/SoundDevice.h"
#include "platform/audio/SoundOutput.h"
#include "platform/core/Window.h"
#include "platform/fs/Path.h"
#include "platform/midi/MidiSong.h"

// The part of a sequencer that the mixing thread works on. While it plays, events before `next`
// have been dealt with and `pos` is the first sample not yet rendered.
struct MidiSequencerState {
  MidiSong song;
  int id = 0;
  bool open = false;
  bool playing = false;
  bool repeat = false;
  std::int64_t pos = 0;  // song position in output samples
  std::size_t next = 0;  // the next event to send
  // Runs at most once per Play: Render moves it out before calling it, and Stop, Close or another
  // sequencer's start drop it uncalled.
  std::function<void()> onEnd;
};

namespace {

constexpr char kDefaultSoundFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

std::mutex g_fontMutex;
std::string g_soundFont;
// Starts at 1 because id 0 marks a closed sequencer.
std::atomic<int> g_nextId{1};
std::atomic<int> g_masterVolume{0};

// The synthesizer's gain for a master volume, from its own level.
double GainOf(double ownGain, int hundredthsOfDb) {
  // 2000 hundredths are 20 dB, a factor of ten in amplitude: with an own gain of 0.2, -2000 gives
  // 0.02 and +2000 gives 2.0. The cap of 10 is FluidSynth's highest gain.
  const int v = std::clamp(hundredthsOfDb, -20000, 2000);
  return std::min(10.0, ownGain * std::pow(10.0, v / 2000.0));
}

// Rounds down. MidiSong::Parse caps times at 4e12 microseconds, so the product stays inside 64
// bits; at 48000 samples a second it would reach 1.92e17.
std::int64_t SampleOf(std::int64_t us) { return us * kSoundOutputRate / 1000000; }
int MsOf(std::int64_t samples) { return static_cast<int>(samples * 1000 / kSoundOutputRate); }

// The one synthesizer, rendered as a source of our mixer while any
// sequencer is open. Everything in it sits under `mutex`, which the mixing
// thread takes for each block.
class SharedSynth : public SoundSource {
 public:
  std::mutex mutex;
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  // The sequencer whose song is rendered, not owned. Close clears it, and the destructor calls
  // Close, so Render does not meet a state that is gone.
  MidiSequencerState* owner = nullptr;
  // Guarded by g_synthMutex, not by `mutex`.
  int users = 0;
  double ownGain = 0.2;  // the synthesizer's level at master volume 0
  std::vector<float> left, right;

  bool Create(const std::string& font) {
    static std::once_flag quiet;
    // FluidSynth's log functions are process-wide, so they are switched off once, not for each
    // synth.
    std::call_once(quiet, [] {
      for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) fluid_set_log_function(level, nullptr, nullptr);
    });
    settings = new_fluid_settings();
    if (settings == nullptr) return false;
    fluid_settings_setnum(settings, "synth.sample-rate", kSoundOutputRate);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    synth = new_fluid_synth(settings);
    if (synth == nullptr || fluid_synth_sfload(synth, font.c_str(), 1) == FLUID_FAILED) {
      Destroy();
      return false;
    }
    ownGain = fluid_synth_get_gain(synth);
    fluid_synth_set_gain(synth, static_cast<float>(GainOf(ownGain, g_masterVolume.load())));
    return true;
  }

  void Destroy() {
    // The synth was built on the settings, so it goes first. Either may be null after a failed
    // Create.
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
    synth = nullptr;
    settings = nullptr;
  }

  // With `notes` false, note-on and note-off are left out and everything else is sent, which is
  // how Start rebuilds the channel state at a position. The caller holds `mutex`.
  void Send(const MidiEvent& e, const MidiSong& song, bool notes) {
    const int ch = e.status & 0x0F;
    switch (e.status & 0xF0) {
      case 0x80:
        if (notes) fluid_synth_noteoff(synth, ch, e.data1);
        break;
      case 0x90:
        if (notes) {
          // In MIDI a note-on with velocity 0 means note-off.
          if (e.data2 == 0) {
            fluid_synth_noteoff(synth, ch, e.data1);
          } else {
            fluid_synth_noteon(synth, ch, e.data1, e.data2);
          }
        }
        break;
      case 0xA0:
        fluid_synth_key_pressure(synth, ch, e.data1, e.data2);
        break;
      case 0xB0:
        fluid_synth_cc(synth, ch, e.data1, e.data2);
        break;
      case 0xC0:
        fluid_synth_program_change(synth, ch, e.data1);
        break;
      case 0xD0:
        fluid_synth_channel_pressure(synth, ch, e.data1);
        break;
      case 0xE0:
        // Two 7-bit halves, low one first: 0x00 and 0x40 give 8192, the centre of the 14-bit
        // range.
        fluid_synth_pitch_bend(synth, ch, e.data1 | (e.data2 << 7));
        break;
      case 0xF0: {
        // The stored bytes follow F0 and usually end with F7, which the
        // synthesizer does not want.
        std::uint32_t n = e.sysexLength;
        const char* p = reinterpret_cast<const char*>(song.sysex().data()) + e.sysexOffset;
        if (n > 0 && static_cast<std::uint8_t>(p[n - 1]) == 0xF7) --n;
        if (n > 0) fluid_synth_sysex(synth, p, static_cast<int>(n), nullptr, nullptr, nullptr, 0);
        break;
      }
    }
  }

  // Cuts the block at event times so that each event takes effect on its exact sample. Every pass
  // either renders up to the next event, the song's end or the block's end, or changes the playing
  // state and tries again.
  void Render(float* mix, int frames) override {
    std::lock_guard<std::mutex> lock(mutex);
    if (synth == nullptr) return;
    left.resize(static_cast<std::size_t>(frames));
    right.resize(static_cast<std::size_t>(frames));
    int done = 0;
    while (done < frames) {
      int n = frames - done;
      MidiSequencerState* o = owner;
      if (o != nullptr && o->playing) {
        const auto& ev = o->song.events();
        while (o->next < ev.size() && SampleOf(ev[o->next].timeUs) <= o->pos) Send(ev[o->next++], o->song, true);
        const std::int64_t end = SampleOf(o->song.lengthUs());
        // The last event is not the end: the song runs on to its full length, which includes
        // silence before the end marks.
        if (o->next >= ev.size() && o->pos >= end) {
          // A repeating song of length 0 must end like any other; restarting it would loop here
          // without rendering a sample.
          if (o->repeat && end > 0) {
            // Repeating: from the beginning again, with the state of its start.
            fluid_synth_all_notes_off(synth, -1);
            o->pos = 0;
            Start(o);
            continue;
          }
          // Played to the end: silence the song, then tell whoever waits.
          o->playing = false;
          fluid_synth_all_notes_off(synth, -1);
          // The callback runs with `mutex` held, so it must not call Play, Stop, PositionMs or
          // anything else that locks it. Moving it out first leaves nothing behind to run twice.
          auto notify = std::move(o->onEnd);
          o->onEnd = nullptr;
          if (notify) notify();
          continue;
        }
        // The loop above has sent everything due at `pos`, so the limit lies past it and n is at
        // least 1.
        const std::int64_t limit = o->next < ev.size() ? SampleOf(ev[o->next].timeUs) : end;
        n = static_cast<int>(std::min<std::int64_t>(n, limit - o->pos));
      }
      // Runs even when nothing plays, so that released notes can fade out. The buffers are
      // refilled from index 0 for each piece, while `done` places it in the interleaved stereo
      // mix.
      fluid_synth_write_float(synth, n, left.data(), 0, 1, right.data(), 0, 1);
      for (int i = 0; i < n; ++i) {
        mix[2 * (done + i)] += left[static_cast<std::size_t>(i)];
        mix[2 * (done + i) + 1] += right[static_cast<std::size_t>(i)];
      }
      if (o != nullptr && o->playing) o->pos += n;
      done += n;
    }
  }

  // Starts `s` from its position: controllers, programs and pitch of
  // everything before it are set again, notes are not replayed.
  void Start(MidiSequencerState* s) {
    // The sequencer that is pushed out gets no end callback, as its song was cut off.
    if (owner != nullptr && owner != s) {
      owner->playing = false;
      owner->onEnd = nullptr;
    }
    owner = s;
    // Clears notes and controllers left by the previous song or position. Events exactly at `pos`
    // are then left for Render, which sends them with their notes.
    fluid_synth_system_reset(synth);
    const auto& ev = s->song.events();
    s->next = 0;
    while (s->next < ev.size() && SampleOf(ev[s->next].timeUs) < s->pos) Send(ev[s->next++], s->song, false);
    s->playing = true;
  }
};

std::mutex g_synthMutex;  // making and dropping the shared synth
SharedSynth* g_synth = nullptr;

SharedSynth* AcquireSynth() {
  std::lock_guard<std::mutex> lock(g_synthMutex);
  // The sound font is read when the first user creates the synth, so a new SetMidiSoundFont path
  // takes effect after all sequencers have closed and one opens again.
  if (g_synth == nullptr) {
    auto* s = new SharedSynth;
    if (!s->Create(MidiSoundFont())) {
      delete s;
      return nullptr;
    }
    g_synth = s;
    AddSoundSource(s, SoundLine::kSynth);
  }
  ++g_synth->users;
  return g_synth;
}

void ReleaseSynth() {
  std::lock_guard<std::mutex> lock(g_synthMutex);
  // The synth outlives every open sequencer, so methods that have checked `open` may use g_synth.
  if (g_synth == nullptr || --g_synth->users > 0) return;
  RemoveSoundSource(g_synth);  // the mixer no longer calls it after this
  g_synth->Destroy();
  delete g_synth;
  g_synth = nullptr;
}

}  // namespace

void SetMidiSoundFont(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_fontMutex);
  g_soundFont = path;
}

std::string MidiSoundFont() {
  std::lock_guard<std::mutex> lock(g_fontMutex);
  if (!g_soundFont.empty()) return g_soundFont;
  const char* env = std::getenv("TOVE_SOUNDFONT");
  if (env != nullptr && *env != '\0') return env;
  return kDefaultSoundFont;
}

bool IsMidiOutputAvailable() {
  const std::string font = MidiSoundFont();
  if (access(font.c_str(), R_OK) != 0 || !fluid_is_soundfont(font.c_str())) return false;
  // The synthesizer plays through our mixer: without a sound output a song
  // would never move on.
  return IsSoundOutputAvailable();
}

MidiSequencer::MidiSequencer() : state_(std::make_shared<MidiSequencerState>()) {}

MidiSequencer::~MidiSequencer() { Close(); }

void SetMidiMasterVolume(int hundredthsOfDb) {
  // Stored before looking for a synth: if there is none yet, Create picks the value up later.
  g_masterVolume = hundredthsOfDb;
  std::lock_guard<std::mutex> lock(g_synthMutex);
  if (g_synth == nullptr) return;
  std::lock_guard<std::mutex> synthLock(g_synth->mutex);
  fluid_synth_set_gain(g_synth->synth, static_cast<float>(GainOf(g_synth->ownGain, hundredthsOfDb)));
}

int MidiMasterVolume() { return g_masterVolume.load(); }

int MidiSequencer::Open(const char* path, std::string* why) {
  Close();
  std::FILE* f = path != nullptr ? platform::fs::OpenRegularStream(path, false, why) : nullptr;
  if (f == nullptr) return 1;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  return OpenMemory(bytes.data(), bytes.size(), why);
}

int MidiSequencer::OpenMemory(const std::uint8_t* data, std::size_t size, std::string* why) {
  Close();
  MidiSong song;
  // Parsing comes before AcquireSynth, so bad data neither creates a synth nor leaves a user count
  // to give back.
  if (data == nullptr || !song.Parse(data, size)) {
    if (why != nullptr) *why = data == nullptr ? "no data" : song.error();
    return 2;
  }
  SharedSynth* synth = AcquireSynth();
  if (synth == nullptr) return 3;
  std::lock_guard<std::mutex> lock(synth->mutex);
  state_->song = std::move(song);
  state_->id = g_nextId++;
  state_->open = true;
  state_->playing = false;
  state_->pos = 0;
  state_->next = 0;
  return 0;
}

void MidiSequencer::Close() {
  if (!state_->open) return;
  {
    // This lock has its own block because ReleaseSynth may delete the synth together with the
    // mutex.
    std::lock_guard<std::mutex> lock(g_synth->mutex);
    if (g_synth->owner == state_.get()) {
      fluid_synth_all_notes_off(g_synth->synth, -1);
      g_synth->owner = nullptr;
    }
    state_->open = false;
    state_->playing = false;
    state_->onEnd = nullptr;
    state_->id = 0;
  }
  ReleaseSynth();
}

bool MidiSequencer::IsOpen() const { return state_->open; }
int MidiSequencer::DeviceId() const { return state_->id; }

bool MidiSequencer::Play(int fromMs, std::function<void()> onEnd, bool repeat) {
  if (!state_->open) return false;
  std::lock_guard<std::mutex> lock(g_synth->mutex);
  const std::int64_t end = SampleOf(state_->song.lengthUs());
  // Widened to 64 bits before multiplying: 100000 ms at 44100 samples a second would pass through
  // 4.41e9, too big for an int. A start beyond the end is clamped to it, so the song finishes in
  // the next rendered block.
  state_->pos = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::max(fromMs, 0)) * kSoundOutputRate / 1000, 0, end);
  state_->repeat = repeat;
  state_->onEnd = std::move(onEnd);
  g_synth->Start(state_.get());
  return true;
}

bool MidiSequencer::PlayNotify(int fromMs, HWND window) {
  // The id and window are copied into the callback, which runs on the mixing thread and so never
  // touches the sequencer.
  const int id = state_->id;
  return Play(fromMs, [window, id] {
    if (window != nullptr) PostMessage(window, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, id);
  });
}

void MidiSequencer::Stop() {
  if (!state_->open) return;
  std::lock_guard<std::mutex> lock(g_synth->mutex);
  state_->onEnd = nullptr;
  // Another sequencer may own the synth by now, and its notes must keep sounding. `pos` stays, so
  // PositionMs still tells where the song stopped.
  if (state_->playing && g_synth->owner == state_.get()) fluid_synth_all_notes_off(g_synth->synth, -1);
  state_->playing = false;
}

bool MidiSequencer::IsPlaying() const {
  if (!state_->open) return false;
  std::lock_guard<std::mutex> lock(g_synth->mutex);
  return state_->playing;
}

int MidiSequencer::PositionMs() const {
  if (!state_->open) return -1;
  std::lock_guard<std::mutex> lock(g_synth->mutex);
  return MsOf(state_->pos);
}

int MidiSequencer::LengthMs() const {
  if (!state_->open) return -1;
  return static_cast<int>(state_->song.lengthUs() / 1000);
}

bool MidiSequencer::Seek(int ms) {
  if (!state_->open) return false;
  Stop();
  std::lock_guard<std::mutex> lock(g_synth->mutex);
  const std::int64_t end = SampleOf(state_->song.lengthUs());
  state_->pos = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::max(ms, 0)) * kSoundOutputRate / 1000, 0, end);
  return true;
}
