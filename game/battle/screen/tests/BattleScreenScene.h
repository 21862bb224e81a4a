// One battle on the battle screen, set up the way the screen's tests and its
// benchmark both draw it: the two slash animations (250 ms each) and the
// impact animation (15 frames from size 30 to 100) that the main object
// holds in the game, a host with one party member and a 16 ms frame, the
// enemy with its picture path 0, and the screen and the battle made over a
// back plane of the caller's. The caller enters the data folder first.
//
//   BattleScreenScene scene;
//   scene.makeAnimations("data/battle/slash.bmp", "data/battle/slash.bmp");
//   scene.cast("アリス", "スライム", "data/enemy.bmp");
//   scene.build(&back, &display.Draw());
#pragma once

#include <memory>
#include <string>

#include "game/battle/DungeonBattle.h"
#include "game/battle/HeadlessBattle.h"
#include "game/battle/screen/BattleScreen.h"

struct BattleScreenScene {
  CSlashMake slashes[2];
  CImpactDiffusionMake impact;
  CHeadlessBattleHost host;
  std::unique_ptr<CDungeonCharacter> member;
  Count_Ptr<CDungeonEnemy> enemy{new CDungeonEnemy()};
  std::unique_ptr<CBattleScreen> screen;
  std::unique_ptr<CDungeonBattle> battle;

  // The animations the main object would hold; false when a slash picture
  // cannot be loaded.
  bool makeAnimations(const char* firstSlash, const char* secondSlash) {
    const char* const pictures[2] = {firstSlash, secondSlash};
    for (int i = 0; i < 2; ++i) {
      slashes[i].SetDuration(250);
      if (!slashes[i].Make(pictures[i])) return false;
    }
    impact.Make(15, 30, 100, true);
    return true;
  }

  // The party of one (HP 100) and the enemy (HP 50) with its picture.
  void cast(const std::string& memberName, const std::string& enemyName, const std::string& enemyImage) {
    member = std::make_unique<CDungeonCharacter>(false);
    member->setName(memberName);
    member->setHpMaxBase(100);
    member->setHp(100);
    host.party.assign(1, member.get());
    host.frameMs = 16;
    enemy->setName(enemyName);
    enemy->setImage(0, enemyImage);
    enemy->setHpMaxBase(50);
    enemy->setHp(50);
  }

  // A fresh screen over `back` and a fresh battle against the enemy, the
  // screen attached to it. `draw` may be null (no screen shake).
  void build(CFastPlane* back, CFastDraw* draw) {
    battle.reset();
    screen.reset();
    BattleScreenSetup setup;
    setup.back = back;
    setup.draw = draw;
    setup.host = &host;
    setup.slashes[0] = &slashes[0];
    setup.slashes[1] = &slashes[1];
    setup.impact = &impact;
    screen = std::make_unique<CBattleScreen>(setup, enemy->getImage(0));
    battle = std::make_unique<CDungeonBattle>(enemy, &host, nullptr, screen.get());
    screen->attach(battle.get());
  }
};
