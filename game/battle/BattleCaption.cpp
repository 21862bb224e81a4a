/*
 * Derives a caption's height from its length and its zoom from elapsed time, without stored state.
 */
#include "game/battle/BattleCaption.h"

#include <algorithm>

#include "platform/fs/Codepage.h"

int CaptionCharHeight(const std::string& text) {
  const int k = static_cast<int>(platform::fs::Cp932ToUtf16(text).size());
  if (k == 0) return 24;
  int size = 175 / k;
  // For k = 7, size 25 needs 175 + 6, so 24.
  if (k * size + size / 4 > 175) --size;
  return std::min(size, 24);
}

int CaptionZoomRatio(int elapsedMs, int waitMs) {
  if (waitMs <= 100) return 256;
  return std::min(static_cast<int>(static_cast<long long>(elapsedMs) * 256 / (waitMs - 100)), 256);
}
