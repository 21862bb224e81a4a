// The dungeon loop on a floor of the generated data folder with a party of
// one: the presented frame, once the view has faded in, shows the wall the
// party faces and the cockpit around the view, compared with the data
// files' own pixels as ImageMagick reads them (never with pixels the game
// made).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "game/flow/DungeonMain.h"
#include "game/flow/tests/GameTestKit.h"
#include "testing/ImageMagick.h"
#include "testing/TempGameFolder.h"

namespace {

TEST(DungeonFloorRun, AGeneratedFloorShowsTheFacedWallInTheViewInsideTheCockpit) {
  if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick convert is not installed";
  tove_testing::TempGameFolder dumps("tove-floor-dump");
  tove_game_test::RunWithMain<CDungeonMain>(
      VideoDisplayFormat::XRGB8888, [&](tove_game_test::ScriptedApp& app, CDungeonMain& game, CManualTimeSource& clock) {
        ASSERT_EQ(symlink(TOVE_GAMEDATA_DIR "/data", "data"), 0);
        game.m_soundMode = 2;
        game.applyScreenMode();
        game.getFrameRateKeeper()->SetFPS(0);
        game.beginPlay();
        game.m_characters.push_back(Count_Ptr<CDungeonCharacter>(new CDungeonCharacter(true)));
        game.m_party.push_back(0);
        ASSERT_TRUE(game.loadMap("data/map/b1.map"));

        // The first cell, row by row, with a wall that has a picture on
        // some side: the party stands there facing it.
        std::string wallFile;
        for (int y = 0; y < game.m_map.getHeight() && wallFile.empty(); ++y)
          for (int x = 0; x < game.m_map.getWidth() && wallFile.empty(); ++x)
            for (int d = 0; d < 4 && wallFile.empty(); ++d) {
              const int kind = game.m_map.getWall(x, y, d);
              if (kind < 1 || kind > 15 || game.m_map.GetWallName(kind - 1).empty()) continue;
              wallFile = game.m_map.GetWallName(kind - 1);
              game.m_x = x;
              game.m_y = y;
              game.m_direction = d;
            }
        ASSERT_FALSE(wallFile.empty());

        std::vector<std::uint32_t> shown;
        int w = 0, h = 0, frame = 0;
        app.onPump = [&](int) {
          // Two hold frames and the 200 ms fade at 50 ms a frame: the view
          // is whole from the fifth frame on.
          if (frame == 7) {
            EXPECT_TRUE(tove_game_test::ReadPresented(&shown, &w, &h));
            game.m_mapName = "街";
          }
          ++frame;
          clock.Advance(50);
          return frame < 20;
        };
        EXPECT_EQ(game.runDungeon(), 1);
        ASSERT_EQ(w, 320);
        ASSERT_EQ(h, 240);
        auto at = [&](int x, int y) { return shown[static_cast<size_t>(y) * w + x] & 0xFFFFFF; };

        // The wall picture (130 square: the nearest face shows it unscaled)
        // at (30, 30); its black pixels are holes.
        const std::vector<std::uint32_t> wall = imagemagick::Dump(std::string(TOVE_GAMEDATA_DIR "/") + wallFile, false, dumps);
        ASSERT_EQ(wall.size(), 130u * 130u) << wallFile;
        int wrong = 0, compared = 0;
        for (int y = 0; y < 130; ++y)
          for (int x = 0; x < 130; ++x) {
            const std::uint32_t p = wall[static_cast<size_t>(y) * 130 + x];
            if (p == 0) continue;
            ++compared;
            if (at(30 + x, 30 + y) != p && ++wrong <= 3)
              ADD_FAILURE() << wallFile << " (" << x << ", " << y << ") " << std::hex << at(30 + x, 30 + y) << " expected " << p;
          }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(compared, 130 * 100);

        // The cockpit around the view: above it, and below it left of the
        // caption (the help line is empty).
        const std::vector<std::uint32_t> cockpit = imagemagick::Dump(TOVE_GAMEDATA_DIR "/data/battle/Cockpit.bmp", false, dumps);
        ASSERT_EQ(cockpit.size(), 320u * 240u);
        wrong = 0;
        for (int y = 0; y < 240; ++y)
          for (int x = 0; x < 186; ++x) {
            if (y >= 5 && y < 186) continue;
            wrong += at(x, y) != cockpit[static_cast<size_t>(y) * 320 + x];
          }
        EXPECT_EQ(wrong, 0);
      });
}

}  // namespace
