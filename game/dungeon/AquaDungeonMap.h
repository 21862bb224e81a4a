// The floor the party is on: a grid of cells with a wall kind on each side
// and an event number, the floor's pictures, music, encounter list and the
// numbered lists of floor events; and the reader and writer of the floor map
// file (Shift-JIS text: header keys, "[EventNN]" blocks, "[MapData]", grid
// rows of eight hexadecimal digits per cell). Plain data: nothing here draws.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "game/dungeon/FloorEvent.h"
#include "toveSDK/frame/Holders.h"

struct AppEnemy {
  std::string name;  // the enemy's full name (registry key)
  int32_t weight;    // share of the random encounters; 0 or below: never drawn
};

struct MapTreasure {
  std::string name;
  int32_t number;
};

class CAquaDungeonMap {
 public:
  // A floor holds at most this many cells (4 MiB of them): a "Size=" asking
  // for more is refused (reported, the floor stays one cell), so a bad file
  // cannot ask for gigabytes. Either side may be as long as this allows.
  static constexpr int64_t kMaxCells = int64_t{1} << 20;
  static constexpr int kWallNames = 17;

  std::vector<AppEnemy> appEnemies;  // encounter table, file order
  std::vector<MapTreasure> treasures;  // kept in file order; no rule reads it
  std::map<int32_t, CFloorEventVector> eventLists;

  CAquaDungeonMap();
  virtual ~CAquaDungeonMap();
  // One floor, one owner: a copy would share the cell array.
  CAquaDungeonMap(const CAquaDungeonMap&) = delete;
  CAquaDungeonMap& operator=(const CAquaDungeonMap&) = delete;

  // Reads a whole floor map file. Faults of the file are mended as they are
  // met and each one is reported to the error log with `sourceName` and the
  // line; getLoadProblems lists them all. True when there was none.
  bool load(std::istream& in, const std::string& sourceName = std::string());
  // The same from the file's bytes, which the reader takes over (no copy).
  bool loadText(std::string bytes, const std::string& sourceName = std::string());
  // The problems the last load met, one text per problem (Shift-JIS).
  const std::vector<std::string>& getLoadProblems() const { return loadProblems; }
  // Writes the floor as a floor map file that load reads back to the same
  // floor. False, with nothing written, when it cannot be written so: an event
  // number outside 1..99 with events, or a name holding a line feed or ending
  // with a carriage return.
  bool save(std::ostream& out) const;

  // Sizes below 1 become 1; a grid of more than kMaxCells cells is one cell
  // instead; the new grid is cleared; start x and y become 0; MapName and the music names are emptied.
  void create(int32_t newWidth, int32_t newHeight);
  void clearCells();
  // x or y outside the grid becomes 0; a direction outside -1..3 becomes 0.
  void setStartPos(int32_t x, int32_t y, int32_t direction);

  // -1 outside the grid, -2 for a side outside 0..3, else the wall kind.
  int32_t getWall(int32_t x, int32_t y, int32_t side) const;
  // -1 outside the grid, else bits 16-23 of the cell (255: not floor).
  int32_t getEventNumber(int32_t x, int32_t y) const;
  // The list of that number; an absent number gets a new empty list.
  CFloorEventVector& getFloorEvents(int32_t number);
  uint32_t getCell(int32_t x, int32_t y) const;
  void setCell(int32_t x, int32_t y, uint32_t value);

  std::string GetWallName(int32_t n) const;
  void SetWallName(int32_t n, const std::string& name);
  std::string GetBackPic() const { return backPic; }
  std::string GetSpecialFloor() const { return specialFloor; }
  std::string getMapName() const { return mapName; }
  std::string getBgmName(bool mp3) const { return mp3 ? mp3Name : midiName; }
  void addTreasure(const std::string& name, int32_t number);

  int32_t getWidth() const { return width; }
  int32_t getHeight() const { return height; }
  int32_t getDifficulty() const { return difficulty; }
  int32_t getStartX() const { return startX; }
  int32_t getStartY() const { return startY; }
  int32_t getStartDirection() const { return startDirection; }

 private:
  class Reader;

  Count_Ptr<std::vector<uint32_t>> cells;  // width x height, cell (x, y) at x + y * width
  int32_t difficulty = 1;
  int32_t width = 1, height = 1;
  int32_t startX = 0, startY = 0, startDirection = 0;
  std::string wallNames[kWallNames];
  std::string backPic;
  std::string mapName;
  std::string specialFloor;
  std::string midiName, mp3Name;
  std::vector<std::string> loadProblems;
};
