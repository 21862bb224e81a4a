#include "game/flow/StateStack.h"

int CDungeonStatePhaseBase::update() {
  if (stack != nullptr) elapsed += stack->frameMs();
  // The pop marks the top entry, which is this state while it updates; its
  // phase still runs in this frame.
  if (elapsed > timeLimit && stack != nullptr) stack->pop();
  return updatePhase();
}

CDungeonStateStack::CDungeonStateStack(CDungeonMain* mainObject, const int* frameMs)
    : m_main(mainObject), m_frameMs(frameMs) {}

void CDungeonStateStack::push(CDungeonStateBase* state) { push(Count_Ptr<CDungeonStateBase>(state)); }

void CDungeonStateStack::push(const Count_Ptr<CDungeonStateBase>& state) {
  if (!state) return;
  state->mainObject = m_main;
  state->stack = this;
  m_entries.push_back({state, GameStateEntry::Pushed});
}

void CDungeonStateStack::pop() {
  if (!m_entries.empty()) {
    // A second pop before the drive marks the same entry again; lower
    // entries are never marked.
    m_entries.back().status = GameStateEntry::Marked;
    return;
  }
  if (m_emptyPop) push(m_emptyPop());
}

void CDungeonStateStack::replace(CDungeonStateBase* state) {
  pop();
  push(state);
}

void CDungeonStateStack::replace(const Count_Ptr<CDungeonStateBase>& state) {
  pop();
  push(state);
}

void CDungeonStateStack::drive() {
  for (;;) {
    if (!m_entries.empty() && m_entries.back().status == GameStateEntry::Pushed) {
      m_entries.back().status = GameStateEntry::Running;
      // Hold the state while it enters: it may replace itself.
      Count_Ptr<CDungeonStateBase> entering = m_entries.back().state;
      entering->enter();
    }
    bool erased = false;
    for (std::size_t i = 0; i < m_entries.size();) {
      if (m_entries[i].status == GameStateEntry::Marked) {
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
        erased = true;
      } else {
        ++i;
      }
    }
    if (!erased) break;
  }
  if (m_entries.empty()) return;
  // States may push during these calls: walk by index over the entries that
  // were there when the drawing began, holding each state while it runs.
  const std::size_t below = m_entries.size() - 1;
  Count_Ptr<CDungeonStateBase> topState = m_entries[below].state;
  for (std::size_t i = 0; i < below && i < m_entries.size(); ++i) {
    Count_Ptr<CDungeonStateBase> s = m_entries[i].state;
    s->drawBelow();
  }
  topState->update();
}

void CDungeonStateStack::clear() { m_entries.clear(); }

int MessageTimeForSpeed(int messageSpeed) {
  if (messageSpeed == 0) return 500;
  if (messageSpeed == 2) return 1000;
  return 750;
}
