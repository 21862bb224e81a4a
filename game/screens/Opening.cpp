// The opening: the maker's logo with its sound, then a timed show of three
// pictures over the opening music. Shown once per run, before the first
// title; decide or cancel from the picture show on jumps to its end.
#include <algorithm>

#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/screens/ScreenPictures.h"
#include "toveSDK/frame/LoadCache.h"
#include "toveSDK/sound/Sound.h"

namespace {

const SLOAD_CACHE kOpeningPictures[] = {
    {"data/opening/オープニング0.bmp", 1},  // the logo
    {"data/opening/title.bmp", 1},        // listed, not shown here
    {"data/opening/opening0.bmp", 1},
    {"data/opening/opening1.bmp", 1},
    {"data/opening/opening2.bmp", 1},
    {nullptr, 0},
};
enum { kLogo = 0, kOpening0 = 2, kOpening1 = 3, kOpening2 = 4 };

constexpr int kEnd = 99;

}  // namespace

bool CDungeonMain::runOpening() {
  stopBgm();
  CPlaneLoaderBase<CFastPlane> pictures;
  pictures.Set(kOpeningPictures);
  for (int n : {kOpening0, kOpening1, kOpening2}) pictures.LoadEntry(n);
  CSound logoSound;
  logoSound.Load("data/opening/ロゴサウンド.wav");
  CFastPlane* back = getBackPlane();
  back->SetFillColor(RGB(255, 255, 255));
  m_frameTimer.Reset();
  int c = 0;  // ms in the current state
  int state = 0;
  bool logoSoundPlayed = false;

  // L: how far opening0 reaches below one screen (0 for a picture of 240
  // rows or fewer, which is never scrolled).
  int w0 = 0, h0 = 0;
  pictures.GetPlane(kOpening0)->GetSize(&w0, &h0);
  const int L = std::max(0, h0 - kScreenHeight);

  while (m_app == nullptr || m_app->PumpMessages()) {
    if (beginFrame()) return false;  // the pictures and the sound go with their holders
    if (state >= 3 && (m_input->isButtonPushed(true) || m_input->isButtonPushed(false))) state = kEnd;
    c += m_frameMs;
    for (;;) {
      // A state whose time is up hands over with c = 0 and is handled again.
      bool up = false;
      switch (state) {
        case 0: up = c > 3200; break;
        case 1: up = c >= 1000; break;
        case 2: up = c >= 500; break;
        case 3: up = c >= 4000; break;
        case 4: up = c >= 3000; break;
        case 5: up = c >= 4000; break;
        case 6: up = c >= 500; break;
        case 7: up = c >= 1000; break;
        case 8: up = c >= 4000; break;
        case 9: up = c >= 1400; break;
        default: return true;  // 99: the end (the pictures and the sound go with their holders)
      }
      if (!up) break;
      if (state == 1) {
        m_frameTimer.Reset();
        playBgm("data/sound/opening.mp3", "data/sound/opening.mid", true);
      }
      state = state == 9 ? kEnd : state + 1;
      c = 0;
    }

    CFastPlane* logo = state <= 1 ? pictures.GetPlane(kLogo) : nullptr;
    switch (state) {
      case 0:
      case 1: {
        back->Clear(&kScreenRect);
        int w = 0, h = 0;
        logo->GetSize(&w, &h);
        const int x = (kScreenWidth - w) / 2, y = (kScreenHeight - h) / 2;
        back->Copy(logo, x, y, nullptr, nullptr, &kScreenRect);
        const RECT logoRect{x, y, x + w, y + h};
        if (state == 0) {
          const int v = c * 256 / 2000;
          if (v < 256) {
            AddWhite(back, 255 - v, &logoRect);
          } else if (!logoSoundPlayed) {
            logoSoundPlayed = true;
            logoSound.Play();
          }
        } else {
          AddWhite(back, c * 256 / 1000, &logoRect);
        }
        break;
      }
      case 2:
        back->Clear(&kScreenRect);
        break;
      case 3:
        DrawRows(back, pictures.GetPlane(kOpening0), L - (L / 2) * c / 4000);
        if (c < 1400) AddWhite(back, 255 - c * 256 / 1400, &kScreenRect);
        if (c >= 3000) BlendOver(back, pictures.GetPlane(kOpening1), (c - 3000) * 256 / 1000);
        break;
      case 4:
        DrawRows(back, pictures.GetPlane(kOpening1), 0);
        break;
      case 5:
        DrawRows(back, pictures.GetPlane(kOpening0), L / 2 - (L / 2) * c / 4000);
        if (c < 1000) BlendOver(back, pictures.GetPlane(kOpening1), 255 - c * 256 / 1000);
        break;
      case 6:
        DrawRows(back, pictures.GetPlane(kOpening0), 0);
        break;
      case 7:
        DrawRows(back, pictures.GetPlane(kOpening0), 0);
        BlendOver(back, pictures.GetPlane(kOpening2), c * 256 / 1000);
        break;
      case 8:
        DrawRows(back, pictures.GetPlane(kOpening2), 0);
        break;
      case 9:
        DrawRows(back, pictures.GetPlane(kOpening2), 0);
        AddWhite(back, c * 256 / 1400, &kScreenRect);
        break;
    }
    endFrame();
  }
  return false;
}
