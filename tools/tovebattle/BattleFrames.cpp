/*
 * Plays a battle on a 320 x 240 picture of its own and saves chosen frames as BMP files. open()
 * has to come first: it makes the display and the animations whose addresses makeScreen() hands to
 * the battle screen. run() then clears the display's secondary plane, lets the battle update and
 * draw, saves the picture through write() and moves the log's clock on by one frame.
 */
#include "tools/tovebattle/BattleFrames.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/image/BmpImage.h"

CBattleFrames::CBattleFrames() { CAppManager::Add(&m_app); }

// The screen was given pointers to the display, the view and the animations, so it goes before
// them. The application is taken off the manager last, the reverse of the constructor.
CBattleFrames::~CBattleFrames() {
  m_screen.reset();
  m_view.Release();
  m_draw.reset();
  CAppManager::Remove(&m_app);
}

std::string CBattleFrames::open() {
  // No window is wanted: the pictures go to files.
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  m_draw = std::make_unique<CFastDraw>(nullptr);
  if (m_draw->SetDisplay(false, 320, 240, 0) != 0) return "the 320x240 picture could not be made";
  // The game's animations, as the start of play makes them.
  const char* const slashPictures[2] = {"data/battle/blueslash2.bmp", "data/battle/orangeslash2.bmp"};
  for (int i = 0; i < 2; ++i) {
    m_slashes[i].SetDuration(250);
    m_slashes[i].Make(slashPictures[i]);
  }
  m_impact.Make(15, 30, 100, true);
  m_view.CreateSurface(180, 180, false);
  return "";
}

CBattleScreen* CBattleFrames::makeScreen(IBattleHost* host, const std::string& enemyImage, CBattleLogScreen& log) {
  BattleScreenSetup setup;
  setup.back = m_draw->GetSecondary();
  setup.draw = m_draw.get();
  setup.host = host;
  setup.viewPicture = &m_view;
  setup.slashes[0] = &m_slashes[0];
  setup.slashes[1] = &m_slashes[1];
  setup.impact = &m_impact;
  m_screen = std::make_unique<CRecordingBattleScreen>(setup, enemyImage, log);
  return m_screen.get();
}

bool CBattleFrames::write(const std::string& path) {
  CFastPlane* back = m_draw->GetSecondary();
  std::vector<std::uint32_t> pixels(320 * 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const COLORREF c = back->GetPixel(x, y);
      // COLORREF holds red in its low byte, the encoder's pixels hold it in the third: pure red
      // 0x0000FF becomes 0xFF0000, and green stays where it is.
      pixels[static_cast<size_t>(y * 320 + x)] = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
  const std::vector<std::uint8_t> bytes = BmpEncode24(320, 240, pixels.data());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

int CBattleFrames::run(CDungeonBattle& battle, CHeadlessBattleHost& host, CBattleLogScreen& log,
                       const std::string& dir, int every, int& files, std::string& error) {
  CFastPlane* back = m_draw->GetSecondary();
  const RECT view = {5, 5, 185, 185};
  files = 0;
  // A battle that never reaches a result ends at this limit and is reported as 0.
  for (int frame = 0; frame < 1000000; ++frame) {
    // A dark screen with the view a little lighter, as a floor would be.
    back->SetFillColor(RGB(24, 24, 32));
    back->Clear();
    back->SetFillColor(RGB(56, 64, 80));
    back->Clear(&view);
    const int result = battle.update();
    // `every` divides here, so it must be at least 1; with 10 the files are numbered 0, 10, 20.
    if (frame % every == 0) {
      char name[32];
      std::snprintf(name, sizeof name, "/frame-%05d.bmp", frame);
      if (!write(dir + name)) {
        error = dir + name;
        // The result may be 0 or final at this point, so the caller has to look at `error` first.
        return result;
      }
      ++files;
    }
    if (result != 0) return result;
    log.clock += host.frameMs;
  }
  return 0;
}
