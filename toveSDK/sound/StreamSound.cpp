/*
 * Forwards the common sound calls to one streaming player and turns its bool answers into 1 or 0.
 * Open only stores the absolute name; Play hands it over together with the loop flag, so a changed
 * flag waits for the next Play. Without a player each call answers a fixed failure value.
 */
#include "toveSDK/sound/StreamSound.h"

#include "toveSDK/frame/File.h"

CStreamSound::CStreamSound() : m_player(wendLib::CreateLongSound()), m_owner(true) {}

CStreamSound::CStreamSound(wendLib::IwdLongSound* player, bool owner) : m_player(player), m_owner(owner) {}

CStreamSound::~CStreamSound() {
  if (m_owner) delete m_player;
}

int CStreamSound::Open(const char* name) {
  m_fileName = CFile::MakeAbsolutePath(name != nullptr ? name : "");
  return 0;
}

int CStreamSound::Play() { return m_player && m_player->playFile(m_fileName.c_str(), m_loop) ? 1 : 0; }
int CStreamSound::Resume() { return m_player && m_player->resume() ? 1 : 0; }
int CStreamSound::Stop() { return m_player && m_player->stop() ? 1 : 0; }
int CStreamSound::Pause() { return m_player && m_player->stop() ? 1 : 0; }
bool CStreamSound::IsPlaying() { return m_player && m_player->isPlaying(); }

int CStreamSound::GetCurrentPos() {
  const WAVEFORMATEX* f = m_player ? m_player->getFormat() : nullptr;
  if (f == nullptr || f->nAvgBytesPerSec == 0) return -1;
  const std::uint64_t played = m_player->getPlayedBytes();
  // Adding half the divisor rounds to the nearest ms: at 176400 bytes a second, 88300 bytes are
  // 500.57 ms and give 501.
  return static_cast<int>((played * 1000 + f->nAvgBytesPerSec / 2) / f->nAvgBytesPerSec);
}

int CStreamSound::SetCurrentPos(int ms) { return m_player ? m_player->setCurrentPos(ms) : -1; }
int CStreamSound::GetLength() { return m_player ? m_player->getLength() : -1; }
int CStreamSound::SetVolume(int volume) { return m_player ? m_player->setVolume(volume) : 1; }
// 1 is outside the volume range, 0 down to -10000.
int CStreamSound::GetVolume() { return m_player ? m_player->getVolume() : 1; }
