// Millisecond time base, stopwatch and frame pacing.
//
// All time is in ms on one shared time base (unsigned 32-bit, wrapping). The
// time base comes from platform/core's clock, which tests replace with a
// clock they drive, so pacing can be checked without real time.
#pragma once

#include "platform/core/wintypes.h"

// Chooses the time base again and raises the timer resolution while the
// display exists (the display manager's constructor calls it). Result: the
// minimum timer period in ms.
DWORD BeginTimePeriod();
// Matches one BeginTimePeriod (the display manager's destructor).
void EndTimePeriod();
// The current time in ms of the chosen base.
DWORD TimeBaseNow();
// Calls of BeginTimePeriod not yet matched by EndTimePeriod.
int TimePeriodUsers();

// A millisecond stopwatch.
class CTimer {
 public:
  CTimer() { Reset(); }
  virtual ~CTimer() = default;
  // Starts counting from now.
  void Reset();
  // Milliseconds since the last Reset (right across a wrap of the time base).
  DWORD Get() const;

 private:
  DWORD m_start = 0;
};

// Paces frames at a fixed rate by sleeping at the end of each frame. Frame
// lengths are kept in 16.16 fixed-point ms so that their fractions add up:
// at 60 frames per second the frames last 16 or 17 ms, 999 ms per 60 frames.
class CFrameRateKeeper {
 public:
  // Paces at 60 frames per second from now.
  CFrameRateKeeper();
  // Frames per second (0: no pacing); restarts the schedule from now.
  void SetFPS(int fps);
  int GetFPS() const { return m_fps; }
  // Called once at the very end of every frame: sleeps for what is left of
  // the frame. A frame late by less than 250 ms keeps the schedule (the next
  // frames wait less until it is made up); 250 ms or more restarts it from
  // now.
  void WaitFrame();

 private:
  int m_fps = 0;
  DWORD m_period = 0;  // 16.16 ms per frame
  DWORD m_last = 0;    // start of the running frame's schedule
  DWORD m_acc = 0;     // 16.16 ms; only its fraction matters between frames
};
