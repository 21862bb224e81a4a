#include "game/dungeon/AquaDungeonMap.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <sstream>
#include <string_view>
#include <utility>

#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/StringHelpers.h"

namespace {

bool StartsWith(const std::string& line, const char* key) {
  return line.compare(0, std::char_traits<char>::length(key), key) == 0;
}

// One cell's eight characters, read by the file's number rule in
// hexadecimal: leading blanks skipped, an optional sign, hex digits up to
// the first byte that cannot continue the number (" 000000F" is 0xF,
// "0000001G" is 1). False when there is no digit (the cell is left as it
// is); `rest` tells whether bytes were left after the number.
bool ReadCellNumber(std::string_view text, uint32_t& value, bool& rest) {
  std::size_t i = 0;
  while (i < text.size() && IsBlankByte(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || HexDigitValue(text[i]) < 0) return false;
  uint32_t n = 0;
  for (; i < text.size() && HexDigitValue(text[i]) >= 0; ++i) n = n << 4 | static_cast<uint32_t>(HexDigitValue(text[i]));
  value = negative ? 0u - n : n;
  rest = i < text.size();
  return true;
}

}  // namespace

// One pass over a floor map file. Lines are counted (the events' own reading
// included) so that every fault can be reported with its line.
class CAquaDungeonMap::Reader {
 public:
  // The bytes become the stream's own buffer: the events read from the
  // stream, the line count looks at the same bytes through `text`.
  Reader(CAquaDungeonMap& map, std::string bytes, const std::string& sourceName)
      : map(map), name(sourceName), in(std::move(bytes)), text(in.view()) {}

  void run() {
    resetForLoad();
    readHeader();
    readGrid();
  }

 private:
  void problem(int line, const char* format, ...) __attribute__((format(printf, 3, 4))) {
    char body[400];
    va_list args;
    va_start(args, format);
    std::vsnprintf(body, sizeof body, format, args);
    va_end(args);
    char where[600];
    std::snprintf(where, sizeof where, "CAquaDungeonMap::load %s %d行目: %s", name.c_str(), line, body);
    map.loadProblems.push_back(where);
    Err.OutString(where);
  }

  // One line up to a line feed. A carriage return in front of it is taken
  // away (reported once): kept, it would become part of every name and the
  // "[MapData]" line would no longer be recognised.
  bool nextLine(std::string& line) {
    if (!std::getline(in, line)) return false;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      if (!crReported) {
        crReported = true;
        problem(lineNumber, "行末がCR LF（CRは取り除いた）");
      }
    }
    return true;
  }

  std::size_t position() {
    const std::streamoff at = in.tellg();
    return at < 0 ? text.size() : static_cast<std::size_t>(at);
  }

  void resetForLoad() {
    for (std::string& wall : map.wallNames) wall.clear();
    map.eventLists.clear();
    map.mapName.clear();
    map.difficulty = 1;
    map.appEnemies.clear();
    map.treasures.clear();
    map.loadProblems.clear();
  }

  // A decimal number of a header value; reported when it has no digits.
  bool number(const std::string& value, int32_t& target, const char* key) {
    std::size_t pos = 0;
    if (ReadFloorNumber(value, pos, target)) return true;
    problem(lineNumber, "%sの数値が読めない", key);
    return false;
  }

  void readHeader() {
    int32_t block = 0;
    std::string line;
    while (nextLine(line)) {
      if (line == "[MapData]") {
        sawMapData = true;
        return;
      }
      if (StartsWith(line, "[Event")) {
        std::size_t pos = 0;
        if (!ReadFloorNumber(line.substr(6, 2), pos, block)) problem(lineNumber, "ブロック番号が読めない");
        continue;
      }
      if (block != 0) {
        if (StartsWith(line, "Type=")) readEvent(block, line.substr(5));
        continue;
      }
      readHeaderKey(line);
    }
  }

  void readEvent(int32_t block, const std::string& kind) {
    const int typeLine = lineNumber;
    CFloorEventBase* event = CreateFloorEvent(kind.c_str());
    if (event == nullptr) {
      problem(typeLine, "イベントの種類「%s」はない", kind.c_str());
      return;
    }
    const std::size_t from = position();
    const bool good = event->read(in);
    const std::size_t to = position();
    for (std::size_t i = from; i < to && i < text.size(); ++i) {
      if (text[i] == '\n') ++lineNumber;
    }
    // A last line without its line feed still counts as a line.
    if (to == text.size() && to > from && text.back() != '\n') ++lineNumber;
    if (!good) problem(typeLine, "「%s」イベントに不正な行がある", kind.c_str());

    if (auto* select = dynamic_cast<CFloorEventSelect*>(event); select != nullptr && select->options.empty()) {
      // Nothing can be chosen and the choice cannot be cancelled: the party
      // would be stuck.
      problem(typeLine, "選択肢のない選択イベント（除いた）");
      delete event;
      return;
    }
    // A move off the grid stays in the list: removing it would shift the
    // places of the events after it. When it runs the party stays where it
    // is (the move state checks the position against the floor).
    map.getFloorEvents(block).addEvent(event);
  }

  void readHeaderKey(const std::string& line) {
    if (StartsWith(line, "MP3=")) {
      map.mp3Name = line.substr(4);
    } else if (StartsWith(line, "MIDI=")) {
      map.midiName = line.substr(5);
    } else if (StartsWith(line, "Size=")) {
      readSize(line.substr(5));
    } else if (StartsWith(line, "StartPos=")) {
      readStartPos(line.substr(9));
    } else if (StartsWith(line, "Wall") && line.size() > 6 && line[6] == '=') {
      int32_t index = 0;
      std::size_t pos = 0;
      ReadFloorNumber(line.substr(4, 2), pos, index);
      map.SetWallName(index, line.substr(7));
    } else if (StartsWith(line, "Wall") && line.size() <= 6) {
      problem(lineNumber, "Wall行が短い");
    } else if (StartsWith(line, "MapName=")) {
      map.mapName = line.substr(8);
    } else if (StartsWith(line, "Difficulty=")) {
      number(line.substr(11), map.difficulty, "Difficulty");
    } else if (StartsWith(line, "AppEnemy=")) {
      readAppEnemy(line.substr(9));
    } else if (StartsWith(line, "Treasure=")) {
      const std::string value = line.substr(9);
      const std::size_t comma = value.find(',');
      int32_t n = 0;
      if (comma == std::string::npos) {
        problem(lineNumber, "Treasureにカンマがない（除いた）");
      } else {
        number(value.substr(0, comma), n, "Treasure");  // without digits: 0
        map.addTreasure(value.substr(comma + 1), n);
      }
    } else if (StartsWith(line, "BackPic=")) {
      map.backPic = line.substr(8);
    } else if (StartsWith(line, "SpecialFloor=")) {
      map.specialFloor = line.substr(13);
    }
  }

  void readSize(const std::string& value) {
    const std::size_t comma = value.find(',');
    int32_t w = map.width, h = map.height;
    number(value.substr(0, comma), w, "Size");
    if (comma == std::string::npos) {
      problem(lineNumber, "Sizeにカンマがない（高さは%dのまま）", h);
    } else {
      number(value.substr(comma + 1), h, "Size");
    }
    // Only a grid that could not be allocated is refused; the floor is then
    // one cell and its rows are not read.
    const int64_t cells = static_cast<int64_t>(std::max(w, 1)) * std::max(h, 1);
    if (cells > kMaxCells) {
      problem(lineNumber, "Size=%d,%dは%lldセル（上限%lldセル）。このフロアは読めない", w, h,
              static_cast<long long>(cells), static_cast<long long>(kMaxCells));
      map.create(1, 1);
      sizeRefused = true;
      return;
    }
    sizeRefused = false;
    map.create(w, h);
  }

  void readStartPos(const std::string& value) {
    int32_t v[3] = {map.startX, map.startY, map.startDirection};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
      const std::size_t comma = value.find(',', start);
      std::size_t pos = 0;
      if (start > value.size() || !ReadFloorNumber(value.substr(start, comma - start), pos, v[i])) {
        problem(lineNumber, "StartPosの数値が足りない");
        break;
      }
      start = comma == std::string::npos ? value.size() + 1 : comma + 1;
    }
    if (v[0] < 0 || v[0] >= map.width || v[1] < 0 || v[1] >= map.height) {
      problem(lineNumber, "StartPos=%d,%dがグリッドの外（0にした）", v[0], v[1]);
    }
    // -1 stays (loading the floor turns it into a real facing).
    if (v[2] < -1 || v[2] > 3) problem(lineNumber, "StartPosの向き%dを0にした", v[2]);
    map.setStartPos(v[0], v[1], v[2]);
  }

  void readAppEnemy(const std::string& value) {
    const std::size_t comma = value.find(',');
    int32_t weight = 0;
    if (comma == std::string::npos) {
      problem(lineNumber, "AppEnemyにカンマがない（除いた）");
      return;
    }
    // Kept in any case (a weight without digits is 0): the random encounter
    // passes over weights of 0 or below, so such an entry never meets the
    // party but keeps its place in the table.
    number(value.substr(0, comma), weight, "AppEnemy");
    if (weight > 0) {
      // The draw is below the sum of the positive weights; past the int
      // range it could not be drawn.
      if (enemyWeights + weight > INT32_MAX) {
        problem(lineNumber, "AppEnemyの重みの合計が大きすぎる（除いた）");
        return;
      }
      enemyWeights += weight;
    }
    map.appEnemies.push_back({value.substr(comma + 1), weight});
  }

  void readGrid() {
    if (sizeRefused) return;
    if (!sawMapData) {
      problem(lineNumber, "[MapData]がない（グリッドは空のまま）");
      return;
    }
    std::string row;
    const std::size_t rowLength = static_cast<std::size_t>(map.width) * 8;
    for (int32_t y = 0; y < map.height; ++y) {
      if (!nextLine(row)) {
        problem(lineNumber, "グリッドの行が%d行足りない（空のまま）", map.height - y);
        return;
      }
      if (row.size() < rowLength) {
        problem(lineNumber, "グリッドの行が短い（%zu文字、%zu文字必要。足りないセルは空）", row.size(), rowLength);
      }
      bool badReported = false;
      for (int32_t x = 0; x < map.width; ++x) {
        const std::size_t column = static_cast<std::size_t>(x) * 8;
        if (column >= row.size()) break;
        uint32_t value = 0;
        bool rest = false;
        const bool digits = ReadCellNumber(std::string_view(row).substr(column, 8), value, rest);
        if ((!digits || rest) && !badReported) {
          problem(lineNumber, "16進数でないセル（%zu文字目から。%s）", column + 1,
                  digits ? "読めた桁までの値" : "そのセルは空");
          badReported = true;
        }
        if (digits) map.setCell(x, y, value);
      }
    }
  }

  CAquaDungeonMap& map;
  std::string name;
  std::istringstream in;
  std::string_view text;
  int lineNumber = 0;
  bool crReported = false;
  bool sawMapData = false;
  bool sizeRefused = false;
  int64_t enemyWeights = 0;
};

CAquaDungeonMap::CAquaDungeonMap() {
  create(1, 1);
  clearCells();
  setStartPos(0, 0, 0);
}

CAquaDungeonMap::~CAquaDungeonMap() = default;

bool CAquaDungeonMap::load(std::istream& in, const std::string& sourceName) {
  std::ostringstream whole;
  whole << in.rdbuf();
  return loadText(std::move(whole).str(), sourceName);
}

bool CAquaDungeonMap::loadText(std::string bytes, const std::string& sourceName) {
  Reader reader(*this, std::move(bytes), sourceName);
  reader.run();
  return loadProblems.empty();
}

void CAquaDungeonMap::create(int32_t newWidth, int32_t newHeight) {
  width = std::max<int32_t>(newWidth, 1);
  height = std::max<int32_t>(newHeight, 1);
  if (static_cast<int64_t>(width) * height > kMaxCells) width = height = 1;
  // Cleared at once: a grid row the file does not give leaves open cells,
  // never leftovers.
  cells = Count_Ptr<std::vector<uint32_t>>(new std::vector<uint32_t>(static_cast<std::size_t>(width) * height, 0));
  startX = 0;
  startY = 0;
  mapName.clear();
  midiName.clear();
  mp3Name.clear();
}

void CAquaDungeonMap::clearCells() { std::fill(cells->begin(), cells->end(), 0u); }

void CAquaDungeonMap::setStartPos(int32_t x, int32_t y, int32_t direction) {
  startX = x < 0 || x >= width ? 0 : x;
  startY = y < 0 || y >= height ? 0 : y;
  startDirection = direction < -1 || direction > 3 ? 0 : direction;
}

uint32_t CAquaDungeonMap::getCell(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  return (*cells)[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * width];
}

void CAquaDungeonMap::setCell(int32_t x, int32_t y, uint32_t value) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  (*cells)[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * width] = value;
}

int32_t CAquaDungeonMap::getWall(int32_t x, int32_t y, int32_t side) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return -1;
  if (side < 0 || side > 3) return -2;
  return static_cast<int32_t>(getCell(x, y) >> (4 * side) & 15);
}

int32_t CAquaDungeonMap::getEventNumber(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return -1;
  return static_cast<int32_t>(getCell(x, y) >> 16 & 255);
}

CFloorEventVector& CAquaDungeonMap::getFloorEvents(int32_t number) { return eventLists[number]; }

std::string CAquaDungeonMap::GetWallName(int32_t n) const { return wallNames[n < 0 || n >= kWallNames ? 0 : n]; }

void CAquaDungeonMap::SetWallName(int32_t n, const std::string& name) {
  wallNames[n < 0 || n >= kWallNames ? 0 : n] = name;
}

void CAquaDungeonMap::addTreasure(const std::string& name, int32_t number) { treasures.push_back({name, number}); }

bool CAquaDungeonMap::save(std::ostream& out) const {
  // Everything is checked before the first byte goes out.
  // A line feed would split the value; a carriage return at its end would be
  // taken for a CR LF line end when read back.
  auto oneLine = [](const std::string& s) {
    return s.find('\n') == std::string::npos && (s.empty() || s.back() != '\r');
  };
  for (const std::string* s : {&mapName, &midiName, &mp3Name, &backPic, &specialFloor}) {
    if (!oneLine(*s)) return false;
  }
  for (const std::string& wall : wallNames) {
    if (!oneLine(wall)) return false;
  }
  for (const AppEnemy& e : appEnemies) {
    if (!oneLine(e.name)) return false;
  }
  for (const MapTreasure& t : treasures) {
    if (!oneLine(t.name)) return false;
  }
  for (const auto& [number, events] : eventLists) {
    if (!events.empty() && (number < 1 || number > 99)) return false;  // two digits in the block header
  }

  // Everything is known to be writable from here on: straight to `out`.
  std::ostream& text = out;
  text << "Size=" << width << ',' << height << '\n';
  text << "MapName=" << mapName << '\n';
  text << "Difficulty=" << difficulty << '\n';
  text << "StartPos=" << startX << ',' << startY << ',' << startDirection << '\n';
  text << "MIDI=" << midiName << '\n';
  text << "MP3=" << mp3Name << '\n';
  for (int i = 0; i < kWallNames; ++i) {
    if (wallNames[i].empty()) continue;
    char key[16];
    std::snprintf(key, sizeof key, "Wall%02d=", i);
    text << key << wallNames[i] << '\n';
  }
  text << "BackPic=" << backPic << '\n';
  text << "SpecialFloor=" << specialFloor << '\n';
  for (const AppEnemy& e : appEnemies) text << "AppEnemy=" << e.weight << ',' << e.name << '\n';
  for (const MapTreasure& t : treasures) text << "Treasure=" << t.number << ',' << t.name << '\n';
  for (const auto& [number, events] : eventLists) {
    if (events.empty()) continue;
    char header[16];
    std::snprintf(header, sizeof header, "[Event%02d]\n", number);
    text << header;
    // Each event ends with an empty line, so that one that reads lines stops
    // there and the next "Type=" line reaches the map's reader.
    for (const Count_Ptr<CFloorEventBase>& event : events) {
      text << "Type=" << event->getKindName() << '\n';
      event->write(text);
      text << '\n';
    }
  }
  text << "[MapData]\n";
  // The grid, a row at a time: eight upper-case hex digits a cell, written
  // without a formatting call per cell.
  static const char kHexDigits[] = "0123456789ABCDEF";
  std::string row(static_cast<std::size_t>(width) * 8 + 1, '\n');
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint32_t cell = getCell(x, y);
      char* digits = &row[static_cast<std::size_t>(x) * 8];
      for (int i = 7; i >= 0; --i, cell >>= 4) digits[i] = kHexDigits[cell & 15];
    }
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  out.flush();
  return static_cast<bool>(out);
}
