// Music names from floor maps: any bytes read as a floor map, and its MP3
// and MIDI names played by the music service as a floor change plays them
// (fade out, then the new piece), in either sound mode. The names are looked
// up through the game's path conversion and folder walk, below a folder of
// the harness's own that holds one song.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "fuzz/FuzzFail.h"
#include "game/dungeon/AquaDungeonMap.h"
#include "game/flow/MusicService.h"
#include "platform/fs/Path.h"

namespace {

// A player that only remembers what it was asked.
class SilentSound : public CSoundBase {
 public:
  int Open(const char* name) override { return std::string(name).find("bad") != std::string::npos ? 1 : 0; }
  int Close() override { return 0; }
  int Play() override {
    playing = true;
    return 0;
  }
  int Resume() override { return 0; }
  int Stop() override {
    playing = false;
    return 0;
  }
  int Pause() override { return 0; }
  bool IsPlaying() override { return playing; }
  bool IsLooping() override { return looping; }
  int SetLooping(bool loop) override {
    looping = loop;
    return 0;
  }
  int GetCurrentPos() override { return -1; }
  int SetCurrentPos(int) override { return -1; }
  int GetLength() override { return -1; }
  int SetVolume(int v) override {
    volume = v;
    return 0;
  }
  int GetVolume() override { return volume; }
  bool playing = false, looping = false;
  int volume = 0;
};

class SilentDevices : public IMusicDevices {
 public:
  CSoundBase& musicStream() override { return stream; }
  CSoundBase* newMidiOutput() override { return new SilentSound; }
  void setSynthesizerVolume(double factor) override {
    if (factor < 0.0 || factor > 1.0) Fail(__LINE__);
  }
  CSoundBase* soundEffect(int) override { return nullptr; }
  SilentSound stream;
};

// The harness's game folder: data/sound with one song of each kind, so the
// look-ups list a small folder. The process stays where it is (libFuzzer
// reads its corpus by the paths it was given): relative names are taken
// below this folder, as the game takes them below its own.
const std::string& GameFolder() {
  static const std::string folder = [] {
    namespace fs = std::filesystem;
    // One level down, so that the folder above (where a folder's archive
    // is looked for) is small too; removed when the process ends.
    static const fs::path top = fs::temp_directory_path() / ("floor_music_fuzz." + std::to_string(::getpid()));
    const fs::path path = top / "game";
    fs::create_directories(path / "data" / "sound");
    std::ofstream(path / "data" / "sound" / "floor1.mid") << "MThd";
    std::ofstream(path / "data" / "sound" / "floor1.mp3") << "ID3";
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(top, ignored);
    });
    // The program's own form of the path ("Z:\\tmp\\...").
    return platform::fs::FromNativePath(path.string());
  }();
  return folder;
}

std::string Rooted(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) return name;
  return GameFolder() + "\\" + name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // One map for every input, as the game keeps one for every floor: each
  // load starts from its reset, and a map's grids made anew would cost
  // more than the rest.
  static CAquaDungeonMap map;
  map.loadText(bytes, "fuzz.map");
  const std::string mp3 = Rooted(map.getBgmName(true));
  const std::string midi = Rooted(map.getBgmName(false));
  // One sound mode per input (by its length), each look-up being a walk
  // of real folders.
  for (int mode : {static_cast<int>(size & 1)}) {
    SilentDevices devices;
    CMusicService music(mode, devices);
    music.playBgm(Rooted("data/sound/floor1.mp3").c_str(), Rooted("data/sound/floor1.mid"), true);
    music.changeBgm(300, mp3, midi, true);
    for (int frame = 0; frame < 8; ++frame) music.updateBgmFade(50);
    // After the fade the floor's piece plays, or nothing when its file is
    // not there (a name is never half taken).
    if (music.fadeElapsed() != 0 && music.fadeElapsed() < music.fadeLength()) Fail(__LINE__);
    if (mode == 0 && !music.currentMp3().empty() && music.currentMp3() != mp3.c_str()) Fail(__LINE__);
    if (mode == 1 && !music.currentMidi().empty() && music.currentMidi() != midi.c_str()) Fail(__LINE__);
    if (music.midiOutputCount() > 2) Fail(__LINE__);
    music.stopBgm();
    if (music.isBgmPlaying()) Fail(__LINE__);
  }
  return 0;
}
