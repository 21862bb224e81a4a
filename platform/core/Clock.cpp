/*
 * Sends time queries and sleeps through one atomic source pointer that is never null, since
 * clearing it puts the monotonic clock back.
 */
#include "platform/core/Clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace {

class CMonotonicTimeSource final : public ITimeSource {
 public:
  DWORD NowMs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const unsigned long long ms =
        static_cast<unsigned long long>(ts.tv_sec) * 1000ull + static_cast<unsigned long long>(ts.tv_nsec) / 1000000ull;
    // Keeps the count modulo 2^32: 4294967297 ms becomes 1, so unsigned differences stay right
    // across the wrap.
    return static_cast<DWORD>(ms);
  }
  void SleepMs(DWORD ms) override {
    // 1500 ms becomes 1 s and 500000000 ns; an interrupted sleep leaves the remainder in req for
    // the next round.
    timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // Signals must not cut a frame wait short.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &req, &req) == EINTR) {
    }
  }
};

CMonotonicTimeSource g_monotonic;
std::atomic<ITimeSource*> g_source{&g_monotonic};

}  // namespace

ITimeSource* SetTimeSource(ITimeSource* source) {
  ITimeSource* old = g_source.exchange(source ? source : &g_monotonic);
  // Null stands for the built-in clock, so passing the result back restores it.
  return old == &g_monotonic ? nullptr : old;
}

DWORD GetTickCount() { return g_source.load(std::memory_order_acquire)->NowMs(); }
DWORD timeGetTime() { return g_source.load(std::memory_order_acquire)->NowMs(); }
void Sleep(DWORD ms) { g_source.load(std::memory_order_acquire)->SleepMs(ms); }

UINT timeGetDevCaps(TIMECAPS* caps, UINT size) {
  if (caps == nullptr || size < sizeof(TIMECAPS)) return 1;
  caps->wPeriodMin = 1;
  caps->wPeriodMax = 1000000;
  return TIMERR_NOERROR;
}
UINT timeBeginPeriod(UINT) { return TIMERR_NOERROR; }
UINT timeEndPeriod(UINT) { return TIMERR_NOERROR; }
