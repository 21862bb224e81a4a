// The real Dungeon program in game folders named with characters Shift-JIS
// lacks ("café/ゲーム", "José/game"), its HOME and TMPDIR in such folders
// too, played with the same keys as in a plain folder: every picture it
// shows is the plain folder's, its save is made there, and a good save
// copied in loads and is kept byte for byte. A folder without the game's
// data stops the game at start, named as the player wrote it.
#include <sys/stat.h>

#include "game/app/tests/DungeonRunKit.h"

namespace {

using namespace dungeon_run;
using tove_testing::U8;

// The game folders, each below a fresh plain one (the first name holds the
// HOME and TMPDIR of the run too).
const char8_t* const kFolders[] = {u8"café/ゲーム", u8"José/game"};

class ForeignFolderRun : public DungeonRunFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    DungeonRunFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    plain_ = dir_;
    // "café/ゲーム": the game in it, HOME and TMPDIR beside it in "café".
    const fs::path game = plain_ / Folder();
    const fs::path top = plain_ / *fs::path(Folder()).begin();
    fs::create_directories(game);
    fs::create_directories(top / "home");
    fs::create_directories(top / "tmp");
    fs::copy_file(TOVE_DUNGEON_PROGRAM, game / "Dungeon");
    fs::create_directory_symlink(data_, game / "data");
    foreign_ = game;
    foreignEnv_ = "HOME='" + (top / "home").string() + "' TMPDIR='" + (top / "tmp").string() + "'";
  }

  // Runs the script in the plain folder, then in the foreign one (with its
  // HOME and TMPDIR); `script` makes the script for a folder.
  template <typename Script>
  void RunInBoth(Script script, const std::string& dialogs, std::string* plainLog, std::string* foreignLog) {
    dir_ = plain_;
    env_.clear();
    ASSERT_EQ(Run("click:1", script(), plainLog, dialogs), 0) << *plainLog;
    dir_ = foreign_;
    env_ = foreignEnv_;
    ASSERT_EQ(Run("click:1", script(), foreignLog, dialogs), 0) << *foreignLog;
  }

  // The same capture in both folders is the same picture, and shows
  // something (a game playing blind shows white).
  void ExpectSameShots(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      const Picture plain = ReadCapture(plain_ / (std::string(name) + ".ppm"));
      const Picture foreign = ReadCapture(foreign_ / (std::string(name) + ".ppm"));
      ASSERT_EQ(plain.w, 320) << name;
      EXPECT_EQ(Differences(foreign, plain), 0) << name;
      EXPECT_LT(Whites(foreign, {0, 0, 320, 240}), 320 * 240 / 2) << name;
    }
  }

  static void ExpectNothingMissing(const std::string& log) {
    EXPECT_EQ(log.find(U8(u8"ファイルがない")), std::string::npos) << log;
    // A name Shift-JIS lacks is never turned into one with '?' in it.
    for (const char8_t* lost : {u8"caf?", u8"Jos?"}) EXPECT_EQ(log.find(U8(lost)), std::string::npos) << log;
  }

  // The town's entries are stepped with up and down from where the cursor
  // stands.
  static void ToEntry(Steps& s, int& at, int entry) {
    if (entry > at) s.taps(kDown, entry - at);
    if (entry < at) s.taps(kUp, at - entry);
    at = entry;
  }

  static std::string Folder() { return U8(kFolders[GetParam()]); }

  fs::path plain_, foreign_;
  std::string foreignEnv_;
};

TEST_P(ForeignFolderRun, PlaysSavesAndKeepsALoadedSaveAsInAPlainFolder) {
  // A character made (the town and the points' sheet shot on the way) and
  // saved into the first slot.
  auto made = [this] {
    int at = 5;  // the creation's entry
    Steps s = StepsFrom(1440, MadeCharacter(true));
    ToEntry(s, at, 7);
    s.tap(kDecide).tap(kDecide).tap(kDecide).shot("saved").tap(kDecide).tap(kCancel).shot("end");
    return s.close();
  };
  std::string plainLog, foreignLog;
  ASSERT_NO_FATAL_FAILURE(RunInBoth(made, kNameDialogs, &plainLog, &foreignLog));
  ExpectNothingMissing(foreignLog);
  ExpectSameShots({"town", "bonus", "saved", "end"});
  const std::string save = Bytes(foreign_ / "save0.dat");
  ASSERT_GT(save.size(), 100u) << foreignLog;
  EXPECT_EQ(save.substr(0, 2), "QM");
  EXPECT_EQ(Bytes(foreign_ / "systemdata.dat").size(), 26u);
  // Nothing was written anywhere but in the folders named.
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(plain_)) {
    EXPECT_EQ(e.path().filename().string().find('?'), std::string::npos) << e.path();
  }

  // The plain folder's save, a good one, copied into the foreign folder:
  // loaded in both, the sheet of its character looked at, and the file is
  // the same bytes afterwards.
  const std::string good = Bytes(plain_ / "save0.dat");
  ASSERT_GT(good.size(), 100u);
  {
    std::ofstream out(foreign_ / "save0.dat", std::ios::binary);
    out << good;
  }
  auto loaded = [this] {
    int at = 0;
    Steps s = StepsFrom(1300, Key(1160, kDecide) + Key(1262, kDecide));
    ToEntry(s, at, 8);
    s.tap(kDecide).tap(kDecide).tap(kDecide).shot("loaded");
    ToEntry(s, at, 2);
    s.tap(kDecide).tap(kDecide).shot("sheet").tap(kCancel).tap(kCancel).shot("back");
    return s.close();
  };
  ASSERT_NO_FATAL_FAILURE(RunInBoth(loaded, "", &plainLog, &foreignLog));
  ExpectNothingMissing(foreignLog);
  ExpectSameShots({"loaded", "sheet", "back"});
  // The sheet shows the saved character: her picture is not the town's.
  EXPECT_GT(Changed(ReadCapture(foreign_ / "sheet.ppm"), ReadCapture(foreign_ / "loaded.ppm"), {0, 0, 320, 240}),
            1000);
  EXPECT_EQ(Bytes(foreign_ / "save0.dat"), good);
  EXPECT_EQ(Bytes(plain_ / "save0.dat"), good);
}

// Without its data folder the game does not play blind: it says which
// folder it could not read, as the player named it, and ends with 1.
TEST_P(ForeignFolderRun, AFolderWithoutTheDataStopsTheGameAndNamesIt) {
  fs::remove(foreign_ / "data");
  dir_ = foreign_;
  env_ = foreignEnv_;
  std::string log;
  EXPECT_EQ(Run("click:1", "600:close", &log, "", 60), 1) << log;
  const std::string box = U8(u8"message: ゲームのデータが見つからないため、始められません。");
  const std::size_t shown = log.find(box);
  ASSERT_NE(shown, std::string::npos) << log;
  EXPECT_NE(log.find(foreign_.string() + U8(u8"/dataが読めない"), shown), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(foreign_ / "save0.dat"));
}

INSTANTIATE_TEST_SUITE_P(Folders, ForeignFolderRun, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.index == 0 ? std::string("CafeGame") : std::string("JoseGame");
                         });

}  // namespace
