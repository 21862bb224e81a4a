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

}  // namespace
