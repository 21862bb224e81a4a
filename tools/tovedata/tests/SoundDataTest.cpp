// The sound effects of the data folder: the WAVE writer read back by sox,
// the synthesiser's building blocks, and every generated effect checked by
// sox (format, length, level) and loaded by the game's own sound loader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "platform/audio/SoundOutput.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/File.h"
#include "toveSDK/sound/Sound.h"
#include "tools/tovedata/Wave.h"
#include "tools/tovedata/tests/SoundDataKit.h"
#include "testing/TempGameFolder.h"
#include "platform/audio/testing/ManualSoundOutput.h"

using namespace tove_sound_data_test;
using tove_data::EncodeWave;
using tove_data::Envelope;
using tove_data::PcmBuffer;
using tove_data::Shape;

namespace {

// Reads four bytes lowest first. The top byte is cast to unsigned before its shift, because a
// value of 128 or more shifted by 24 would not fit a signed int. The caller must make sure that at
// + 3 lies inside b.
std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
// The index counts samples, not bytes: sample 3 is read from bytes 50 and 51, behind the 44-byte
// header. memcpy avoids an aligned-pointer cast and takes the host's byte order, so the host must
// be little-endian like the file.
int Sample(const Bytes& b, std::size_t index) {
  std::int16_t s;
  std::memcpy(&s, &b[44 + 2 * index], 2);
  return s;
}

TEST(WaveWriterTest, HeaderAndSamplesAreExact) {
  const Bytes wave = EncodeWave({0.0, 0.5, -0.5, 1.0, -1.0, 1.7, -3.0, 1.0 / 65534.0}, 22050);
  ASSERT_EQ(wave.size(), 44u + 16u);
  EXPECT_EQ(std::string(wave.begin(), wave.begin() + 4), "RIFF");
  // The RIFF size leaves out its own tag and size field, so this 60-byte file states 52.
  EXPECT_EQ(Le32(wave, 4), wave.size() - 8);
  EXPECT_EQ(std::string(wave.begin() + 8, wave.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le32(wave, 16), 16u);
  const Bytes format(wave.begin() + 20, wave.begin() + 36);
  // Field by field: PCM tag 1, one channel, 22050 (0x5622) samples a second, 44100 (0xAC44) bytes
  // a second, 2 bytes a sample frame, 16 bits.
  const Bytes expected = {1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0};
  EXPECT_EQ(format, expected);
  EXPECT_EQ(std::string(wave.begin() + 36, wave.begin() + 40), "data");
  EXPECT_EQ(Le32(wave, 40), 16u);
  // Full scale is 32767 on both sides, so -1.0 gives -32767 and not -32768. 0.5 scales to 16383.5
  // and rounds to 16384; 1/65534 scales to exactly half a step and must still become 1.
  const int samples[] = {0, 16384, -16384, 32767, -32767, 32767, -32767, 1};  // clipped, rounded half away
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Sample(wave, static_cast<std::size_t>(i)), samples[i]) << i;
}

TEST(WaveWriterTest, SoxReadsWhatWasWritten) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  tove_testing::TempGameFolder dir("tove-sounddata");
  std::vector<double> ramp;
  for (int i = 0; i < 4410; ++i) ramp.push_back(std::sin(i * 0.05) * 0.8);
  // A different rate from the header test, so the two together show that the header follows the
  // argument.
  const Bytes wave = EncodeWave(ramp, 44100);
  const std::string path = dir.Path() + "/ramp.wav";
  WriteFile(path, wave);
  EXPECT_EQ(Capture("soxi -r '" + path + "'"), "44100\n");
  EXPECT_EQ(Capture("soxi -c '" + path + "'"), "1\n");
  EXPECT_EQ(Capture("soxi -b '" + path + "'"), "16\n");
  EXPECT_EQ(Capture("soxi -s '" + path + "'"), "4410\n");
  int status = 0;
  // Raw output has no header, and encoding, depth and byte order match the input, so the result
  // must equal the WAVE file from byte 44 on.
  Capture("sox '" + path + "' -t raw -e signed -b 16 -L '" + path + ".raw'", &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(ReadFile(path + ".raw"), Bytes(wave.begin() + 44, wave.end()));
}

// The lowest-lag peak of the autocorrelation gives a tone's period.
double PitchOf(const std::vector<double>& s, std::size_t from, std::size_t to, int rate, double lowHz, double highHz) {
  int bestLag = 0;
  double best = -1e300;
  // The pitch limits become lag limits: 100 to 1000 Hz at 22050 gives lags 22 to 220. The sum
  // reads up to the longest lag past `to` without a check, so s must reach that far.
  for (int lag = static_cast<int>(rate / highHz); lag <= static_cast<int>(rate / lowHz); ++lag) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += s[i] * s[i + static_cast<std::size_t>(lag)];
    // Strictly greater: on an exact tie the shorter lag stays, so a multiple of the period does
    // not replace the period itself.
    if (sum > best) {
      best = sum;
      bestLag = lag;
    }
  }
  // Lags are whole samples, so the answer is coarse at high pitch: 1319 Hz has a period of 16.7
  // samples, found as 17, which reads as 1297 Hz. Tolerances in the tests have to allow for this.
  return static_cast<double>(rate) / bestLag;
}

TEST(SynthTest, TonesSitAtTheirPitchAndEnvelopesEndQuiet) {
  struct Case {
    Shape shape;
    double hz;
  } cases[] = {{Shape::kSine, 440.0}, {Shape::kSquare, 330.0}, {Shape::kSaw, 220.0}, {Shape::kTriangle, 550.0}};
  for (const Case& c : cases) {
    PcmBuffer b(22050, 0.5);
    Envelope e;
    e.attack = 0.01;
    e.decay = 2.0;
    e.release = 0.05;
    b.AddTone(0.0, 0.5, c.hz, c.hz, c.shape, 0.5, e);
    // Samples 2000 to 4000 lie well inside the 11025 of the tone, away from the fades at both
    // ends.
    EXPECT_NEAR(PitchOf(b.Samples(), 2000, 4000, 22050, 100.0, 1000.0), c.hz, c.hz * 0.02);
    double peak = 0;
    for (double s : b.Samples()) peak = std::max(peak, std::fabs(s));
    EXPECT_LT(peak, 0.75);  // band-limited: no overshoot far past the amplitude
    EXPECT_LT(std::fabs(b.Samples().back()), 1e-3);  // released to silence: no click
    EXPECT_LT(std::fabs(b.Samples().front()), 1e-3);
  }
  // A glide ends near its target.
  PcmBuffer g(22050, 0.4);
  // The expected pitch at the middle of the window is about 698 Hz; the neighbouring lags 32 and
  // 31 read as 689 and 711 Hz, both within the 25 Hz allowed.
  g.AddTone(0.0, 0.4, 200.0, 800.0, Shape::kSine, 0.5, Envelope{});
  // Exponential glide: at sample 7950 of 8820 it is 200 Hz x 4 to the power 7950/8820.
  EXPECT_NEAR(PitchOf(g.Samples(), 7700, 8200, 22050, 300.0, 1200.0), 200.0 * std::pow(4.0, 7950.0 / 8820.0), 25.0);
}

TEST(SynthTest, NoiseIsFilteredRepeatableAndNormalised) {
  // Divided by the plain energy this no longer depends on loudness. A sine of f Hz gives 4 sin²(pi
  // f / rate): about 0.02 at 500 Hz and 1.16 at 4000 Hz, which is where the limits 0.1 and 1.0
  // below fit in.
  auto energyAbove = [](const std::vector<double>& s) {
    double e = 0;  // first difference: weighs the highs
    for (std::size_t i = 1; i < s.size(); ++i) e += (s[i] - s[i - 1]) * (s[i] - s[i - 1]);
    return e;
  };
  auto energy = [](const std::vector<double>& s) {
    double e = 0;
    for (double x : s) e += x * x;
    return e;
  };
  PcmBuffer dark(22050, 0.3), bright(22050, 0.3), again(22050, 0.3);
  Envelope flat;
  flat.decay = 0;
  // All three calls end in the same 7, so dark and bright differ only in their band, and again
  // must repeat dark to the last bit.
  dark.AddNoise(0.0, 0.3, 0.0, 500.0, 0.5, flat, 7);
  bright.AddNoise(0.0, 0.3, 4000.0, 0.0, 0.5, flat, 7);
  again.AddNoise(0.0, 0.3, 0.0, 500.0, 0.5, flat, 7);
  EXPECT_EQ(dark.Samples(), again.Samples());
  EXPECT_LT(energyAbove(dark.Samples()) / energy(dark.Samples()), 0.1);
  EXPECT_GT(energyAbove(bright.Samples()) / energy(bright.Samples()), 1.0);
  dark.Normalize(0.5);
  double peak = 0;
  for (double s : dark.Samples()) peak = std::max(peak, std::fabs(s));
  EXPECT_NEAR(peak, 0.5, 1e-12);
  // A silent buffer has peak 0, and scaling by 0.9 / 0 would fill it with NaN, which equals
  // nothing and would fail the check.
  PcmBuffer silent(22050, 0.1);
  silent.Normalize(0.9);
  for (double s : silent.Samples()) ASSERT_EQ(s, 0.0);
}

// The game's loader is given path, while the test's own file access and sox use native(). For the
// ASCII names both hold the same bytes.
struct EffectCase {
  const char* path;     // the game's name (Shift-JIS)
  const char8_t* nativeName;  // on disk (UTF-8)
  // char8_t is a type of its own and does not convert to std::string, hence the cast; the bytes
  // stay as they are.
  std::string native() const { return reinterpret_cast<const char*>(nativeName); }
  double minSeconds, maxSeconds;
  double minPeak, maxPeak;  // of full scale
};

const EffectCase kEffects[] = {
    {"data/sound/pi.wav", u8"data/sound/pi.wav", 0.03, 0.15, 0.2, 0.6},
    {"data/sound/pirori.wav", u8"data/sound/pirori.wav", 0.2, 0.8, 0.3, 0.9},
    {"data/sound/kyu.wav", u8"data/sound/kyu.wav", 0.06, 0.3, 0.3, 0.9},
    {"data/sound/damage.wav", u8"data/sound/damage.wav", 0.15, 0.6, 0.5, 0.95},
    {"data/sound/walk.wav", u8"data/sound/walk.wav", 0.05, 0.3, 0.2, 0.6},
    {"data/sound/door.wav", u8"data/sound/door.wav", 0.3, 1.0, 0.4, 0.9},
    {"data/opening/ロゴサウンド.wav", u8"data/opening/ロゴサウンド.wav", 1.5, 3.5, 0.4, 0.9},
};

TEST(SoundEffectsTest, SoxSeesShortMonoPcmAtAGoodLevel) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  const std::string& root = GeneratedRoot();
  ASSERT_FALSE(root.empty()) << "the generator failed";
  for (const EffectCase& c : kEffects) {
    SCOPED_TRACE(c.native());
    const std::string file = root + "/" + c.native();
    ASSERT_EQ(access(file.c_str(), R_OK), 0);
    // soxi's report, one line a property.
    const std::string info = Capture("soxi '" + file + "'");
    // Finds the name, then the colon after it, and skips the colon and one space: "Channels : 1"
    // gives "1". A missing name gives an empty string, which fails the comparisons.
    auto property = [&](const char* name) {
      const std::size_t at = info.find(name);
      if (at == std::string::npos) return std::string();
      const std::size_t colon = info.find(':', at) + 2;
      return info.substr(colon, info.find('\n', colon) - colon);
    };
    EXPECT_EQ(property("Sample Encoding"), "16-bit Signed Integer PCM");
    EXPECT_EQ(property("Sample Rate"), "22050");
    EXPECT_EQ(property("Channels"), "1");
    EXPECT_EQ(property("Precision"), "16-bit");
    const std::string duration = property("Duration");  // "00:00:00.07 = 1544 samples ~ ..."
    const std::size_t equals = duration.find(" = ");
    ASSERT_NE(equals, std::string::npos) << info;
    // atof stops at the first character that is not part of the number, so "1544 samples" gives
    // 1544, or 0.07 seconds. The sample count is finer than the printed time.
    const double seconds = std::atof(duration.c_str() + equals + 3) / 22050.0;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
    // sox's own statistics: peak level, and the sound does not start or end on a jump.
    const std::string stats = Capture("sox '" + file + "' -n stat 2>&1");
    auto field = [&](const char* name) {
      const std::size_t at = stats.find(name);
      return at == std::string::npos ? -1.0 : std::atof(stats.c_str() + stats.find(':', at) + 1);
    };
    // The larger swing may be the negative one. If neither line is found, both fields are -1 and
    // the peak becomes 1.0, above every maxPeak in the table, so the test fails rather than
    // passing on no data.
    const double peak = std::max(field("Maximum amplitude"), -field("Minimum amplitude"));
    EXPECT_GE(peak, c.minPeak);
    EXPECT_LE(peak, c.maxPeak);
    EXPECT_GT(field("RMS     amplitude"), 0.02);
    const Bytes wave = ReadFile(file);
    // Guards the index below: with fewer than 46 bytes the unsigned arithmetic would wrap around.
    ASSERT_GT(wave.size(), 48u);
    EXPECT_LT(std::abs(Sample(wave, (wave.size() - 44) / 2 - 1)), 300);
  }
}

// The samples of a generated effect (full scale 1.0).
std::vector<double> EffectSamples(const char8_t* native) {
  const Bytes wave = ReadFile(GeneratedRoot() + "/" + reinterpret_cast<const char*>(native));
  std::vector<double> samples;
  // The size test comes first because size - 44 is unsigned and would wrap for a shorter file;
  // such a file gives no samples.
  for (std::size_t i = 0; wave.size() >= 44 && i < (wave.size() - 44) / 2; ++i) samples.push_back(Sample(wave, i) / 32768.0);
  return samples;
}

// The end is cut to the length of the sound, and a window wholly past it counts as silence (0.0).
// A step shorter than 0.12 seconds therefore still compares correctly.
double RmsOf(const std::vector<double>& s, double fromSeconds, double toSeconds) {
  const std::size_t from = static_cast<std::size_t>(fromSeconds * 22050);
  const std::size_t to = std::min(s.size(), static_cast<std::size_t>(toSeconds * 22050));
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += s[i] * s[i];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

// Each effect has the shape of what it stands for, measured on the file.
TEST(SoundEffectsTest, EachEffectSoundsLikeItsUse) {
  ASSERT_FALSE(GeneratedRoot().empty()) << "the generator failed";
  // Decide: the arpeggio rises (G5 at the start, E6 on the third note).
  const auto decide = EffectSamples(u8"data/sound/pirori.wav");
  // The window is 4.5 to 32 ms into the sound; the one below is 95 to 127 ms. Changing the timing
  // of the notes means moving these windows too.
  EXPECT_NEAR(PitchOf(decide, 100, 700, 22050, 500.0, 1500.0), 784.0, 30.0);
  EXPECT_NEAR(PitchOf(decide, 2100, 2800, 22050, 500.0, 1500.0), 1319.0, 50.0);
  // Cancel: the squeak falls.
  const auto cancel = EffectSamples(u8"data/sound/kyu.wav");
  const double early = PitchOf(cancel, 200, 600, 22050, 300.0, 1400.0);
  const double late = PitchOf(cancel, 2000, 2400, 22050, 300.0, 1400.0);
  // A factor of 1.8 is a fall of nearly an octave in about 80 ms.
  EXPECT_GT(early, late * 1.8);
  // Cursor: a short high blip.
  const auto blip = EffectSamples(u8"data/sound/pi.wav");
  EXPECT_NEAR(PitchOf(blip, 100, 600, 22050, 600.0, 2000.0), 1319.0, 60.0);
  // Hit: loud at once, dying within a third of a second.
  const auto hit = EffectSamples(u8"data/sound/damage.wav");
  EXPECT_GT(RmsOf(hit, 0.0, 0.05), 4 * RmsOf(hit, 0.25, 0.34));
  // Door: the creak, a breath of silence, then the thud (its loudest moment).
  const auto door = EffectSamples(u8"data/sound/door.wav");
  // The gap is measured over 13 ms only, ending just before the window of the thud at 0.34, so
  // both depend on the exact timing of the door sound.
  EXPECT_LT(RmsOf(door, 0.325, 0.338), 0.2 * RmsOf(door, 0.1, 0.3));
  EXPECT_GT(RmsOf(door, 0.34, 0.42), RmsOf(door, 0.1, 0.3));
  // Step: soft and over in a tenth of a second.
  const auto step = EffectSamples(u8"data/sound/walk.wav");
  EXPECT_GT(RmsOf(step, 0.0, 0.05), 10 * RmsOf(step, 0.12, 0.15));
  // Logo: a chime that rings out.
  const auto logo = EffectSamples(u8"data/opening/ロゴサウンド.wav");
  EXPECT_GT(RmsOf(logo, 0.2, 0.7), 4 * RmsOf(logo, 2.0, 2.5));
  // The ratio above would also hold for a tail of pure silence, so this asks for sound still
  // present after two seconds.
  EXPECT_GT(RmsOf(logo, 2.0, 2.5), 0.0);
}

// Each effect goes through the game's loader and plays to the output.
TEST(SoundEffectsTest, TheGamesLoaderTakesEveryEffect) {
  const std::string& root = GeneratedRoot();
  ASSERT_FALSE(root.empty()) << "the generator failed";
  // This output renders only when the test asks it to, so no sound device is needed.
  SetSoundOutputBackend(&ManualSoundOutput());
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The game's names are relative to its folder, so the process moves there, and CFile is
  // refreshed after the move, not before.
  ASSERT_EQ(chdir(root.c_str()), 0);
  CFile::RefreshCurrentFolder();
  for (const EffectCase& c : kEffects) {
    SCOPED_TRACE(c.native());
    CSound sound;
    ASSERT_EQ(sound.Load(c.path), 0) << Err.GetLastMessage();
    // The relative name works because of the chdir above. 1544 samples come to 70.02 ms; the 1 ms
    // tolerance covers a length in whole milliseconds.
    const double samples = static_cast<double>(ReadFile(c.native()).size() - 44) / 2;
    EXPECT_NEAR(sound.GetLength(), samples * 1000.0 / 22050, 1.0);
    EXPECT_EQ(sound.GetFrequency(), 22050);
    ASSERT_EQ(sound.Play(), 0);
    // A twentieth of a second in stereo: Render counts frames, and each frame takes two values in
    // the buffer.
    std::vector<std::int16_t> out(static_cast<std::size_t>(kSoundOutputRate / 20) * 2);
    ASSERT_TRUE(ManualSoundOutput().Render(out.data(), kSoundOutputRate / 20));
    int loudest = 0;
    for (std::int16_t s : out) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    EXPECT_GT(loudest, 1000);
    sound.Stop();
  }
  // The working folder belongs to the whole process, so it is put back for tests that run later,
  // again followed by the refresh.
  EXPECT_EQ(chdir(cwd), 0);
  CFile::RefreshCurrentFolder();
}

}  // namespace
