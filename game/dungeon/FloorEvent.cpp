/*
 * Turns floor events into key=value lines and back, and makes an event from its kind name. For the
 * kinds with data, read resets the fields and hands ReadKeyLines a small function that takes one
 * key and value; the loop does the trimming and decides where the event ends, the function decides
 * what a key means. The matching write puts out the same keys through WriteLine, but not the empty
 * line that ends an event in the text. CreateFloorEvent looks kinds up by what getKindName
 * returns, so a kind's name is spelled in one place.
 */
#include "game/dungeon/FloorEvent.h"

#include <algorithm>
#include <array>
#include <climits>
#include <iterator>
#include <memory>

#include "toveSDK/frame/StringHelpers.h"

namespace {

// What one key=value line did to an event.
enum class LineResult { Applied, Malformed, NotMine };

// The reading loop every kind with data shares: one line at a time, trimmed
// of bytes up to 32 at both ends; an empty line ends the event, and so does a
// key that is not the kind's (that line is used up too). True when no line
// was malformed.
template <class ApplyLine>
bool ReadKeyLines(std::istream& in, ApplyLine apply) {
  bool good = true;
  std::string line;
  // The end of the stream also ends the event, and that alone does not count as malformed.
  while (std::getline(in, line)) {
    // Trimmed before the test for emptiness, so a line of blanks or a lone carriage return ends
    // the event too.
    StrTrimLeft(line, 0x20);
    StrTrimRight(line, 0x20);
    if (line.empty()) break;
    std::string key = line;
    std::string value;
    // The first '=' splits the line, so a value may hold more of them: "Message=a=b" gives the
    // value "a=b". Without any '=' the whole line is the key and the value is empty.
    const std::size_t equal = line.find('=');
    if (equal != std::string::npos) {
      key = line.substr(0, equal);
      value = line.substr(equal + 1);
      // The outer ends are trimmed already; this takes the blanks around the '=', so "Pos = 3,4,1"
      // reads like "Pos=3,4,1".
      StrTrimRight(key, 0x20);
      StrTrimLeft(value, 0x20);
    }
    const LineResult result = apply(key, value);
    if (result == LineResult::NotMine) break;
    // Reading goes on after a malformed line, so the event's later lines are still applied and are
    // not left in the stream.
    if (result == LineResult::Malformed) good = false;
  }
  return good;
}

// The value goes out as it is: it must hold no line feed, and blanks at its ends are lost when
// ReadKeyLines trims the line.
void WriteLine(std::ostream& out, const std::string& key, const std::string& value) {
  out << key << '=' << value << '\n';
  out.flush();
}

// "x,y,direction" as the move's "Pos" gives it; a number that is missing or
// has no digits keeps the value it had.
bool ReadNumbersSeparated(const std::string& text, int32_t* values, int count) {
  bool all = true;
  std::size_t start = 0;
  for (int i = 0; i < count; ++i) {
    // A start past the end means that the parts have run out. A trailing comma leaves start equal
    // to the size instead, which gives one more, empty part. Either way the number keeps its value
    // and the result is false.
    if (start > text.size()) {
      all = false;
      continue;
    }
    std::size_t comma = text.find(',', start);
    const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    std::size_t pos = 0;
    if (!ReadFloorNumber(part, pos, values[i])) all = false;
    // For "5,,2" the parts are "5", "" and "2": the first and third values are set, the second is
    // kept, and the result is false. Parts beyond count are ignored.
    start = comma == std::string::npos ? text.size() + 1 : comma + 1;
  }
  return all;
}

}  // namespace

bool ReadFloorNumber(const std::string& text, std::size_t& pos, int32_t& value) {
  // Works on a copy of the position, so a failed read leaves pos as well as value untouched.
  std::size_t i = pos;
  while (i < text.size() && IsBlankByte(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  // 64 bits wide because the last step taken may start from 2147483648 and reach about ten times
  // that. Further digits are skipped but still consumed, so pos ends after the whole number.
  int64_t n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Pinned like strtol: a file's "Size=99999999999" stays a huge int, it
    // does not wrap into a small one.
    if (n <= static_cast<int64_t>(INT32_MAX) + 1) n = n * 10 + (text[i] - '0');
  }
  if (negative) n = -n;
  // "99999999999" stops growing at 9999999999 and becomes 2147483647; "-2147483648" is kept
  // exactly.
  value = static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
  pos = i;
  return true;
}

CFloorEventBase::~CFloorEventBase() = default;

// --- Message -----------------------------------------------------------------
std::string CFloorEventMessage::getKindName() const { return "文章"; }

bool CFloorEventMessage::write(std::ostream& out) const {
  for (const std::string& line : lines) WriteLine(out, "Message", line);
  return true;
}

bool CFloorEventMessage::read(std::istream& in) {
  lines.clear();
  return ReadKeyLines(in, [this](const std::string& key, const std::string& value) {
    if (key != "Message") return LineResult::NotMine;
    lines.push_back(value);
    return LineResult::Applied;
  });
}

// --- Move --------------------------------------------------------------------
std::string CFloorEventMove::getKindName() const { return "移動"; }

void CFloorEventMove::set(int32_t newX, int32_t newY, int32_t newDirection) {
  x = newX;
  y = newY;
  direction = newDirection;
}

bool CFloorEventMove::isSceneWord() const { return mapName == "街" || mapName == "全滅"; }

// The far edges are exclusive: on a floor of 10 x 8 cells, (9, 7) is inside and (10, 7) is not.
bool CFloorEventMove::isInside(int32_t width, int32_t height) const {
  return x >= 0 && y >= 0 && x < width && y < height;
}

bool CFloorEventMove::write(std::ostream& out) const {
  WriteLine(out, "MapName", mapName);
  WriteLine(out, "Pos", std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(direction));
  return true;
}

bool CFloorEventMove::read(std::istream& in) {
  mapName.clear();
  set(0, 0, 0);
  return ReadKeyLines(in, [this](const std::string& key, const std::string& value) {
    if (key == "MapName") {
      mapName = value;
      return LineResult::Applied;
    }
    if (key == "Pos") {
      // Starts from the present values so that a number missing from the line keeps its own. After
      // the reset, "Pos=5" gives (5, 0, 0) and counts as malformed.
      int32_t v[3] = {x, y, direction};
      const bool all = ReadNumbersSeparated(value, v, 3);
      set(v[0], v[1], v[2]);
      return all ? LineResult::Applied : LineResult::Malformed;
    }
    return LineResult::NotMine;
  });
}

// --- ItemCheck ---------------------------------------------------------------
std::string CFloorEventItemCheck::getKindName() const { return "所持"; }

bool CFloorEventItemCheck::write(std::ostream& out) const {
  WriteLine(out, "Item", itemName);
  WriteLine(out, "GoTo", jumpLabel);
  return true;
}

bool CFloorEventItemCheck::read(std::istream& in) {
  itemName.clear();
  jumpLabel.clear();
  return ReadKeyLines(in, [this](const std::string& key, const std::string& value) {
    if (key == "Item") {
      itemName = value;
    } else if (key == "GoTo") {
      jumpLabel = value;
    } else {
      return LineResult::NotMine;
    }
    return LineResult::Applied;
  });
}

// --- Select ------------------------------------------------------------------
std::string CFloorEventSelect::getKindName() const { return "選択"; }

bool CFloorEventSelect::write(std::ostream& out) const {
  WriteLine(out, "Message", question);
  // The first comma separates the two when read back, so the text must not hold one; the label
  // may.
  for (const FloorSelectOption& option : options) WriteLine(out, "Select", option.text + "," + option.label);
  return true;
}

bool CFloorEventSelect::read(std::istream& in) {
  question.clear();
  // Select lines are appended, so options left from an earlier read would otherwise stay in front
  // of the new ones.
  options.clear();
  return ReadKeyLines(in, [this](const std::string& key, const std::string& value) {
    if (key == "Message") {
      question = value;
    } else if (key == "Select") {
      FloorSelectOption option;
      const std::size_t comma = value.find(',');
      // Without a comma the whole value is the text and the label stays empty. "Yes,go,2" gives
      // the text "Yes" and the label "go,2".
      option.text = value.substr(0, comma);
      if (comma != std::string::npos) option.label = value.substr(comma + 1);
      StrTrimRight(option.text, 0x20);
      StrTrimLeft(option.label, 0x20);
      options.push_back(option);
    } else {
      return LineResult::NotMine;
    }
    return LineResult::Applied;
  });
}

// --- Cure --------------------------------------------------------------------
std::string CFloorEventCure::getKindName() const { return "回復"; }

bool CFloorEventCure::write(std::ostream& out) const {
  // Any kind other than 1 or 2 is written as HP.
  WriteLine(out, "Cure", cureKind == 1 ? "CP" : cureKind == 2 ? "HPCP" : "HP");
  return true;
}

bool CFloorEventCure::read(std::istream& in) {
  // An event read without a Cure line therefore cures HP, while one that was never read keeps the
  // header's default of 2.
  cureKind = 0;
  return ReadKeyLines(in, [this](const std::string& key, const std::string& value) {
    if (key != "Cure") return LineResult::NotMine;
    if (value == "HP") {
      cureKind = 0;
    } else if (value == "CP") {
      cureKind = 1;
    } else if (value == "HPCP") {
      cureKind = 2;
    } else {
      return LineResult::Malformed;  // the kind stays as it was
    }
    return LineResult::Applied;
  });
}

// --- Label, EnemyApproach, Jump: one string each ----------------------------
namespace {

// Shared by the kinds that hold a single string. If the key comes more than once the last value
// wins; if it never comes the string is left empty. Capturing by reference works because
// ReadKeyLines calls the function only before it returns.
bool ReadOneString(std::istream& in, const char* wanted, std::string& target) {
  target.clear();
  return ReadKeyLines(in, [&](const std::string& key, const std::string& value) {
    if (key != wanted) return LineResult::NotMine;
    target = value;
    return LineResult::Applied;
  });
}

}  // namespace

std::string CFloorEventLabel::getKindName() const { return "ラベル"; }
bool CFloorEventLabel::write(std::ostream& out) const {
  WriteLine(out, "Label", label);
  return true;
}
bool CFloorEventLabel::read(std::istream& in) { return ReadOneString(in, "Label", label); }

std::string CFloorEventEnemyApproach::getKindName() const { return "敵出現"; }
bool CFloorEventEnemyApproach::write(std::ostream& out) const {
  WriteLine(out, "Enemy", enemyName);
  return true;
}
bool CFloorEventEnemyApproach::read(std::istream& in) {
  return ReadOneString(in, "Enemy", enemyName);
}

std::string CFloorEventJump::getKindName() const { return "ジャンプ"; }
bool CFloorEventJump::write(std::ostream& out) const {
  WriteLine(out, "Jump", target);
  return true;
}
bool CFloorEventJump::read(std::istream& in) { return ReadOneString(in, "Jump", target); }

std::string CFloorEventSavePoint::getKindName() const { return "セーブポイント"; }
std::string CFloorEventQuestClear::getKindName() const { return "クエストクリア"; }

// --- Damage ------------------------------------------------------------------
std::string CFloorEventDamage::getKindName() const { return "ダメージ"; }

int32_t CFloorEventDamage::setDamage(int32_t value) {
  damage = std::max<int32_t>(value, 1);
  return damage;
}

bool CFloorEventDamage::write(std::ostream& out) const {
  // An event never read or set writes "Damage=0", which reads back as 1 because setDamage raises
  // it.
  WriteLine(out, "Damage", std::to_string(getDamage()));
  return true;
}

bool CFloorEventDamage::read(std::istream& in) {
  setDamage(1);
  return ReadKeyLines(in, [this](const std::string& key, const std::string& value) {
    if (key != "Damage") return LineResult::NotMine;
    int32_t n = 0;
    std::size_t pos = 0;
    // Without digits n stays 0, so the damage becomes 1 and the line is malformed. Text after the
    // digits is not checked: "12abc" gives 12.
    const bool digits = ReadFloorNumber(value, pos, n);
    setDamage(n);
    return digits ? LineResult::Applied : LineResult::Malformed;
  });
}

// --- Factory and list --------------------------------------------------------
CFloorEventBase* CreateFloorEvent(const char* kindName) {
  // Must come before the comparison below, since a std::string cannot be compared with a null
  // pointer.
  if (kindName == nullptr) return nullptr;
  using Maker = CFloorEventBase* (*)();
  // The kinds in the order they are tried; each name comes from the kind.
  static const Maker kMakers[] = {
      [] { return static_cast<CFloorEventBase*>(new CFloorEventMessage); },
      [] { return static_cast<CFloorEventBase*>(new CFloorEventMove); },
      [] { return static_cast<CFloorEventBase*>(new CFloorEventItemCheck); },
      [] { return static_cast<CFloorEventBase*>(new CFloorEventSelect); },
      [] { return static_cast<CFloorEventBase*>(new CFloorEventCure); },
      [] { return static_cast<CFloorEventBase*>(new CFloorEventLabel); },
      [] { return static_cast<CFloorEventBase*>(new CFloorEventEnemyApproach); },
      [] { return static_cast<CFloorEventBase*>(new CFloorEventSavePoint); },
      [] { return static_cast<CFloorEventBase*>(new CFloorEventJump); },
      [] { return static_cast<CFloorEventBase*>(new CFloorEventDamage); },
      [] { return static_cast<CFloorEventBase*>(new CFloorEventQuestClear); },
  };
  // Counted from the table, so a new kind needs just its own entry there and the name array grows
  // with it.
  constexpr std::size_t kKinds = std::size(kMakers);
  // The kinds' names, taken from one event of each kind made once: only the
  // kind asked for is made afterwards.
  static const std::array<std::string, kKinds> kNames = [] {
    std::array<std::string, kKinds> names;
    for (std::size_t i = 0; i < kKinds; ++i) {
      // The sample event is needed only for its name and is deleted at the end of each pass. Name
      // i belongs to maker i, which the lookup below relies on.
      const std::unique_ptr<CFloorEventBase> event(kMakers[i]());
      names[i] = event->getKindName();
    }
    return names;
  }();
  for (std::size_t i = 0; i < kKinds; ++i) {
    // A match of bytes, so the caller's text must be in the same encoding as the literals in
    // getKindName.
    if (kNames[i] == kindName) return kMakers[i]();
  }
  return nullptr;
}

CFloorEventVector::~CFloorEventVector() = default;

// The event must have no other owner when it is passed in. A null is not filtered out: it would
// become an entry and count in size().
void CFloorEventVector::addEvent(CFloorEventBase* event) { events.push_back(Count_Ptr<CFloorEventBase>(event)); }

// Compares addresses, not contents, so a clone of a listed event does not match. The order of the
// remaining events is kept.
void CFloorEventVector::removeEvent(const CFloorEventBase* event) {
  for (auto it = events.begin(); it != events.end(); ++it) {
    if (it->Get() == event) {
      events.erase(it);
      // Leaves at once, because erase has made the iterator invalid.
      return;
    }
  }
}
