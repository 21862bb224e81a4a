#include "game/flow/StateStack.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// A state that logs its calls ("A.enter", "B.update", "A.draw", "A.gone")
// and runs the actions a script gives it for its n-th enter or update.
struct Script;

class LoggingState : public CDungeonStateBase {
 public:
  LoggingState(Script& script, std::string name) : m_script(script), m_name(std::move(name)) {}
  ~LoggingState() override;
  int enter() override;
  int update() override;
  int drawBelow() override;

 private:
  Script& m_script;
  std::string m_name;
  int m_updates = 0;
};

// Actions: "pop", "push X", "replace X" on the stack of the state.
struct Script {
  std::vector<std::string> log;
  // "A.enter" or "A.update1" (the first update) -> actions.
  std::map<std::string, std::vector<std::string>> actions;
  CDungeonStateStack stack;  // last: its states log while it goes

  void run(const std::string& key) {
    auto it = actions.find(key);
    if (it == actions.end()) return;
    for (const std::string& a : it->second) {
      if (a == "pop") {
        stack.pop();
      } else if (a.rfind("push ", 0) == 0) {
        stack.push(new LoggingState(*this, a.substr(5)));
      } else if (a.rfind("replace ", 0) == 0) {
        stack.replace(new LoggingState(*this, a.substr(8)));
      }
    }
  }
};

LoggingState::~LoggingState() { m_script.log.push_back(m_name + ".gone"); }
int LoggingState::enter() {
  m_script.log.push_back(m_name + ".enter");
  m_script.run(m_name + ".enter");
  return 0;
}
int LoggingState::update() {
  ++m_updates;
  m_script.log.push_back(m_name + ".update");
  m_script.run(m_name + ".update" + std::to_string(m_updates));
  return 0;
}
int LoggingState::drawBelow() {
  m_script.log.push_back(m_name + ".draw");
  return 0;
}

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : " ") + x;
  return s;
}

struct DriveCase {
  const char* name;
  std::vector<std::string> initial;  // pushed before the first drive, bottom first
  std::map<std::string, std::vector<std::string>> actions;
  int drives;
  const char* log;  // every call of every drive, drives separated by "|"
};

const DriveCase kDriveCases[] = {
    {"PushedStateIsEnteredThenUpdated", {"A"}, {}, 2, "A.enter A.update | A.update"},
    {"PopAndPushInUpdate: the successor enters before the old one goes, next drive",
     {"A"},
     {{"A.update1", {"pop", "push B"}}},
     2,
     "A.enter A.update | B.enter A.gone B.update"},
    {"ReplaceInUpdateIsPopAndPush", {"A"}, {{"A.update1", {"replace B"}}}, 2,
     "A.enter A.update | B.enter A.gone B.update"},
    {"ReplaceInsideEnter: the successor enters and updates in the same drive",
     {"A"},
     {{"A.enter", {"replace B"}}},
     2,
     "A.enter A.gone B.enter B.update | B.update"},
    {"PushInsideEnter: updated first, entered next drive",
     {"A"},
     {{"A.enter", {"push B"}}},
     2,
     "A.enter A.draw B.update | B.enter A.draw B.update"},
    // A was pushed under B and never was the top: it enters once B is gone.
    {"TwoPopsRemoveOnlyTheTop", {"A", "B"}, {{"B.update1", {"pop", "pop"}}}, 2,
     "B.enter A.draw B.update | B.gone A.enter A.update"},
    {"PopRightAfterPush: erased without being entered", {"A"}, {{"A.update1", {"push B", "pop"}}}, 2,
     "A.enter A.update | B.gone A.update"},
    {"StatesBelowDrawBottomFirst", {"A", "B", "C"}, {}, 1, "C.enter A.draw B.draw C.update"},
    {"PopSelfThenNothingDrawsIt", {"A"}, {{"A.update1", {"push B"}}, {"B.update1", {"pop"}}}, 3,
     "A.enter A.update | B.enter A.draw B.update | B.gone A.update"},
    {"ChainOfReplacesInEnter", {"A"}, {{"A.enter", {"replace B"}}, {"B.enter", {"replace C"}}}, 1,
     "A.enter A.gone B.enter B.gone C.enter C.update"},
};

TEST(StateStack, DriveOrderFollowsTheScripts) {
  for (const DriveCase& c : kDriveCases) {
    SCOPED_TRACE(c.name);
    Script script;
    script.actions = c.actions;
    for (const std::string& n : c.initial) script.stack.push(new LoggingState(script, n));
    for (int d = 0; d < c.drives; ++d) {
      if (d > 0) script.log.push_back("|");
      script.stack.drive();
    }
    EXPECT_EQ(Join(script.log), c.log);
  }
}

TEST(StateStack, PopOfAnEmptyStackPushesTheWalkingState) {
  Script script;
  script.stack.pop();  // no factory: nothing
  EXPECT_TRUE(script.stack.empty());
  script.stack.setEmptyPopState([&] { return new LoggingState(script, "Walk"); });
  script.stack.pop();
  ASSERT_EQ(script.stack.entries().size(), 1u);
  EXPECT_EQ(script.stack.entries()[0].status, GameStateEntry::Pushed);
  script.stack.drive();
  EXPECT_EQ(Join(script.log), "Walk.enter Walk.update");
}

TEST(StateStack, EmptyDriveDoesNothing) {
  CDungeonStateStack stack;
  stack.drive();
  EXPECT_TRUE(stack.empty());
}

TEST(StateStack, PushGivesTheMainObjectAndSharedStatesOutliveTheirEntry) {
  auto* fakeMain = reinterpret_cast<CDungeonMain*>(0x1000);
  Script script;
  CDungeonStateStack stack(fakeMain);
  Count_Ptr<CDungeonStateBase> held(new LoggingState(script, "A"));
  stack.push(held);
  EXPECT_EQ(held->mainObject, fakeMain);
  EXPECT_EQ(held.GetRefCount(), 2);
  stack.pop();
  stack.drive();
  EXPECT_TRUE(stack.empty());
  EXPECT_EQ(held.GetRefCount(), 1);  // erased from the stack, still held here
  EXPECT_EQ(Join(script.log), "");   // never entered: popped before the drive
}

class CountingPhase : public CDungeonStatePhaseBase {
 public:
  int updatePhase() override { return ++phases; }
  int phases = 0;
};

TEST(StateStack, PhaseStatePopsAfterItsTimeLimitAndStillRunsThatPhase) {
  struct Case {
    int timeLimit;
    std::vector<int> frames;  // ms of each frame
    int poppedAfter;          // frames until the pop (0 never)
  };
  const Case cases[] = {
      {0, {16}, 1},          // limit 0 pops in the first frame with time
      {0, {0, 0, 16}, 3},    // frames of 0 ms do not pass the limit
      {50, {16, 16, 16, 16}, 4},  // 64 > 50
      {48, {16, 16, 16, 16}, 4},  // 48 is not above 48, 64 is
      {33554432, {16, 16}, 0},    // the message states' limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeLimit);
    int frameMs = 0;
    CDungeonStateStack stack(nullptr, &frameMs);
    auto* phase = new CountingPhase;
    phase->timeLimit = c.timeLimit;
    Count_Ptr<CDungeonStateBase> keep(phase);
    stack.push(keep);
    int popped = 0;
    for (std::size_t f = 0; f < c.frames.size(); ++f) {
      frameMs = c.frames[f];
      stack.drive();
      EXPECT_EQ(phase->phases, static_cast<int>(f) + 1);  // the phase runs also in the frame of the pop
      if (popped == 0 && stack.entries().back().status == GameStateEntry::Marked) popped = static_cast<int>(f) + 1;
      if (popped) break;
    }
    EXPECT_EQ(popped, c.poppedAfter);
  }
}

TEST(StateStack, MessageTimeFollowsTheSpeed) {
  EXPECT_EQ(MessageTimeForSpeed(0), 500);
  EXPECT_EQ(MessageTimeForSpeed(1), 750);
  EXPECT_EQ(MessageTimeForSpeed(2), 1000);
  EXPECT_EQ(MessageTimeForSpeed(3), 750);
}

}  // namespace
