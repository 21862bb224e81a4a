// The game-state stack: the dungeon's and the screens' interactive pieces
// (walking, events, messages, menus, battles) run as states on one stack
// owned by the main object. States push, pop and replace at any time during
// their own calls; the changes take effect at the next drive, once a frame.
#pragma once

#include <functional>
#include <vector>

#include "toveSDK/frame/Holders.h"

class CDungeonMain;
class CDungeonStateStack;

// Base of every game state. The int results are not used by the stack.
class CDungeonStateBase {
 public:
  CDungeonStateBase() = default;
  virtual ~CDungeonStateBase() = default;
  CDungeonStateBase(const CDungeonStateBase&) = delete;
  CDungeonStateBase& operator=(const CDungeonStateBase&) = delete;

  // Runs once, at the start of the first drive after the push.
  virtual int enter() { return 0; }
  // Runs every frame while the state is on top; draws the state too.
  virtual int update() = 0;
  // Runs every frame while another state lies above this one.
  virtual int drawBelow() { return 0; }

  CDungeonMain* mainObject = nullptr;  // set by the push
  CDungeonStateStack* stack = nullptr;  // the stack the state was pushed on
};

// A state with a time limit: once more milliseconds than the limit have
// passed it pops itself, and still runs its phase in that frame.
class CDungeonStatePhaseBase : public CDungeonStateBase {
 public:
  int update() override;
  virtual int updatePhase() = 0;

  int elapsed = 0;    // ms
  int timeLimit = 0;  // ms; derived states set it in enter()
};

// One entry of the stack.
struct GameStateEntry {
  enum Status { Running = 0, Marked = 1, Pushed = 2 };
  Count_Ptr<CDungeonStateBase> state;
  int status = Pushed;
};

class CDungeonStateStack {
 public:
  // frameMs: where the main object keeps the current frame's milliseconds
  // (read by the phase states); may be null (0 ms).
  explicit CDungeonStateStack(CDungeonMain* mainObject = nullptr, const int* frameMs = nullptr);

  // Appends {state, pushed} on top and gives the state the main object.
  void push(CDungeonStateBase* state);
  void push(const Count_Ptr<CDungeonStateBase>& state);
  // Marks the top entry for removal (again when it already is: two pops
  // before a drive remove one state). On an empty stack it pushes the state
  // made by the empty-pop factory instead (the walking state), when set.
  void pop();
  // pop, then push.
  void replace(CDungeonStateBase* state);
  void replace(const Count_Ptr<CDungeonStateBase>& state);
  // The per-frame drive: enter a newly pushed top, erase the marked
  // entries (again after every pass that erased one), let every state below
  // the top draw, bottom first, then update the top.
  void drive();
  // Empties the stack; the states go when no other holder keeps them.
  void clear();

  void setEmptyPopState(std::function<CDungeonStateBase*()> factory) { m_emptyPop = std::move(factory); }
  int frameMs() const { return m_frameMs != nullptr ? *m_frameMs : 0; }
  CDungeonMain* mainObject() const { return m_main; }
  const std::vector<GameStateEntry>& entries() const { return m_entries; }
  bool empty() const { return m_entries.empty(); }
  CDungeonStateBase* top() const { return m_entries.empty() ? nullptr : m_entries.back().state.get(); }

 private:
  std::vector<GameStateEntry> m_entries;  // bottom first
  CDungeonMain* m_main;
  const int* m_frameMs;
  std::function<CDungeonStateBase*()> m_emptyPop;
};

// Milliseconds one message line stays: message speed 0 gives 500, 2 gives
// 1000, any other 750.
int MessageTimeForSpeed(int messageSpeed);
