// The automap: which cells of each floor the party has stood on, kept per
// floor name (MapName) for the whole run, drawn as a map picture and stored in
// the save file as a text block.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

class CAquaDungeonMap;
class CDIB32;

class CDungeonAutoMapping {
 public:
  virtual ~CDungeonAutoMapping();

  // Sets the cell's bit; nothing for a cell outside the grid.
  void markVisited(const CAquaDungeonMap& map, int32_t x, int32_t y);
  // One byte per cell, row by row: 1 visited, 0 not.
  void GetVisitedCells(const CAquaDungeonMap& map, std::vector<uint8_t>& out);
  // The whole floor, 16 x 16 pixels a cell, and the party's arrow.
  void draw(CDIB32* target, const CAquaDungeonMap& map, int32_t partyX, int32_t partyY, int32_t direction);
  // "AutoMappingSize=", then "MapName=" and "MapData=" per floor in name
  // order, then an empty line. Leaves the stream writing hexadecimal.
  void save(std::ostream& out) const;
  // Reads a block written by save; an entry read replaces the one of that
  // name, other entries stay. False when a "MapData=" line held something
  // that is not pairs of hexadecimal digits, or the block was cut short (the
  // stream ended, or a "[" section line came, which is left unread): a
  // floor whose marks were damaged or missing then starts with none, the
  // other floors read are kept.
  bool load(std::istream& in);

  // The bits of a floor name as stored (for the save file's tests).
  const std::vector<uint8_t>* find(const std::string& mapName) const;

 private:
  // The floor's entry, created when missing and emptied to H x B zero bytes
  // when its length does not fit the floor (B = (W + 7) / 8 bytes a row).
  std::vector<uint8_t>& bitsOf(const CAquaDungeonMap& map);

  std::map<std::string, std::vector<uint8_t>> floors;
};
