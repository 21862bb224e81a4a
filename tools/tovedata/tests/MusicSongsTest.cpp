// Every generated song: well formed for an independent Python reader, of
// the length its use wants, and heard through our FluidSynth sequencer as
// music that is neither silent nor clipped anywhere along its length.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "platform/audio/SoundOutput.h"
#include "platform/midi/MidiSequencer.h"
#include "platform/midi/MidiSong.h"
#include "tools/tovedata/tests/SoundDataKit.h"
#include "testing/TempGameFolder.h"
#include "platform/audio/testing/ManualSoundOutput.h"

using namespace tove_sound_data_test;

namespace {

// What the game asks for and how long each song should run: loops of 30 to
// 90 seconds, the quest-success jingle a few seconds; battles drive drums
// (other songs may use a little percussion).
struct SongCase {
  const char* name;
  double minSeconds, maxSeconds;
  bool drums;
};
const SongCase kSongs[] = {
    {"opening", 30, 90, false}, {"menu", 30, 90, false},   {"success", 3, 10, false}, {"battle1", 30, 90, true},
    {"battle2", 30, 90, true},  {"floor1", 30, 90, false}, {"floor2", 30, 90, false}, {"floor3", 30, 90, false},
    {"floor4", 30, 90, false},  {"floor5", 30, 90, false}, {"floor6", 30, 90, false},
};

std::map<std::string, std::string> Fields(const std::string& line) {
  std::map<std::string, std::string> fields;
  std::istringstream in(line);
  std::string word;
  while (in >> word) {
    const std::size_t eq = word.find('=');
    if (eq != std::string::npos) fields[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return fields;
}

TEST(SongsTest, AnIndependentReaderFindsWellFormedSongsOfTheRightLength) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  const std::string& root = GeneratedRoot();
  ASSERT_FALSE(root.empty()) << "the generator failed";
  // One run of the reader over every song (starting Python is the slow part).
  std::string files;
  for (const SongCase& c : kSongs) files += " '" + root + "/data/sound/" + c.name + ".mid'";
  int status = 0;
  const std::string report =
      Capture("python3 '" + SourceDir() + "/tools/tovedata/tests/MusicSmfCheck.py'" + files + " 2>&1", &status);
  ASSERT_EQ(status, 0) << report;
  std::map<std::string, std::string> lines;  // by song name
  std::istringstream reportLines(report);
  for (std::string line; std::getline(reportLines, line);) {
    const std::size_t slash = line.rfind('/', line.find(' '));
    const std::size_t dot = line.find(".mid ", slash);
    if (slash != std::string::npos && dot != std::string::npos) lines[line.substr(slash + 1, dot - slash - 1)] = line;
  }
  for (const SongCase& c : kSongs) {
    SCOPED_TRACE(c.name);
    const std::string file = root + "/data/sound/" + c.name + ".mid";
    ASSERT_TRUE(lines.count(c.name)) << report;
    const std::string& line = lines[c.name];
    auto f = Fields(line);
    EXPECT_EQ(f["format"], "1");
    EXPECT_EQ(f["unmatched"], "0");
    const double seconds = std::atof(f["seconds"].c_str());
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
    EXPECT_GE(std::atoi(f["notes"].c_str()), 40);
    // Every melodic channel that plays has chosen its sound.
    const std::string channels = "," + f["channels"] + ",";
    const std::string programs = "," + f["programs"];
    std::istringstream list(f["channels"]);
    std::string ch;
    int melodic = 0;
    while (std::getline(list, ch, ',')) {
      if (ch == "10") continue;
      ++melodic;
      EXPECT_NE(programs.find("," + ch + ":"), std::string::npos) << "channel " << ch;
    }
    EXPECT_GE(melodic, 3) << "a melody, harmony and a bass at least";
    if (c.drums) {
      EXPECT_NE(channels.find(",10,"), std::string::npos) << f["channels"];
    }
    // Our own parser agrees on the length.
    const Bytes smf = ReadFile(file);
    MidiSong song;
    ASSERT_TRUE(song.Parse(smf.data(), smf.size())) << song.error();
    EXPECT_NEAR(song.lengthUs() / 1e6, seconds, 0.002);
  }
}

// The reader itself must catch broken files, or the check above proves nothing.
TEST(SongsTest, TheIndependentReaderRefusesBrokenFiles) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  const std::string& root = GeneratedRoot();
  ASSERT_FALSE(root.empty()) << "the generator failed";
  const Bytes good = ReadFile(root + "/data/sound/success.mid");
  ASSERT_GT(good.size(), 100u);
  tove_testing::TempGameFolder dir("tove-songs");
  Bytes truncated(good.begin(), good.end() - 10);
  // A lone note-off: a one-track file whose only event ends a note never started.
  Bytes lonely = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 1, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 8,
                  0, 0x80, 60, 64, 0, 0xFF, 0x2F, 0};
  const std::pair<const char*, const Bytes*> cases[] = {{"truncated", &truncated}, {"lonely", &lonely}};
  for (const auto& c : cases) {
    const std::string path = dir.Path() + "/" + c.first + ".mid";
    WriteFile(path, *c.second);
    int status = 0;
    const std::string said =
        Capture("python3 '" + SourceDir() + "/tools/tovedata/tests/MusicSmfCheck.py' '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 1) << c.first << ": " << said;
  }
}

TEST(SongsTest, OurSequencerPlaysEverySongAudiblyWithoutClipping) {
  const std::string& root = GeneratedRoot();
  ASSERT_FALSE(root.empty()) << "the generator failed";
  SetSoundOutputBackend(&ManualSoundOutput());
  SetMidiSoundFont("");
  if (!IsMidiOutputAvailable()) GTEST_SKIP() << "no General MIDI sound font";
  // Two seconds at the start, a third and two thirds in. A play from a
  // position does not replay notes that began before it, so each window is
  // long enough to hold new notes even in the slowest song.
  const int window = kSoundOutputRate * 2;
  std::vector<std::int16_t> out(static_cast<std::size_t>(window) * 2);
  for (const SongCase& c : kSongs) {
    SCOPED_TRACE(c.name);
    MidiSequencer seq;
    ASSERT_EQ(seq.Open((root + "/data/sound/" + c.name + ".mid").c_str()), 0);
    const int length = seq.LengthMs();
    EXPECT_GE(length, c.minSeconds * 1000);
    EXPECT_LE(length, c.maxSeconds * 1000);
    for (int k = 0; k < 3; ++k) {
      const int at = std::min(length * k / 3, length - 2000);
      ASSERT_TRUE(seq.Play(at, nullptr));
      ASSERT_TRUE(ManualSoundOutput().Render(out.data(), window));
      double sum = 0;
      int clipped = 0;
      for (std::int16_t s : out) {
        sum += static_cast<double>(s) * s;
        if (s >= 32767 || s <= -32768) ++clipped;
      }
      // Songs sit at about the same loudness (-40 to -22 dB of full scale),
      // none clipped: the game changes from one to another without a jump.
      const double rms = std::sqrt(sum / static_cast<double>(out.size()));
      EXPECT_GT(rms, 300.0) << "near " << at << " ms";
      EXPECT_LT(rms, 2600.0) << "near " << at << " ms";
      EXPECT_EQ(clipped, 0) << "near " << at << " ms";
    }
    seq.Stop();
  }
}

TEST(SongsTest, TheGeneratorMakesTheSameBytesTwice) {
  const std::string& root = GeneratedRoot();
  ASSERT_FALSE(root.empty()) << "the generator failed";
  tove_testing::TempGameFolder again("tove-songs");
  ASSERT_TRUE(MakeSoundsInto(again.Path() + "/b"));
  int status = 0;
  const std::string diff = Capture("diff -r '" + root + "/data' '" + again.Path() + "/b/data' 2>&1", &status);
  EXPECT_EQ(status, 0) << diff;
}

// Not a check: renders every song whole to TOVE_MUSIC_RENDER_DIR/NAME.wav
// (44.1 kHz stereo) through our sequencer, for whoever edits a score and
// wants to hear or measure it (--gtest_also_run_disabled_tests).
TEST(SongsTest, DISABLED_RenderEverySong) {
  const char* dir = std::getenv("TOVE_MUSIC_RENDER_DIR");
  if (dir == nullptr) GTEST_SKIP() << "set TOVE_MUSIC_RENDER_DIR";
  const std::string& root = GeneratedRoot();
  ASSERT_FALSE(root.empty());
  SetSoundOutputBackend(&ManualSoundOutput());
  for (const SongCase& c : kSongs) {
    const std::string song = root + "/data/sound/" + c.name + ".mid";
    if (access(song.c_str(), R_OK) != 0) continue;
    MidiSequencer seq;
    ASSERT_EQ(seq.Open(song.c_str()), 0);
    const int frames = static_cast<int>(static_cast<long long>(seq.LengthMs()) * kSoundOutputRate / 1000);
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    ASSERT_TRUE(seq.Play(0, nullptr));
    ASSERT_TRUE(ManualSoundOutput().Render(out.data(), frames));
    const std::string raw = std::string(dir) + "/" + c.name + ".raw";
    WriteFile(raw, Bytes(reinterpret_cast<const std::uint8_t*>(out.data()),
                         reinterpret_cast<const std::uint8_t*>(out.data() + out.size())));
    std::system(("sox -q -t raw -r 44100 -c 2 -e signed -b 16 -L '" + raw + "' '" + dir + "/" + c.name +
                 ".wav' && rm -f '" + raw + "'")
                    .c_str());
  }
}

}  // namespace
