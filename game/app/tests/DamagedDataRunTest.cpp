// The real Dungeon program on a data folder whose definition archive
// (data/define.dat) is cut in half, overwritten with other bytes, noise
// after its header, or no regular file at all: the game must not run on
// with no classes and no quests. It names the archive and the reason on stderr, says in a message
// box that its data is damaged, and ends at once with exit code 1.
#include <sys/stat.h>

#include "game/app/tests/DungeonRunKit.h"
#include "testing/RaisedCount.h"

namespace {

using namespace dungeon_run;

class DamagedDataRun : public DungeonRunFixture {
 protected:
  // The game folder's data: every entry of the generated data as a link,
  // define.dat left for the case to put in.
  void LinkDataButTheDefinitions() {
    fs::remove_all(dir_ / "data");  // the link, or the links of the case before (never what they lead to)
    fs::create_directory(dir_ / "data");
    for (const fs::directory_entry& e : fs::directory_iterator(data_)) {
      if (e.path().filename() != "define.dat") fs::create_symlink(e.path(), dir_ / "data" / e.path().filename());
    }
  }
  std::vector<char> Archive() {
    std::ifstream in(data_ / "define.dat", std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void PutArchive(const std::vector<char>& bytes) {
    std::ofstream out(dir_ / "data/define.dat", std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

TEST_F(DamagedDataRun, ADamagedDefinitionArchiveStopsTheGameWithAMessage) {
  const std::vector<char> whole = Archive();
  ASSERT_GT(whole.size(), 1000u);
  // The same length of bytes that are no archive (a fixed sequence, so
  // every run sees the same damage).
  std::vector<char> garbage(whole.size());
  unsigned x = 12345;
  for (char& c : garbage) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  // Its header (magic and count) kept, the rest noise: no table.
  std::vector<char> noisy = garbage;
  std::copy(whole.begin(), whole.begin() + 12, noisy.begin());
  struct Case {
    const char* what;
    std::vector<char> bytes;  // empty: a named pipe in the archive's place
    const char8_t* reason;
  } cases[] = {
      {"cut in half", std::vector<char>(whole.begin(), whole.begin() + whole.size() / 2), u8"が途中で切れている"},
      {"overwritten", garbage, u8"data/define.datが壊れている (アーカイブの印がない)"},
      {"noise after the header", noisy, u8"data/define.datが壊れている (1番目の項目がアーカイブに収まらない)"},
      {"a named pipe", {}, u8"data/define.datが開けない (not a regular file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkDataButTheDefinitions();
    if (c.bytes.empty()) {
      ASSERT_EQ(mkfifo((dir_ / "data/define.dat").c_str(), 0600), 0);
    } else {
      PutArchive(c.bytes);
    }
    std::string log;
    // Were the game to run on, it would reach its 600th frame and close
    // with 0; a hang is ended by the time limit.
    EXPECT_EQ(Run("click:1", "600:close", &log, "", 60), 1) << log;
    const std::string reason = tove_testing::U8(c.reason);
    EXPECT_NE(log.find("LoadRuleDefinitions data/define/"), std::string::npos) << log;
    EXPECT_NE(log.find(reason), std::string::npos) << log;
    // The message box names the damaged files too.
    const std::string box = tove_testing::U8(u8"message: ゲームのデータが壊れているため、始められません。");
    const std::size_t shown = log.find(box);
    ASSERT_NE(shown, std::string::npos) << log;
    EXPECT_NE(log.find(reason, shown), std::string::npos) << log;
    EXPECT_NE(log.find(tove_testing::U8(u8"ゲームを入れ直してください。 -> 1"), shown), std::string::npos) << log;
  }
}

// The count raised with all its entries intact, by a few entries, by many
// that still lie inside the archive, or far past its end: the entries end
// where the members' bytes begin, so every definition file is read and the
// game plays as usual, up to the first quest's first floor (which needs the
// classes and the quests), and ends with 0.
TEST_F(DamagedDataRun, AnArchiveWhoseCountAloneIsWrongPlays) {
  const std::vector<char> whole = Archive();
  ASSERT_GT(whole.size(), 1000u);
  for (const tove_testing::RaisedCount& c : tove_testing::RaisedCounts(std::string(whole.begin(), whole.end()))) {
    SCOPED_TRACE(c.what);
    LinkDataButTheDefinitions();
    PutArchive(std::vector<char>(c.archive.begin(), c.archive.end()));
    fs::remove(dir_ / "floor.ppm");
    std::string log;
    ASSERT_EQ(Run("click:1", FirstQuestFloor() + Shot(1800, "floor") + "1810:close", &log, kNameDialogs), 0) << log;
    EXPECT_EQ(log.find("LoadRuleDefinitions"), std::string::npos) << log;
    const Picture floor = Capture("floor"), cockpit = Data(u8"battle/Cockpit.bmp");
    const std::vector<bool> mask = PlayScreenMask();
    EXPECT_EQ(Differences(floor, cockpit, &mask), 0);
    EXPECT_GT(Changed(floor, cockpit, Rect{5, 5, 185, 185}), 180 * 180 / 2);
  }
}

}  // namespace
