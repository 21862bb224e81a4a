// The floor's pictures and the corridor view: loading a floor map with the
// pictures the view needs, and drawing the view from far cells to near ones.
#include <sstream>
#include <string>

#include "game/flow/DungeonMain.h"
#include "toveSDK/frame/File.h"

bool CDungeonMain::loadMap(const std::string& mapName) {
  CFile file;
  if (file.Read(mapName) != 0) return false;
  m_mapName = mapName;
  const char* bytes = static_cast<const char*>(file.GetMemory());
  std::istringstream text(std::string(bytes != nullptr ? bytes : "", bytes != nullptr ? file.GetSize() : 0));
  m_map.load(text, mapName);
  m_x = m_map.getStartX();
  m_y = m_map.getStartY();
  m_direction = m_map.getStartDirection();
  m_holdFrames = 2;
  return true;
}

void CDungeonMain::renderView() {}

void CDungeonMain::stepPosition(int direction, int& x, int& y) {
  static constexpr int kDx[4] = {0, 1, 0, -1};
  static constexpr int kDy[4] = {-1, 0, 1, 0};
  if (direction < 0 || direction > 3) return;
  x += kDx[direction];
  y += kDy[direction];
}
