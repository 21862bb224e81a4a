// The load-on-demand cache of sound effects: CLoadCache's list and release
// rules (toveSDK/frame/LoadCache.h) over CSound.
#pragma once

#include <memory>
#include <vector>

#include "toveSDK/frame/LoadCache.h"

class CSound;

// Sound effects. A sound that failed to load is never handed out, on the
// failing request or later ones, until its entry is released and tried again.
class CSoundLoader : public CLoadCache {
 public:
  CSoundLoader() = default;
  ~CSoundLoader() override;
  // The sound of entry n, loaded on first request; null when it failed.
  CSound* GetSound(int n);

 protected:
  void InnerRelease(int n) override;
  int InnerLoad(int n) override;
  void InnerCreate() override;
  void InnerDestroy() override;

 private:
  std::vector<std::unique_ptr<CSound>> m_sounds;
};
