// Streamed music as a CSoundBase: wraps one streaming player.
//
// Play, Resume, Stop and Pause answer 1 when done (the player's true), unlike
// the other sound classes; Stop and Pause both keep the position.
#pragma once

#include <string>

#include "toveSDK/sound/LongSound.h"
#include "toveSDK/sound/SoundBase.h"

class CStreamSound : public CSoundBase {
 public:
  // With a player of its own.
  CStreamSound();
  // With the given player, deleted at the end when `owner` is set.
  CStreamSound(wendLib::IwdLongSound* player, bool owner);
  ~CStreamSound() override;
  CStreamSound(const CStreamSound&) = delete;
  CStreamSound& operator=(const CStreamSound&) = delete;

  // Remembers the absolute name; nothing is read yet. 0.
  int Open(const char* name) override;
  int Close() override { return Stop(); }
  int Play() override;
  int Resume() override;
  int Stop() override;
  int Pause() override;
  bool IsPlaying() override;
  bool IsLooping() override { return m_loop; }
  int SetLooping(bool loop) override {
    m_loop = loop;
    return 0;
  }
  // The position within the current pass of the music; -1 without a stream.
  int GetCurrentPos() override;
  int SetCurrentPos(int ms) override;
  int GetLength() override;
  int SetVolume(int volume) override;
  int GetVolume() override;

  wendLib::IwdLongSound* GetPlayer() const { return m_player; }
  const std::string& GetFileName() const { return m_fileName; }

 private:
  wendLib::IwdLongSound* m_player = nullptr;
  bool m_owner = false;
  std::string m_fileName;
  bool m_loop = false;
};
