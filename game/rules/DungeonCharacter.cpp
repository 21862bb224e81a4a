#include "game/rules/DungeonCharacter.h"

#include <climits>
#include <cmath>
#include <locale>
#include <sstream>

#include "game/rules/CommandRecord.h"
#include "game/rules/RulesRandom.h"
#include "game/rules/Saturate.h"
#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/frame/File.h"
#include "toveSDK/frame/StringHelpers.h"

namespace {

// Truncation toward zero of a growth product; the int range bounds it so a
// huge bonus read from a block cannot make the conversion undefined.
int32_t TruncateToInt(double v) {
  if (!(v == v)) return 0;  // NaN
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

bool StartsWith(const std::string& line, const char* key) {
  return line.compare(0, std::char_traits<char>::length(key), key) == 0;
}

// Numbers of a block as the standard formatted input of an int reads them:
// blanks skipped, optional sign, digits. A number that cannot be read is 0
// and so is every number after it on the line; one too large for an int is
// pinned to the nearest end of the range.
void ReadNumbers(const std::string& text, int* values, int count) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  in.setf(std::ios::dec, std::ios::basefield);
  for (int i = 0; i < count; ++i) values[i] = 0;
  for (int i = 0; i < count; ++i) {
    int v = 0;
    in >> v;
    values[i] = v;  // 0 on a failed read, INT_MAX or INT_MIN on overflow
    if (!in) {
      for (int k = i + 1; k < count; ++k) values[k] = 0;
      break;
    }
  }
}

struct FirstCommand {
  const char* className;
  const char* commandName;
};

const FirstCommand kFirstCommands[] = {
    {"BERSERK", "クラッシュ"},
    {"HAWKEYE", "ナビゲーション"},
    {"MESSIAH", "ヒーリング"},
    {"WARLOCK", "マジックミサイル"},
};

}  // namespace

FacePlacement PlaceFacePicture(int w, int h) {
  FacePlacement p{0, 0, w, h};
  if (w <= kFaceSize && h <= kFaceSize) {
    p.x = (kFaceSize - w) / 2;
    p.y = (kFaceSize - h) / 2;
  } else if (w > kFaceSize) {
    // Widest side to 40; a picture taller than it is wide comes out more than
    // 40 high and is centred with a negative offset, keeping its middle rows.
    p.width = kFaceSize;
    p.height = static_cast<int>(static_cast<int64_t>(kFaceSize) * h / w);
    p.x = 0;
    p.y = (kFaceSize - p.height) / 2;
  } else {
    p.width = static_cast<int>(static_cast<int64_t>(kFaceSize) * w / h);
    p.height = kFaceSize;
    p.x = (kFaceSize - p.width) / 2;
    p.y = 0;
  }
  return p;
}

CDungeonCharacter::CDungeonCharacter(bool makeFace) {
  if (makeFace) face = Count_Ptr<CFastPlane>(new CFastPlane());
  clear();
}

CDungeonCharacter::CDungeonCharacter(const CDungeonCharacter& other) = default;
CDungeonCharacter& CDungeonCharacter::operator=(const CDungeonCharacter& other) = default;
CDungeonCharacter::~CDungeonCharacter() = default;

void CDungeonCharacter::setName(const std::string& text) {
  name = text.empty() ? std::string(" ") : text;
  changed = true;
}

void CDungeonCharacter::setCharaName(const std::string& text) {
  charaName = text.empty() ? std::string(" ") : text;
  changed = true;
}

std::string CDungeonCharacter::getName() const { return name; }
std::string CDungeonCharacter::getCharaName() const { return charaName; }

void CDungeonCharacter::clear() {
  charaName.clear();
  name.clear();
  setCharaPic(std::string());
  setHp(0);
  setHpMaxBase(0);
  setCp(0);
  setCpMaxBase(0);
  setExp(0);
  setLevel(0);
  changed = true;
  for (int i = 0; i < 6; ++i) {
    status[i] = 0;
    bonus[i] = 0;
    equip[i].clear();
  }
  for (int32_t& c : commands) c = 0;
  characterClass = Count_Ptr<CDungeonClass>(new CDungeonClass());
}

void CDungeonCharacter::setCharaPic(const std::string& path) {
  charaPic = path;
  redrawFace(true);
}

void CDungeonCharacter::redrawFace(bool load) {
  CFastPlane* plane = face.Get();
  if (plane == nullptr) return;
  plane->SetFillColor(0);
  plane->CreateSurface(kFaceSize, kFaceSize, false);
  plane->Clear(nullptr);
  // The path comes from a save file or a typed name: only a file inside
  // the game folder is opened (never an absolute path, "..", a device or a
  // pipe); anything else keeps the black face and is told. A picture that
  // cannot be read or decoded is told by the picture loader.
  if (!load || charaPic.empty()) return;
  if (const std::string fault = CFile::GameFolderNameFault(charaPic); !fault.empty()) {
    ReportRefusedFile("CDungeonCharacter::setCharaPic", charaPic, fault);
    return;
  }

  CFastPlane picture;
  if (picture.Load(charaPic, true) == 0) {
    int w = 0;
    int h = 0;
    picture.GetSize(&w, &h);
    if (w > 0 && h > 0) {
      const FacePlacement p = PlaceFacePicture(w, h);
      if (p.width == w && p.height == h) {
        plane->Copy(&picture, p.x, p.y, nullptr, nullptr, nullptr);
      } else {
        SIZE size{p.width, p.height};
        plane->Copy(&picture, p.x, p.y, nullptr, &size, nullptr);
      }
    }
  }
  picture.Release();
}

int CDungeonCharacter::getHpMax(bool withSkills) const {
  if (!withSkills) return hpMaxBase;
  int64_t m = hpMaxBase;
  if (hasCommand(3)) m += 100;
  if (hasCommand(8)) m += 200;
  if (hasCommand(13)) m += 300;
  return Saturate(m);
}

int CDungeonCharacter::getCpMax(bool withSkills) const {
  if (!withSkills) return cpMaxBase;
  int64_t m = cpMaxBase;
  if (hasCommand(400)) m += 10;
  if (hasCommand(401)) m += 20;
  if (hasCommand(402)) m += 30;
  if (hasCommand(403)) m += 40;
  return Saturate(m);
}

int CDungeonCharacter::setHp(int v) {
  if (v < 0) v = 0;
  const int m = getHpMax(true);
  hp = v < m ? v : m;
  changed = true;
  return m;
}

int CDungeonCharacter::setCp(int v) {
  if (v < 0) v = 0;
  const int m = getCpMax(true);
  cp = v < m ? v : m;
  changed = true;
  return m;
}

void CDungeonCharacter::setHpMaxBase(int v) {
  hpMaxBase = v < 0 ? 0 : v;
  changed = true;
}

void CDungeonCharacter::setCpMaxBase(int v) {
  cpMaxBase = v < 0 ? 0 : v;
  changed = true;
}

int CDungeonCharacter::addHp(int n) {
  const int m = getHpMax(true);
  int64_t v = static_cast<int64_t>(hp < m ? hp : m) + n;
  if (v > m) v = m;
  const int result = Saturate(v);
  setHp(result);
  return result;
}

int CDungeonCharacter::addCp(int n) {
  const int m = getCpMax(true);
  int64_t v = static_cast<int64_t>(cp < m ? cp : m) + n;
  if (v > m) v = m;
  const int result = Saturate(v);
  setCp(result);
  return result;
}

int CDungeonCharacter::addHpMaxBase(int n) {
  setHpMaxBase(Saturate(static_cast<int64_t>(hpMaxBase) + n));
  changed = true;
  return getHpMax(true);
}

int CDungeonCharacter::addCpMaxBase(int n) {
  setCpMaxBase(Saturate(static_cast<int64_t>(cpMaxBase) + n));
  return getCpMax(true);
}

void CDungeonCharacter::setExp(int v) { exp = v < 0 ? 0 : v; }

int CDungeonCharacter::addExp(int n) {
  setExp(Saturate(static_cast<int64_t>(exp) + n));
  return exp;
}

void CDungeonCharacter::setLevel(int v) { level = v > 0 ? v : 1; }

int CDungeonCharacter::getNextLevelExp() const { return Saturate(static_cast<int64_t>(level) * 100); }

int CDungeonCharacter::getStatus(int i, bool withSkills) const {
  if (i < 0 || i > 5) return -1;
  int64_t v = status[i];
  if (!withSkills) return status[i];
  switch (i) {
    case kStatAttack:
      if (hasCommand(4)) v += 10;
      if (hasCommand(9)) v += 20;
      if (hasCommand(14)) v += 30;
      break;
    case kStatDefence:
      if (hasCommand(5)) v += 10;
      if (hasCommand(10)) v += 20;
      if (hasCommand(15)) v += 30;
      break;
    case kStatAgility:
      if (hasCommand(309)) v += 10;
      if (hasCommand(310)) v += 20;
      if (hasCommand(311)) v += 30;
      break;
    case kStatLight:
    case kStatDark:
      if (hasCommand(100)) v += 5;
      if (hasCommand(101)) v += 10;
      if (hasCommand(102)) v += 15;
      if (hasCommand(103)) v += 20;
      break;
    default:  // luck has no skill bonus
      break;
  }
  return Saturate(v);
}

void CDungeonCharacter::setStatus(int i, int v) {
  if (i >= 0 && i < 6) status[i] = v;
}

int CDungeonCharacter::getBonus(int i) const { return (i >= 0 && i < 6) ? bonus[i] : -1; }

void CDungeonCharacter::setBonus(int i, int v) {
  if (i >= 0 && i < 6) bonus[i] = v < 0 ? 0 : v;
}

int CDungeonCharacter::getClassGrowth(int i) const {
  if (i < 0 || i > 5) return -1;
  const CDungeonClass* cls = characterClass.Get();
  return cls != nullptr ? cls->getGrowth(i) : 0;
}

int CDungeonCharacter::getGrowthBase(int i) const {
  if (i < 0 || i > 5) return -1;
  return Saturate(static_cast<int64_t>(getClassGrowth(i)) + bonus[i] + 24);
}

int CDungeonCharacter::getGrowthTarget(int k) const {
  // The factors are the doubles nearest 0.4, 0.8 and 0.2 and the products are
  // formed in this order; stored characters depend on the exact results.
  const double r = std::sqrt(static_cast<double>(level));
  if (k >= 0 && k <= 4) return TruncateToInt((getGrowthBase(k) * 0.4) * r);
  if (k == 5) return TruncateToInt(getGrowthBase(5) + r);
  if (k == kGrowthTargetHpMax) {
    const double sum = static_cast<double>(getGrowthBase(1)) + getGrowthBase(0);
    return TruncateToInt(sum * r * 0.8);
  }
  if (k == kGrowthTargetCpMax) {
    const double sum = static_cast<double>(getGrowthBase(4)) + getGrowthBase(3);
    return TruncateToInt(sum * r * 0.2);
  }
  return 0;
}

void CDungeonCharacter::levelUp() {
  changed = true;
  setLevel(Saturate(static_cast<int64_t>(level) + 1));

  int targets[6];
  for (int i = 0; i < 6; ++i) targets[i] = getGrowthTarget(i);
  const int hpTarget = getGrowthTarget(kGrowthTargetHpMax);
  const int cpTarget = getGrowthTarget(kGrowthTargetCpMax);

  // The draws below happen in this order; it fixes the random sequence.
  bool grew = false;
  for (int i = 0; i < 6; ++i) {
    if (status[i] < targets[i]) {
      const int d = static_cast<int>(RulesRandom(4));  // drawn for luck too
      status[i] = Saturate(static_cast<int64_t>(status[i]) + (i == kStatLuck ? 1 : d + 1));
      grew = true;
    }
  }
  if (hpMaxBase < hpTarget) {
    const int d = static_cast<int>(RulesRandom(5));
    addHpMaxBase(d + 8);
    addHp(d + 8);
    grew = true;
  }
  if (cpMaxBase < cpTarget) {
    const int d = static_cast<int>(RulesRandom(4));
    addCpMaxBase(d + 1);
    addCp(d + 1);
  } else if (!grew) {
    // Every level-up gives at least 1 HPMAX.
    addHpMaxBase(1);
    addHp(1);
  }
}

void CDungeonCharacter::initStatus() {
  for (int i = 0; i < 6; ++i) status[i] = getGrowthTarget(i);
  int t = getGrowthTarget(kGrowthTargetHpMax);
  setHpMaxBase(t);
  setHp(t);
  t = getGrowthTarget(kGrowthTargetCpMax);
  setCpMaxBase(t);
  setCp(t);
  for (int32_t& c : commands) c = 0;

  const std::string className = characterClass.Get() != nullptr ? characterClass.Get()->getName() : "";
  int first = -1;
  for (const FirstCommand& fc : kFirstCommands) {
    if (className == fc.className) {
      first = GetCommandId(fc.commandName);
      break;
    }
  }
  commands[0] = first;
}

int CDungeonCharacter::getCommand(int i) const { return (i >= 0 && i < 8) ? commands[i] : 0; }

void CDungeonCharacter::setCommand(int i, int id) {
  if (i < 0 || i > 7) return;
  commands[i] = id;
  changed = true;
}

bool CDungeonCharacter::hasCommand(int id) const {
  for (int32_t c : commands) {
    if (c == id) return true;
  }
  return false;
}

CDungeonItem CDungeonCharacter::getEquip(int j) const {
  if (j < 0 || j > 5) return CDungeonItem();
  return equip[j];
}

void CDungeonCharacter::setEquip(int j, const CDungeonItem& item) {
  if (j >= 0 && j < 6) equip[j] = item;
}

void CDungeonCharacter::setClass(const Count_Ptr<CDungeonClass>& cls) { characterClass = cls; }

Count_Ptr<CDungeonClass> CDungeonCharacter::getClass() const { return characterClass; }

void CDungeonCharacter::write(std::ostream& out) const {
  // Numbers go out through to_string so that a locale imbued in the caller's
  // stream can never add digit grouping to the block.
  out << std::dec;
  std::string block;
  for (int i = 0; i < 8; ++i) {
    if (commands[i] > 0) {
      block += "Com" + std::to_string(i) + "=" + GetCommandName(commands[i], false) + "\n";
    }
  }
  block += "Name=" + name + "\n";
  block += "CharaName=" + charaName + "\n";
  block += "HP=" + std::to_string(hp) + " " + std::to_string(hpMaxBase) + "\n";
  block += "CP=" + std::to_string(cp) + " " + std::to_string(cpMaxBase) + "\n";
  block += "Exp=" + std::to_string(exp) + "\n";
  block += "Level=" + std::to_string(level) + "\n";
  block += "CharaPic=" + charaPic + "\n";
  for (int j = 0; j < 6; ++j) {
    if (equip[j].registrationNumber > 0) {
      block += "Equip" + std::to_string(j) + "=" + equip[j].name + "\n";
    }
  }
  block += "Status=";
  for (int i = 0; i < 6; ++i) block += std::to_string(status[i]) + " ";
  block += "\nBonus=";
  for (int i = 0; i < 6; ++i) block += std::to_string(bonus[i]) + " ";
  block += "\nClass=";
  block += characterClass.Get() != nullptr ? characterClass.Get()->getName() : std::string();
  block += "\n\n";
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

void CDungeonCharacter::read(std::istream& in) { readBlock(in, true); }

void CDungeonCharacter::readFromPeer(std::istream& in) { readBlock(in, false); }

void CDungeonCharacter::readBlock(std::istream& in, bool loadFace) {
  in.setf(std::ios::dec, std::ios::basefield);
  for (int i = 0; i < 8; ++i) commands[i] = 0;
  for (int i = 0; i < 6; ++i) {
    status[i] = 0;
    bonus[i] = 0;
    equip[i].clear();
  }

  // A block comes from a save file or from another player: every column and
  // slot is checked before use, and a line too short for its value is skipped.
  std::string line;
  while (std::getline(in, line)) {
    StrTrimRight(line, 0x1F);  // a CR goes, trailing blanks stay
    if (line.empty()) break;

    auto valueFrom = [&line](size_t column, std::string& value) {
      if (line.size() < column) return false;
      value = line.substr(column);
      return true;
    };
    std::string value;
    int numbers[6];

    if (StartsWith(line, "CharaPic=")) {
      valueFrom(9, value);
      if (loadFace) {
        setCharaPic(value);
      } else {
        charaPic = value;
        redrawFace(false);
      }
    } else if (StartsWith(line, "Equip")) {
      if (!valueFrom(7, value)) continue;
      const int slot = static_cast<unsigned char>(line[5]) - '0';
      if (slot < 0 || slot > 5) continue;
      setEquip(slot, FindItem(value));
    } else if (StartsWith(line, "Name=")) {
      valueFrom(5, value);
      setName(value);
    } else if (StartsWith(line, "CharaName=")) {
      valueFrom(10, value);
      setCharaName(value);
    } else if (StartsWith(line, "HP=")) {
      valueFrom(3, value);
      ReadNumbers(value, numbers, 2);
      setHpMaxBase(numbers[1]);
      setHp(numbers[0]);
    } else if (StartsWith(line, "CP=")) {
      valueFrom(3, value);
      ReadNumbers(value, numbers, 2);
      setCpMaxBase(numbers[1]);
      setCp(numbers[0]);
    } else if (StartsWith(line, "Exp=")) {
      valueFrom(4, value);
      ReadNumbers(value, numbers, 1);
      setExp(numbers[0]);
    } else if (StartsWith(line, "Level=")) {
      valueFrom(6, value);
      ReadNumbers(value, numbers, 1);
      setLevel(numbers[0]);
    } else if (StartsWith(line, "Status=")) {
      valueFrom(7, value);
      ReadNumbers(value, numbers, 6);
      for (int i = 0; i < 6; ++i) setStatus(i, numbers[i]);
    } else if (StartsWith(line, "Bonus=")) {
      valueFrom(6, value);
      ReadNumbers(value, numbers, 6);
      for (int i = 0; i < 6; ++i) setBonus(i, numbers[i]);
    } else if (StartsWith(line, "Class=")) {
      valueFrom(6, value);
      setClass(FindClass(value));
    } else if (StartsWith(line, "Com")) {
      if (!valueFrom(5, value)) continue;
      // The slot is the one byte at column 3; anything but a digit 0 to 7
      // leaves the slots alone.
      const int slot = static_cast<unsigned char>(line[3]) - '0';
      if (slot < 0 || slot > 7) continue;
      setCommand(slot, GetCommandId(value));
    }
  }
  changed = true;
}
