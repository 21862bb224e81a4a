// Floor maps: the readable sources under data/map/*.txt become the game's
// floor map files data/map/<floor>.map (normal), <floor>_h.map (hard) and
// <floor>_m.map (mirage), Shift-JIS with bare line feeds.
//
// A source is the floor map file as the game reads it, with four
// conveniences that keep it readable and consistent:
//  - the grid is drawn, not written in hexadecimal: after "[MapData]" come
//    2H+1 lines of 2W+1 characters; cell (x, y) sits at column 2x+1 of line
//    2y+1, the wall between two cells on the character between them, so the
//    two faces of a shared wall come from one character and always agree;
//    "Size=" is derived from the drawing and written first;
//  - event blocks are named by the letter their cells carry ("[a]") and get
//    their numbers ("[Event01]"...) in source order;
//  - "@floor" names another floor of the same difficulty
//    ("data/map/b1_h.map"), "@X" in "StartPos="/"Pos=" the cell marked X
//    (in a move event, the cell of the floor its "MapName=" names);
//  - a line may start with the difficulties it belongs to
//    ("hard:", "normal,mirage:"); lines starting with "#" are comments.
// Grid legend (walls): ' ' open, '-' and '|' kind 1, '#' 2, '=' 3, '*' 4,
// 's' 7 (a passage that looks like a kind-1 wall), 'D' 8 (door), 'I' 9
// (iron door); corners are ignored. Cells: ' ' or '.' floor, '%' barrier
// (not floor, event number 255), a-z event cells, A-Z marked cells without
// events.
// The written floor is the drawing with a margin of two closed cells all
// round (see AddMargin), so "@X" positions are the drawing's plus two.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/fs/Codepage.h"
#include "tools/tovedata/Generator.h"

namespace tove_data {

namespace {

struct Variant {
  const char* key;     // line prefix word
  const char* suffix;  // output name suffix
};
constexpr Variant kVariants[] = {{"normal", ""}, {"hard", "_h"}, {"mirage", "_m"}};

struct Cell {
  std::uint32_t walls[4] = {0, 0, 0, 0};  // north, east, south, west
  int event = 0;                           // 0, 1..99 or 255
};

struct Floor {
  std::string name;                       // source name without ".txt"
  int width = 0, height = 0;
  std::vector<Cell> cells;
  std::map<char, std::vector<std::pair<int, int>>> marks;  // letter -> cells
  std::vector<std::string> header;        // source header lines (UTF-8)
  std::vector<std::pair<char, std::vector<std::string>>> events;  // in source order
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.pop_back();
  return text;
}

int WallKind(char c, bool& ok) {
  ok = true;
  switch (c) {
    case ' ': return 0;
    case '-': case '|': return 1;
    case '#': return 2;
    case '=': return 3;
    case '*': return 4;
    case 's': return 7;
    case 'D': return 8;
    case 'I': return 9;
    default: ok = false; return 0;
  }
}

// Reads the drawn grid into the floor's cells; false (with a failure) on a
// malformed drawing.
bool ReadGrid(Output& out, Floor& floor, const std::vector<std::string>& rows) {
  std::size_t longest = 0;
  for (const std::string& row : rows) longest = std::max(longest, row.size());
  if (rows.size() < 3 || rows.size() % 2 == 0 || longest < 3) {
    out.Fail("floor %s: the grid needs 2H+1 lines of 2W+1 characters", floor.name.c_str());
    return false;
  }
  floor.width = static_cast<int>((longest - 1) / 2);
  floor.height = static_cast<int>((rows.size() - 1) / 2);
  floor.cells.assign(static_cast<std::size_t>(floor.width * floor.height), Cell());
  auto at = [&](int row, int column) -> char {
    const std::string& line = rows[static_cast<std::size_t>(row)];
    return column < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(column)] : ' ';
  };
  bool good = true;
  for (int y = 0; y < floor.height; ++y) {
    for (int x = 0; x < floor.width; ++x) {
      Cell& cell = floor.cells[static_cast<std::size_t>(x + y * floor.width)];
      const int edges[4][2] = {{2 * y, 2 * x + 1}, {2 * y + 1, 2 * x + 2}, {2 * y + 2, 2 * x + 1}, {2 * y + 1, 2 * x}};
      for (int side = 0; side < 4; ++side) {
        bool ok = false;
        const char c = at(edges[side][0], edges[side][1]);
        cell.walls[side] = static_cast<std::uint32_t>(WallKind(c, ok));
        if (!ok) {
          out.Fail("floor %s: unknown wall '%c' at line %d column %d of the grid", floor.name.c_str(), c,
                   edges[side][0] + 1, edges[side][1] + 1);
          good = false;
        }
      }
      const bool edge[4] = {y == 0, x == floor.width - 1, y == floor.height - 1, x == 0};
      for (int side = 0; side < 4; ++side)
        if (edge[side] && cell.walls[side] == 0) {
          out.Fail("floor %s: the outline is open at (%d, %d)", floor.name.c_str(), x, y);
          good = false;
        }
      const char c = at(2 * y + 1, 2 * x + 1);
      if (c == '%') {
        cell.event = 255;
      } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        floor.marks[c].push_back({x, y});
      } else if (c != ' ' && c != '.') {
        out.Fail("floor %s: unknown cell '%c' at (%d, %d)", floor.name.c_str(), c, x, y);
        good = false;
      }
    }
  }
  return good;
}

// The view looks up to two cells to each side, and it draws the floor mark
// on every cell outside the grid as if it held an event; so each drawn floor
// gets a margin of two plain cells all round. The margin's sides towards
// the floor repeat the floor's outline (both faces agree), its outer sides
// are walls, and nothing is drawn between margin cells.
constexpr int kMargin = 2;

void AddMargin(Floor& floor) {
  const int width = floor.width + 2 * kMargin, height = floor.height + 2 * kMargin;
  std::vector<Cell> cells(static_cast<std::size_t>(width * height));
  auto inner = [&](int x, int y) {
    return x >= kMargin && y >= kMargin && x < kMargin + floor.width && y < kMargin + floor.height;
  };
  const int dx[4] = {0, 1, 0, -1}, dy[4] = {-1, 0, 1, 0};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Cell& cell = cells[static_cast<std::size_t>(x + y * width)];
      if (inner(x, y)) {
        cell = floor.cells[static_cast<std::size_t>(x - kMargin + (y - kMargin) * floor.width)];
        continue;
      }
      for (int side = 0; side < 4; ++side) {
        const int nx = x + dx[side], ny = y + dy[side];
        if (nx < 0 || ny < 0 || nx >= width || ny >= height) {
          cell.walls[side] = 1;
        } else if (inner(nx, ny)) {
          const Cell& other = floor.cells[static_cast<std::size_t>(nx - kMargin + (ny - kMargin) * floor.width)];
          cell.walls[side] = other.walls[(side + 2) % 4];
        }
      }
    }
  floor.width = width;
  floor.height = height;
  floor.cells.swap(cells);
  for (auto& [letter, places] : floor.marks)
    for (auto& [x, y] : places) {
      x += kMargin;
      y += kMargin;
    }
}

bool ReadFloor(Output& out, const std::string& file, Floor& floor) {
  std::string text;
  if (!out.ReadSource("map/" + file, text)) return false;
  floor.name = file.substr(0, file.size() - 4);
  const std::vector<std::string> lines = SplitLines(text);
  std::size_t i = 0;
  std::vector<std::string>* target = &floor.header;
  for (; i < lines.size(); ++i) {
    const std::string line = TrimRight(lines[i]);
    if (line == "[MapData]") break;
    if (!line.empty() && line[0] == '#') continue;
    if (line.size() == 3 && line[0] == '[' && line[2] == ']') {
      const char letter = line[1];
      if (letter < 'a' || letter > 'z') {
        out.Fail("floor %s: event blocks are named a to z, not %s", floor.name.c_str(), line.c_str());
        return false;
      }
      for (const auto& event : floor.events)
        if (event.first == letter) {
          out.Fail("floor %s: event block [%c] given twice", floor.name.c_str(), letter);
          return false;
        }
      floor.events.push_back({letter, {}});
      target = &floor.events.back().second;
      continue;
    }
    target->push_back(line);
  }
  if (i == lines.size()) {
    out.Fail("floor %s: no [MapData] grid", floor.name.c_str());
    return false;
  }
  std::vector<std::string> rows(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, lines.end());
  while (!rows.empty() && TrimRight(rows.back()).empty()) rows.pop_back();
  if (!ReadGrid(out, floor, rows)) return false;
  AddMargin(floor);
  // Event letters: every block is used by a cell and every lower-case cell
  // has a block. Numbers follow the source order of the blocks.
  if (floor.events.size() > 99) {
    out.Fail("floor %s: more than 99 event blocks", floor.name.c_str());
    return false;
  }
  for (std::size_t n = 0; n < floor.events.size(); ++n) {
    const char letter = floor.events[n].first;
    auto found = floor.marks.find(letter);
    if (found == floor.marks.end()) {
      out.Fail("floor %s: event block [%c] is on no cell", floor.name.c_str(), letter);
      return false;
    }
    for (auto [x, y] : found->second)
      floor.cells[static_cast<std::size_t>(x + y * floor.width)].event = static_cast<int>(n) + 1;
  }
  for (const auto& [letter, cells] : floor.marks) {
    if (letter < 'a' || letter > 'z') continue;
    bool defined = false;
    for (const auto& event : floor.events) defined = defined || event.first == letter;
    if (!defined) {
      out.Fail("floor %s: cell '%c' has no event block", floor.name.c_str(), letter);
      return false;
    }
  }
  return true;
}

// The difficulty prefix of a line: true when the line belongs to the
// variant; the prefix is removed.
bool TakeVariant(std::string& line, const char* variant) {
  const std::size_t colon = line.find(':');
  const std::size_t equals = line.find('=');
  if (colon == std::string::npos || (equals != std::string::npos && equals < colon)) return true;
  const std::string prefix = line.substr(0, colon);
  bool allWords = true, mine = false;
  std::size_t start = 0;
  while (start <= prefix.size()) {
    std::size_t comma = prefix.find(',', start);
    if (comma == std::string::npos) comma = prefix.size();
    const std::string word = prefix.substr(start, comma - start);
    bool known = false;
    for (const Variant& v : kVariants) known = known || word == v.key;
    allWords = allWords && known;
    mine = mine || word == variant;
    start = comma + 1;
  }
  if (!allWords) return true;  // a colon inside ordinary text
  line.erase(0, colon + 1);
  return mine;
}

class FloorWriter {
public:
  FloorWriter(Output& out, const std::map<std::string, Floor>& floors, const Variant& variant)
      : m_out(out), m_floors(floors), m_variant(variant) {}

  static std::string MapPath(const std::string& floor, const Variant& variant) {
    return "data/map/" + floor + variant.suffix + ".map";
  }

  // The floor map file text (UTF-8) of one floor in this variant.
  bool Write(const Floor& floor, std::string& text) {
    m_floor = &floor;
    m_good = true;
    text = "Size=" + std::to_string(floor.width) + "," + std::to_string(floor.height) + "\n";
    for (std::string line : floor.header) {
      if (!TakeVariant(line, m_variant.key)) continue;
      if (line.empty()) continue;
      text += Resolve(line, nullptr) + "\n";
    }
    for (std::size_t n = 0; n < floor.events.size(); ++n) {
      char number[32];
      std::snprintf(number, sizeof number, "[Event%02d]\n", static_cast<int>(n) + 1);
      text += number;
      // One empty line closes each event; runs of empty lines collapse.
      const Floor* moveTarget = nullptr;
      bool lastEmpty = true;
      for (std::string line : floor.events[n].second) {
        if (!TakeVariant(line, m_variant.key)) continue;
        if (line.empty()) {
          if (!lastEmpty) text += "\n";
          lastEmpty = true;
          continue;
        }
        if (line.rfind("Type=", 0) == 0) moveTarget = nullptr;
        text += Resolve(line, &moveTarget) + "\n";
        lastEmpty = false;
      }
      if (!lastEmpty) text += "\n";
    }
    text += "[MapData]\n";
    char hex[16];
    for (int y = 0; y < floor.height; ++y) {
      for (int x = 0; x < floor.width; ++x) {
        const Cell& cell = floor.cells[static_cast<std::size_t>(x + y * floor.width)];
        const std::uint32_t value = cell.walls[0] | cell.walls[1] << 4 | cell.walls[2] << 8 | cell.walls[3] << 12 |
                                    static_cast<std::uint32_t>(cell.event) << 16;
        std::snprintf(hex, sizeof hex, "%08X", value);
        text += hex;
      }
      text += "\n";
    }
    return m_good;
  }

private:
  const Floor* FindFloor(const std::string& name) {
    auto found = m_floors.find(name);
    if (found == m_floors.end()) {
      m_out.Fail("floor %s: no floor named @%s", m_floor->name.c_str(), name.c_str());
      m_good = false;
      return nullptr;
    }
    return &found->second;
  }

  std::string MarkPosition(const Floor* floor, char letter) {
    if (floor == nullptr) return "0,0";
    auto found = floor->marks.find(letter);
    if (found == floor->marks.end() || found->second.size() != 1) {
      m_out.Fail("floor %s: @%c must mark exactly one cell of floor %s", m_floor->name.c_str(), letter,
                 floor->name.c_str());
      m_good = false;
      return "0,0";
    }
    return std::to_string(found->second[0].first) + "," + std::to_string(found->second[0].second);
  }

  // Resolves "@floor" in MapName lines of events and "@X" in positions.
  std::string Resolve(const std::string& line, const Floor** moveTarget) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return line;
    const std::string key = line.substr(0, equals);
    std::string value = line.substr(equals + 1);
    if (value.empty() || value[0] != '@') return line;
    if (key == "MapName" && moveTarget != nullptr) {
      const std::string name = value.substr(1);
      *moveTarget = FindFloor(name);
      return key + "=" + MapPath(name, m_variant);
    }
    if ((key == "StartPos" && moveTarget == nullptr) || (key == "Pos" && moveTarget != nullptr)) {
      const Floor* where = (key == "Pos" && *moveTarget != nullptr) ? *moveTarget : m_floor;
      if (value.size() < 2) return line;
      return key + "=" + MarkPosition(where, value[1]) + value.substr(2);
    }
    m_out.Fail("floor %s: cannot resolve %s", m_floor->name.c_str(), line.c_str());
    m_good = false;
    return line;
  }

  Output& m_out;
  const std::map<std::string, Floor>& m_floors;
  const Variant& m_variant;
  const Floor* m_floor = nullptr;
  bool m_good = true;
};

}  // namespace

TOVE_DATA_MAKER(MakeFloorMaps, 400) {
  std::map<std::string, Floor> floors;
  for (const std::string& file : out.ListSources("map")) {
    if (file.size() < 5 || file.compare(file.size() - 4, 4, ".txt") != 0) continue;
    Floor floor;
    if (ReadFloor(out, file, floor)) floors[floor.name] = std::move(floor);
  }
  if (floors.empty()) out.Fail("no floor sources in data/map");
  for (const Variant& variant : kVariants) {
    FloorWriter writer(out, floors, variant);
    for (const auto& [name, floor] : floors) {
      std::string text;
      if (!writer.Write(floor, text)) continue;
      // Every character must have a Shift-JIS form: a '?' in a map would
      // silently change a name.
      const std::string sjis = platform::fs::Utf8ToCp932(text, platform::fs::BadInput::kKeep);
      if (platform::fs::Cp932ToUtf8(sjis) != text) {
        out.Fail("floor %s: text without a Shift-JIS form", name.c_str());
        continue;
      }
      out.Write(FloorWriter::MapPath(name, variant), sjis.data(), sjis.size());
    }
  }
}

}  // namespace tove_data
