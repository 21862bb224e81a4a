/*
 * Splits a millisecond count into clock parts and joins them again, touching no object state.
 */
#include "toveSDK/sound/SoundBase.h"

int CSoundBase::MsToTime(int ms, int& hours, int& minutes, int& seconds, int& milliseconds) {
  if (ms < 0) return -1;
  // 3725042 gives 42 ms, 3725 % 60 = 5 s, 62 % 60 = 2 min and 1 h.
  milliseconds = ms % 1000;
  seconds = (ms / 1000) % 60;
  minutes = (ms / 60000) % 60;
  hours = ms / 3600000;
  return 0;
}

int CSoundBase::TimeToMs(int& ms, int hours, int minutes, int seconds, int milliseconds) {
  if (hours < 0 || minutes < 0 || seconds < 0 || milliseconds < 0) return -1;
  // 32-bit arithmetic as the callers expect; wrap-around is theirs to avoid.
  ms = static_cast<int>(static_cast<unsigned>(hours) * 3600000u + static_cast<unsigned>(minutes) * 60000u +
                        static_cast<unsigned>(seconds) * 1000u + static_cast<unsigned>(milliseconds));
  return 0;
}
