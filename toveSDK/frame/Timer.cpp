#include "toveSDK/frame/Timer.h"

#include <atomic>

#include "platform/core/Clock.h"

namespace {

// Process-wide time base. Both bases read the same clock here; the choice is
// kept because it decides whether the timer resolution is raised.
struct CTimeBase {
  std::atomic<bool> highResolution{false};
  std::atomic<UINT> minPeriod{1};
  std::atomic<int> users{0};

  CTimeBase() {
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR && caps.wPeriodMin < 10) {
      minPeriod = caps.wPeriodMin;
      highResolution = true;
    } else {
      minPeriod = 1;
      highResolution = false;
    }
  }
};

CTimeBase& Base() {
  static CTimeBase base;  // chosen on first use, before any frame runs
  return base;
}

// Probe during static initialisation, as the time base is chosen before the
// program's own start.
[[maybe_unused]] const bool g_probed = (Base(), true);

}  // namespace

DWORD TimeBaseNow() { return Base().highResolution ? timeGetTime() : GetTickCount(); }

DWORD BeginTimePeriod() {
  CTimeBase& b = Base();
  TIMECAPS caps{};
  caps.wPeriodMin = b.minPeriod;
  // The query's result is not examined: a failed query keeps the last values.
  if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR) caps.wPeriodMin = b.minPeriod;
  if (caps.wPeriodMin >= 10) {
    b.minPeriod = 1;
    b.highResolution = false;
  } else {
    b.minPeriod = caps.wPeriodMin;
    b.highResolution = true;
  }
  if (b.users.fetch_add(1) == 0 && b.highResolution) timeBeginPeriod(b.minPeriod);
  return b.minPeriod;
}

void EndTimePeriod() {
  CTimeBase& b = Base();
  if (b.users.fetch_sub(1) == 1 && b.highResolution) timeEndPeriod(b.minPeriod);
}

int TimePeriodUsers() { return Base().users; }

void CTimer::Reset() { m_start = TimeBaseNow(); }

DWORD CTimer::Get() const { return TimeBaseNow() - m_start; }

CFrameRateKeeper::CFrameRateKeeper() { SetFPS(60); }

void CFrameRateKeeper::SetFPS(int fps) {
  m_last = TimeBaseNow();
  m_fps = fps;
  if (fps != 0) {
    m_acc = 0;
    m_period = 65536000u / static_cast<DWORD>(fps);
  }
}

void CFrameRateKeeper::WaitFrame() {
  const DWORD now = TimeBaseNow();
  if (m_fps == 0) return;
  m_acc = (m_acc & 0xFFFFu) + m_period;
  const DWORD target = m_acc >> 16;  // whole ms of this frame; the fraction carries
  const DWORD elapsed = now - m_last;
  if (elapsed < target) {
    ::Sleep(target - elapsed);
    m_last += target;
    return;
  }
  const DWORD late = elapsed - target;
  if (late < 250) {
    m_last += target;  // keep the phase: the next frames make the delay up
  } else {
    m_last = now;  // a long stall is forgiven
  }
}
