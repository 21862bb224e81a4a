// Floor events: the steps that happen when the party enters a cell that
// carries an event number. Each event reads its own key=value lines from the
// floor map file and writes them back in the same form; what an event does
// when it runs belongs to the event runner and the event states.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "toveSDK/frame/Holders.h"

class CFloorEventBase {
 public:
  virtual ~CFloorEventBase();
  // The kind name, the text that follows "Type=" in the file.
  virtual std::string getKindName() const = 0;
  // Writes the key=value lines (each ended by LF, the stream flushed after
  // each); true.
  virtual bool write(std::ostream& out) const = 0;
  // Resets the data, then reads key=value lines up to and including the
  // first empty line or the first line whose key is not one of the kind's.
  // True when every line read was well formed; false when one was not (the
  // event then holds what could be read, the caller reports it).
  virtual bool read(std::istream& in) = 0;
  // A new event of the same kind with a copy of all its data; the caller
  // owns it.
  virtual CFloorEventBase* clone() const = 0;
};

// 文章: the lines of a message (only the first is shown).
class CFloorEventMessage : public CFloorEventBase {
 public:
  std::vector<std::string> lines;

  std::string getKindName() const override;
  bool write(std::ostream& out) const override;
  bool read(std::istream& in) override;
  CFloorEventBase* clone() const override { return new CFloorEventMessage(*this); }
};

// 移動: to a floor file ("街" and "全滅" are the scene words, an empty name
// moves within the floor) at x, y facing direction (-1 or any value outside
// 0..3 keeps the facing).
class CFloorEventMove : public CFloorEventBase {
 public:
  std::string mapName;
  int32_t x = 0, y = 0, direction = 0;

  std::string getKindName() const override;
  bool write(std::ostream& out) const override;
  bool read(std::istream& in) override;
  CFloorEventBase* clone() const override { return new CFloorEventMove(*this); }
  void set(int32_t newX, int32_t newY, int32_t newDirection);
  // True when the move leaves the dungeon by a scene word ("街", "全滅"):
  // its position is never used.
  bool isSceneWord() const;
  // True when (x, y) is a cell of the target floor (width x height). A move
  // within the floor is checked when the floor loads; a move to another floor
  // is checked against that floor once it is loaded, at use.
  bool isInside(int32_t width, int32_t height) const;
};

// 所持: jumps to a label when the party carries an item of that display name.
class CFloorEventItemCheck : public CFloorEventBase {
 public:
  std::string itemName;
  std::string jumpLabel;

  std::string getKindName() const override;
  bool write(std::ostream& out) const override;
  bool read(std::istream& in) override;
  CFloorEventBase* clone() const override { return new CFloorEventItemCheck(*this); }
};

struct FloorSelectOption {
  std::string text;   // shown in the choice
  std::string label;  // jumped to when chosen
};

// 選択: a question and its options, one of which must be chosen.
class CFloorEventSelect : public CFloorEventBase {
 public:
  std::string question;
  std::vector<FloorSelectOption> options;

  std::string getKindName() const override;
  bool write(std::ostream& out) const override;
  bool read(std::istream& in) override;
  CFloorEventBase* clone() const override { return new CFloorEventSelect(*this); }
};

// 回復: 0 HP, 1 CP, 2 both.
class CFloorEventCure : public CFloorEventBase {
 public:
  int32_t cureKind = 2;

  std::string getKindName() const override;
  bool write(std::ostream& out) const override;
  bool read(std::istream& in) override;
  CFloorEventBase* clone() const override { return new CFloorEventCure(*this); }
};

// ラベル: a jump target; does nothing when run.
class CFloorEventLabel : public CFloorEventBase {
 public:
  std::string label;

  std::string getKindName() const override;
  bool write(std::ostream& out) const override;
  bool read(std::istream& in) override;
  CFloorEventBase* clone() const override { return new CFloorEventLabel(*this); }
  std::string getLabel() const { return label; }
};

// 敵出現: a battle against the enemy of that full name.
class CFloorEventEnemyApproach : public CFloorEventBase {
 public:
  std::string enemyName;

  std::string getKindName() const override;
  bool write(std::ostream& out) const override;
  bool read(std::istream& in) override;
  CFloorEventBase* clone() const override { return new CFloorEventEnemyApproach(*this); }
  std::string getEnemyName() const { return enemyName; }
};

// セーブポイント: no data; its read consumes no line.
class CFloorEventSavePoint : public CFloorEventBase {
 public:
  std::string getKindName() const override;
  bool write(std::ostream&) const override { return true; }
  bool read(std::istream&) override { return true; }
  CFloorEventBase* clone() const override { return new CFloorEventSavePoint(*this); }
};

// ジャンプ: continues at the label event of that name.
class CFloorEventJump : public CFloorEventBase {
 public:
  std::string target;

  std::string getKindName() const override;
  bool write(std::ostream& out) const override;
  bool read(std::istream& in) override;
  CFloorEventBase* clone() const override { return new CFloorEventJump(*this); }
  std::string getTarget() const { return target; }
};

// ダメージ: damage to every member, at least 1 once read.
class CFloorEventDamage : public CFloorEventBase {
 public:
  std::string getKindName() const override;
  bool write(std::ostream& out) const override;
  bool read(std::istream& in) override;
  CFloorEventBase* clone() const override { return new CFloorEventDamage(*this); }
  virtual int32_t getDamage() const { return damage; }
  // Stores max(value, 1) and returns it.
  virtual int32_t setDamage(int32_t value);

 private:
  int32_t damage = 0;  // 0 only until the first read or set
};

// クエストクリア: no data; its read consumes no line.
class CFloorEventQuestClear : public CFloorEventBase {
 public:
  std::string getKindName() const override;
  bool write(std::ostream&) const override { return true; }
  bool read(std::istream&) override { return true; }
  CFloorEventBase* clone() const override { return new CFloorEventQuestClear(*this); }
};

// A new event of the kind whose name equals the text byte for byte (kinds
// tried in the order Message ... QuestClear), or null; the caller owns it.
CFloorEventBase* CreateFloorEvent(const char* kindName);

// The events of one event number, in file order, shared through Count_Ptr so
// that a copy taken by the event runner outlives a reload of the map.
class CFloorEventVector {
 public:
  virtual ~CFloorEventVector();

  // Takes the new event over (a use count of 1) and appends it.
  void addEvent(CFloorEventBase* event);
  // Drops the list's holder of that event (the first one, if any).
  void removeEvent(const CFloorEventBase* event);
  std::size_t size() const { return events.size(); }
  bool empty() const { return events.empty(); }
  const Count_Ptr<CFloorEventBase>& operator[](std::size_t i) const { return events[i]; }
  std::vector<Count_Ptr<CFloorEventBase>>::const_iterator begin() const { return events.begin(); }
  std::vector<Count_Ptr<CFloorEventBase>>::const_iterator end() const { return events.end(); }

 private:
  std::vector<Count_Ptr<CFloorEventBase>> events;
};

// Numbers in floor map files and events: leading white space skipped, an
// optional sign, decimal digits up to the first byte that cannot continue the
// number (pinned to the int32 range). Starts at `pos` and leaves it after the
// number; false, with `value` unchanged, when no digit was found.
bool ReadFloorNumber(const std::string& text, std::size_t& pos, int32_t& value);
