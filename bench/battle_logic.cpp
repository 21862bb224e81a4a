// Headless battles: a whole battle of two members against one enemy, rules
// and message playback only (no screen), seeded per iteration, beside the
// peer of the same number of plain draws from the game's generator (what
// the battle's randomness alone costs).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/battle/HeadlessBattle.h"
#include "game/rules/RulesRandom.h"
#include "toveSDK/frame/Rand.h"

namespace {

struct BattleWorld {
  Count_Ptr<CDungeonEnemy> enemy{new CDungeonEnemy()};
  std::vector<std::unique_ptr<CDungeonCharacter>> members;

  BattleWorld() {
    enemy->setName("オーク");
    enemy->setHpMaxBase(400);
    enemy->setHp(400);
    const int enemyStats[6] = {45, 12, 15, 0, 0, 5};
    for (int j = 0; j < 6; ++j) enemy->setStatus(j, enemyStats[j]);
    enemy->setExp(120);
    enemy->addAction(GetCommandById(kCommandIdNormalAttack));
    for (int i = 0; i < 2; ++i) {
      auto c = std::make_unique<CDungeonCharacter>(false);
      c->setName(i == 0 ? "アリス" : "ボブ");
      c->setCommand(0, 901);
      const int stats[6] = {45 + 5 * i, 15, 20 - 4 * i, 30, 30, 8};
      for (int j = 0; j < 6; ++j) c->setStatus(j, stats[j]);
      members.push_back(std::move(c));
    }
  }

  // Restores the party and plays one battle; the number of draws it made.
  long play(CRand& generator) {
    long draws = 0;
    SetRulesRandom([&](unsigned n) {
      ++draws;
      return static_cast<unsigned>(generator.Get() % n);
    });
    CHeadlessBattleHost host;
    host.frameMs = 16;
    for (auto& c : members) {
      c->setLevel(5);
      c->setExp(0);
      c->setHpMaxBase(150);
      c->setHp(150);
      c->setCpMaxBase(40);
      c->setCp(40);
      host.party.push_back(c.get());
    }
    CAutoCommandInput input;
    CDungeonBattle battle(enemy, &host, &input);
    benchmark::DoNotOptimize(RunBattle(battle, host));
    SetRulesRandom(nullptr);
    return draws;
  }
};

void BM_Battle_Headless(benchmark::State& state) {
  BattleWorld world;
  DWORD seed = 1;
  long draws = 0;
  for (auto _ : state) {
    CRand generator(seed++);
    draws += world.play(generator);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["draws/battle"] = static_cast<double>(draws) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Battle_Headless);

// The peer: as many generator draws (modulo a small n) as one battle makes.
void BM_Peer_PlainDraws(benchmark::State& state) {
  BattleWorld world;
  CRand probe(1);
  const long perBattle = world.play(probe);
  DWORD seed = 1;
  for (auto _ : state) {
    CRand generator(seed++);
    unsigned sum = 0;
    for (long i = 0; i < perBattle; ++i) sum += generator.Get() % 100;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["draws/battle"] = static_cast<double>(perBattle);
}
BENCHMARK(BM_Peer_PlainDraws);

}  // namespace
