// The rules' random source scripted for a test: each draw gives the next
// listed result, then `fallback`, pinned below n, and records its n. The
// source is installed while the object lives.
//
//   ScriptedRulesRandom dice({3, 17});  // Random(20) gives 3, then 17
#pragma once

#include <algorithm>
#include <deque>
#include <vector>

#include "game/rules/RulesRandom.h"

class ScriptedRulesRandom {
 public:
  explicit ScriptedRulesRandom(std::vector<unsigned> results = {}, unsigned fallback = 10)
      : m_results(results.begin(), results.end()), m_fallback(fallback) {
    SetRulesRandom([this](unsigned n) {
      asked.push_back(n);
      unsigned v = m_fallback;
      if (!m_results.empty()) {
        v = m_results.front();
        m_results.pop_front();
      }
      return std::min(v, n - 1);
    });
  }
  ~ScriptedRulesRandom() { SetRulesRandom(nullptr); }
  ScriptedRulesRandom(const ScriptedRulesRandom&) = delete;
  ScriptedRulesRandom& operator=(const ScriptedRulesRandom&) = delete;

  void push(std::vector<unsigned> results) { m_results.insert(m_results.end(), results.begin(), results.end()); }
  size_t left() const { return m_results.size(); }

  std::vector<unsigned> asked;  // n of every draw, in order

 private:
  std::deque<unsigned> m_results;
  unsigned m_fallback;
};
