// A battle the game makes: the main object as its host, the battle screen
// drawing on the game's back plane, the command window asking the member,
// and the dungeon view put back when the battle is over.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "game/battle/DungeonBattle.h"
#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/DungeonSelect.h"
#include "game/flow/tests/GameTestKit.h"
#include "platform/image/BmpImage.h"

namespace {

constexpr COLORREF kView = RGB(10, 120, 200);

TEST(GameBattle, CreateBattleDrawsOnTheGameScreenAsksInTheWindowAndPutsTheViewBack) {
  tove_game_test::RunWithMain<CDungeonMain>(
      VideoDisplayFormat::XRGB8888, [](tove_game_test::ScriptedApp&, CDungeonMain& game, CManualTimeSource&) {
        // A 20 x 10 enemy of one colour.
        std::vector<std::uint32_t> px(20 * 10, 0x00C08040);
        std::vector<std::uint8_t> bmp = BmpEncode24(20, 10, px.data());
        std::FILE* f = std::fopen("enemy.bmp", "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bmp.data(), 1, bmp.size(), f);
        std::fclose(f);

        game.applyScreenMode();
        game.m_input.Set(new CDungeonInput(&game));
        game.beginPlay();
        game.m_playScreen->viewPicture.SetFillColor(kView);
        game.m_playScreen->viewPicture.Clear();
        Count_Ptr<CDungeonCharacter> member(new CDungeonCharacter(false));
        member->setName("アリス");
        member->setHpMaxBase(100);
        member->setHp(100);
        game.m_characters.push_back(member);
        game.m_party.push_back(0);
        Count_Ptr<CDungeonEnemy> enemy(new CDungeonEnemy());
        enemy->setName("スライム");
        enemy->setImage(0, "enemy.bmp");
        enemy->setHpMaxBase(10);
        enemy->setHp(10);

        Count_Ptr<CDungeonBattle> battle = game.createBattle(enemy);
        EXPECT_EQ(battle->enemyX, (180 - 20) / 2 + 5);
        EXPECT_EQ(battle->enemyY, (180 - 10) / 2 + 5);
        game.m_frameMs = 50;
        CFastPlane* back = game.getBackPlane();
        int frames = 0;
        for (; frames < 200 && battle->phase != 2; ++frames) {
          back->Clear();
          ASSERT_EQ(battle->update(), 0);
        }
        ASSERT_EQ(battle->phase, 2);
        EXPECT_EQ(back->GetPixel(battle->enemyX + 10, battle->enemyY + 5) & 0xFFFFFF, RGB(0xC0, 0x80, 0x40));

        // Member 1's turn: the command window opens right of the view.
        battle->update();
        CDungeonSelect::updateAll(&game);
        ASSERT_EQ(CDungeonSelect::liveList().size(), 1u);
        const CDungeonSelect* menu = CDungeonSelect::liveList()[0];
        EXPECT_TRUE(menu->active);
        EXPECT_EQ(menu->x + menu->minWidth, 183);
        EXPECT_EQ(menu->labels[0][1], "通常攻撃");
        EXPECT_EQ(game.m_highlightSlot, 0);

        // The view changes during the battle; its end puts it back.
        game.m_playScreen->viewPicture.SetFillColor(RGB(0, 0, 0));
        game.m_playScreen->viewPicture.Clear();
        battle = Count_Ptr<CDungeonBattle>();
        EXPECT_EQ(game.m_playScreen->viewPicture.GetPixel(90, 90) & 0xFFFFFF, kView);
        EXPECT_TRUE(CDungeonSelect::liveList().empty());
        EXPECT_EQ(game.m_highlightSlot, -1);
      });
}

}  // namespace
