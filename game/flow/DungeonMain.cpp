#include "game/flow/DungeonMain.h"

#include <cstring>

#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonNetwork.h"
#include "game/flow/DungeonSelect.h"
#include "game/flow/MusicService.h"
#include "game/flow/StateStack.h"
#include "game/save/SystemData.h"
#include "platform/dialog/Form.h"
#include "toveSDK/kernels/SurfaceInfo.h"
#include "toveSDK/kernels/SimdRows.h"
#include "toveSDK/frame/ErrorLog.h"

namespace {

// The logical picture every screen draws, and the 640x480 modes' picture.
constexpr int kWidth = 320, kHeight = 240;

}  // namespace

// --- construction ---------------------------------------------------------------

CDungeonMain::CDungeonMain() {
  m_escIgnoreFrames = 0;
  m_soundMode = 0;
  m_charactersCreated = m_battleCount = m_spareCounter = 0;
  m_questType = 0;
  m_messageSpeed = 1;
  m_soundDevices.Set(new CGameSoundDevices);
  m_music.Set(new CMusicService(m_soundMode, *m_soundDevices));
  m_states.Set(new CDungeonStateStack(this, &m_frameMs));
  m_network.Set(new CDungeonNetwork(this));
  SetDungeonHost(this);
  // Every dialog of the game (text input, network, messages) is modal and
  // stops the frames while it is open: the window shows the last frame
  // drawn before it, also when that frame's present was held back (the
  // first frame after the window got the focus back from the previous
  // dialog). The display of the thread that opens the dialog.
  SetModalOpeningHandler([] {
    if (CFastDraw* draw = CFastDraw::GetBound()) draw->ShowHeldFrame();
  });
  // While it is open, the window shows that frame again wherever it was
  // uncovered or restored.
  SetModalTickHandler([] {
    if (CFastDraw* draw = CFastDraw::GetBound()) draw->ShowExposedFrame();
  });
}

CDungeonMain::~CDungeonMain() {
  m_network.Reset();
  endPlay();
  writeSystemData();
  m_input.Reset();
  if (GetDungeonHost() == this) SetDungeonHost(nullptr);
  // The rest goes in reverse order of the members: the state stack before
  // the music, the music service before the devices it plays through.
  m_states.Reset();
  m_music.Reset();
  m_soundDevices.Reset();
}

// --- the scene loop ------------------------------------------------------------

void CDungeonMain::runGame() {
  applyScreenMode();
  applyFrameRate();
  m_soundDevices->musicStream().SetLooping(true);
  m_input.Set(new CDungeonInput(this));
  m_input->setMouseMode(m_inputMode);
  publishSystemData();
  loadDefinitions();
  // Running on what was left of damaged definitions would be a game with
  // no classes or no quests: it stops here and says why.
  if (!m_dataFaults.empty()) {
    reportDamagedData();
    return;
  }

  bool first = true;
  while (m_app == nullptr || m_app->PumpMessages()) {
    if (first) {
      first = false;
      if (!runOpening()) break;
    }
    const int t = runTitle();
    if (t == 0 || t == 1) beginPlay();
    if (t == 1) {
      runNetworkTown();
      m_network->reset();
      continue;
    }
    if (t == 2) {
      runOptions();
      continue;
    }
    if (t != 0) break;

    // The town loop.
    for (;;) {
      const int b = runTownMenu();
      if (b == 0) {
        endPlay();
        break;
      }
      bool remembered = false;
      int x = 0, y = 0, direction = 0;
      if (b == 1) {
        remembered = true;
        x = m_x;
        y = m_y;
        direction = m_direction;
      } else if (b == 2) {
        const std::string name = selectQuest();
        if (name.empty()) continue;
        m_mapName = name;
      }
      if (!loadMap(m_mapName)) continue;
      // Loading the map put the party on its start cell; a loaded save
      // resumes where it was saved.
      if (remembered) {
        m_x = x;
        m_y = y;
        m_direction = direction;
      }
      if (runDungeon() == 2) break;
    }
  }
}

// --- frame ------------------------------------------------------------------------

bool CDungeonMain::beginFrame() {
  publishSystemData();
  if (m_input.get() != nullptr) m_input->poll();
  m_frameMs = static_cast<int>(m_frameTimer.Get());
  m_frameTimer.Reset();
  m_network->update(m_frameMs);
  updateBgmFade();
  const bool esc = m_input.get() != nullptr && m_input->getKey()->isPressed(kKeyEsc);
  // A key handed on counts again only once it has been let go (a press
  // longer than the ignore frames would otherwise end this screen too).
  if (m_escHeldOver && !esc) m_escHeldOver = false;
  if (m_escIgnoreFrames > 0) {
    --m_escIgnoreFrames;
    return false;
  }
  return esc && !m_escHeldOver;
}

void CDungeonMain::handOnHeldEsc() {
  m_escIgnoreFrames = 3;
  m_escHeldOver = true;
}

namespace {

// Row y of the corner written twice side by side into one or two rows
// (d1 may be null). Source and destinations never overlap.
void WidenRow(const BYTE* src, BYTE* d0, BYTE* d1, int bytes) {
  int x = 0;
#if TOVE_SIMD_ROWS
  using tove_pixel::simd::Load;
  using tove_pixel::simd::Store;
  auto put = [&](int at, __m128i lo, __m128i hi) {
    Store(d0 + at, lo);
    Store(d0 + at + 16, hi);
    if (d1 != nullptr) {
      Store(d1 + at, lo);
      Store(d1 + at + 16, hi);
    }
  };
  if (bytes == 2) {
    for (; x + 8 <= kWidth; x += 8) {
      const __m128i v = Load(src + 2 * x);
      put(4 * x, _mm_unpacklo_epi16(v, v), _mm_unpackhi_epi16(v, v));
    }
  } else if (bytes == 4) {
    for (; x + 4 <= kWidth; x += 4) {
      const __m128i v = Load(src + 4 * x);
      put(8 * x, _mm_unpacklo_epi32(v, v), _mm_unpackhi_epi32(v, v));
    }
  }
#endif
  if (bytes == 3) {
    // Four pixels (12 bytes) at a time into three eight-byte words: v0 v0
    // v1 v1 v2 v2 v3 v3, three bytes each.
    for (; x + 4 <= kWidth; x += 4) {
      std::uint64_t a;
      std::uint32_t b;
      std::memcpy(&a, src + 3 * x, 8);
      std::memcpy(&b, src + 3 * x + 8, 4);
      const std::uint64_t v0 = a & 0xFFFFFF, v1 = (a >> 24) & 0xFFFFFF;
      const std::uint64_t v2 = ((a >> 48) | (static_cast<std::uint64_t>(b) << 16)) & 0xFFFFFF, v3 = b >> 8;
      const std::uint64_t w0 = v0 | (v0 << 24) | (v1 << 48);
      const std::uint64_t w1 = (v1 >> 16) | (v1 << 8) | (v2 << 32) | (v2 << 56);
      const std::uint64_t w2 = (v2 >> 8) | (v3 << 16) | (v3 << 40);
      BYTE* out = d0 + 6 * x;
      std::memcpy(out, &w0, 8);
      std::memcpy(out + 8, &w1, 8);
      std::memcpy(out + 16, &w2, 8);
      if (d1 != nullptr) {
        out = d1 + 6 * x;
        std::memcpy(out, &w0, 8);
        std::memcpy(out + 8, &w1, 8);
        std::memcpy(out + 16, &w2, 8);
      }
    }
  }
  for (; x < kWidth; ++x) {
    const BYTE* s = src + bytes * x;
    for (BYTE* d : {d0, d1}) {
      if (d == nullptr) continue;
      BYTE* out = d + 2 * bytes * x;
      for (int i = 0; i < bytes; ++i) out[i] = out[bytes + i] = s[i];
    }
  }
}

}  // namespace

bool DoublePicture(BYTE* pixels, LONG pitch, int surfaceType) {
  int bytes = 0;
  switch (surfaceType) {
    case SURFACE_RGB565:
    case SURFACE_RGB555:
      bytes = 2;
      break;
    case SURFACE_RGB888:
    case SURFACE_BGR888:
      bytes = 3;
      break;
    case SURFACE_XRGB8888:
    case SURFACE_XBGR8888:
      bytes = 4;
      break;
    default:
      return false;
  }
  // Source row y goes to rows 2y and 2y + 1; going from the bottom up, every
  // row written has been read already (row 2y > y for y >= 1). Row 0 is
  // widened into row 1 first and row 1 then copied onto row 0: the same
  // pixels as widening row 0 in place from its right end.
  for (int y = kHeight - 1; y >= 1; --y) {
    BYTE* upper = pixels + static_cast<std::ptrdiff_t>(2 * y) * pitch;
    WidenRow(pixels + static_cast<std::ptrdiff_t>(y) * pitch, upper, upper + pitch, bytes);
  }
  WidenRow(pixels, pixels + pitch, nullptr, bytes);
  std::memcpy(pixels, pixels + pitch, static_cast<size_t>(2 * kWidth * bytes));
  return true;
}

void CDungeonMain::endFrame() {
  if (m_displayMode == 1 || m_displayMode == 2) {
    CFastPlane* back = m_draw.GetSecondary();
    int w = 0, h = 0;
    back->GetSize(&w, &h);
    // A back plane that cannot be locked (lost with the display) keeps this
    // frame undoubled; the next frame tries again.
    if (w >= 2 * kWidth && h >= 2 * kHeight && back->Lock() == 0) {
      const SurfaceInfo* info = back->GetSurfaceInfo();
      if (info->valid && info->pixels != nullptr) DoublePicture(info->pixels, info->pitch, back->GetSurfaceType());
      back->Unlock();
    }
  }
  m_draw.OnDraw(nullptr, true);
  m_frameRate.WaitFrame();
}

int CDungeonMain::changeDisplay(bool fullScreen, int width, int height, int bitDepth) {
  return m_draw.SetDisplay(fullScreen, width, height, bitDepth);
}

void CDungeonMain::applyScreenMode() {
  if (m_displayMode == 1 || m_displayMode == 2) {
    if (changeDisplay(m_displayMode == 2, 2 * kWidth, 2 * kHeight, 16) == 0) return;
    // Never run on without a picture: the 640x480 display could not be
    // set, so the game goes on in the 320x240 window.
    Err.Out("CDungeonMain::applyScreenModeで640x480の表示に失敗、320x240のウィンドウで続行");
    m_displayMode = 0;
  }
  if (changeDisplay(false, kWidth, kHeight, 0) != 0) Err.Out("CDungeonMain::applyScreenModeで320x240の表示に失敗");
}

void CDungeonMain::applyFrameRate() { m_frameRate.SetFPS(m_speed == 0 ? 60 : m_speed == 1 ? 30 : 15); }

// --- play ---------------------------------------------------------------------------

void CDungeonMain::beginPlay() {
  m_playScreen.Set(new PlayScreenResources);
  PlayScreenResources& p = *m_playScreen;
  p.cockpitPicture.Load("data/battle/Cockpit.bmp", false);
  p.cockpitPicture.SetColorKeyRGB(255, 0, 0);
  p.helpLinePicture.Release();
  for (CDIB32& page : p.viewPages) page.CreateSurface(180, 180, false);
  p.fadePage.CreateSurface(180, 180, false);
  p.viewPicture.CreateSurface(180, 180, false);
  m_inventory.clear();
  m_ria = 0;
  m_x = m_y = 0;
  m_direction = 0;
  resetViewState();
  p.fontPicture.Load("data/etc/font.bmp", false);
  for (CFastPlane& card : p.statusCards) card.Release();
  m_slashes.Resize(2);
  const char* const slashPictures[2] = {"data/battle/blueslash2.bmp", "data/battle/orangeslash2.bmp"};
  for (int i = 0; i < 2; ++i) {
    m_slashes[i].SetDuration(250);
    m_slashes[i].Make(slashPictures[i]);
  }
  m_impact.Set(new CImpactDiffusionMake);
  m_impact->Make(15, 30, 100, true);
  m_states->clear();
  m_party.clear();
  m_characters.clear();
}

void CDungeonMain::endPlay() {
  m_states->clear();
  m_playScreen.Reset();
  m_slashes.Release();
  m_impact.Reset();
  clearMenus();
  m_characters.clear();
}

void CDungeonMain::resetViewState() {
  m_stepsToEncounter = 0;
  m_escapeCount = 0;
  m_lastBattleResult = 0;
  m_highlightSlot = -1;
  m_highlightClock = 0;
  m_shownViewPage = 0;
  m_viewFadeCounter = 0;
  m_holdFrames = 0;
  m_viewFadeLength = 200;
  if (m_playScreen.get() == nullptr) return;
  for (CDIB32& page : m_playScreen->viewPages) page.Clear();
  m_playScreen->viewPicture.Clear();
}

// --- forwarded services -----------------------------------------------------------

void CDungeonMain::pushState(const Count_Ptr<CDungeonStateBase>& state) { m_states->push(state); }
void CDungeonMain::popState() { m_states->pop(); }
void CDungeonMain::replaceState(const Count_Ptr<CDungeonStateBase>& state) { m_states->replace(state); }
void CDungeonMain::updateStates() { m_states->drive(); }
void CDungeonMain::clearStates() { m_states->clear(); }
int CDungeonMain::getMessageTime() const { return MessageTimeForSpeed(m_messageSpeed); }

void CDungeonMain::playBgm(const std::string& mp3, const std::string& midi, bool loop) {
  m_music->playBgm(mp3.c_str(), midi, loop);
}
void CDungeonMain::changeBgm(int fadeMs, const std::string& mp3, const std::string& midi, bool loop) {
  m_music->changeBgm(fadeMs, mp3, midi, loop);
}
void CDungeonMain::requestBgm(int fadeMs, const std::string& mp3, const std::string& midi, bool loop) {
  m_music->requestBgm(fadeMs, mp3.c_str(), midi.c_str(), loop);
}
void CDungeonMain::stopBgm() { m_music->stopBgm(); }
void CDungeonMain::updateBgmFade() { m_music->updateBgmFade(m_frameMs); }
bool CDungeonMain::isBgmPlaying() { return m_music->isBgmPlaying(); }
void CDungeonMain::playSoundEffect(int n) { m_music->playSoundEffect(n); }

void CDungeonMain::setHelpLine(const char* text) {
  m_helpLine.set(m_playScreen.get() != nullptr ? &m_playScreen->helpLinePicture : nullptr, text);
}

void CDungeonMain::drawHelpLine() {
  if (m_playScreen.get() != nullptr) m_helpLine.draw(&m_playScreen->helpLinePicture, getBackPlane());
}

namespace {

SystemData RecordOf(const CDungeonMain& game, bool mouseInput) {
  SystemData data;
  data.charactersCreated = game.m_charactersCreated;
  data.battleCount = game.m_battleCount;
  data.spareCounter = game.m_spareCounter;
  for (int i = 0; i < 3; ++i) data.questClearMasks[i] = game.m_questClearMasks[i];
  data.soundMode = game.m_soundMode;
  data.mouseInput = mouseInput;
  return data;
}

}  // namespace

void CDungeonMain::writeSystemData() {
  if (m_input.get() != nullptr) m_inputMode = m_input->isMouseMode();
  WriteSystemData(RecordOf(*this, m_inputMode));
}

void CDungeonMain::publishSystemData() {
  PublishSystemData(RecordOf(*this, m_input.get() != nullptr ? m_input->isMouseMode() : m_inputMode));
}
