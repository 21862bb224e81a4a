// Checks of the generated floors, by a reader of their own written from the
// floor map format (not from the generator): every header key present and
// well formed, bare line feeds, grid rows of exactly 8 x W hex digits, the
// two faces of every shared wall equal and the outline closed, every event
// block well formed and used, every target resolving (floors and positions,
// labels, items, enemies, pictures, music), every event cell reachable, all
// eleven event kinds in use; the quest files load silently and name floors
// that exist; the manifest lists exactly the files made.
//
// The reader below is kept apart from the game's (CAquaDungeonMap in
// game/dungeon) on purpose: it is stricter than the game (no slack in any
// line) and shares no code with it, so a fault in the game's reader and the
// same fault in the generator cannot hide each other. The game's reader is
// checked against these floors in game/dungeon/tests.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/rules/DungeonEnemy.h"
#include "game/rules/DungeonItem.h"
#include "game/rules/DungeonQuestDefineReader.h"
#include "game/rules/QuestDefinition.h"
#include "game/rules/RuleDefinitions.h"
#include "platform/fs/Codepage.h"
#include "testing/TempGameFolder.h"

namespace {

const std::string kRoot = TOVE_GAMEDATA_DIR;
const std::string kSources = TOVE_DATA_SOURCE_DIR;

// The eleven kinds and the keys each one reads.
const std::map<std::string, std::set<std::string>>& Kinds() {
  static const std::map<std::string, std::set<std::string>> kinds = {
      {"文章", {"Message"}},         {"移動", {"MapName", "Pos"}},  {"所持", {"Item", "GoTo"}},
      {"選択", {"Message", "Select"}}, {"回復", {"Cure"}},           {"ラベル", {"Label"}},
      {"敵出現", {"Enemy"}},          {"セーブポイント", {}},        {"ジャンプ", {"Jump"}},
      {"ダメージ", {"Damage"}},       {"クエストクリア", {}}};
  return kinds;
}

std::string Utf8(const std::string& sjis) { return platform::fs::Cp932ToUtf8(sjis); }

bool ReadNative(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  bytes = s.str();
  return true;
}

// A game file by its Shift-JIS name, as a plain file of the generated folder.
bool ReadGame(const std::string& sjis, std::string& bytes) {
  return ReadNative(kRoot + "/" + Utf8(sjis), bytes);
}

bool BmpSize(const std::string& bytes, int& w, int& h) {
  if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  auto le32 = [&](std::size_t at) {
    return static_cast<std::int32_t>(static_cast<std::uint8_t>(bytes[at]) |
                                     static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
                                     static_cast<std::uint8_t>(bytes[at + 2]) << 16 |
                                     static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24);
  };
  w = le32(18);
  h = le32(22);
  if (h < 0) h = -h;
  return w > 0 && h > 0;
}

// Decimal numbers as the floor reader takes them: the whole text must be a
// number here (the generated files have no slack).
bool Number(const std::string& text, int& value) {
  if (text.empty()) return false;
  std::size_t used = 0;
  try {
    value = std::stoi(text, &used);
  } catch (...) {
    return false;
  }
  return used == text.size();
}

std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// A file read as the game reads its definitions: relative to the game's
// folder, from the archive that stands for data/define.
std::string ReadThroughGame(const std::string& sjis) {
  char saved[4096];
  if (::getcwd(saved, sizeof saved) == nullptr || ::chdir(kRoot.c_str()) != 0) return std::string();
  const std::string text = ReadDefinitionText(sjis);
  if (::chdir(saved) != 0) std::perror("chdir");
  return text;
}

// Another area's file that is not made yet, listed in the data checks'
// data/tests/known-missing.txt, is passed over.
bool IsKnownMissing(const std::string& sjis) {
  std::ifstream in(kSources + "/tests/known-missing.txt");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t end = line.find_first_of(" \t\r");
    if (!line.empty() && line[0] != '#' && line.substr(0, end) == Utf8(sjis)) return true;
  }
  return false;
}

// The lines of a message text (a backslash and "n" break a line) and the
// width of each in half-width units: the message window is 175 pixels wide
// and its font 12 pixels high, so 28 units (14 full-width characters) fit,
// and 42 pixels of height hold three lines. Double-byte characters are
// stepped over whole: their second byte may be a backslash.
std::vector<int> MessageWidths(const std::string& sjis) {
  std::vector<int> widths(1, 0);
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(sjis[i]);
    if (platform::fs::CharLength(sjis, i) == 2) {
      widths.back() += 2;
      ++i;
    } else if (c == '\\' && i + 1 < sjis.size() && sjis[i + 1] == 'n') {
      widths.push_back(0);
      ++i;
    } else {
      widths.back() += 1;
    }
  }
  return widths;
}

void ExpectFitsTheWindow(const std::string& sjis, const std::string& where) {
  const std::vector<int> widths = MessageWidths(sjis);
  EXPECT_LE(widths.size(), 3u) << where << ": more than three lines: " << Utf8(sjis);
  for (int width : widths) EXPECT_LE(width, 28) << where << ": line too wide: " << Utf8(sjis);
}

struct Event {
  std::string kind;
  std::vector<std::pair<std::string, std::string>> lines;  // key, value in order
  std::string Value(const std::string& key) const {
    for (const auto& [k, v] : lines)
      if (k == key) return v;
    return std::string();
  }
};

struct Map {
  std::string name;  // Shift-JIS file name
  std::vector<std::string> problems;
  std::map<std::string, std::vector<std::string>> header;  // key -> values in order
  std::string walls[17];
  int width = 0, height = 0;
  int startX = 0, startY = 0, startDir = 0;
  std::vector<std::uint32_t> cells;
  std::map<int, std::vector<Event>> events;

  std::uint32_t Cell(int x, int y) const { return cells[static_cast<std::size_t>(x + y * width)]; }
  int Wall(int x, int y, int side) const { return static_cast<int>(Cell(x, y) >> (4 * side)) & 15; }
  int EventNumber(int x, int y) const { return static_cast<int>(Cell(x, y) >> 16) & 255; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  void Problem(const std::string& text) { problems.push_back(Utf8(name) + ": " + text); }
};

const int kDx[4] = {0, 1, 0, -1};
const int kDy[4] = {-1, 0, 1, 0};

// Reads a floor map file strictly by the format.
Map ParseMap(const std::string& sjisName, const std::string& bytes) {
  Map map;
  map.name = sjisName;
  if (bytes.find('\r') != std::string::npos) map.Problem("carriage return in the file (maps use bare line feeds)");
  if (bytes.empty() || bytes.back() != '\n') map.Problem("the last line has no line feed");
  std::vector<std::string> lines = SplitAt(bytes, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::size_t i = 0;
  int block = 0;
  bool sized = false;
  for (; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line == "[MapData]") break;
    if (line.rfind("[Event", 0) == 0) {
      int n = 0;
      if (line.size() != 9 || line[8] != ']' || !Number(line.substr(6, 2), n) || n < 1 || n > 99) {
        map.Problem("bad block header " + Utf8(line));
        continue;
      }
      block = n;
      if (map.events.count(block)) map.Problem("block " + std::to_string(n) + " given twice");
      map.events[block];
      continue;
    }
    if (block != 0) {
      if (line.empty()) continue;
      if (line.rfind("Type=", 0) != 0) {
        map.Problem("line outside an event in block " + std::to_string(block) + ": " + Utf8(line));
        continue;
      }
      Event event;
      event.kind = line.substr(5);
      auto kind = Kinds().find(event.kind);
      if (kind == Kinds().end()) {
        map.Problem("unknown kind " + Utf8(event.kind));
        continue;
      }
      if (kind->second.empty()) {
        // Save points and quest clears read nothing; an empty line follows.
        if (i + 1 < lines.size() && !lines[i + 1].empty())
          map.Problem(Utf8(event.kind) + " not followed by an empty line");
      } else {
        // The event reads key=value lines up to an empty line; a key that
        // is not its own would end it and be lost.
        for (++i; i < lines.size() && !lines[i].empty(); ++i) {
          const std::size_t eq = lines[i].find('=');
          const std::string key = lines[i].substr(0, eq);
          if (eq == std::string::npos || !kind->second.count(key)) {
            map.Problem("key " + Utf8(key) + " does not belong to " + Utf8(event.kind));
            continue;
          }
          event.lines.push_back({key, lines[i].substr(eq + 1)});
        }
        if (i >= lines.size()) map.Problem("event at the end of the file without an empty line");
      }
      map.events[block].push_back(event);
      continue;
    }
    // Header keys.
    if (i == 0 && line.rfind("Size=", 0) != 0) map.Problem("Size= is not the first line");
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) {
      map.Problem("header line without a key: " + Utf8(line));
      continue;
    }
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key.rfind("Wall", 0) == 0) {
      int n = -1;
      if (key.size() != 6 || !Number(key.substr(4, 2), n) || n < 0 || n > 16) {
        map.Problem("bad wall line " + Utf8(line));
        continue;
      }
      map.walls[n] = value;
      continue;
    }
    static const std::set<std::string> keys = {"Size",    "StartPos", "MapName",  "MIDI",         "MP3",
                                               "BackPic", "Difficulty", "AppEnemy", "Treasure", "SpecialFloor"};
    if (!keys.count(key)) {
      map.Problem("unknown header key " + Utf8(key));
      continue;
    }
    if (key != "AppEnemy" && key != "Treasure" && map.header.count(key)) map.Problem(key + " given twice");
    map.header[key].push_back(value);
    if (key == "Size") {
      const std::vector<std::string> parts = SplitAt(value, ',');
      sized = parts.size() == 2 && Number(parts[0], map.width) && Number(parts[1], map.height) && map.width >= 1 &&
              map.height >= 1;
      if (!sized) map.Problem("bad Size=" + value);
    }
  }
  for (const char* key : {"Size", "StartPos", "MapName", "MIDI", "MP3", "BackPic", "SpecialFloor", "Difficulty"})
    if (!map.header.count(key) || map.header[key].front().empty()) map.Problem(std::string("no ") + key + "=");
  if (i == lines.size()) {
    map.Problem("no [MapData]");
    return map;
  }
  if (!sized) return map;
  // Grid: H rows of 8 x W hex digits, then the end of the file.
  const std::size_t rows = lines.size() - i - 1;
  if (rows != static_cast<std::size_t>(map.height))
    map.Problem("grid has " + std::to_string(rows) + " rows, not " + std::to_string(map.height));
  map.cells.assign(static_cast<std::size_t>(map.width * map.height), 0xFF0000u);
  for (int y = 0; y < map.height && i + 1 + static_cast<std::size_t>(y) < lines.size(); ++y) {
    const std::string& row = lines[i + 1 + static_cast<std::size_t>(y)];
    if (row.size() != static_cast<std::size_t>(8 * map.width) ||
        row.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) {
      map.Problem("grid row " + std::to_string(y) + " is not " + std::to_string(8 * map.width) + " hex digits");
      continue;
    }
    for (int x = 0; x < map.width; ++x)
      map.cells[static_cast<std::size_t>(x + y * map.width)] =
          static_cast<std::uint32_t>(std::stoul(row.substr(static_cast<std::size_t>(8 * x), 8), nullptr, 16));
  }
  const std::vector<std::string> start = SplitAt(map.header.count("StartPos") ? map.header["StartPos"][0] : "", ',');
  if (start.size() != 3 || !Number(start[0], map.startX) || !Number(start[1], map.startY) ||
      !Number(start[2], map.startDir) || !map.Inside(map.startX, map.startY) || map.startDir < 0 ||
      map.startDir > 3)
    map.Problem("StartPos is not a cell of the grid with a direction 0 to 3");
  return map;
}

// Every floor map of the generated folder, by Shift-JIS name
// ("data/map/b1.map").
std::map<std::string, Map>& Maps() {
  static std::map<std::string, Map> maps;
  return maps;
}

class Floors : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char saved[4096];
    if (::getcwd(saved, sizeof saved) == nullptr) saved[0] = 0;
    // The rules readers take their files relative to the current folder,
    // through the archive that stands for data/define.
    if (::chdir(kRoot.c_str()) == 0) {
      LoadRuleDefinitions();
      if (saved[0] != 0 && ::chdir(saved) != 0) std::perror("chdir");
    }
    Maps().clear();
    std::deque<std::string> queue;
    for (const auto& list : {QuestList})
      for (const QuestDefinition& quest : list)
        for (const std::string* name : {&quest.normal, &quest.hard, &quest.mirage})
          if (!name->empty()) queue.push_back(*name);
    while (!queue.empty()) {
      const std::string name = queue.front();
      queue.pop_front();
      if (Maps().count(name)) continue;
      std::string bytes;
      if (!ReadGame(name, bytes)) {
        Maps()[name].name = name;
        Maps()[name].problems.push_back("missing map " + Utf8(name));
        continue;
      }
      Maps()[name] = ParseMap(name, bytes);
      for (const auto& [number, list] : Maps()[name].events)
        for (const Event& event : list)
          if (event.kind == "移動") {
            const std::string target = event.Value("MapName");
            if (!target.empty() && target != "街" && target != "全滅") queue.push_back(target);
          }
    }
  }
};

TEST_F(Floors, QuestsLoadSilentlyAndNameTheirFloors) {
  for (const char* file : {"data/define/quest.txt", "data/define/netquest.txt"}) {
    const std::string text = ReadThroughGame(file);
    ASSERT_FALSE(text.empty()) << file;
    std::istringstream in(text);
    std::ostringstream report, errors;
    std::vector<QuestDefinition> quests;
    CDungeonQuestDefineReader reader;
    reader.SetOutputs(&report, &errors);
    reader.load(in, quests);
    EXPECT_EQ(errors.str(), "") << file;
    EXPECT_EQ(report.str(), "") << file;
    ASSERT_FALSE(quests.empty()) << file;
    const bool network = std::string(file).find("netquest") != std::string::npos;
    for (const QuestDefinition& quest : quests) {
      const std::string where = Utf8(quest.name);
      EXPECT_FALSE(quest.text.empty()) << where;
      // The selection screen shows badge type x 3 + level; 1 to 14 have
      // their own pictures, above that one shared picture.
      EXPECT_GE(quest.level, 1) << where;
      EXPECT_LE(quest.level + 6, 15) << where;
      for (const std::string* name : {&quest.normal, &quest.hard, &quest.mirage}) {
        ASSERT_FALSE(name->empty()) << where << ": every quest has all three difficulties";
        if (network) {
          // A network quest's "map" is the list of enemies it fights.
          for (const std::string& enemy : SplitAt(*name, ','))
            EXPECT_FALSE(FindEnemy(enemy).isNull()) << where << ": no enemy " << Utf8(enemy);
        } else {
          ASSERT_TRUE(Maps().count(*name)) << where;
          const Map& map = Maps()[*name];
          EXPECT_TRUE(map.problems.empty()) << where << ": " << Utf8(*name);
          // Difficulty 1, 2, 3 for the normal, hard and mirage floors.
          const std::string expected = std::to_string(1 + (name == &quest.hard) + 2 * (name == &quest.mirage));
          EXPECT_TRUE(map.header.count("Difficulty") && map.header.at("Difficulty")[0] == expected)
              << where << ": " << Utf8(*name);
        }
      }
    }
  }
  EXPECT_FALSE(QuestList.empty());
  EXPECT_FALSE(NetQuestList.empty());
}

TEST_F(Floors, EveryFileFollowsTheFormat) {
  ASSERT_GE(Maps().size(), 3u);
  for (const auto& [name, map] : Maps())
    for (const std::string& problem : map.problems) ADD_FAILURE() << problem;
}

TEST_F(Floors, WallsAgreeOnBothFacesAndCloseTheFloor) {
  for (const auto& [name, map] : Maps()) {
    if (!map.problems.empty() || map.cells.empty()) continue;
    const std::string where = Utf8(name);
    for (int y = 0; y < map.height; ++y)
      for (int x = 0; x < map.width; ++x) {
        EXPECT_EQ(map.Cell(x, y) >> 24, 0u) << where << " (" << x << "," << y << ") uses the spare bits";
        const int e = map.EventNumber(x, y);
        EXPECT_TRUE(e == 0 || e == 255 || map.events.count(e))
            << where << " (" << x << "," << y << ") event " << e << " has no block";
        for (int side = 0; side < 4; ++side) {
          const int kind = map.Wall(x, y, side);
          const int nx = x + kDx[side], ny = y + kDy[side];
          if (!map.Inside(nx, ny)) {
            EXPECT_NE(kind, 0) << where << " (" << x << "," << y << ") open towards the edge of the grid";
          } else {
            EXPECT_EQ(kind, map.Wall(nx, ny, (side + 2) % 4))
                << where << " (" << x << "," << y << ") side " << side << " and its neighbour disagree";
          }
          if (kind > 0) {
            EXPECT_FALSE(map.walls[kind - 1].empty()) << where << ": wall kind " << kind << " has no picture";
          }
        }
      }
    for (const auto& [number, list] : map.events) {
      bool used = false;
      for (std::uint32_t cell : map.cells) used = used || static_cast<int>(cell >> 16 & 255) == number;
      EXPECT_TRUE(used) << where << ": block " << number << " is on no cell";
      EXPECT_FALSE(list.empty()) << where << ": block " << number << " holds no event";
    }
    EXPECT_NE(map.EventNumber(map.startX, map.startY), 255) << where << ": start on a barrier";
    EXPECT_FALSE(map.walls[0].empty()) << where << ": floor marks are measured on wall set 0";
  }
}

TEST_F(Floors, EveryTargetResolves) {
  std::set<std::string> kindsUsed;
  bool door = false, barrier = false, encounters = false;
  for (auto& [name, map] : Maps()) {
    if (!map.problems.empty() || map.cells.empty()) continue;
    const std::string where = Utf8(name);
    // Pictures and music.
    for (int n = 0; n < 17; ++n) {
      if (map.walls[n].empty()) continue;
      std::string bytes;
      int w = 0, h = 0;
      EXPECT_TRUE(ReadGame(map.walls[n], bytes) && BmpSize(bytes, w, h)) << where << ": " << Utf8(map.walls[n]);
      if (n < 15) {
        EXPECT_TRUE(w <= 234 && h <= 234) << where << ": wall pictures fit the 234 x 234 work picture";
      }
    }
    for (const char* key : {"BackPic", "SpecialFloor"}) {
      std::string bytes;
      int w = 0, h = 0;
      EXPECT_TRUE(ReadGame(map.header[key][0], bytes) && BmpSize(bytes, w, h)) << where << ": " << key;
      if (std::string(key) == "BackPic") {
        EXPECT_TRUE(w >= 180 && h >= 180) << where << ": backdrop covers the view";
      } else {
        EXPECT_EQ(w, h) << where << ": floor marks are square";
      }
    }
    std::string song;
    if (!IsKnownMissing(map.header["MIDI"][0])) {
      EXPECT_TRUE(ReadGame(map.header["MIDI"][0], song) && song.rfind("MThd", 0) == 0)
          << where << ": music " << Utf8(map.header["MIDI"][0]);
    }
    // The music service starts nothing after a fade without an MP3 name,
    // so every floor names one (MP3 files are not shipped: MIDI plays).
    EXPECT_NE(map.header["MP3"][0].find(".mp3"), std::string::npos) << where;
    for (const std::string& entry : map.header["AppEnemy"]) {
      const std::size_t comma = entry.find(',');
      int weight = 0;
      ASSERT_NE(comma, std::string::npos) << where;
      EXPECT_TRUE(Number(entry.substr(0, comma), weight) && weight >= 1) << where << ": " << Utf8(entry);
      EXPECT_FALSE(FindEnemy(entry.substr(comma + 1)).isNull()) << where << ": no enemy " << Utf8(entry);
      encounters = true;
    }
    // Treasure lines: the registration number and the name of an item.
    for (const std::string& entry : map.header["Treasure"]) {
      const std::size_t comma = entry.find(',');
      int number = 0;
      ASSERT_NE(comma, std::string::npos) << where;
      EXPECT_TRUE(Number(entry.substr(0, comma), number) &&
                  GetItemByIndex(number).getDisplayName() == entry.substr(comma + 1))
          << where << ": " << Utf8(entry);
    }
    for (std::uint32_t cell : map.cells) {
      barrier = barrier || (cell >> 16 & 255) == 255;
      for (int side = 0; side < 4; ++side) door = door || (cell >> (4 * side) & 15) >= 7;
    }
    // Events.
    for (const auto& [number, list] : map.events) {
      std::set<std::string> labels;
      for (const Event& event : list)
        if (event.kind == "ラベル") labels.insert(event.Value("Label"));
      const std::string at = where + " block " + std::to_string(number);
      for (const Event& event : list) {
        kindsUsed.insert(event.kind);
        if (event.kind == "文章") {
          EXPECT_FALSE(event.Value("Message").empty()) << at;
          ExpectFitsTheWindow(event.Value("Message"), at);
        } else if (event.kind == "移動") {
          const std::string target = event.Value("MapName");
          if (target == "街" || target == "全滅") continue;
          const Map* floor = target.empty() ? &map : (Maps().count(target) ? &Maps()[target] : nullptr);
          ASSERT_NE(floor, nullptr) << at << ": no floor " << Utf8(target);
          // Stairs keep the difficulty the quest was chosen in.
          EXPECT_EQ(floor->header.at("Difficulty"), map.header.at("Difficulty")) << at << " leads to " << Utf8(target);
          const std::vector<std::string> pos = SplitAt(event.Value("Pos"), ',');
          int x = -1, y = -1, d = 0;
          ASSERT_TRUE(pos.size() == 3 && Number(pos[0], x) && Number(pos[1], y) && Number(pos[2], d)) << at;
          EXPECT_TRUE(floor->Inside(x, y) && floor->EventNumber(x, y) != 255) << at << ": lands outside the floor";
          EXPECT_TRUE(d >= -1 && d <= 3) << at;
        } else if (event.kind == "所持") {
          bool found = false;
          for (std::size_t n = 1; n < ItemTable.size() && !found; ++n)
            found = GetItemByIndex(static_cast<int>(n)).getDisplayName() == event.Value("Item");
          EXPECT_TRUE(found) << at << ": no item shown as " << Utf8(event.Value("Item"));
          EXPECT_TRUE(labels.count(event.Value("GoTo"))) << at << ": no label " << Utf8(event.Value("GoTo"));
        } else if (event.kind == "選択") {
          EXPECT_FALSE(event.Value("Message").empty()) << at;
          ExpectFitsTheWindow(event.Value("Message"), at);
          int options = 0;
          for (const auto& [key, value] : event.lines) {
            if (key != "Select") continue;
            ++options;
            const std::size_t comma = value.find(',');
            ASSERT_NE(comma, std::string::npos) << at << ": option without a label";
            EXPECT_TRUE(labels.count(value.substr(comma + 1))) << at << ": no label " << Utf8(value);
          }
          EXPECT_GE(options, 2) << at;
        } else if (event.kind == "回復") {
          const std::string cure = event.Value("Cure");
          EXPECT_TRUE(cure == "HP" || cure == "CP" || cure == "HPCP") << at;
        } else if (event.kind == "敵出現") {
          EXPECT_FALSE(FindEnemy(event.Value("Enemy")).isNull()) << at << ": no enemy " << Utf8(event.Value("Enemy"));
        } else if (event.kind == "ジャンプ") {
          EXPECT_TRUE(labels.count(event.Value("Jump"))) << at << ": no label " << Utf8(event.Value("Jump"));
        } else if (event.kind == "ダメージ") {
          int damage = 0;
          EXPECT_TRUE(Number(event.Value("Damage"), damage) && damage >= 1) << at;
        }
      }
    }
  }
  EXPECT_EQ(kindsUsed.size(), Kinds().size()) << "every event kind is used somewhere";
  EXPECT_TRUE(door && barrier && encounters);
}

// Every event cell can be walked onto, from the start or from where a move
// event of any floor puts the party.
TEST_F(Floors, EveryEventCellCanBeReached) {
  std::map<std::string, std::vector<std::pair<int, int>>> entries;
  for (auto& [name, map] : Maps()) {
    if (!map.problems.empty() || map.cells.empty()) continue;
    entries[name].push_back({map.startX, map.startY});
    for (const auto& [number, list] : map.events)
      for (const Event& event : list) {
        if (event.kind != "移動") continue;
        const std::string target = event.Value("MapName");
        if (target == "街" || target == "全滅") continue;
        const std::vector<std::string> pos = SplitAt(event.Value("Pos"), ',');
        int x = 0, y = 0;
        if (pos.size() == 3 && Number(pos[0], x) && Number(pos[1], y))
          entries[target.empty() ? name : target].push_back({x, y});
      }
  }
  for (auto& [name, map] : Maps()) {
    if (!map.problems.empty() || map.cells.empty()) continue;
    std::vector<bool> seen(map.cells.size(), false);
    std::deque<std::pair<int, int>> todo(entries[name].begin(), entries[name].end());
    for (auto [x, y] : todo)
      if (map.Inside(x, y)) seen[static_cast<std::size_t>(x + y * map.width)] = true;
    while (!todo.empty()) {
      auto [x, y] = todo.front();
      todo.pop_front();
      if (!map.Inside(x, y)) continue;
      for (int side = 0; side < 4; ++side) {
        const int kind = map.Wall(x, y, side), nx = x + kDx[side], ny = y + kDy[side];
        if ((kind != 0 && kind < 7) || !map.Inside(nx, ny) || map.EventNumber(nx, ny) == 255) continue;
        std::vector<bool>::reference mark = seen[static_cast<std::size_t>(nx + ny * map.width)];
        if (!mark) {
          mark = true;
          todo.push_back({nx, ny});
        }
      }
    }
    for (int y = 0; y < map.height; ++y)
      for (int x = 0; x < map.width; ++x) {
        const int e = map.EventNumber(x, y);
        if (e != 0 && e != 255) {
          EXPECT_TRUE(seen[static_cast<std::size_t>(x + y * map.width)])
              << Utf8(name) << " (" << x << "," << y << ") event " << e << " cannot be reached";
        }
      }
  }
}

// The 24-bit pixels of a BMP (rows top-down, 0xRRGGBB); empty when it is
// not an uncompressed 24-bit BMP.
std::vector<std::uint32_t> BmpPixels(const std::string& bytes, int& w, int& h) {
  std::vector<std::uint32_t> pixels;
  if (!BmpSize(bytes, w, h) || bytes.size() < 54 || bytes[28] != 24 || bytes[30] != 0) return pixels;
  const std::size_t offset = static_cast<std::uint8_t>(bytes[10]) | static_cast<std::uint8_t>(bytes[11]) << 8;
  const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~static_cast<std::size_t>(3);
  if (offset + stride * static_cast<std::size_t>(h) > bytes.size()) return pixels;
  for (int y = 0; y < h; ++y) {
    const std::size_t row = offset + stride * static_cast<std::size_t>(h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const std::size_t at = row + 3 * static_cast<std::size_t>(x);
      pixels.push_back(static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 16 |
                       static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8 |
                       static_cast<std::uint8_t>(bytes[at]));
    }
  }
  return pixels;
}

// Wall pictures are drawn with black as the transparent key, the far faces
// at half brightness: no wall pixel may turn black there (a hole in the
// wall), except in pictures meant to be seen through. Floor marks are added
// onto the view: anything lit outside the floor of the cell ahead would
// glow on the walls.
TEST_F(Floors, PicturesKeepTheViewsRules) {
  std::set<std::string> walls, marks;
  for (const auto& [name, map] : Maps()) {
    for (int n = 0; n < 15; ++n)
      if (!map.walls[n].empty()) walls.insert(map.walls[n]);
    if (map.header.count("SpecialFloor")) marks.insert(map.header.at("SpecialFloor")[0]);
  }
  ASSERT_FALSE(walls.empty());
  for (const std::string& name : walls) {
    std::string bytes;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadGame(name, bytes)) << Utf8(name);
    const std::vector<std::uint32_t> pixels = BmpPixels(bytes, w, h);
    ASSERT_FALSE(pixels.empty()) << Utf8(name);
    if (Utf8(name).find("bars") != std::string::npos) continue;  // a portcullis shows what is behind it
    int holes = 0;
    for (std::uint32_t pixel : pixels) holes += ((pixel >> 1) & 0x7F7F7F) == 0;
    EXPECT_EQ(holes, 0) << Utf8(name) << " turns black (transparent) at half brightness";
  }
  for (const std::string& name : marks) {
    std::string bytes;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadGame(name, bytes)) << Utf8(name);
    const std::vector<std::uint32_t> pixels = BmpPixels(bytes, w, h);
    ASSERT_EQ(w, 130) << Utf8(name);
    ASSERT_EQ(h, 130) << Utf8(name);
    // One cell ahead the mark covers the view from (25, 25); that cell's
    // floor lies between the rows 126 and 155 of the view, 72 pixels wide
    // at the far edge and 130 at the near one.
    int lit = 0, astray = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (pixels[static_cast<std::size_t>(x + y * w)] == 0) continue;
        ++lit;
        const double viewY = y + 25.5, viewX = x + 25.5;
        const double half = 36 + (viewY - 126) * (65 - 36) / (155 - 126.0);
        if (viewY < 125 || std::fabs(viewX - 90) > half + 1.5) ++astray;
      }
    EXPECT_GT(lit, 500) << Utf8(name);
    EXPECT_EQ(astray, 0) << Utf8(name) << " is lit outside the floor of the cell ahead";
  }
}

// The manifest lists exactly the pictures and maps made, with their sizes.
TEST_F(Floors, ManifestListsWhatIsMade) {
  std::ifstream in(kSources + "/tests/manifest-floors.txt");
  ASSERT_TRUE(in.good());
  std::set<std::string> listed;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string path;
    int w = 0, h = 0;
    fields >> path;
    listed.insert(path);
    std::string bytes;
    if (path.rfind("data/define/", 0) == 0) {
      bytes = ReadThroughGame(platform::fs::Utf8ToCp932(path));
    } else {
      ASSERT_TRUE(ReadNative(kRoot + "/" + path, bytes)) << path;
    }
    EXPECT_FALSE(bytes.empty()) << path;
    if (fields >> w >> h) {
      int bw = 0, bh = 0;
      EXPECT_TRUE(BmpSize(bytes, bw, bh) && bw == w && bh == h) << path;
    }
  }
  for (const auto& [name, map] : Maps()) EXPECT_TRUE(listed.count(Utf8(name))) << Utf8(name) << " not listed";
  for (const auto& [name, map] : Maps())
    for (int n = 0; n < 17; ++n)
      if (!map.walls[n].empty()) {
        EXPECT_TRUE(listed.count(Utf8(map.walls[n]))) << Utf8(map.walls[n]) << " not listed";
      }
}

// The reader itself: a hand-made file with the faults it must see.
TEST(FloorMapReader, SeesTheFaults) {
  const std::string good =
      "Size=2,1\nStartPos=0,0,1\nMapName=x\nMIDI=m.mid\nMP3=m.mp3\nBackPic=b.bmp\nSpecialFloor=s.bmp\n"
      "Difficulty=1\nWall00=w.bmp\n[Event01]\nType=文章\nMessage=hi\n\nType=セーブポイント\n\n[MapData]\n"
      "0000110100010111\n";
  const Map map = ParseMap("t.map", good);
  EXPECT_TRUE(map.problems.empty()) << (map.problems.empty() ? "" : map.problems[0]);
  ASSERT_EQ(map.events.at(1).size(), 2u);
  EXPECT_EQ(map.Wall(0, 0, 1), 0);
  EXPECT_EQ(map.Wall(1, 0, 1), 1);
  EXPECT_EQ(map.EventNumber(1, 0), 1);
  const struct {
    std::string from, to;
  } faults[] = {{"Size=2,1\n", "Size=2\n"},
                {"0000110100010111\n", "000011010001011\n"},
                {"Message=hi\n\n", "Message=hi\nLabel=x\n\n"},
                {"Type=セーブポイント\n\n", "Type=セーブポイント\nType=文章\n"},
                {"\n[MapData]", "\r\n[MapData]"},
                {"MIDI=m.mid\n", ""},
                {"Wall00=w.bmp", "Wall0=w.bmp"},
                {"Type=文章", "Type=文章 "}};
  for (const auto& fault : faults) {
    std::string bad = good;
    bad.replace(bad.find(fault.from), fault.from.size(), fault.to);
    EXPECT_FALSE(ParseMap("t.map", bad).problems.empty()) << fault.to;
  }
  // "ソ" ends in the byte of a backslash: it must not break the line.
  EXPECT_EQ(MessageWidths("ソn\\nab"), (std::vector<int>{3, 2}));
  EXPECT_EQ(MessageWidths(""), (std::vector<int>{0}));
}

}  // namespace

// The map maker answers a faulty source with a clear failure instead of a
// map that the game would misread.
class FloorSourceFaults : public ::testing::Test {
 protected:
  void SetUp() override { folder_.MakeFolder("src/map"); }
  // Runs the map maker over one source; the exit status and what it said.
  int Make(const std::string& source, std::string& said) {
    std::ofstream(dir_ + "/src/map/f1.txt", std::ios::binary) << source;
    const std::string command = std::string("'") + TOVEDATA_PROGRAM + "' '" + dir_ + "/out' '" + dir_ +
                                "/src' MakeFloorMaps 2>&1";
    said.clear();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) said += buffer;
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  tove_testing::TempGameFolder folder_{"tovedata-floors"};
  const std::string dir_ = folder_.Path();
};

TEST_F(FloorSourceFaults, AreRefusedWithAReason) {
  const std::string header = "MapName=x\nStartPos=@S,0\n";
  // Sources are UTF-8 (a narrow literal here would be Shift-JIS).
  const std::string message = reinterpret_cast<const char*>(u8"Type=文章");
  const std::string move = reinterpret_cast<const char*>(u8"Type=移動");
  const std::string good =
      header + "[a]\n" + message + "\nMessage=hi\n\n[MapData]\n+-+-+\n|S a|\n+-+D+\n|. .|\n+-+-+\n";
  std::string said;
  ASSERT_EQ(Make(good, said), 0) << said;
  std::string map;
  ASSERT_TRUE(ReadNative(dir_ + "/out/data/map/f1_h.map", map));
  const Map parsed = ParseMap("f1_h.map", map);
  ASSERT_EQ(parsed.width, 6);  // two cells of margin on each side
  EXPECT_EQ(parsed.startX, 2);
  EXPECT_EQ(parsed.Wall(3, 2, 2), 8);
  EXPECT_EQ(parsed.Wall(3, 3, 0), 8);
  EXPECT_EQ(parsed.EventNumber(3, 2), 1);
  const struct {
    std::string from, to, reason;
  } faults[] = {
      {"|S a|", "|S a ", "outline is open"},
      {"+-+D+", "+-+X+", "unknown wall"},
      {"|S a|", "|S b|", "event block [a] is on no cell"},
      {"[a]", "[A]", "event blocks are named a to z"},
      {"StartPos=@S,0", "StartPos=@Q,0", "@Q must mark exactly one cell"},
      {"Message=hi", "Message=hi\n\n" + move + "\nMapName=@nowhere", "no floor named @nowhere"},
      {"[MapData]\n", "", "no [MapData]"},
  };
  for (const auto& fault : faults) {
    std::string bad = good;
    bad.replace(bad.find(fault.from), fault.from.size(), fault.to);
    EXPECT_EQ(Make(bad, said), 1) << fault.reason;
    EXPECT_NE(said.find(fault.reason), std::string::npos) << said;
  }
}
