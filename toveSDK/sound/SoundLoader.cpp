#include "toveSDK/sound/SoundLoader.h"

#include "toveSDK/sound/Sound.h"

CSoundLoader::~CSoundLoader() {
  if (m_count != 0) ReleaseByLevel(2147483647);
  m_sounds.clear();
}

CSound* CSoundLoader::GetSound(int n) {
  if (n < 0 || n >= m_count || LoadEntry(n, -1) != 0) return nullptr;
  ResetAge(n);
  return m_sounds[static_cast<std::size_t>(n)].get();
}

void CSoundLoader::InnerRelease(int n) { m_sounds[static_cast<std::size_t>(n)].reset(); }

int CSoundLoader::InnerLoad(int n) {
  auto& slot = m_sounds[static_cast<std::size_t>(n)];
  slot = std::make_unique<CSound>();
  // A sound that failed stays as it is, empty: the entry counts as loaded,
  // so the failing request gets null and later ones this empty sound (which
  // plays nothing) until the entry is released.
  return slot->Load(GetName(n));
}

void CSoundLoader::InnerCreate() { m_sounds.resize(static_cast<std::size_t>(m_count)); }

void CSoundLoader::InnerDestroy() {
  ReleaseByLevel(2147483647);
  m_sounds.clear();
}
