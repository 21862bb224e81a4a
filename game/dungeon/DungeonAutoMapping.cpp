#include "game/dungeon/DungeonAutoMapping.h"

#include "game/dungeon/AquaDungeonMap.h"
#include "game/dungeon/FloorEvent.h"
#include "toveSDK/draw/DIB32.h"
#include "toveSDK/draw/ExtendedFont.h"
#include "toveSDK/frame/StringHelpers.h"

namespace {

void Fill(CDIB32* target, DWORD colour, int left, int top, int right, int bottom) {
  const RECT area{left, top, right, bottom};
  if (CDIB32Base* base = target->GetDIB32BasePtr()) base->Clear(colour, &area);
}

}  // namespace

CDungeonAutoMapping::~CDungeonAutoMapping() = default;

std::vector<uint8_t>& CDungeonAutoMapping::bitsOf(const CAquaDungeonMap& map) {
  std::vector<uint8_t>& bits = floors[map.getMapName()];
  const std::size_t rowBytes = static_cast<std::size_t>(map.getWidth() + 7) / 8;
  const std::size_t size = rowBytes * static_cast<std::size_t>(map.getHeight());
  if (bits.size() != size) bits.assign(size, 0);
  return bits;
}

void CDungeonAutoMapping::markVisited(const CAquaDungeonMap& map, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= map.getWidth() || y >= map.getHeight()) return;
  std::vector<uint8_t>& bits = bitsOf(map);
  const std::size_t rowBytes = static_cast<std::size_t>(map.getWidth() + 7) / 8;
  bits[static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) / 8] |= static_cast<uint8_t>(1u << (x % 8));
}

void CDungeonAutoMapping::GetVisitedCells(const CAquaDungeonMap& map, std::vector<uint8_t>& out) {
  out.clear();
  const std::vector<uint8_t>& bits = bitsOf(map);
  const std::size_t rowBytes = static_cast<std::size_t>(map.getWidth() + 7) / 8;
  for (int32_t y = 0; y < map.getHeight(); ++y) {
    for (int32_t x = 0; x < map.getWidth(); ++x) {
      out.push_back(bits[static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) / 8] >> (x % 8) & 1);
    }
  }
}

void CDungeonAutoMapping::draw(CDIB32* target, const CAquaDungeonMap& map, int32_t partyX, int32_t partyY,
                               int32_t direction) {
  if (target == nullptr) return;
  const int w = map.getWidth(), h = map.getHeight();
  target->Release();
  target->CreateSurface(16 * w, 16 * h, false);
  Fill(target, 0x404040, 0, 0, 16 * w, 16 * h);

  std::vector<uint8_t> visited;
  GetVisitedCells(map, visited);
  // Wall bar and door mark of each side, relative to the cell's corner.
  static const RECT kBars[4] = {{0, 0, 16, 2}, {14, 0, 16, 16}, {0, 14, 16, 16}, {0, 0, 2, 16}};
  static const RECT kDoors[4] = {{7, 2, 9, 4}, {12, 7, 14, 9}, {7, 12, 9, 14}, {2, 7, 4, 9}};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int X = 16 * x, Y = 16 * y;
      const int e = map.getEventNumber(x, y);
      if (e == 255 || !visited[static_cast<std::size_t>(y) * w + x]) {
        Fill(target, 0x808080, X, Y, X + 16, Y + 16);
        continue;
      }
      if (e != 0) Fill(target, 0x606080, X, Y, X + 16, Y + 16);
      for (int s = 0; s < 4; ++s) {
        const int k = map.getWall(x, y, s);
        // Kind 7 is walked through but drawn as a plain wall: doors start at 8.
        if (k >= 1) Fill(target, 0xFF20C0, X + kBars[s].left, Y + kBars[s].top, X + kBars[s].right, Y + kBars[s].bottom);
        if (k >= 8) {
          Fill(target, 0xFF2080, X + kDoors[s].left, Y + kDoors[s].top, X + kDoors[s].right, Y + kDoors[s].bottom);
        }
      }
    }
  }

  static const char* const kArrows[4] = {"↑", "→", "↓", "←"};
  if (direction < 0 || direction > 3) return;
  CExtendedFont font;
  font.SetSize(12);
  font.SetFace(0);
  font.SetColor(0xFFFFFF);
  font.SetText(kArrows[direction]);
  CDIB32 arrow;
  font.DrawToDIB(&arrow);
  target->BltNatural(&arrow, 16 * partyX + 2, 16 * partyY + 2);
}

void CDungeonAutoMapping::save(std::ostream& out) const {
  out << std::dec << "AutoMappingSize=" << floors.size() << '\n';
  static const char kDigits[] = "0123456789abcdef";
  for (const auto& [name, bits] : floors) {
    out << "MapName=" << name << '\n';
    std::string data = "MapData=";
    for (uint8_t b : bits) {
      data += kDigits[b >> 4];
      data += kDigits[b & 15];
    }
    out << data << '\n';
  }
  out << '\n' << std::hex;
}

bool CDungeonAutoMapping::load(std::istream& in) {
  int32_t count = 0;
  bool good = true;
  std::string current;
  // A "MapName=" line whose "MapData=" line has not come yet.
  bool pending = false;
  std::string line;
  for (;;) {
    const std::streampos start = in.tellg();
    if (!std::getline(in, line)) break;
    // A section of the save file ("[Chara]") ends a block cut short; it is
    // left for the save reader, so what follows is still read.
    if (!line.empty() && line[0] == '[' && start != std::streampos(-1)) {
      in.clear();
      in.seekg(start);
      if (count < 1 && !pending) return good;  // the line that ends a count of 0
      break;
    }
    StrTrimRight(line, 0x20);
    if (line.compare(0, 16, "AutoMappingSize=") == 0) {
      std::size_t pos = 16;
      count = 0;
      ReadFloorNumber(line, pos, count);
      continue;
    }
    if (line.compare(0, 8, "MapName=") == 0) {
      current = line.substr(8);
      pending = true;
    } else if (line.compare(0, 8, "MapData=") == 0) {
      std::vector<uint8_t> bits;
      bool pairs = (line.size() - 8) % 2 == 0;
      for (std::size_t i = 8; pairs && i + 1 < line.size(); i += 2) {
        const int high = HexDigitValue(line[i]), low = HexDigitValue(line[i + 1]);
        pairs = high >= 0 && low >= 0;
        bits.push_back(static_cast<uint8_t>(high << 4 | low));
      }
      // A damaged line starts its floor with no marks; the block is still
      // read to its end so that what follows it in the save file stays in
      // step.
      if (!pairs) {
        bits.clear();
        good = false;
      }
      floors[current] = bits;
      pending = false;
      --count;
    }
    if (count < 1) return good;
  }
  // Cut short: a floor named without its marks starts with none.
  if (pending) floors[current].clear();
  return false;
}

const std::vector<uint8_t>* CDungeonAutoMapping::find(const std::string& mapName) const {
  auto found = floors.find(mapName);
  return found == floors.end() ? nullptr : &found->second;
}
