// The real Dungeon program on a data folder that is not whole: a stray
// folder of that name with only a read-me in it, a copy of the generated
// folder with a file gone, with a folder in a file's place, with a file its
// player may not read, or with its list of files emptied. The game must not
// play without them: it says which file it found missing first (in its
// message box and on stderr), as the system names it, ends with exit code 1,
// and leaves every save as it was.
#include <sys/stat.h>

#include <functional>

#include "game/app/tests/DungeonRunKit.h"
#include "testing/OrdinaryUser.h"

namespace {

using namespace dungeon_run;
using tove_testing::U8;

// A save file as it stands on disk: its bytes and the file itself (a save
// written anew, even with the same bytes, is another inode or time).
struct SaveState {
  bool exists = false;
  std::string bytes;
  ino_t inode = 0;
  std::int64_t modified = 0;
  bool operator==(const SaveState& o) const {
    return exists == o.exists && bytes == o.bytes && inode == o.inode && modified == o.modified;
  }
};

SaveState SaveStateOf(const fs::path& file) {
  SaveState s;
  struct stat st;
  if (::lstat(file.c_str(), &st) != 0) return s;
  s.exists = true;
  s.bytes = Bytes(file);
  s.inode = st.st_ino;
  s.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

class IncompleteDataRun : public DungeonRunFixture {
 protected:
  // The game in a folder of that name below the fixture's (UTF-8 or any
  // bytes), its data folder left for the case to make.
  void MoveGameTo(const std::string& name) {
    const fs::path game = dir_ / name;
    fs::create_directories(game);
    fs::rename(dir_ / "Dungeon", game / "Dungeon");
    fs::remove(dir_ / "data");  // the fixture's link (never what it leads to)
    dir_ = game;
  }
  // A copy of the whole generated data folder, its own files.
  void CopyData() { fs::copy(data_, dir_ / "data", fs::copy_options::recursive); }

  // Saves in two slots, written long ago.
  void PutSaves() {
    for (int slot : {0, 3}) {
      WriteSave(slot, "MapName=b1.map\nPos=2 3 1\nRia=" + std::to_string(100 + slot) + "\nQuestType=0\n");
      const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ / ("save" + std::to_string(slot) + ".dat")).c_str(), old, 0), 0);
    }
  }
  std::vector<SaveState> Saves() {
    std::vector<SaveState> saves;
    for (int slot = 0; slot < 5; ++slot) saves.push_back(SaveStateOf(dir_ / ("save" + std::to_string(slot) + ".dat")));
    return saves;
  }
};

// Each case: the game folder's name, what the data folder is, and the file
// named (below the game folder, as the system names it) with what is wrong
// with it. The game runs as an ordinary user where a file's mode is to stop
// it (root reads every file).
TEST_F(IncompleteDataRun, StopsTheGameNamingTheFirstFileItLacksAndKeepsTheSaves) {
  const fs::path top = dir_;
  struct Case {
    const char* what;
    std::string folder;
    std::function<void(const fs::path& data)> make;
    std::string shown;   // the folder as the message shows it (UTF-8), below the fixture's
    const char8_t* file;  // the file named, below the game folder
    const char8_t* fault;
    bool ordinaryUser = false;
  };
  auto writeFile = [](const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
  };
  const Case cases[] = {
      // A byte that is no UTF-8 in the folder's name shows as U+FFFD, never
      // as a '?' (which a real name may hold).
      {"a stray folder holding only a read-me, in a folder named with a byte that is no UTF-8", "lat\xe9",
       [&](const fs::path& data) {
         fs::create_directory(data);
         writeFile(data / "readme.txt", "read me\n");
       },
       U8(u8"lat\uFFFD"), u8"data/files.txt", u8"がない"},
      // Two files gone: the first in the list's order is named.
      {"a copy without cursor.bmp and walk.wav", "game",
       [&](const fs::path& data) {
         fs::copy(data_, data, fs::copy_options::recursive);
         fs::remove(data / "etc/cursor.bmp");
         fs::remove(data / "sound/walk.wav");
       },
       "game", u8"data/etc/cursor.bmp", u8"がない"},
      {"a copy with a folder in cursor.bmp's place", "game",
       [&](const fs::path& data) {
         fs::copy(data_, data, fs::copy_options::recursive);
         fs::remove(data / "etc/cursor.bmp");
         fs::create_directory(data / "etc/cursor.bmp");
       },
       "game", u8"data/etc/cursor.bmp", u8"が読めない (not a regular file)"},
      {"a copy whose cursor.bmp its player may not read", "game",
       [&](const fs::path& data) {
         fs::copy(data_, data, fs::copy_options::recursive);
         fs::permissions(data / "etc/cursor.bmp", fs::perms::none);
       },
       "game", u8"data/etc/cursor.bmp", u8"が読めない (Permission denied)", true},
      // An empty list would let any folder pass.
      {"a copy with its list of files emptied", "game",
       [&](const fs::path& data) {
         fs::copy(data_, data, fs::copy_options::recursive);
         writeFile(data / "files.txt", "\r\n");
       },
       "game", u8"data/files.txt", u8"に名前がない"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder each: the fixture's own, then numbered ones below it.
    dir_ = top / ("case" + std::to_string(n++));
    fs::create_directory(dir_);
    fs::copy_file(TOVE_DUNGEON_PROGRAM, dir_ / "Dungeon");
    fs::create_directory_symlink(data_, dir_ / "data");
    MoveGameTo(c.folder);
    c.make(dir_ / "data");
    ASSERT_NO_FATAL_FAILURE(PutSaves());
    const std::vector<SaveState> before = Saves();

    std::string log;
    int status = -1;
    if (c.ordinaryUser) {
      // The fixture's folder goes to the user; the child's exit code is the
      // game's.
      const int code = tove_testing::RunAsOrdinaryUser(top.string(), [&] {
        return Run("click:1", "600:close", &log, "", 60);
      });
      ASSERT_NE(code, tove_testing::kNoOrdinaryUser);
      status = code;
      std::ifstream in(dir_ / "run.log");
      log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
      // Were the game to run on, it would reach its 600th frame and close
      // with 0.
      status = Run("click:1", "600:close", &log, "", 60);
    }
    EXPECT_EQ(status, 1) << "the game did not stop on its data folder that is not whole\n" << log;

    const std::string named = dir_.parent_path().string() + "/" + c.shown + "/" + U8(c.file);
    const std::string box = U8(u8"message: ゲームのデータが見つからないため、始められません。");
    const std::size_t shown = log.find(box);
    if (shown == std::string::npos) {
      ADD_FAILURE() << "no message that the game's data is missing\n" << log;
      continue;
    }
    EXPECT_NE(log.find("\n" + named + U8(c.fault) + "\n", shown), std::string::npos) << named << "\n" << log;
    EXPECT_NE(log.find(U8(u8"ゲームを入れ直してください。 -> 1"), shown), std::string::npos) << log;
    EXPECT_EQ(log.find("lat?"), std::string::npos) << log;
    if (c.folder == "game") {
      // On stderr too, with what is wrong.
      EXPECT_NE(log.find("CDungeonMain::loadDefinitions " + named + U8(u8": ゲームのデータのファイル") + U8(c.fault)),
                std::string::npos)
          << log;
      // The first file lacking alone.
      EXPECT_EQ(log.find("walk.wav"), std::string::npos) << log;
    }
    EXPECT_EQ(Saves(), before) << "a save was written, made or removed";
  }
}

}  // namespace
