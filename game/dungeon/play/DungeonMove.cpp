#include "game/dungeon/play/DungeonMove.h"

#include "game/dungeon/play/EventRunner.h"
#include "game/dungeon/play/MessageStates.h"
#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/Globals.h"

namespace {

// Event number of the cells that are not floor.
constexpr int kBarrier = 255;
// The automap command: a member who knows it can open the map.
constexpr int kMapCommand = 300;
// Wall kinds 1 to 6 block; 0 is open and 7 or more are doors (7 drawn as
// a wall on the automap, yet walked through).
constexpr int kFirstDoor = 7;

struct ZoneRect {
  int value, left, top, width, height, cursor;
};
// Laid out from the view's origin (5, 5) and size 180 in thirds and halves.
constexpr ZoneRect kZones[] = {
    {CDungeonStateMove::kZoneForward, 65, 5, 60, 90, 1},
    {CDungeonStateMove::kZoneBack, 65, 95, 60, 90, 2},
    {CDungeonStateMove::kZoneLeft, 5, 65, 60, 60, 3},
    {CDungeonStateMove::kZoneRight, 125, 65, 60, 60, 4},
};

}  // namespace

CDungeonStateBase* CDungeonMain::newWalkingState() { return new CDungeonStateMove; }

// --- walking -------------------------------------------------------------------------

CDungeonStateMove::~CDungeonStateMove() {
  if (zoneGroup >= 0 && mainObject != nullptr && mainObject->getInput() != nullptr)
    mainObject->getInput()->deleteZoneGroup(zoneGroup);
}

int CDungeonStateMove::enter() {
  CDungeonInput* input = mainObject->getInput();
  if (input == nullptr) return 0;
  zoneGroup = input->newZoneGroup();
  for (const ZoneRect& z : kZones) input->addZone(zoneGroup, z.left, z.top, z.width, z.height, z.value, false, false, z.cursor);
  return 0;
}

int CDungeonStateMove::update() {
  CDungeonMain& game = *mainObject;
  // No input while the view changes.
  if (game.m_viewFadeCounter >= 1) return 0;
  CDungeonInput* input = game.getInput();
  if (input == nullptr) return 0;
  // A floor may start the party facing -1: it walks north, as a start
  // direction outside the range reads.
  if (game.m_direction < 0 || game.m_direction > 3) game.m_direction = 0;

  input->updateZoneGroup(zoneGroup);
  const int zone = input->getZoneCurrent(zoneGroup);
  const bool mouse = input->isMouseMode();
  CDungeonKey* key = input->getKey();

  int turn = 0;
  if (mouse) {
    if ((zone == kZoneLeft || zone == kZoneRight) && input->isButtonPushed(true)) turn = zone == kZoneLeft ? -1 : 1;
  } else if (key->isPushed(kKeyLeft) || key->isPushed(kKeyRight)) {
    turn = key->isPushed(kKeyLeft) ? -1 : 1;
  }
  if (turn != 0) {
    game.m_direction = (game.m_direction + turn + 4) % 4;
    game.m_viewFadeCounter = 1;
  }

  // Tested in the same frame as the turn: a held key steps at once in the
  // new direction.
  if (mouse) {
    if ((zone == kZoneForward || zone == kZoneBack) && input->isButtonPressed(true)) step(zone == kZoneForward);
  } else if (key->isPressed(kKeyUp) || key->isPressed(kKeyDown)) {
    step(key->isPressed(kKeyUp));
  }

  if (game.m_viewFadeCounter == 1) {
    game.m_lastFadeLevel = -1;
    game.renderView();
  }

  if (input->isButtonPushed(false)) {
    for (CDungeonCharacter* member : game.partyCharacters()) {
      if (!member->hasCommand(kMapCommand)) continue;
      game.m_autoMap.markVisited(game.m_map, game.m_x, game.m_y);
      game.pushState(Count_Ptr<CDungeonStateBase>(new CDungeonStateShowMap));
      break;
    }
  }
  return 0;
}

void CDungeonStateMove::step(bool forward) {
  CDungeonMain& game = *mainObject;
  // Backwards the party walks without turning round.
  const int d = forward ? game.m_direction : (game.m_direction + 2) % 4;
  const int wall = game.m_map.getWall(game.m_x, game.m_y, CDungeonMain::sideOfDirection(d));
  int x = game.m_x, y = game.m_y;
  CDungeonMain::stepPosition(d, x, y);
  const int event = game.m_map.getEventNumber(x, y);
  if (event == kBarrier) {
    game.pushState(NewKeyInMessage("障壁に阻まれ、進めない！", 150, false));
    return;
  }
  // -1 (beside the grid's edge) and kinds 1 to 6 block without a word.
  const bool inside = x >= 0 && x < game.m_map.getWidth() && y >= 0 && y < game.m_map.getHeight();
  if (!(wall == 0 || wall >= kFirstDoor) || !inside) return;

  game.m_autoMap.markVisited(game.m_map, game.m_x, game.m_y);
  game.m_x = x;
  game.m_y = y;
  game.m_viewFadeCounter = 1;
  game.playSoundEffect(wall >= kFirstDoor ? 5 : 4);
  game.m_autoMap.markVisited(game.m_map, x, y);

  if (game.m_partyHidden) game.m_stepsToEncounter = 0;
  if (game.m_stepsToEncounter <= 0)
    game.m_stepsToEncounter = game.m_escapeCount < 3 ? static_cast<int>(Random(9)) + 8 : static_cast<int>(Random(17)) + 16;
  if (event != 0) {
    // Steps onto event cells do not count towards an encounter.
    game.pushState(Count_Ptr<CDungeonStateBase>(new CDungeonStateEvent));
    return;
  }
  if (--game.m_stepsToEncounter <= 0) {
    game.m_stepsToEncounter = 0;
    startRandomBattle();
  }
}

// --- the automap -----------------------------------------------------------------------

int CDungeonStateShowMap::enter() {
  CDungeonMain& game = *mainObject;
  CDIB32 map;
  game.m_autoMap.draw(&map, game.m_map, game.m_x, game.m_y, game.m_direction);
  if (game.m_playScreen.get() != nullptr) {
    // Into the page the next cross-fade brings in, centred on black.
    CDIB32& page = game.m_playScreen->viewPages[1 - game.m_shownViewPage];
    int pw = 0, ph = 0, mw = 0, mh = 0;
    page.GetSize(&pw, &ph);
    map.GetSize(&mw, &mh);
    page.Clear(0u);
    page.Copy(&map, (pw - mw) / 2, (ph - mh) / 2);
  }
  game.m_viewFadeCounter = 1;
  game.m_lastFadeLevel = -1;
  return 0;
}

int CDungeonStateShowMap::update() {
  CDungeonMain& game = *mainObject;
  if (game.m_viewFadeCounter > 0) return 0;
  CDungeonInput* input = game.getInput();
  if (input == nullptr || !(input->isButtonPushed(true) || input->isButtonPushed(false))) return 0;
  // The corridor is drawn afresh into the page the fade brings back.
  game.renderView();
  game.m_viewFadeCounter = 1;
  game.m_lastFadeLevel = -1;
  game.popState();
  return 0;
}

