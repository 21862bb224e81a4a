// The option screen: speed, display size, sound and input, and an exit row.
// Mouse mode picks choices through click zones; keyboard mode moves between
// rows with up and down and changes a row with left and right. The speed
// applies at once; input, sound and display apply when the screen is left.
#include <algorithm>
#include <string>

#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/MusicService.h"
#include "game/screens/ScreenPictures.h"

namespace {

constexpr int kRows = 5;
constexpr int kExitRow = 4;

struct OptionRow {
  int count;
  const char* choices[3];
};
const OptionRow kOptionRows[kRows] = {
    {3, {"Max(FPS:60)", "50%(FPS:30)", "25%(FPS:15)"}},
    {3, {"320x240", "640x480", "FullScreen"}},
    {3, {"", "MIDI", "Off"}},  // streamed MP3 cannot be chosen here
    {2, {"Keyboard or Joypad", "Mouse"}},
    {1, {"Exit"}},
};

struct OptionZone {
  int value, left, top, width, height;
};
// No zone for value 6, the empty sound choice.
constexpr OptionZone kOptionZones[] = {
    {0, 21, 76, 80, 16},   {1, 127, 76, 80, 16},  {2, 230, 76, 80, 16}, {3, 21, 112, 53, 16},
    {4, 97, 112, 53, 16},  {5, 173, 112, 75, 16}, {7, 21, 150, 32, 16}, {8, 75, 150, 27, 16},
    {9, 21, 189, 130, 16}, {10, 174, 189, 44, 16}, {11, 274, 214, 34, 16},
};

// The speed choice of a frame rate: 60 0, 30 1, 15 2.
int SpeedChoice(int fps, bool fourIsTwoOnly) {
  const int q = fps > 0 ? 60 / fps : 4;
  if (fourIsTwoOnly) return q == 4 ? 2 : q - 1;
  return q > 3 ? 2 : q - 1;
}

}  // namespace

void CDungeonMain::renderOptionRow(int row, int& choice, CFastPlane& white, CFastPlane& grey) {
  const OptionRow& r = kOptionRows[row];
  if (row == 2 && choice < 1) choice = 1;
  choice = std::clamp(choice, 0, r.count - 1);
  std::string text;
  for (int i = 0; i < r.count; ++i) {
    if (i > 0) text += "　　";
    const bool marked = row <= 3 && i == choice;
    if (marked) text += "|U";
    text += r.choices[i];
    if (marked) text += "|u";
  }
  CExtendedFont font;
  font.SetSize(14);
  font.SetText(text);
  font.SetColor(RGB(255, 255, 255));
  font.DrawToPlane(&white, 0, 0);
  font.SetColor(RGB(0x80, 0x80, 0x80));
  font.DrawToPlane(&grey, 0, 0);
  white.SetColorKeyRGB(0, 0, 0);
  grey.SetColorKeyRGB(0, 0, 0);
}

void CDungeonMain::runOptions() {
  int choice[kRows] = {SpeedChoice(m_frameRate.GetFPS(), false), m_displayMode, m_soundMode,
                       m_input->isMouseMode() ? 1 : 0, 0};
  CFastPlane background;
  background.Load("data/opening/option.bmp", false);
  CFastPlane white[kRows], grey[kRows];
  for (int row = 0; row < kRows; ++row) renderOptionRow(row, choice[row], white[row], grey[row]);
  const int group = m_input->newZoneGroup();
  for (const OptionZone& z : kOptionZones) m_input->addZone(group, z.left, z.top, z.width, z.height, z.value, false, true, 0);
  m_frameTimer.Reset();
  CFastPlane* back = getBackPlane();
  int row = 0;  // E: the current row, -1 none (mouse off every zone)

  while (m_app == nullptr || m_app->PumpMessages()) {
    if (beginFrame()) break;
    m_input->updateZoneGroup(group);
    const int g = m_input->getZoneCurrent(group);
    const bool mouse = m_input->isMouseMode();
    if (mouse) row = g < 0 || g > 11 ? -1 : g <= 8 ? g / 3 : g <= 10 ? 3 : kExitRow;

    back->Copy(&background, 0, 0, nullptr, nullptr, &kScreenRect);
    for (int r = 0; r < kRows; ++r) {
      CFastPlane* picture = r == row ? &white[r] : &grey[r];
      if (r < kExitRow) back->CopyKeyed(picture, 24, 76 + 38 * r, nullptr, nullptr, &kScreenRect);
      else back->CopyKeyed(picture, 280, 217, nullptr, nullptr, &kScreenRect);
    }

    CDungeonKey* key = m_input->getKey();
    if (mouse) {
      if (g >= 0 && g <= 10 && m_input->isButtonPushed(true)) {
        playSoundEffect(kSoundDecide);
        choice[row] = g >= 9 ? g - 9 : g - 3 * row;
        renderOptionRow(row, choice[row], white[row], grey[row]);
      }
    } else {
      const bool up = key->isPushed(kKeyUp), down = key->isPushed(kKeyDown);
      if (up || down) {
        playSoundEffect(kSoundCursor);
        row = up ? (row + 4) % kRows : (row + 1) % kRows;
      }
      const bool left = key->isPushed(kKeyLeft), right = key->isPushed(kKeyRight);
      if (row != kExitRow && (left || right)) {
        playSoundEffect(kSoundCursor);
        choice[row] += left ? -1 : 1;
        renderOptionRow(row, choice[row], white[row], grey[row]);
      }
    }
    // The speed applies while the screen runs.
    if (SpeedChoice(m_frameRate.GetFPS(), true) != choice[0]) {
      m_frameRate.SetFPS(choice[0] == 0 ? 60 : choice[0] == 1 ? 30 : 15);
    }
    if (row == kExitRow && m_input->isButtonPushed(true)) {
      playSoundEffect(kSoundDecide);
      break;
    }
    endFrame();
  }

  m_input->deleteZoneGroup(group);
  m_input->setMouseMode(choice[3] == 1);
  handOnHeldEsc();
  stopBgm();
  m_soundMode = choice[2];
  for (int r = 0; r < kRows; ++r) {
    white[r].Release();
    grey[r].Release();
  }
  background.Release();
  m_displayMode = choice[1];
  applyScreenMode();
  m_input->setCursorKeys();
}
