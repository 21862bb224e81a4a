// The kit of the whole-program runs: the real Dungeon program started in a
// fresh game folder beside the generated data, headless, its start-up
// dialog answered through the scripted form, keys and mouse put in by the
// scripted run of the display stand-in, and the presented pictures read
// back as PPM files; pictures to compare them with are composed from the
// data files' own pixels as ImageMagick reads them (never from pixels the
// program made).
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "testing/BackgroundProcess.h"
#include "testing/ImageMagick.h"
#include "testing/TempGameFolder.h"
#include "testing/Utf8.h"

namespace dungeon_run {

namespace fs = std::filesystem;

// A file's bytes, all of them ("" when it cannot be read).
inline std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An RGB picture, 8 bits a channel.
struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  unsigned at(int x, int y) const {
    const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    return (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
  }
  void set(int x, int y, unsigned c) {
    unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    p[0] = static_cast<unsigned char>(c >> 16);
    p[1] = static_cast<unsigned char>(c >> 8);
    p[2] = static_cast<unsigned char>(c);
  }
};

// A data file's picture as ImageMagick reads it (the dump goes through
// the run's folder).
inline Picture ReadWithImageMagick(const fs::path& file, const tove_testing::TempGameFolder& dir) {
  Picture pic;
  const std::vector<std::uint32_t> pixels = imagemagick::Dump(file.string(), false, dir);
  std::ifstream header(file, std::ios::binary);
  unsigned char h[26] = {};
  header.read(reinterpret_cast<char*>(h), sizeof h);
  // BMP header: width at 18, height at 22 (negative: rows top down).
  pic.w = h[18] | h[19] << 8 | h[20] << 16 | h[21] << 24;
  pic.h = std::abs(static_cast<int>(h[22] | h[23] << 8 | h[24] << 16 | static_cast<unsigned>(h[25]) << 24));
  EXPECT_EQ(pixels.size(), static_cast<size_t>(pic.w) * pic.h) << file;
  if (pixels.size() != static_cast<size_t>(pic.w) * pic.h) return Picture{};
  pic.rgb.resize(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    pic.rgb[3 * i] = static_cast<unsigned char>(pixels[i] >> 16);
    pic.rgb[3 * i + 1] = static_cast<unsigned char>(pixels[i] >> 8);
    pic.rgb[3 * i + 2] = static_cast<unsigned char>(pixels[i]);
  }
  return pic;
}

// A presented picture the run wrote (binary PPM).
inline Picture ReadCapture(const fs::path& file) {
  Picture pic;
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int max = 0;
  in >> magic >> pic.w >> pic.h >> max;
  in.get();
  pic.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  EXPECT_EQ(magic, "P6") << file;
  EXPECT_EQ(pic.rgb.size(), static_cast<size_t>(pic.w) * pic.h * 3) << file;
  return pic;
}

inline Picture Blank(int w, int h, unsigned colour) {
  Picture pic{w, h, std::vector<unsigned char>(static_cast<size_t>(w) * h * 3)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pic.set(x, y, colour);
  return pic;
}

// Draws src at (x, y), clipped; with a key, pixels of the key colour are
// left out.
inline void Draw(Picture& dst, const Picture& src, int x, int y, long key = -1) {
  for (int j = 0; j < src.h; ++j)
    for (int i = 0; i < src.w; ++i) {
      if (x + i < 0 || y + j < 0 || x + i >= dst.w || y + j >= dst.h) continue;
      const unsigned c = src.at(i, j);
      if (key >= 0 && c == static_cast<unsigned>(key)) continue;
      dst.set(x + i, y + j, c);
    }
}

inline Picture Doubled(const Picture& p) {
  Picture d = Blank(p.w * 2, p.h * 2, 0);
  for (int y = 0; y < d.h; ++y)
    for (int x = 0; x < d.w; ++x) d.set(x, y, p.at(x / 2, y / 2));
  return d;
}

// The display is 16 bits a pixel (RGB565): a shown colour keeps the top 5,
// 6 and 5 bits of each channel of the picture's colour.
inline unsigned As565(unsigned c) { return c & 0xF8FCF8u; }

// Pixels that differ at the display's precision (outside the mask).
inline int Differences(const Picture& shown, const Picture& expected, const std::vector<bool>* mask = nullptr) {
  if (shown.w != expected.w || shown.h != expected.h) return -1;
  int wrong = 0;
  for (int y = 0; y < shown.h; ++y)
    for (int x = 0; x < shown.w; ++x) {
      if (mask != nullptr && (*mask)[static_cast<size_t>(y) * shown.w + x]) continue;
      if (As565(shown.at(x, y)) != As565(expected.at(x, y))) ++wrong;
    }
  return wrong;
}

// The enemy picture (black is its key) stands in the middle of the view:
// how many of its own pixels the shown picture has at their places, of how
// many it has.
inline void EnemyPixelsShown(const Picture& shown, const Picture& enemy, int* matching, int* total) {
  *matching = *total = 0;
  const int left = 5 + (180 - enemy.w) / 2, top = 5 + (180 - enemy.h) / 2;
  for (int y = 0; y < enemy.h; ++y)
    for (int x = 0; x < enemy.w; ++x) {
      const unsigned c = enemy.at(x, y);
      if (c == 0) continue;
      ++*total;
      *matching += As565(shown.at(left + x, top + y)) == As565(c);
    }
}

// A rectangle of the screen, right and bottom excluded.
struct Rect {
  int left, top, right, bottom;
  bool has(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

inline bool Differs(const Picture& a, const Picture& b, int x, int y) { return As565(a.at(x, y)) != As565(b.at(x, y)); }
inline bool White(const Picture& p, int x, int y) { return As565(p.at(x, y)) == As565(0xFFFFFF); }

inline int Whites(const Picture& p, Rect r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += White(p, x, y);
  return n;
}

// Pixels of the rectangle that differ between two pictures.
inline int Changed(const Picture& a, const Picture& b, Rect r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += Differs(a, b, x, y);
  return n;
}

// The play screen's changing parts over the cockpit picture: the view, the
// first party card and the floor's name. Outside them a floor shows the
// cockpit as it is.
inline std::vector<bool> PlayScreenMask() {
  const Rect view{5, 5, 185, 185}, card{186, 5, 320, 57}, floorName{192, 214, 320, 240};
  std::vector<bool> mask(320 * 240, false);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      mask[static_cast<size_t>(y) * 320 + x] = view.has(x, y) || card.has(x, y) || floorName.has(x, y);
  return mask;
}

// Z decides (the main Enter key is no decide key); X cancels.
inline constexpr int kDecide = 44, kCancel = 45, kUp = 0xC8, kDown = 0xD0, kRight = 0xCD, kLeft = 0xCB;

class DungeonRunFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick convert is not installed";
    data_ = fs::path(TOVE_GAMEDATA_DIR) / "data";
    ASSERT_TRUE(fs::is_directory(data_)) << data_;
    dir_ = folder_.Path();
    // The program goes beside its data: the single-instance guard follows
    // the program's path, so no copy started elsewhere is in the way.
    fs::copy_file(TOVE_DUNGEON_PROGRAM, dir_ / "Dungeon");
    fs::create_directory_symlink(data_, dir_ / "data");
  }

  // Runs the program to its end; its exit status, stderr in `log`.
  // laterDialogs: the scripts of the dialogs after the first, "||" between
  // them.
  // limitSeconds: the run is killed past it (a hang fails instead of
  // holding the test).
  int Run(const std::string& dialogScript, const std::string& runScript, std::string* log,
          const std::string& laterDialogs = "", int limitSeconds = 240) {
    const std::string command = "cd '" + dir_.string() + "' && " + env_ +
                                " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TOVE_DIALOG_LOG=1"
                                " TOVE_DIALOG_SCRIPT='" + dialogScript + "' TOVE_DIALOG_CHILD_SCRIPT='" + laterDialogs +
                                "' TOVE_TEST_SCRIPT='" + runScript + "' timeout " + std::to_string(limitSeconds) +
                                " ./Dungeon 2>run.log";
    const int status = std::system(command.c_str());
    std::ifstream in(dir_ / "run.log");
    log->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // name in UTF-8 (the file system's names; narrow literals here are
  // Shift-JIS).
  Picture Data(const char8_t* name) { return ReadWithImageMagick(data_ / tove_testing::U8(name), folder_); }
  Picture Capture(const std::string& name) { return ReadCapture(dir_ / (name + ".ppm")); }
  std::string Shot(int frame, const std::string& name) {
    return std::to_string(frame) + ":capture:" + (dir_ / (name + ".ppm")).string() + " ";
  }
  static std::string Key(int frame, int dik) {
    return std::to_string(frame) + ":key:" + std::to_string(dik) + ":down " + std::to_string(frame + 1) + ":key:" +
           std::to_string(dik) + ":up ";
  }
  // From the title into the town and through the making of アリス (the
  // later dialogs of Run's laterDialogs name her); over by frame 1430. With
  // shots: the town, and the sheet while the bonus points are given.
  // classRow: the row of the starting-class window (0 BERSERK, 1 HAWKEYE,
  // 2 MESSIAH, 3 WARLOCK).
  std::string MadeCharacter(bool shots, int classRow = 0) {
    std::string s = Key(1160, kDecide) + Key(1262, kDecide) + (shots ? Shot(1299, "town") : "");
    for (int i = 0; i < 5; ++i) s += Key(1300 + 2 * i, kDown);
    s += Key(1312, kDecide) + (shots ? Shot(1336, "bonus") : "");
    s += Key(1340, kRight) + Key(1342, kRight) + Key(1344, kDown);
    for (int i = 0; i < 8; ++i) s += Key(1350 + 2 * i, kRight);
    for (int i = 0; i < classRow; ++i) s += Key(1374 + 4 * i, kDown);
    return s + Key(1390, kDecide) + Key(1410, kDecide);
  }
  // From the title through the making of アリス (MadeCharacter) to the
  // first quest's first floor, shown and taking input from frame 1800:
  // "クエスト選択" forms the party (decide takes アリス in, cancel ends the
  // formation), then opens the quests; the first is decided and its
  // scenario page waits for a key. Needs the classes and the quests.
  std::string FirstQuestFloor() {
    std::string s = MadeCharacter(false);
    for (int i = 0; i < 5; ++i) s += Key(1440 + 2 * i, kUp);
    return s + Key(1460, kDecide) + Key(1490, kDecide) + Key(1520, kCancel) + Key(1560, kDecide) + Key(1700, kDecide);
  }
  // The dialog scripts are UTF-8 (the form turns their texts into Shift-JIS
  // itself), while narrow literals here are Shift-JIS already.
  static inline const std::string kNameDialogs =
      tove_testing::U8(u8"set:1000=アリス\\sリデル click:1||set:1000=アリス click:1");

  std::vector<unsigned char> SystemData() {
    std::ifstream in(dir_ / "systemdata.dat", std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // A script written in order: keys tapped and shots taken at a running
  // frame, each step followed by its wait (windows take a decision from
  // their fifth input frame on, so 10 frames between keys is enough).
  struct Steps {
    DungeonRunFixture* run;
    int frame;
    std::string text;
    Steps& tap(int dik, int wait = 10) {
      text += Key(frame, dik);
      frame += wait;
      return *this;
    }
    Steps& taps(int dik, int count) {
      for (int i = 0; i < count; ++i) tap(dik, 4);
      frame += 6;
      return *this;
    }
    Steps& shot(const std::string& name, int wait = 2) {
      text += run->Shot(frame, name);
      frame += wait;
      return *this;
    }
    Steps& wait(int frames) {
      frame += frames;
      return *this;
    }
    std::string close() { return text + std::to_string(frame) + ":close"; }
  };
  Steps StepsFrom(int frame, std::string before = "") { return Steps{this, frame, std::move(before)}; }

  // A plain-text save file (the reader takes a file without the packed
  // header as its text); lines in Shift-JIS.
  void WriteSave(int slot, const std::string& text) {
    std::ofstream out(dir_ / ("save" + std::to_string(slot) + ".dat"), std::ios::binary);
    out << text;
  }
  // From the title into the town (shot as townShot when one is named),
  // down to "データロード", the first slot, "はい": a game saved in the
  // dungeon is on its floor, the view shown and taking input, at the
  // returned running frame.
  Steps LoadedFirstSlot(const std::string& townShot = "") {
    Steps s = StepsFrom(1160);
    s.tap(kDecide, 102).tap(kDecide, 38);
    if (!townShot.empty()) s.shot(townShot, 0);
    for (int i = 0; i < 8; ++i) s.tap(kDown, 2);
    return s.wait(10).tap(kDecide, 32).tap(kDecide, 32).tap(kDecide, 31);
  }

  Picture Title(int choice) {
    Picture p = Data(u8"opening/title.bmp");
    const char8_t* lit[] = {u8"opening/title1a.bmp", u8"opening/title1b.bmp", u8"opening/title1c.bmp",
                            u8"opening/title1d.bmp"};
    Draw(p, Data(lit[choice]), 120, 100);
    return p;
  }

  tove_testing::TempGameFolder folder_{"tove-dungeon-run"};
  fs::path data_;
  fs::path dir_;
  std::string env_;  // further "NAME='value'" settings of each Run
};

// --- several copies at once ----------------------------------------------------

// A copy of the program in a game folder of its own beside the generated
// data, started in the background so that several copies run at once
// (network play); its stderr goes to run.log in its folder.
class ProgramCopy {
 public:
  explicit ProgramCopy(const char* tag) : folder_(tag) {
    dir_ = folder_.Path();
    fs::copy_file(TOVE_DUNGEON_PROGRAM, dir_ / "Dungeon");
    fs::create_directory_symlink(fs::path(TOVE_GAMEDATA_DIR) / "data", dir_ / "data");
  }
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;

  const fs::path& Dir() const { return dir_; }
  tove_testing::TempGameFolder& Folder() { return folder_; }

  // env: further "NAME='value' " settings. Dialog scripts as for
  // DungeonRunFixture::Run; the whole run is bounded by timeoutS.
  void Start(const std::string& env, const std::string& dialogScript, const std::string& laterDialogs,
             const std::string& runScript, int timeoutS) {
    const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TOVE_DIALOG_LOG=1 " + env +
                                " TOVE_DIALOG_SCRIPT='" + dialogScript + "' TOVE_DIALOG_CHILD_SCRIPT='" +
                                laterDialogs + "' TOVE_TEST_SCRIPT='" + runScript + "' exec timeout " +
                                std::to_string(timeoutS) + " ./Dungeon 2>run.log";
    Launch(command);
  }
  // Started at the test's display as a person starts it: no dialog script
  // (the dialogs are GTK windows), SDL on X11, no sound.
  void StartOnDisplay(int timeoutS) {
    const std::string command =
        "unset TOVE_DIALOG_SCRIPT TOVE_DIALOG_CHILD_SCRIPT TOVE_TEST_SCRIPT; SDL_VIDEODRIVER=x11 "
        "SDL_AUDIODRIVER=dummy exec timeout " + std::to_string(timeoutS) + " ./Dungeon 2>run.log";
    Launch(command);
  }
  // Whether it has ended (a copy never started has); the exit status once
  // it has, -1 while it runs (or when it died of a signal). A copy still
  // running when the test ends (a failed assertion) is killed.
  bool Ended() { return !run_ || run_->Ended(); }
  int Status() const { return run_ ? run_->Status() : -1; }
  // Sends sig to the running copy (the time limit's process hands it on).
  bool Signal(int sig) const { return run_ && run_->Signal(sig); }
  std::string File(const char* name) const { return Bytes(dir_ / name); }
  Picture Capture(const std::string& name) const { return ReadCapture(dir_ / (name + ".ppm")); }
  std::string Shot(int frame, const std::string& name) const {
    return std::to_string(frame) + ":capture:" + (dir_ / (name + ".ppm")).string() + " ";
  }

 private:
  // Runs the shell command in the copy's folder, in the background.
  void Launch(const std::string& command) {
    run_ = std::make_unique<tove_testing::BackgroundProcess>(std::vector<std::string>{"/bin/sh", "-c", command},
                                                             tove_testing::BackgroundProcess::Options{dir_.string()});
  }

  tove_testing::TempGameFolder folder_;
  fs::path dir_;
  std::unique_ptr<tove_testing::BackgroundProcess> run_;  // after folder_: ends first
};

}  // namespace dungeon_run
