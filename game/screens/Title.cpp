// The title menu: start, network play, options, exit, chosen by the mouse
// zones or the up and down keys. It fades in from white over a second; start,
// network and exit fade the music out (at most a second) before leaving,
// options leaves at once with the music still playing.
#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/MusicService.h"
#include "game/screens/ScreenPictures.h"
#include "toveSDK/frame/LoadCache.h"

namespace {

const SLOAD_CACHE kTitlePictures[] = {
    {"data/opening/title.bmp", 1},
    {"data/opening/title1a.bmp", 1},  // choice 0 lit
    {"data/opening/title1b.bmp", 1},
    {"data/opening/title1c.bmp", 1},
    {"data/opening/title1d.bmp", 1},
    {nullptr, 0},
};

struct TitleZone {
  int left, top, width, height;
};
// Choices 0 start, 1 network, 2 options, 3 exit.
constexpr TitleZone kTitleZones[4] = {
    {141, 115, 150, 20}, {150, 139, 147, 20}, {164, 164, 70, 20}, {177, 190, 46, 20}};

}  // namespace

int CDungeonMain::runTitle() {
  changeBgm(300, "data/sound/opening.mp3", "data/sound/opening.mid", true);
  CPlaneLoaderBase<CFastPlane> pictures;
  pictures.Set(kTitlePictures);
  const int group = m_input->newZoneGroup();
  for (int i = 0; i < 4; ++i) {
    const TitleZone& z = kTitleZones[i];
    m_input->addZone(group, z.left, z.top, z.width, z.height, i, true, true, 0);
  }
  CFastPlane* back = getBackPlane();
  back->SetFillColor(RGB(0, 0, 0));
  m_frameTimer.Reset();
  int result = 0;
  int d = 1000;  // ms of fade-in left; below 0 while leaving
  for (;;) {
    const bool closed = m_app != nullptr && !m_app->PumpMessages();
    const bool esc = beginFrame();
    if (closed || esc) {
      if (d >= 0) {
        result = 3;
        d = -1;
      }
    } else if (d >= 0) {
      m_input->updateZoneGroup(group);
      result = m_input->getZoneCurrent(group);
    }

    // Once the window is closed there is nothing to draw into: the music
    // fades out and the title leaves without another picture.
    if (!closed) {
      back->Copy(pictures.GetPlane(0), 0, 0, nullptr, nullptr, &kScreenRect);
      if (result >= 0 && result <= 3) back->Copy(pictures.GetPlane(1 + result), 120, 100, nullptr, nullptr, &kScreenRect);
    }
    if (d > 0) {
      if (!closed) AddWhite(back, d * 255 / 1000, &kScreenRect);
      d = std::max(0, d - m_frameMs);
    }
    if (d < 0) {
      if (d == -1) requestBgm(500, "", "", true);
      d -= m_frameMs;
      if (!isBgmPlaying() || d <= -1000) break;
    }
    if (!closed && result >= 0 && result <= 3 && m_input->isButtonPushed(true)) {
      playSoundEffect(kSoundDecide);
      d = -1;
      if (result == 2) break;
    }
    if (closed) {
      m_frameRate.WaitFrame();
    } else {
      endFrame();
    }
  }
  m_input->deleteZoneGroup(group);
  return result;
}
