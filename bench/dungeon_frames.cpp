// The dungeon on the generated data's pictures, headless: renderView with
// all fifteen wall picture sets on a floor where every cell has four walls
// and a floor mark (every face of the view is drawn); loadMap of that
// floor; and one whole dungeon frame of the real loop (the view's
// cross-fade, cockpit, caption, view, status panel, states, help line,
// doubling to 640x480 and present on the test display), idle and while
// walking (a new view and a fade step every frame), beside a plain memcpy
// of a 640x480 picture in the same run.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "game/flow/DungeonMain.h"
#include "game/flow/StateStack.h"
#include "platform/video/Video.h"
#include "platform/video/testing/TestDisplay.h"
#include "testing/TempGameFolder.h"
#include "toveSDK/frame/AppBase.h"

namespace {

const char* const kWalls[15] = {"bars",  "brick",       "brick_torch", "door_iron", "door_wood",
                                "granite", "granite_ivy", "pillar",      "pillar_brick", "pillar_dark",
                                "stone", "stone_moss",  "temple",      "temple_relief", "wood"};

// A 9 x 9 floor: four walls of kinds 1-15 round every cell, an event
// number in every cell, all fifteen sets, both extensions and a mark.
std::string FloorText() {
  std::string text = "Size=9,9\nMapName=ベンチマークの回廊\nStartPos=4,4,0\n";
  char line[96];
  for (int i = 0; i < 15; ++i) {
    std::snprintf(line, sizeof line, "Wall%02d=data/dungeon/%s.bmp\n", i, kWalls[i]);
    text += line;
  }
  text += "Wall15=data/dungeon/pillar.bmp\nBackPic=data/dungeon/back_cave.bmp\nSpecialFloor=data/dungeon/mark_blue.bmp\n";
  text += "[MapData]\n";
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) {
      std::uint32_t cell = static_cast<std::uint32_t>(1 + (x + y) % 9) << 16;
      for (int side = 0; side < 4; ++side) cell |= static_cast<std::uint32_t>(1 + (x + 2 * y + side) % 15) << (4 * side);
      std::snprintf(line, sizeof line, "%08X", cell);
      text += line;
    }
    text += "\n";
  }
  return text;
}

// Headless, in a folder of its own whose "data" is the generated data
// folder, with the floor beside it; 16-bit display as the game's.
bool Prepare(benchmark::State& state) {
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (std::getenv("SDL_AUDIODRIVER") == nullptr) setenv("SDL_AUDIODRIVER", "dummy", 1);
  static tove_testing::TempGameFolder folder("tove-bench-dungeon");
  static const bool ready = [] {
    if (symlink(TOVE_GAMEDATA_DIR "/data", (folder / "data").c_str()) != 0) return false;
    folder.Write("floor15.map", FloorText());
    folder.Enter();
    return true;
  }();
  if (!ready) {
    state.SkipWithError("no generated data folder");
    return false;
  }
  VideoSetDisplayFormat(VideoDisplayFormat::RGB565);
  return true;
}

// An application whose window closes after a number of pumps (-1 never);
// with `turning` set, its first pump puts a turning state on the main
// object's stack (after the loop's own set-up emptied it).
struct BenchApp : CAppBase {
  int pumpsLeft = -1;
  CDungeonMain* turning = nullptr;
  bool IsThreadExecute() override;
};

// A main object in the 640x480 window on the benchmark floor with a party
// of four, frames unpaced, sound off, presents going to the test display.
struct Dungeon {
  CTestDisplay display;
  BenchApp app;
  CDungeonMain* main = nullptr;
  bool loaded = false;
  Dungeon() {
    CAppManager::Add(&app);
    main = new CDungeonMain;
    main->m_app = &app;
    main->m_soundMode = 2;
    main->m_displayMode = 1;
    main->applyScreenMode();
    main->getFrameRateKeeper()->SetFPS(0);
    main->beginPlay();
    for (int i = 0; i < 4; ++i) {
      main->m_characters.push_back(Count_Ptr<CDungeonCharacter>(new CDungeonCharacter(true)));
      main->m_party.push_back(i);
    }
    loaded = main->loadMap("floor15.map");
  }
  ~Dungeon() {
    delete main;
    CAppManager::Remove(&app);
  }
};

void BM_RenderView(benchmark::State& state) {
  if (!Prepare(state)) return;
  Dungeon d;
  if (!d.loaded) return state.SkipWithError("floor not loaded");
  for (auto _ : state) {
    d.main->renderView();
    d.main->m_direction = (d.main->m_direction + 1) & 3;
  }
}
BENCHMARK(BM_RenderView)->Unit(benchmark::kMicrosecond);

void BM_LoadMap15WallSets(benchmark::State& state) {
  if (!Prepare(state)) return;
  Dungeon d;
  for (auto _ : state) {
    if (!d.main->loadMap("floor15.map")) return state.SkipWithError("floor not loaded");
  }
}
BENCHMARK(BM_LoadMap15WallSets)->Unit(benchmark::kMillisecond);

// Walking: turns every frame, as the walking state does on a turn key, and
// starts the view's cross-fade again, so every frame draws a new view and
// a fade level.
class TurningState : public CDungeonStateBase {
 public:
  int update() override {
    CDungeonMain& m = *mainObject;
    m.m_direction = (m.m_direction + 1) & 3;
    m.renderView();
    m.m_viewFadeCounter = 1;
    m.m_lastFadeLevel = -1;
    return 0;
  }
};

bool BenchApp::IsThreadExecute() {
  if (turning != nullptr) {
    turning->pushState(Count_Ptr<CDungeonStateBase>(new TurningState));
    turning = nullptr;
  }
  if (pumpsLeft == 0) return false;
  if (pumpsLeft > 0) --pumpsLeft;
  return true;
}

// 120 frames of the real dungeon loop per iteration (the first ones hold
// and fade in); per_frame is the processor time of one frame.
void BM_DungeonFrame(benchmark::State& state) {
  if (!Prepare(state)) return;
  Dungeon d;
  if (!d.loaded) return state.SkipWithError("floor not loaded");
  constexpr int kFrames = 120;
  const int presents = d.display.Presents();
  for (auto _ : state) {
    d.app.pumpsLeft = kFrames;
    if (state.range(0) == 1) d.app.turning = d.main;
    d.main->runDungeon();
  }
  if (d.display.Presents() - presents < static_cast<int>(state.iterations()) * kFrames)
    state.SkipWithError("frames were not presented");
  const double frames = static_cast<double>(state.iterations()) * kFrames;
  state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["target"] = 1e-3;
}
BENCHMARK(BM_DungeonFrame)->Arg(0)->Arg(1)->ArgName("walking")->Unit(benchmark::kMillisecond);

// What the frame's end alone costs on the same display (doubling, present,
// no frame wait): the part of a dungeon frame that is not the dungeon's.
void BM_FrameEndOnly(benchmark::State& state) {
  if (!Prepare(state)) return;
  Dungeon d;
  for (auto _ : state) d.main->endFrame();
}
BENCHMARK(BM_FrameEndOnly)->Unit(benchmark::kMicrosecond);

void BM_PeerMemcpy640x480(benchmark::State& state) {
  const size_t size = static_cast<size_t>(640) * 480 * 2;
  std::vector<unsigned char> from(size, 0x5A), to(size);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), size);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_PeerMemcpy640x480)->Unit(benchmark::kMicrosecond);

}  // namespace
