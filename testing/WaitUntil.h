// Waiting in a test for what another thread or process does: the condition
// is polled until it holds or a limit passes. The limit only ends a test that
// is failing; a passing one waits just as long as the event takes, so the
// limit is set for a machine under heavy load (CI's two cores, several
// builds beside the tests), never for the usual speed.
#pragma once

#include <thread>  // also brings std::chrono's clocks; <chrono> itself does not build with CP932 literals

namespace tove_testing {

// The default limit for an event that normally comes within milliseconds.
inline constexpr std::chrono::seconds kEventLimit{60};

// Polls done() every step until it returns true (then true) or limit has
// passed (then done()'s last answer).
template <class Done>
bool WaitUntil(Done&& done, std::chrono::milliseconds limit = kEventLimit,
               std::chrono::milliseconds step = std::chrono::milliseconds(2)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return done();
    std::this_thread::sleep_for(step);
  }
  return true;
}

}  // namespace tove_testing
