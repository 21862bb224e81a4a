// The battle tests' world: a party made in code, an enemy made in code, the
// headless host, and scripted random numbers through the rules' random seam
// (each draw gives the next scripted result and records its n).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/battle/DungeonBattle.h"
#include "game/battle/HeadlessBattle.h"
#include "game/rules/RulesRandom.h"
#include "game/rules/testing/ScriptedRulesRandom.h"

// Scripted draws; after them every draw gives `fallback` (10 unless
// given). 10 keeps the spread at 100 percent (Random(21) = 10), misses every
// luck test of a battler with luck 10 or less, and makes the initiative
// factor 85 percent.
using Dice = ScriptedRulesRandom;

// A member's choices, in order, for the phase machine tests.
class ScriptedInput : public IBattleCommandInput {
 public:
  struct Choice {
    int command;
    int target;
  };
  std::deque<Choice> choices;
  std::deque<int> sealChoices;
  std::vector<int> opened;  // members whose menu opened
  int sealOpenedFor = 0, sealNewCommand = 0;

  void open(CDungeonBattle&, int member) override { opened.push_back(member); }
  int poll(CDungeonBattle& battle, int member) override {
    if (choices.empty()) return kCommandIdGuard;
    const Choice c = choices.front();
    choices.pop_front();
    battle.memberTarget[member] = c.target;
    return c.command;
  }
  void openSeal(CDungeonBattle&, int member, int newCommand) override {
    sealOpenedFor = member;
    sealNewCommand = newCommand;
  }
  int pollSeal(CDungeonBattle&, int) override {
    if (sealChoices.empty()) return -2;
    const int v = sealChoices.front();
    sealChoices.pop_front();
    return v;
  }
};

class BattleTest : public ::testing::Test {
 protected:
  // Every command by id; the table builds itself on its first lookup.
  static const std::map<int32_t, std::string>& CommandTable() {
    GetCommandById(kCommandIdNormalAttack);
    return CommandNamesById;
  }

  // A member with the given HP (current = maximum) and stats, luck 0.
  CDungeonCharacter& addMember(const std::string& name, int hp, int attack = 50, int defence = 20, int agility = 20,
                               int light = 30, int dark = 30) {
    auto c = std::make_unique<CDungeonCharacter>(false);
    c->setName(name);
    c->setHpMaxBase(hp);
    c->setHp(hp);
    c->setCpMaxBase(100);
    c->setCp(100);
    const int stats[6] = {attack, defence, agility, light, dark, 0};
    for (int j = 0; j < 6; ++j) c->setStatus(j, stats[j]);
    members.push_back(std::move(c));
    host.party.push_back(members.back().get());
    return *members.back();
  }

  CDungeonEnemy& makeEnemy(const std::string& name, int hp, int attack = 40, int defence = 10, int agility = 10) {
    enemyTemplate = Count_Ptr<CDungeonEnemy>(new CDungeonEnemy());
    enemyTemplate->setName(name);
    enemyTemplate->setHpMaxBase(hp);
    enemyTemplate->setHp(hp);
    const int stats[6] = {attack, defence, agility, 0, 0, 0};
    for (int j = 0; j < 6; ++j) enemyTemplate->setStatus(j, stats[j]);
    return *enemyTemplate;
  }

  // The battle over the party and enemy made so far (a default enemy when
  // none was made).
  CDungeonBattle& start(IBattleCommandInput* commandInput = nullptr) {
    if (enemyTemplate.isNull()) makeEnemy("スライム", 1000);
    battle = std::make_unique<CDungeonBattle>(enemyTemplate, &host, commandInput != nullptr ? commandInput : &input,
                                              &screen);
    return *battle;
  }

  // Texts of the shown entries (modes 0, 1, 4) of the queue.
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const BattleMessage& m : battle->messages)
      if (m.mode == 0 || m.mode == 1 || m.mode == 4) out.push_back(m.text);
    return out;
  }
  bool saw(const std::string& text) const {
    const auto s = shown();
    return std::find(s.begin(), s.end(), text) != s.end();
  }

  // Plays the battle through one whole turn as the game does, frame by
  // frame: the enemy's choice, the members' input (from `input`), the turn
  // start, every action, the turn end. Returns the texts the playback
  // showed during that turn, in order. A battle still appearing or ending
  // its previous turn is first played up to the turn's beginning.
  std::vector<std::string> playTurn(int maxFrames = 100000) {
    int frames = 0;
    auto step = [&] { return ++frames <= maxFrames && battle->update() == 0; };
    while (battle->phase != 0)
      if (!step()) return {};
    const size_t from = screen.lines.size();
    do {
      if (!step()) break;
    } while (battle->phase != 0);
    std::vector<std::string> out;
    for (size_t i = from; i < screen.lines.size(); ++i) out.push_back(screen.lines[i].text);
    return out;
  }

  CHeadlessBattleHost host;
  ScriptedInput input;
  CBattleLogScreen screen;
  std::vector<std::unique_ptr<CDungeonCharacter>> members;
  Count_Ptr<CDungeonEnemy> enemyTemplate;
  std::unique_ptr<CDungeonBattle> battle;
};
