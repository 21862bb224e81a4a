// Start-up loading of every definition file from a game folder.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "game/rules/DungeonClass.h"
#include "game/rules/DungeonEnemy.h"
#include "game/rules/DungeonItem.h"
#include "game/rules/QuestDefinition.h"
#include "game/rules/RuleDefinitions.h"
#include "testing/TempGameFolder.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/File.h"

namespace {

class RuleDefinitionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.MakeFolder("data/define");
    folder_.Enter();
  }
  void TearDown() override {
    ClearItemTable();
    ClassRegistry.clear();
    EnemyRegistry.clear();
    QuestList.clear();
    NetQuestList.clear();
    folder_.Leave();
  }
  void Write(const std::string& name, const std::string& bytes) {
    folder_.Write("data/define/" + name, bytes);
  }

  tove_testing::TempGameFolder folder_{"rules-defs"};
};

TEST_F(RuleDefinitionsTest, LoadsEveryFileIntoItsRegistry) {
  Write("enemy.txt", "name=スライム\nhp=30\nexp=2\nria=5\nimg1=s.bmp\ncom1=通常攻撃\n");
  Write("class.txt", "クラス名=BERSERK\nボーナス=1,2,3,4,5,6\n");
  Write("item1.txt", "name=剣\npow=1\nria=10\nkind=刀\n");
  Write("quest.txt", "name=Q\nnormal=m\nlevel=2\n");
  // netquest.txt missing: its list stays empty, without a message.
  NetQuestList.push_back(QuestDefinition());

  LoadRuleDefinitions();
  ASSERT_NE(FindEnemy("スライム").Get(), nullptr);
  EXPECT_EQ(FindEnemy("スライム").Get()->getRia(), 5);
  EXPECT_EQ(FindClass("BERSERK").Get()->getGrowth(5), 6);
  EXPECT_EQ(FindItem("剣").registrationNumber, 1);
  ASSERT_EQ(QuestList.size(), 1u);
  EXPECT_EQ(QuestList[0].level, 2);
  EXPECT_TRUE(NetQuestList.empty());
}

TEST_F(RuleDefinitionsTest, MissingFilesGiveEmptyTexts) {
  EXPECT_EQ(ReadDefinitionText("data/define/none.txt"), "");
  Write("class.txt", "クラス名=A\n");
  EXPECT_EQ(ReadDefinitionText("data/define/class.txt"), "クラス名=A\n");
  LoadRuleDefinitions();
  EXPECT_TRUE(EnemyRegistry.empty());
  EXPECT_TRUE(ClassRegistry.empty()) << "a block without ボーナス is dropped";
  EXPECT_TRUE(ItemTable.empty());
  EXPECT_TRUE(QuestList.empty());
}

// The definitions packed as the game ships them, in data/define.dat: a
// sound archive loads whole (a file it lacks is only missing), a cut or
// overwritten one is a fault naming each file it spoils and the reason,
// and each file it lacks (netquest.txt): a table whose entries point past
// the end is damaged and cannot vouch for what it does not list.
TEST_F(RuleDefinitionsTest, DamagedArchivesAreFaultsAndMissingFilesAreNot) {
  std::vector<tove_pack::Member> members = {
      {"enemy.txt", {}}, {"class.txt", {}}, {"item1.txt", {}}, {"quest.txt", {}}};
  const std::string texts[] = {"name=スライム\nhp=30\nexp=2\nria=5\nimg1=s.bmp\ncom1=通常攻撃\n",
                               "クラス名=BERSERK\nボーナス=1,2,3,4,5,6\n", "name=剣\npow=1\nria=10\nkind=刀\n",
                               "name=Q\nnormal=m\nlevel=2\n"};
  for (std::size_t i = 0; i < members.size(); ++i) members[i].bytes.assign(texts[i].begin(), texts[i].end());
  std::vector<BYTE> archive;
  ASSERT_EQ(tove_pack::PackArchive(members, false, archive), 0);
  const std::string whole(archive.begin(), archive.end());

  // netquest.txt is in no archive: missing, no fault.
  folder_.Write("data/define.dat", whole);
  std::vector<std::string> faults;
  EXPECT_TRUE(LoadRuleDefinitions(&faults));
  EXPECT_TRUE(faults.empty());
  EXPECT_EQ(FindEnemy("スライム").Get()->getRia(), 5);
  EXPECT_EQ(QuestList.size(), 1u);

  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> faults;
  } cases[] = {
      // The table, enemy.txt and class.txt are whole; the members the cut
      // goes through or leaves out are not.
      {"cut in item1.txt", whole.substr(0, whole.size() - texts[3].size() - 2),
       {"data/define/item1.txt: data/define.datが壊れている (item1.txtが途中で切れている)",
        "data/define/quest.txt: data/define.datが壊れている (quest.txtが途中で切れている)",
        "data/define/netquest.txt: data/define.datが壊れている (3番目の項目がアーカイブに収まらない)"}},
      {"cut in class.txt", whole.substr(0, 12 + 4 * 40 + texts[0].size() + 3),
       {"data/define/class.txt: data/define.datが壊れている (class.txtが途中で切れている)",
        "data/define/item1.txt: data/define.datが壊れている (item1.txtが途中で切れている)",
        "data/define/quest.txt: data/define.datが壊れている (quest.txtが途中で切れている)",
        "data/define/netquest.txt: data/define.datが壊れている (2番目の項目がアーカイブに収まらない)"}},
      // enemy.txt's entry is whole (its bytes are not), the others are lost.
      {"cut in its table", whole.substr(0, 60),
       {"data/define/enemy.txt: data/define.datが壊れている (enemy.txtが途中で切れている)",
        "data/define/class.txt: data/define.datが壊れている (項目表が途中で切れている)",
        "data/define/item1.txt: data/define.datが壊れている (項目表が途中で切れている)",
        "data/define/quest.txt: data/define.datが壊れている (項目表が途中で切れている)",
        "data/define/netquest.txt: data/define.datが壊れている (項目表が途中で切れている)"}},
      {"overwritten", std::string(whole.size(), 'x'),
       {"data/define/enemy.txt: data/define.datが壊れている (アーカイブの印がない)",
        "data/define/class.txt: data/define.datが壊れている (アーカイブの印がない)",
        "data/define/item1.txt: data/define.datが壊れている (アーカイブの印がない)",
        "data/define/quest.txt: data/define.datが壊れている (アーカイブの印がない)",
        "data/define/netquest.txt: data/define.datが壊れている (アーカイブの印がない)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.Write("data/define.dat", c.bytes);
    faults.clear();
    Err.OutString("");
    EXPECT_FALSE(LoadRuleDefinitions(&faults));
    EXPECT_EQ(faults, c.faults);
    // Each is logged as it is met, the last one last.
    EXPECT_EQ(Err.GetLastMessage(), "LoadRuleDefinitions " + c.faults.back().substr(0, c.faults.back().find(':')) +
                                        c.faults.back().substr(c.faults.back().find(':')));
  }
}

}  // namespace
