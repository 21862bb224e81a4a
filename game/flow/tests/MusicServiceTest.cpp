#include "game/flow/MusicService.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>  // also brings std::chrono's clocks (<chrono> does not build with CP932 literals)
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/tests/GameTestKit.h"
#include "testing/ManualSoundClock.h"
#include "testing/TempGameFolder.h"
#include "toveSDK/frame/File.h"

namespace {

using tove_game_test::RecordingSound;

// Devices that log what the service asks of them.
class RecordingDevices : public IMusicDevices {
 public:
  RecordingDevices() : stream("stream", log) {}
  CSoundBase& musicStream() override { return stream; }
  CSoundBase* newMidiOutput() override {
    auto* out = new RecordingSound("midi" + std::to_string(++midiMade), log);
    out->failOpen = failMidiOpen;
    return out;
  }
  void setSynthesizerVolume(double factor) override {
    char text[32];
    std::snprintf(text, sizeof text, "synth(%.3f)", factor);
    log.push_back(text);
  }
  CSoundBase* soundEffect(int n) override {
    if (n >= 6) return nullptr;
    auto& e = effects[n];
    if (!e) e = std::make_unique<RecordingSound>("se" + std::to_string(n), log);
    return e.get();
  }
  // The log since the last call, emptied.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }

  std::vector<std::string> log;
  RecordingSound stream;
  int midiMade = 0;
  std::vector<std::string> failMidiOpen;
  std::map<int, std::unique_ptr<RecordingSound>> effects;
};

using Log = std::vector<std::string>;

class MusicService : public ::testing::Test {
 protected:
  MusicService() : music(soundMode, devices) {
    for (const char* name : {"opening.mid", "opening.mp3", "battle.mid", "battle.mp3"}) {
      folder.Write(std::string("data/sound/") + name, "x");
    }
    folder.Enter();
  }
  tove_testing::TempGameFolder folder{"tove-music"};
  int soundMode = 1;
  RecordingDevices devices;
  CMusicService music;
};

TEST_F(MusicService, MidiPlayOpensOnceAndReusesTheCachedOutput) {
  music.playBgm("data/sound/opening.mp3", "data/sound/opening.mid", true);
  EXPECT_EQ(devices.take(), (Log{"stream.SetVolume(-10000)", "stream.Stop()", "midi1.SetLooping(1)",
                                 "midi1.Open(data/sound/opening.mid)", "midi1.SetLooping(1)", "synth(1.000)",
                                 "midi1.Play()"}));
  EXPECT_EQ(music.currentMidi(), "data/sound/opening.mid");
  EXPECT_EQ(music.currentMp3(), "");
  EXPECT_TRUE(music.isBgmPlaying());

  music.playBgm("", "data/sound/battle.mid", false);
  music.playBgm("", "data/sound/opening.mid", false);
  const Log log = devices.take();
  // The second play of the opening takes its output from the cache: no
  // third output, no second Open.
  EXPECT_EQ(devices.midiMade, 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "midi1.Open(data/sound/opening.mid)"), 0);
  EXPECT_EQ(log.back(), "midi1.Play()");
  EXPECT_EQ(music.midiOutputCount(), 2u);
}

TEST_F(MusicService, MidiOutputWhoseOpenFailedIsNotCachedAndIsTriedAgain) {
  devices.failMidiOpen = {"data/sound/opening.mid"};
  music.playBgm("", "data/sound/opening.mid", true);
  EXPECT_EQ(music.currentMidiOutput(), nullptr);
  EXPECT_EQ(music.midiOutputCount(), 0u);
  EXPECT_FALSE(music.isBgmPlaying());
  EXPECT_EQ(devices.take().back(), "midi1.Deleted()");

  devices.failMidiOpen.clear();
  music.playBgm("", "data/sound/opening.mid", true);
  EXPECT_EQ(devices.midiMade, 2);
  EXPECT_EQ(music.midiOutputCount(), 1u);
  EXPECT_TRUE(music.isBgmPlaying());
}

TEST_F(MusicService, MissingSongPlaysNothingAndEmptiesTheCurrentOutput) {
  music.playBgm("", "data/sound/opening.mid", true);
  music.playBgm("", "data/sound/none.mid", true);
  EXPECT_EQ(music.currentMidiOutput(), nullptr);
  EXPECT_EQ(music.currentMidi(), "");  // stopBgm emptied it; the failed play leaves it
  EXPECT_FALSE(music.isBgmPlaying());
  EXPECT_EQ(devices.midiMade, 1);
}

TEST_F(MusicService, StreamedModePlaysTheMp3AtFullVolume) {
  soundMode = 0;
  music.playBgm("data/sound/opening.mp3", "data/sound/opening.mid", true);
  EXPECT_EQ(devices.take(), (Log{"stream.SetVolume(-10000)", "stream.Stop()", "stream.SetVolume(-10000)",
                                 "stream.Open(data/sound/opening.mp3)", "stream.SetVolume(0)", "stream.SetLooping(1)",
                                 "stream.Play()"}));
  EXPECT_EQ(music.currentMp3(), "data/sound/opening.mp3");
  EXPECT_EQ(devices.midiMade, 0);

  devices.stream.failOpen = {"data/sound/battle.mp3"};
  music.playBgm("data/sound/battle.mp3", "", true);
  EXPECT_EQ(music.currentMp3(), "");
  EXPECT_EQ(devices.stream.volume, -10000);  // a failed open leaves it silent
  EXPECT_FALSE(music.isBgmPlaying());
}

// A fade over frames: the volume steps, then the pending music starts.
struct FadeCase {
  const char* name;
  int mode;
  int fadeMs;
  std::vector<int> frames;
  Log volumes;  // volume calls of the frames before the end
  bool newPlays;  // the pending music started at the end
};
const FadeCase kFadeCases[] = {
    {"midi 300 ms", 1, 300, {100, 100, 100}, {"synth(0.663)", "synth(0.330)"}, true},
    {"mp3 300 ms", 0, 300, {100, 100, 100}, {"stream.SetVolume(-3366)", "stream.SetVolume(-6700)"}, true},
    {"fade 0 starts the music in the next frame", 1, 0, {16}, {}, true},
    {"negative fade as 0", 0, -5, {16}, {}, true},
    {"a frame of 0 ms still counts the start", 1, 2, {0, 1}, {"synth(0.500)"}, true},
};

TEST_F(MusicService, FadesStepPerFrameThenStartThePendingMusic) {
  for (const FadeCase& c : kFadeCases) {
    SCOPED_TRACE(c.name);
    soundMode = c.mode;
    music.playBgm("data/sound/opening.mp3", "data/sound/opening.mid", true);
    music.requestBgm(c.fadeMs, "data/sound/battle.mp3", "data/sound/battle.mid", false);
    EXPECT_EQ(music.fadeElapsed(), 1);
    devices.take();
    Log volumes;
    for (std::size_t f = 0; f + 1 < c.frames.size(); ++f) {
      music.updateBgmFade(c.frames[f]);
      for (const std::string& l : devices.take()) volumes.push_back(l);
    }
    EXPECT_EQ(volumes, c.volumes);
    music.updateBgmFade(c.frames.back());
    EXPECT_EQ(music.fadeElapsed(), 0);
    EXPECT_EQ(c.mode == 0 ? music.currentMp3() : music.currentMidi(),
              c.mode == 0 ? "data/sound/battle.mp3" : "data/sound/battle.mid");
    EXPECT_TRUE(music.isBgmPlaying());
    music.stopBgm();
    devices.take();
  }
}

TEST_F(MusicService, SecondRequestMidFadeKeepsTheElapsedTime) {
  music.playBgm("", "data/sound/opening.mid", true);
  music.requestBgm(300, "data/sound/battle.mp3", "data/sound/battle.mid", true);
  music.updateBgmFade(150);
  EXPECT_EQ(music.fadeElapsed(), 151);
  music.requestBgm(1000, "data/sound/opening.mp3", "data/sound/opening.mid", false);
  EXPECT_EQ(music.fadeElapsed(), 151);
  EXPECT_EQ(music.fadeLength(), 1000);
  EXPECT_EQ(music.pendingMidi(), "data/sound/opening.mid");
  EXPECT_FALSE(music.pendingLoop());
  devices.take();
  music.updateBgmFade(49);
  EXPECT_EQ(devices.take(), Log{"synth(0.800)"});
  music.updateBgmFade(800);
  EXPECT_EQ(music.currentMidi(), "data/sound/opening.mid");
}

TEST_F(MusicService, RequestWithOnlyAMidiNameFadesToSilence) {
  for (int mode : {0, 1}) {
    soundMode = mode;
    music.playBgm("data/sound/opening.mp3", "data/sound/opening.mid", true);
    music.requestBgm(10, nullptr, "data/sound/battle.mid", true);
    music.updateBgmFade(20);
    EXPECT_FALSE(music.isBgmPlaying()) << mode;
    EXPECT_EQ(music.currentMidi(), "");
    EXPECT_EQ(music.currentMp3(), "");
  }
}

TEST_F(MusicService, ChangeBgmLeavesTheSameMusicAloneButRequestRestartsIt) {
  music.playBgm("data/sound/opening.mp3", "data/sound/opening.mid", true);
  // MIDI mode compares the MIDI names only.
  music.changeBgm(300, "other.mp3", "data/sound/opening.mid", true);
  EXPECT_EQ(music.fadeElapsed(), 0);
  music.changeBgm(300, "data/sound/opening.mp3", "data/sound/battle.mid", true);
  EXPECT_EQ(music.fadeElapsed(), 1);
  music.stopBgm();

  soundMode = 0;
  music.playBgm("data/sound/opening.mp3", "data/sound/opening.mid", true);
  music.changeBgm(300, "data/sound/opening.mp3", "other.mid", true);
  EXPECT_EQ(music.fadeElapsed(), 0);

  // The same names through requestBgm fade out and start again.
  music.requestBgm(100, "data/sound/opening.mp3", "data/sound/opening.mid", true);
  EXPECT_EQ(music.fadeElapsed(), 1);
  devices.take();
  music.updateBgmFade(100);
  const Log log = devices.take();
  EXPECT_NE(std::find(log.begin(), log.end(), "stream.Stop()"), log.end());
  EXPECT_EQ(log.back(), "stream.Play()");
}

TEST_F(MusicService, SoundOffClearsTheFadeAndSilencesEverything) {
  music.playBgm("", "data/sound/opening.mid", true);
  music.requestBgm(300, "data/sound/battle.mp3", "data/sound/battle.mid", true);
  music.updateBgmFade(100);
  ASSERT_GT(music.fadeElapsed(), 0);
  // The option screen stops the music, then changes the mode.
  music.stopBgm();
  soundMode = 2;
  music.requestBgm(300, "data/sound/battle.mp3", "data/sound/battle.mid", true);
  EXPECT_EQ(music.fadeElapsed(), 0);
  music.changeBgm(300, "data/sound/opening.mp3", "data/sound/opening.mid", true);
  EXPECT_EQ(music.fadeElapsed(), 0);
  devices.take();
  music.playBgm("data/sound/battle.mp3", "data/sound/battle.mid", true);
  music.playSoundEffect(1);
  music.updateBgmFade(1000);
  EXPECT_FALSE(music.isBgmPlaying());
  for (const std::string& l : devices.take()) {
    EXPECT_EQ(l.find("Play"), std::string::npos) << l;
  }
}

TEST_F(MusicService, MidiStopMutesTheSynthesizerLine) {
  music.playBgm("", "data/sound/opening.mid", true);
  devices.take();
  music.stopBgm();
  EXPECT_EQ(devices.take(), (Log{"synth(0.000)", "midi1.Stop()", "stream.SetVolume(-10000)", "stream.Stop()"}));
  EXPECT_NE(music.currentMidiOutput(), nullptr);  // stays selected
  EXPECT_FALSE(music.isBgmPlaying());
}

TEST_F(MusicService, SoundEffectsPlayInBothMusicModes) {
  for (int mode : {0, 1}) {
    soundMode = mode;
    devices.take();
    music.playSoundEffect(0);
    music.playSoundEffect(5);
    music.playSoundEffect(-1);  // none
    music.playSoundEffect(6);   // not in the table
    EXPECT_EQ(devices.take(), (Log{"se0.Play()", "se5.Play()"}));
  }
}

TEST(SoundEffectTable, SixWaveFilesInTheirOrder) {
  const char* expected[] = {"pi", "pirori", "kyu", "damage", "walk", "door"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(std::string(kSoundEffectTable[i].name), std::string("data/sound/") + expected[i] + ".wav");
    EXPECT_EQ(kSoundEffectTable[i].level, 1);
  }
  EXPECT_STREQ(kSoundEffectTable[6].name, "");
}

TEST(MusicFileExists, PlainFilesAndMembersOfTheFoldersArchiveCount) {
  tove_testing::TempGameFolder folder("tove-music");
  folder.Write("data/sound/a.mid", "x");
  // data/music.dat stands for the folder data/music, which does not exist.
  std::vector<BYTE> archive;
  ASSERT_EQ(tove_pack::PackArchive({{"town.mid", {'M', 'T', 'h', 'd'}}}, false, archive), 0);
  folder.Write("data/music.dat", archive);
  folder.Enter();
  int mode = 1;
  RecordingDevices devices;
  CMusicService music(mode, devices);
  EXPECT_TRUE(music.fileExists("data/sound/a.mid"));
  EXPECT_TRUE(music.fileExists("./data/sound/a.mid"));
  EXPECT_TRUE(music.fileExists("data/music/town.mid"));
  EXPECT_FALSE(music.fileExists("data/music/field.mid"));
  EXPECT_FALSE(music.fileExists("data/sound/b.mid"));
  EXPECT_FALSE(music.fileExists("data/none/a.mid"));
  // A song found only in the archive is opened by its usual name.
  music.playBgm("", "data/music/town.mid", true);
  EXPECT_EQ(music.currentMidi(), "data/music/town.mid");
}

// The look-up stays in the song's folder (and the one above, for its
// archive): a file of the same name further down does not count, and a
// name near the root (a floor map may name any path) walks no tree. A link
// back up under the folder would make a walk down endless.
TEST(MusicFileExists, OnlyTheFolderItselfIsLookedAt) {
  tove_testing::TempGameFolder folder("tove-music");
  folder.Write("data/sound/deep/c.mid", "x");
  std::filesystem::create_directory_symlink(folder.Path(), folder / "data/sound/deep/up");
  folder.Enter();
  int mode = 1;
  RecordingDevices devices;
  CMusicService music(mode, devices);
  ASSERT_FALSE(music.fileExists("data/sound/c.mid"));
  EXPECT_TRUE(music.fileExists("data/sound/deep/c.mid"));
  EXPECT_FALSE(music.fileExists("data/sound/deep/up/none.mid"));
  EXPECT_FALSE(music.fileExists("/none.mid"));
  EXPECT_FALSE(music.fileExists("none.mid"));
  EXPECT_FALSE(music.fileExists(""));
}

// A floor without music names none: nothing is looked for, at once, even
// where the folders around the game's folder are endless to walk (links
// back into themselves, as system library folders have); a song below
// the game's folder is still found there.
TEST(MusicFileExists, NoNameIsNoFileAndTheFoldersAroundAreNotSearched) {
  tove_testing::TempGameFolder folder("tove-music");
  const std::filesystem::path root = folder.Path();
  for (const char* name : {"a", "b"}) std::filesystem::create_directory_symlink(root, root / name);
  folder.Write("game/data/sound/a.mid", "x");
  folder.Enter();  // Leave (at the end) comes back from the game folder too
  ASSERT_EQ(::chdir("game"), 0);
  CFile::RefreshCurrentFolder();
  int mode = 1;
  RecordingDevices devices;
  CMusicService music(mode, devices);
  const auto start = std::chrono::steady_clock::now();
  for (const char* name : {"", "data/sound/", "./"}) EXPECT_FALSE(music.fileExists(name)) << name;
  music.playBgm("", "", true);
  EXPECT_EQ(music.currentMidi(), "");
  EXPECT_FALSE(music.isBgmPlaying());
  EXPECT_TRUE(music.fileExists("data/sound/a.mid"));
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
            1000);
}

}  // namespace

namespace {

// The game's own devices: the effects come from the loader's table and
// sound through the output, heard on the kit's manual clock.
bool Heard(tove_testing::ManualSoundClock& sound, int frames) {
  for (std::int16_t s : sound.Render(frames)) {
    if (s != 0) return true;
  }
  return false;
}

// A rising tone over a steady one, made by sox.
void Wave(const std::string& path, const std::string& options, int rate, int channels) {
  const std::string cmd = "sox -q -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " " + options +
                          " '" + path + "' synth 0.3 sine 300-900 sine 440 vol 0.5";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

TEST(GameSoundDevices, EffectsOfTheTablePlayAndMissingOnesStaySilent) {
  tove_testing::ManualSoundClock sound;
  tove_testing::TempGameFolder folder("tove-effects");
  folder.MakeFolder("data/sound");
  Wave(folder / "data/sound/pi.wav", "-b 16", 22050, 1);
  Wave(folder / "data/sound/door.wav", "-b 8", 11025, 2);
  folder.Enter();
  CGameSoundDevices devices;
  int mode = 1;
  CMusicService music(mode, devices);
  Heard(sound, 4096);  // whatever the output held before
  music.playSoundEffect(kSoundCursor);
  ASSERT_NE(devices.soundEffect(kSoundCursor), nullptr);
  EXPECT_TRUE(devices.soundEffect(kSoundCursor)->IsPlaying());
  EXPECT_TRUE(Heard(sound, 2048));
  music.playSoundEffect(kSoundDoor);
  EXPECT_TRUE(devices.soundEffect(kSoundDoor)->IsPlaying());
  // A missing file: no sound object, nothing plays, nothing breaks.
  EXPECT_EQ(devices.soundEffect(kSoundDamage), nullptr);
  music.playSoundEffect(kSoundDamage);
  Heard(sound, 44100);  // let both effects end
  mode = 2;
  music.playSoundEffect(kSoundCursor);
  EXPECT_FALSE(devices.soundEffect(kSoundCursor)->IsPlaying());
  EXPECT_FALSE(Heard(sound, 2048));
}

}  // namespace
