// The music writer: Standard MIDI File bytes read back by our own
// sequencer's parser, and the score notation with its errors.
#include <gtest/gtest.h>

#include <map>

#include "platform/midi/MidiSong.h"
#include "tools/tovedata/Generator.h"
#include "tools/tovedata/Midi.h"
#include "tools/tovedata/tests/SoundDataKit.h"

using namespace tove_sound_data_test;
using tove_data::CompileScore;
using tove_data::MidiTrack;
using tove_data::ScoreInfo;

namespace {

// Checks the music writer from both ends: one test builds tracks by hand and compares the encoded
// bytes, the others compile score text and look at the song or the error that comes out. Compiled
// bytes go back through MidiSong, so what is compared is times, keys, channels and velocities
// rather than file layout. Rejected scores must return false with a message. The last tests feed
// in exploding repeats and randomly damaged songs, where ending cleanly matters more than the
// exact result.
MidiSong Parse(const Bytes& smf) {
  MidiSong song;
  // EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot stand in a
  // function that returns one. The song comes back even after a failed parse.
  EXPECT_TRUE(song.Parse(smf.data(), smf.size())) << song.error();
  return song;
}

TEST(MidiWriterTest, DeltaTimesRunningStatusAndOrderAtOneTick) {
  MidiTrack conductor;
  conductor.Tempo(0, 120.0);
  MidiTrack t;
  // Channels are counted from 0 at this level, so 2 gives the status bytes 0xC2, 0x92 and 0x82
  // below. Scores count them from 1.
  t.Program(0, 2, 40);
  // Deltas across the variable-length boundaries: 127, 128, 16383, 16384 ticks.
  t.Note(0, 127, 2, 60, 100);
  // Starts at tick 255: the first note ends at 127 and the next delta is 128, the first value that
  // needs two bytes (0x81 0x00).
  t.Note(127 + 128, 16383, 2, 62, 90);
  // A note starting where the same key ends: the note-off must come first.
  t.Note(127 + 128 + 16383, 16384, 2, 62, 80);
  // Added after the notes but expected before them, so the encoder has to order one tick by kind
  // of event: controller, note-off, note-on.
  t.Control(127 + 128 + 16383, 2, 7, 99);  // set-up before the notes at that tick
  // The last note ends at tick 33022, so the end mark's delta is 166978, or 10 * 16384 + 24 * 128
  // + 66, which is written 0x8A 0x98 0x42.
  t.End(200000);
  const Bytes smf = tove_data::EncodeMidiFile({conductor, t}, 480);
  // Format 1, two tracks, and 480 ticks to the quarter note (0x01E0).
  const Bytes header = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0};
  EXPECT_EQ(Bytes(smf.begin(), smf.begin() + 14), header);
  // The first track: tempo 500000 us, end mark.
  const Bytes first = {'M', 'T', 'r', 'k', 0, 0, 0, 11, 0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0, 0xFF, 0x2F, 0};
  EXPECT_EQ(Bytes(smf.begin() + 14, smf.begin() + 14 + first.size()), first);
  // Skips the second track's own 8 bytes, its MTrk tag and length, to leave just the events.
  const Bytes body(smf.begin() + 14 + static_cast<long>(first.size()) + 8, smf.end());
  const Bytes expected = {
      0x00, 0xC2, 40,                   // program
      0x00, 0x92, 60, 100,              // note on
      0x7F, 0x82, 60, 64,               // 127 later: off
      0x81, 0x00, 0x92, 62, 90,         // 128 later: on
      0xFF, 0x7F, 0xB2, 7, 99,          // 16383 later: controller first
      0x00, 0x82, 62, 64,               // then the off
      0x00, 0x92, 62, 80,               // then the on
      0x81, 0x80, 0x00, 0x82, 62, 64,   // 16384 later: off
      0x8A, 0x98, 0x42, 0xFF, 0x2F, 0,  // the end mark at tick 200000
  };
  EXPECT_EQ(body, expected);
  const MidiSong song = Parse(smf);
  EXPECT_EQ(song.tracks(), 2);
  // The length runs to the end mark, not to the last note: 208333333 us after integer division.
  EXPECT_EQ(song.lengthUs(), 200000LL * 500000 / 480);
}

struct NoteAt {
  std::int64_t ms;
  int key;
  int channel;  // 1-based
};

// A note-on with velocity 0 means note-off in MIDI, so it is left out. Times are cut to whole
// milliseconds, and a chord yields one entry for each key.
std::vector<NoteAt> NotesOf(const Bytes& smf) {
  std::vector<NoteAt> notes;
  const MidiSong song = Parse(smf);
  for (const MidiEvent& e : song.events())
    if ((e.status & 0xF0) == 0x90 && e.data2 > 0) notes.push_back({e.timeUs / 1000, e.data1, (e.status & 0x0F) + 1});
  return notes;
}

TEST(ScoreTest, NotationBecomesTheRightNotesAtTheRightTimes) {
  // At 120 a quarter note is 500 ms.
  const std::string score =
      "title Test\n"
      "tempo 120\n"
      "time 4/4\n"
      "part Lead channel 3 program 73  # a flute\n"
      "  o4 l4 c d8 e8 f+ g- | [c e g]2 > c4. < b8 |\n"
      "  (l12 c d e)2 r2 | c2^4 q100 r4 |\n"
      "part Low channel 4 program 33 transpose -12\n"
      "  o4 l1 (c)3 | r2 t60 c4 c4 |\n"
      "drums Kit\n"
      "  pattern A\n"
      "    kick  X... x... X... x...\n"
      "    hat   x.x. x.x. x.x. x.x.\n"
      "  pattern B bars 2\n"
      "    snare X.......\n"
      "  play A*2 ( . )1 A\n"  // the last bar: A and then the slower tempo
      ;
  Bytes smf;
  ScoreInfo info;
  std::string error;
  ASSERT_TRUE(CompileScore(score, smf, info, error)) << error;
  EXPECT_EQ(info.title, "Test");
  EXPECT_EQ(info.parts, 3);
  EXPECT_TRUE(info.drums);
  // A 4/4 bar is 4 * 480 = 1920 ticks.
  EXPECT_EQ(info.lengthTicks, 4u * 1920u);
  // Three bars at 120, half a bar at 120, half a bar at 60.
  EXPECT_NEAR(info.lengthSeconds, 3 * 2.0 + 1.0 + 2.0, 1e-9);
  // The references taken below stay valid while further channels are looked up, because inserting
  // into a std::map does not move its other entries.
  std::map<int, std::vector<NoteAt>> byChannel;
  for (const NoteAt& n : NotesOf(smf)) byChannel[n.channel].push_back(n);
  const std::vector<NoteAt>& lead = byChannel[3];
  // An l12 note is 160 ticks, 166.67 ms at 120, hence the tolerance of 1 ms. The tied c2^4 is a
  // single note at 6000.
  const std::int64_t leadMs[] = {0, 500, 750, 1000, 1500, 2000, 2000, 2000, 3000, 3750,
                                 4000, 4000 + 167, 4000 + 333, 4500, 4667, 4833, 6000};
  const int leadKeys[] = {60, 62, 64, 66, 66, 60, 64, 67, 72, 71, 60, 62, 64, 60, 62, 64, 60};
  // Has to stop the test on a mismatch, since the loop indexes both arrays by the size of lead.
  ASSERT_EQ(lead.size(), std::size(leadKeys));
  for (std::size_t i = 0; i < lead.size(); ++i) {
    EXPECT_NEAR(lead[i].ms, leadMs[i], 1) << i;
    EXPECT_EQ(lead[i].key, leadKeys[i]) << i;
  }
  // The t60 written in this part holds for the whole song: the drums slow down with it.
  const std::vector<NoteAt>& low = byChannel[4];
  ASSERT_EQ(low.size(), 5u);
  EXPECT_EQ(low[0].key, 48);
  EXPECT_EQ(low[3].ms, 7000);  // after the half-bar rest, now at 60 a minute
  EXPECT_EQ(low[4].ms, 8000);
  // Pattern A has 4 kicks and 8 hats, 12 hits a bar. Pattern B is defined but not played, so its
  // snare must add nothing.
  const std::vector<NoteAt>& kit = byChannel[10];
  ASSERT_EQ(kit.size(), 3u * 12u);  // A, A, a silent bar, A
  EXPECT_EQ(kit[0].key, 36);
  EXPECT_EQ(kit.back().ms, 8500);  // the last hat of bar 4, 720 ticks into the slower tempo
  // The end: all tracks end together at the song's end.
  const MidiSong song = Parse(smf);
  // The last hat starts at 8500, so the remaining time comes from the end marks.
  EXPECT_EQ(song.lengthUs(), 9000000);
}

TEST(ScoreTest, ProgramChangesInsideAPartKeepTheirTime) {
  Bytes smf;
  ScoreInfo info;
  std::string error;
  // The half note takes 960 ticks, 1000 ms at 120, so the change to 60 must fall exactly between
  // the two notes. Program numbers go into the file as written.
  ASSERT_TRUE(CompileScore("tempo 120\npart A channel 2 program 73\n  o5 c2 @60 < c2 |\n", smf, info, error)) << error;
  std::vector<std::pair<std::int64_t, int>> programs;
  const MidiSong song = Parse(smf);
  for (const MidiEvent& e : song.events())
    if ((e.status & 0xF0) == 0xC0) programs.push_back({e.timeUs / 1000, e.data1});
  const std::vector<std::pair<std::int64_t, int>> expected = {{0, 73}, {1000, 60}};
  EXPECT_EQ(programs, expected);
  EXPECT_FALSE(CompileScore("part A channel 2\n  c1 @128\n", smf, info, error));
  EXPECT_NE(error.find("line 2: @ wants a General MIDI program"), std::string::npos) << error;
}

TEST(ScoreTest, AccentsFollowTheMetre) {
  // Velocities are listed per sounding key, so the chord [c e] counts twice: 100 + 40 is held at
  // 127 for both keys, and the second beat gets half the accent, 100 + 20 = 120.
  struct Case {
    std::string score;
    std::vector<int> velocities;
  } cases[] = {
      // 4/4: the downbeat +20, the other quarter beats +10, the off-beats as written.
      {"time 4/4\npart A channel 1 accent 20\n  v80 l8 c c c c c c c c |\n", {100, 80, 90, 80, 90, 80, 90, 80}},
      // 6/8: two dotted-quarter beats.
      {"time 6/8\npart A channel 1 accent 20\n  v80 l8 c c c c c c |\n", {100, 80, 80, 90, 80, 80}},
      // Clamped at 127; no accent leaves every note alone.
      {"time 2/4\npart A channel 1 accent 40\n  v100 l4 [c e] c |\n", {127, 127, 120}},
      {"time 2/4\npart A channel 1\n  v100 l4 c c |\n", {100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    Bytes smf;
    ScoreInfo info;
    std::string error;
    ASSERT_TRUE(CompileScore(c.score, smf, info, error)) << error;
    const MidiSong song = Parse(smf);
    std::vector<int> velocities;
    for (const MidiEvent& e : song.events())
      if ((e.status & 0xF0) == 0x90 && e.data2 > 0) velocities.push_back(e.data2);
    EXPECT_EQ(velocities, c.velocities);
  }
}

TEST(ScoreTest, MistakesAreReportedWithTheirLine) {
  const std::string head = "tempo 100\ntime 4/4\n";
  // The message need only occur somewhere in the error, so the wording around it may change.
  struct Case {
    std::string body;
    std::string message;
  } cases[] = {
      {"part A channel 1\n  c4 d4 e4 |\n", "line 4: bar line 1440 ticks into a bar"},
      {"part A channel 1\n  c1 |\npart B channel 2\n  c2\n", "part B lasts 960 ticks, part A 1920"},
      {"part A channel 1\n  c1 |\npart B channel 1\n  c1 |\n", "line 5: channel 1 is already part A's"},
      {"part A channel 1\n  o9 b1\n", "line 4: note out of the MIDI range"},
      {"part A channel 1\n  c7 c1\n", "line 4: note value 7 does not fit the tick grid"},
      {"part A channel 1\n  (c1\n", "'(' without ')'"},
      {"part A channel 1\n  c1 x4\n", "line 4: unknown MML 'x'"},
      {"part A channel 1\n  [c e g\n", "chord without ']'"},
      {"part A channel 1 program 200\n  c1\n", "line 3: 'program' out of range"},
      {"part A program 3\n  c1\n", "line 3: part A names no channel"},
      {"part A channel 1\n  c2\n", "the song does not end on a bar line"},
      {"drums K\n  pattern A\n    kick X..x\n    hat x.x\n  play A\n", "line 6: pattern A lines have different step counts"},
      {"drums K\n  pattern A\n    cowbel X...\n  play A\n", "line 5: unknown drum 'cowbel'"},
      {"drums K\n  pattern A\n    kick X...\n  play A B\n", "line 6: no pattern named B"},
      {"drums K\n  pattern A\n    kick X..5\n  play A\n", "line 5: step '5'"},
      {"drums K\n  pattern A\n    kick X..x\n  play ( A\n", "'(' without ')'"},
      {"drums K\n  pattern A\n    kick X.......x\n  play A\n", "9 steps do not divide the bar"},
      {"tempo 999\npart A channel 1\n  c1\n", "tempo wants one number"},
      {"speed 9\npart A channel 1\n  c1\n", "unknown header word 'speed'"},
      {"", "no parts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Filled beforehand, so that the emptiness check below shows that a failed compile clears the
    // caller's bytes.
    Bytes smf = {1, 2, 3};
    ScoreInfo info;
    std::string error;
    EXPECT_FALSE(CompileScore(head + c.body, smf, info, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_TRUE(smf.empty());
  }
}

// Runaway scores end in an error, quickly, instead of eating the machine.
TEST(ScoreTest, RunawayRepeatsAreRefused) {
  // Six nested repeats of 64 make 2^36 passes. The v9 case adds neither notes nor time, so a limit
  // on those alone would not stop it; its closing c1 keeps the part from being empty. The A*64
  // case asks for 2^30 bars.
  const std::string cases[] = {
      "part A channel 1\n  ((((((c1)64)64)64)64)64)64\n",
      "part A channel 1\n  ((((((v9)64)64)64)64)64)64 c1\n",
      "part A channel 1\n  (((((((((((((((((c1)2)2)2)2)2)2)2)2)2)2)2)2)2)2)2)2)2\n",
      "part A channel 1\n  ([c d e f g a b > c d e f g a b]1920)64 c1\n",
      "drums K\n  pattern A\n    kick X\n  play ( ( ( ( A*64 )64 )64 )64 )64\n",
      "drums K\n  pattern A\n    kick X\n  play ( ( ( ( ( ( ( ( ( ( ( ( ( ( ( ( ( ( A )2 )2 )2 )2 )2 )2 )2 )2 )2 )2 )2 )2 )2 )2 )2 )2 )2 )2\n",
  };
  for (const std::string& score : cases) {
    SCOPED_TRACE(score);
    Bytes smf;
    ScoreInfo info;
    std::string error;
    EXPECT_FALSE(CompileScore(score, smf, info, error));
    EXPECT_FALSE(error.empty());
  }
}

// Every song's score with random bytes changed: each compiles or fails with
// a message, never crashes (the sanitizer build watches the memory).
TEST(ScoreTest, DamagedScoresFailCleanly) {
  const std::string folder = SourceDir() + "/data/music";
  // One generator with a fixed seed serves all songs and rounds, so adding or reordering songs
  // changes the damage done to the later ones.
  tove_data::Random random(2024);
  const char alphabet[] = "abcdefgr+-.^<>olvqt@[]()|0123456789 \n#*XxoAB";
  int compiled = 0, refused = 0;
  for (const char* song : {"opening", "menu", "success", "battle1", "battle2", "floor1", "floor4"}) {
    const Bytes original = ReadFile(folder + "/" + song + ".txt");
    ASSERT_FALSE(original.empty()) << song;
    for (int round = 0; round < 150; ++round) {
      std::string text(original.begin(), original.end());
      const int changes = random.Range(1, 6);
      for (int k = 0; k < changes; ++k) {
        // The text must not become empty here. Six changes remove at most 48 characters, so any
        // longer score is enough.
        const std::size_t at = static_cast<std::size_t>(random.Range(0, static_cast<int>(text.size()) - 1));
        switch (random.Range(0, 2)) {
          // The array's size includes the closing zero, so the last usable index is its size minus
          // 2.
          case 0: text[at] = alphabet[random.Range(0, static_cast<int>(sizeof alphabet) - 2)]; break;
          // Near the end of the text, erase removes just what is left.
          case 1: text.erase(at, static_cast<std::size_t>(random.Range(1, 8))); break;
          // Starts at 1, so zero bytes are not inserted, but control characters and bytes above
          // 127 are.
          default: text.insert(at, 1, static_cast<char>(random.Range(1, 255))); break;
        }
      }
      Bytes smf;
      ScoreInfo info;
      std::string error;
      // Either outcome is accepted, but it must be complete: bytes that parse, or a message and no
      // bytes.
      if (CompileScore(text, smf, info, error)) {
        ++compiled;
        EXPECT_FALSE(smf.empty());
        MidiSong parsed;
        EXPECT_TRUE(parsed.Parse(smf.data(), smf.size())) << parsed.error();
      } else {
        ++refused;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(smf.empty());
      }
    }
  }
  // Both outcomes must occur, or the damage would be too heavy or too light to exercise both
  // paths.
  EXPECT_GT(refused, 0);
  EXPECT_GT(compiled, 0);
}

}  // namespace
