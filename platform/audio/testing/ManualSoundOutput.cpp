/*
 * Lends the function given to Start to whichever thread calls Render, until Stop drops it. The
 * mutex stays held during the mix, so that function must not call back into this object, which
 * would deadlock.
 */
#include "platform/audio/testing/ManualSoundOutput.h"

#include <algorithm>
#include <utility>

#include "platform/audio/SoundOutput.h"

CManualSoundOutput& ManualSoundOutput() {
  static CManualSoundOutput output;
  return output;
}

bool CManualSoundOutput::Start(SoundMixFunction mix) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mix = std::move(mix);
  return true;
}

void CManualSoundOutput::Stop() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mix = nullptr;
}

bool CManualSoundOutput::Render(std::int16_t* out, int frames) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_mix) {
    std::fill(out, out + static_cast<std::size_t>(frames) * kSoundOutputChannels, std::int16_t{0});
    return false;
  }
  m_mix(out, frames);
  return true;
}
