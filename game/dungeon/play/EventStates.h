// The states that carry out one floor event each: message, move, item
// check, choice, cure, save point, jump, damage and quest clear. The event
// runner pushes one above itself and goes on with its next event once the
// state (or the key-in message it turned into) is gone. Each holds a plain
// pointer to its event object, which the runner's list keeps alive.
#pragma once

#include "game/dungeon/FloorEvent.h"
#include "game/dungeon/play/MessageStates.h"
#include "game/flow/DungeonSelect.h"
#include "game/flow/StateStack.h"
#include "game/rules/DungeonCharacter.h"

class CDungeonStateEvent;

// 文章: the first line of the event as a key-in message.
class CDungeonStateEventMessage : public CDungeonStateBase {
 public:
  explicit CDungeonStateEventMessage(CFloorEventMessage* event) : m_event(event) {}
  int enter() override;
  int update() override { return 0; }

 private:
  CFloorEventMessage* m_event;
};

// 移動: to another floor, within the floor, or out of the dungeon by a
// scene word.
class CDungeonStateEventMove : public CDungeonStateBase {
 public:
  // ownsEvent: the state deletes the event (a move made by the encounter
  // state, not taken from a floor).
  CDungeonStateEventMove(bool ownsEvent, CFloorEventMove* event) : m_ownsEvent(ownsEvent), m_event(event) {}
  ~CDungeonStateEventMove() override;
  int enter() override;
  int update() override;

 private:
  bool m_ownsEvent;
  CFloorEventMove* m_event;
};

// 所持: jumps to the event's label when the party carries the item.
class CDungeonStateEventItem : public CDungeonStateBase {
 public:
  CDungeonStateEventItem(CFloorEventItemCheck* event, CDungeonStateEvent* runner) : m_event(event), m_runner(runner) {}
  int update() override;

 private:
  CFloorEventItemCheck* m_event;
  CDungeonStateEvent* m_runner;
};

// 選択: the question typed out, then a menu of the options (no cancel); the
// runner continues at the chosen option's label.
class CDungeonStateEventSelect : public CDungeonStateBase {
 public:
  CDungeonStateEventSelect(CFloorEventSelect* event, CDungeonStateEvent* runner)
      : select(3), m_event(event), m_runner(runner) {}
  int enter() override;
  int update() override;

  CDungeonSelect select;
  CDungeonStateMessage question;

 private:
  CFloorEventSelect* m_event;
  CDungeonStateEvent* m_runner;
};

// 回復: HP, CP or both of every member to the maximum.
class CDungeonStateEventCure : public CDungeonStateBase {
 public:
  explicit CDungeonStateEventCure(CFloorEventCure* event) : m_event(event) {}
  int enter() override;
  int update() override { return 0; }

 private:
  CFloorEventCure* m_event;
};

// セーブポイント: "セーブしますか？", then the slot list, then the save.
class CDungeonStateEventSavePoint : public CDungeonStateBase {
 public:
  CDungeonStateEventSavePoint() : select(3) {}
  int enter() override;
  int update() override;

  CDungeonSelect select;
  bool slotListShown = false;
};

// ジャンプ: the runner has taken the target already; the state only ends.
class CDungeonStateEventJump : public CDungeonStateBase {
 public:
  int enter() override;
  int update() override;
};

// ダメージ: a red flash of 300 ms, then every member loses 80 to 120
// percent of the event's value, never below 1 HP.
class CDungeonStateEventDamage : public CDungeonStateBase {
 public:
  explicit CDungeonStateEventDamage(CFloorEventDamage* event) : m_event(event) {}
  int enter() override;
  int update() override;

  int elapsed = 0;      // ms
  int duration = 300;   // ms

 private:
  CFloorEventDamage* m_event;
};

// クエストクリア: the success music, the quest's clear bit, half a second.
class CDungeonStateEventQuestClear : public CDungeonStatePhaseBase {
 public:
  CDungeonStateEventQuestClear() { timeLimit = 500; }
  int enter() override;
  int updatePhase() override { return 0; }
};

// The damage a damage event or a trap of this value deals to a member whose
// HP (at most its maximum) is cap: 80 to 120 percent of the value (one
// draw), at least 1. A damage event leaves at least 1 HP (a damage of cap
// or more becomes cap - 1); a trap only cuts a damage above cap to cap - 1,
// so a member whose HP equals the damage drops to 0.
int FieldDamage(int value, int cap, bool trap);
// The member's report line: "<name>に<n>ダメージ！" for a damage above 0,
// else "<name>はダメージなし！".
std::string FieldDamageLine(const std::string& name, int damage);
// min(HP, maximum HP with the skill bonus).
int CurrentHp(const CDungeonCharacter& member);
