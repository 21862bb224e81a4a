// Battle frames on a 320x240 RGB565 picture with the game's battle screen
// and the generated data: for each effect family its heaviest numbers, one
// whole frame each (the picture under the battle copied in, the effect at a
// point of its run that draws the most, three window lines), beside a plain
// copy of the same picture (the least any frame costs) and memcpy of its
// bytes. Target: under 2 ms a frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "game/battle/screen/BattleScreen.h"
#include "game/battle/screen/tests/BattleScreenScene.h"
#include "game/rules/RulesRandom.h"
#include "testing/BoundDisplay.h"
#include "testing/TempGameFolder.h"
#include "toveSDK/frame/Rand.h"

namespace {

// The display, the data folder and the battle scene against an enemy
// picture of the data, made once.
struct World {
  tove_testing::TempGameFolder folder{"tove-bench-battle-screen"};
  std::unique_ptr<tove_testing::BoundDisplay> display;
  CFastPlane under;  // what the frame starts from
  BattleScreenScene scene;
  CBattleScreen* screen = nullptr;
  CRand generator{1};
  bool ready = false;

  World() {
    if (symlink(TOVE_GAMEDATA_DIR "/data", (folder / "data").c_str()) != 0) return;
    folder.Enter();
    display = std::make_unique<tove_testing::BoundDisplay>(VideoDisplayFormat::RGB565);
    under.CreateSurface(320, 240, false);
    under.SetFillColor(RGB(56, 64, 80));
    under.Clear();
    if (!scene.makeAnimations("data/battle/blueslash2.bmp", "data/battle/orangeslash2.bmp")) return;
    SetRulesRandom([this](unsigned n) { return static_cast<unsigned>(generator.Get() % n); });
    scene.cast("アリス", "キメラ", "data/battle/enemy/chimera.bmp");
    scene.build(display->Draw().GetSecondary(), &display->Draw());
    screen = scene.screen.get();
    screen->layoutEntry("アリスの攻撃！", 4, "");
    screen->layoutEntry("キメラに120のダメージ！", 0, "アリスの攻撃！");
    screen->layoutEntry("キメラは眠ってしまった！", 0, "アリスの攻撃！");
    ready = true;
  }
};

World& W() {
  static World world;
  return world;
}

// One whole frame of effect e, its time stepping through the run so every
// part of it (starts, parts, fades, blinks) is met.
void Frame(benchmark::State& state) {
  World& w = W();
  if (!w.ready) {
    state.SkipWithError("no generated data folder");
    return;
  }
  const int e = static_cast<int>(state.range(0));
  const int d = BattleEffectDuration(e);
  CFastPlane* back = w.display->Draw().GetSecondary();
  int t = 0;
  for (auto _ : state) {
    back->Copy(&w.under, 0, 0);
    w.screen->drawEffect(e, t, d, t == 0);
    w.screen->drawLines();
    t += 16;
    if (t >= d) t = 0;
  }
}

// Families: the enemy drawn otherwise, whole-picture colour, tints and
// hits, slashes, bursts, showers and rains, impacts.
BENCHMARK(Frame)->ArgName("effect")->Arg(2)->Arg(4)->Arg(12)->Arg(110)->Unit(benchmark::kMicrosecond);
BENCHMARK(Frame)->ArgName("effect")->Arg(16)->Arg(30)->Arg(31)->Arg(33)->Unit(benchmark::kMicrosecond);
BENCHMARK(Frame)->ArgName("effect")->Arg(51)->Arg(56)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(Frame)->ArgName("effect")->Arg(7)->Arg(11)->Unit(benchmark::kMicrosecond);
BENCHMARK(Frame)->ArgName("effect")->Arg(8)->Arg(9)->Unit(benchmark::kMicrosecond);
BENCHMARK(Frame)->ArgName("effect")->Arg(200)->Arg(309)->Unit(benchmark::kMicrosecond);
BENCHMARK(Frame)->ArgName("effect")->Arg(201)->Arg(204)->Unit(benchmark::kMicrosecond);

// A caption zooming in: its echo and its stretched copy blended.
void Caption(benchmark::State& state) {
  World& w = W();
  if (!w.ready) {
    state.SkipWithError("no generated data folder");
    return;
  }
  w.screen->layoutEntry("ファイアテンペスト", 1, "");
  CFastPlane* back = w.display->Draw().GetSecondary();
  int t = 0;
  for (auto _ : state) {
    back->Copy(&w.under, 0, 0);
    w.screen->drawEnemy();
    w.screen->drawCaption(t, 750);
    t = (t + 16) % 650;
  }
}
BENCHMARK(Caption)->Unit(benchmark::kMicrosecond);

void Peer_PlainCopy(benchmark::State& state) {
  World& w = W();
  if (!w.ready) {
    state.SkipWithError("no generated data folder");
    return;
  }
  CFastPlane* back = w.display->Draw().GetSecondary();
  for (auto _ : state) benchmark::DoNotOptimize(back->Copy(&w.under, 0, 0));
}
BENCHMARK(Peer_PlainCopy)->Unit(benchmark::kMicrosecond);

void Peer_MemcpyFrame(benchmark::State& state) {
  std::vector<unsigned char> a(320 * 240 * 2, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(Peer_MemcpyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
