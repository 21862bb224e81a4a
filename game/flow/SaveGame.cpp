// Saving the play state of the main object into a slot file and loading it
// back.
#include <string>
#include <utility>

#include "game/flow/DungeonMain.h"
#include "game/save/SaveFile.h"
#include "toveSDK/frame/File.h"

namespace {

// The words the current map name carries between floors: no floor files.
bool IsSceneWord(const std::string& name) { return name == "街" || name == "全滅"; }

}  // namespace

bool CDungeonMain::saveGame(int slot) {
  if (slot < 0 || slot >= kSaveSlotCount) return false;
  SaveGame game;
  game.mapName = m_mapName;
  game.x = m_x;
  game.y = m_y;
  game.direction = m_direction;
  game.ria = m_ria;
  game.questType = m_questType;
  game.questNumber = m_questNumber;
  game.party = m_party;
  game.inventory = m_inventory;
  game.autoMap = m_autoMap;
  game.characters = m_characters;
  return WriteSaveFile(SaveSlotFileName(slot), game) == 0;
}

bool CDungeonMain::loadGame(int slot) {
  if (slot < 0 || slot >= kSaveSlotCount) return false;
  // Everything is read into a record first: a missing or damaged file
  // leaves the game as it was.
  SaveGame game;
  if (ReadSaveFile(SaveSlotFileName(slot), game) != 0) return false;

  m_characters = std::move(game.characters);
  m_party = std::move(game.party);
  m_inventory = std::move(game.inventory);
  m_ria = game.ria;
  m_questType = game.questType;
  m_questNumber = game.questNumber;
  m_autoMap = game.autoMap;
  for (const Count_Ptr<CDungeonCharacter>& character : m_characters) {
    if (character.Get() != nullptr) character.Get()->changed = true;
  }

  // The floor is loaded from a name inside the game folder only; any other
  // is refused and told (a floor that cannot be read is told by loadMap). A
  // save made in the town names the town's scene word, which is no map: the
  // current map name then stays as it is.
  bool mapLoaded = false;
  if (game.hasMapName && !IsSceneWord(game.mapName)) {
    const std::string fault = CFile::GameFolderNameFault(game.mapName);
    if (fault.empty()) {
      mapLoaded = loadMap(game.mapName);
    } else {
      ReportRefusedFile("CDungeonMain::loadGame", game.mapName, fault);
    }
  }
  if (game.hasPosition) {
    // A saved cell off the floor, or a direction that is none of the four,
    // keeps the start cell the map load chose.
    const bool onFloor = !mapLoaded || (game.x >= 0 && game.y >= 0 && game.x < m_map.getWidth() && game.y < m_map.getHeight());
    if (onFloor && game.x >= 0 && game.y >= 0 && game.direction >= 0 && game.direction <= 3) {
      m_x = game.x;
      m_y = game.y;
      m_direction = game.direction;
    }
  }
  return true;
}
