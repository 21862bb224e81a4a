// Stand-ins for the system's name service, for tests that must not depend
// on a network: a name server that never answers, or one that answers
// after a delay. Installed for the object's life (set_name_lookup).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/socket/Socket.h"

namespace tove_socket_test {

class StandInNameServer {
 public:
  // answerAfterMs < 0: never answers (until this object goes, then "not
  // found"); else answers `address` for every name after that many ms.
  explicit StandInNameServer(int answerAfterMs = -1, std::uint32_t address = 0) : state_(std::make_shared<State>()) {
    tove_winsock::set_name_lookup([state = state_, answerAfterMs, address](const char* name, std::uint32_t* out) {
      std::unique_lock<std::mutex> lock(state->lock);
      ++state->asked;
      state->lastName = name;
      state->changed.notify_all();
      if (answerAfterMs < 0) {
        state->changed.wait(lock, [&] { return state->released; });
        return false;
      }
      state->changed.wait_for(lock, std::chrono::milliseconds(answerAfterMs), [&] { return state->released; });
      *out = address;
      return true;
    });
  }
  ~StandInNameServer() {
    tove_winsock::set_name_lookup(nullptr);
    std::lock_guard<std::mutex> lock(state_->lock);
    state_->released = true;
    state_->changed.notify_all();
  }
  StandInNameServer(const StandInNameServer&) = delete;
  StandInNameServer& operator=(const StandInNameServer&) = delete;

  int Asked() const {
    std::lock_guard<std::mutex> lock(state_->lock);
    return state_->asked;
  }
  std::string LastName() const {
    std::lock_guard<std::mutex> lock(state_->lock);
    return state_->lastName;
  }

 private:
  // Shared with the look-ups still running on their workers.
  struct State {
    std::mutex lock;
    std::condition_variable changed;
    int asked = 0;
    std::string lastName;
    bool released = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace tove_socket_test
