// The dungeon loop: one frame after another on the current floor until Esc,
// a closed window or a scene word in the current map name ends the run.
// Every frame: input and time, the view's cross-fade, the cockpit with the
// caption and the view, the status cards' flash, the status panel, the
// state stack, the help line, the menus, then the present.
#include <string>

#include "game/flow/DungeonMain.h"
#include "game/flow/DungeonNetwork.h"
#include "game/flow/DungeonSelect.h"
#include "game/flow/StateStack.h"

namespace {

// Milliseconds of the music change after a map load.
constexpr int kMapBgmFadeMs = 300;

}  // namespace

int CDungeonMain::runDungeon() {
  resetViewState();
  setHelpLine(nullptr);
  clearStates();
  // Whatever pops the last state leaves the party walking.
  m_states->setEmptyPopState([this] { return newWalkingState(); });
  PlayScreenResources* p = m_playScreen.get();
  if (m_network->mode() != CDungeonNetwork::Offline) {
    m_questType = 3;
    pushNetworkQuest(m_mapName);
    if (p != nullptr) {
      p->viewPicture.Clear();
      CopyPlane32(&p->viewPages[1], &p->viewPicture, 0, 0);
    }
    m_shownViewPage = 1;
  } else {
    m_states->push(newWalkingState());
    renderView();
    m_lastFadeLevel = -1;
    m_holdFrames = 2;
    m_viewFadeCounter = 1;
    playBgm(m_map.getBgmName(true), m_map.getBgmName(false), true);
  }
  m_partyHidden = false;
  m_helpLine.setDungeonLayout(true);
  m_frameTimer.Reset();

  while (m_app == nullptr || m_app->PumpMessages()) {
    if (beginFrame()) break;

    // After a map load the view waits two frames (the load's own time is
    // not faded over), and the floor's music comes in with the first.
    if (m_holdFrames > 0) {
      m_viewFadeCounter = 1;
      m_lastFadeLevel = -1;
      if (m_holdFrames-- == 2) changeBgm(kMapBgmFadeMs, m_map.getBgmName(true), m_map.getBgmName(false), true);
    }
    if (m_viewFadeCounter == 0) m_viewFadeCounter = -1;
    if (p != nullptr) {
      // The cross-fade from the shown page to the page renderView drew; at
      // its end the drawn page is the shown one.
      if (m_viewFadeCounter > 0 && m_holdFrames == 0) {
        m_viewFadeCounter += m_frameMs;
        if (m_viewFadeCounter >= m_viewFadeLength) {
          m_shownViewPage = 1 - m_shownViewPage;
          CopyPlane32(&p->viewPages[m_shownViewPage], &p->viewPicture, 0, 0);
          m_viewFadeCounter = 0;
        }
      }
      if (m_viewFadeCounter > 0 && m_holdFrames == 0 && m_viewFadeLength > 0) {
        const int level = m_viewFadeCounter * 255 / m_viewFadeLength;
        // Drawn only when the level moved: at 60 frames a second most
        // frames of a 200 ms fade have a level of their own, at 15 none
        // is drawn twice.
        if (level != m_lastFadeLevel) {
          m_lastFadeLevel = level;
          const DWORD source = static_cast<DWORD>(level) * 0x010101u;
          const DWORD destination = static_cast<DWORD>(255 - level) * 0x010101u;
          p->fadePage.GetDIB32BasePtr()->Copy(&p->viewPages[m_shownViewPage], 0, 0);
          p->fadePage.GetDIB32BasePtr()->BlendRGB(&p->viewPages[1 - m_shownViewPage], 0, 0, destination, source);
          CopyPlane32(&p->fadePage, &p->viewPicture, 0, 0);
        }
      }
      CFastPlane* back = getBackPlane();
      back->Copy(&p->cockpitPicture, 0, 0);
      back->Copy(&p->mapNameCaption, 192, 214);
      back->Copy(&p->viewPicture, 5, 5);
    }

    // The flash of one status card: a grey added that rises to 204 in half
    // a second and falls back in the next.
    m_highlightClock += m_frameMs;
    if (m_highlightClock > 1000) m_highlightClock = 0;
    if (m_highlightSlot >= 0 && m_highlightSlot < static_cast<int>(m_party.size())) {
      int v = m_highlightClock * 256 / 500;
      if (v >= 256) v = 511 - v;
      v = v * 4 / 5;
      if (v < 0) v = 0;
      const RECT card{234, 9 + 52 * m_highlightSlot, 314, 57 + 52 * m_highlightSlot};
      getBackPlane()->AddColor(static_cast<COLORREF>(v | v << 8 | v << 16), &card);
    }
    m_highlightSlot = -1;

    drawStatusPanel();
    updateStates();
    drawHelpLine();
    CDungeonSelect::updateAll(this);
    if (m_mapName == "街") return 1;
    if (m_mapName == "全滅") return 2;
    endFrame();
  }
  // Esc (or a closed window): straight back to the title, which must not
  // see the same Esc.
  handOnHeldEsc();
  return 2;
}
