// The streaming player (namespace wendLib): long music streams from a PCM
// source into a looping sound buffer of four seconds that a thread of its
// own keeps filled, woken by the buffer's position notifications (or
// polling when there are none).
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/audio/SoundDevice.h"
#include "toveSDK/frame/Thread.h"
#include "toveSDK/sound/PCMStream.h"

class CDirectSound;

namespace wendLib {

class IwdLongSound {
 public:
  virtual bool play() = 0;
  virtual bool playFile(const char* name, bool loop) = 0;
  virtual bool stop(int unused = 0) = 0;
  virtual bool resume() = 0;
  virtual bool isPlaying() = 0;
  virtual int getFrequency() = 0;
  virtual int setFrequency(unsigned hz) = 0;
  virtual int getLength() = 0;
  virtual int setCurrentPos(int ms) = 0;
  virtual int getCurrentPos() = 0;
  virtual int getVolume() = 0;
  virtual int setVolume(int volume) = 0;
  virtual DWORD getPlayedBytes() = 0;
  virtual const WAVEFORMATEX* getFormat() = 0;
  virtual ~IwdLongSound() = default;
};

class IwdStreamSoundHelper {
 public:
  virtual ~IwdStreamSoundHelper() = default;
  virtual bool init() = 0;
  virtual SoundBuffer* createBuffer(int seconds) = 0;
  virtual DWORD write(DWORD bytes) = 0;
  virtual DWORD getWriteCursor() = 0;
  virtual bool reset(DWORD position) = 0;
  virtual DWORD getBufferSize() = 0;
};

// Writes the stream into the buffer behind the play cursor.
class wdStreamSoundHelper : public IwdStreamSoundHelper {
 public:
  wdStreamSoundHelper(CDirectSound* ds, IwdPCMstream* stream);
  ~wdStreamSoundHelper() override;
  bool init() override;
  SoundBuffer* createBuffer(int seconds) override;
  // Writes `bytes` (plus what the last write owed) at the write cursor.
  // Returns the stream bytes written; 0 also when the buffer could not be
  // locked or unlocked (see failed()). Once a stream that does not loop has
  // ended, the rest of each write is silence.
  DWORD write(DWORD bytes) override;
  DWORD getWriteCursor() override { return m_writeCursor.load(); }
  bool reset(DWORD position) override;
  DWORD getBufferSize() override { return m_bufferSize; }
  // Writing starts again at the buffer's start; the stream goes on from
  // where it is (after the buffer was lost and restored).
  void rewindCursor() {
    m_carry = 0;
    m_writeCursor = 0;
  }

  void setLoop(bool loop) { m_loop = loop; }
  // The stream gave its last byte (a stream that does not loop).
  bool streamEnded() const { return m_streamEnded.load(); }
  // Buffer offset just past the stream's last byte.
  DWORD dataEnd() const { return m_dataEnd.load(); }
  bool failed() const { return m_failed; }

 private:
  CDirectSound* m_ds;
  SoundBuffer* m_buffer = nullptr;
  IwdPCMstream* m_stream;
  DWORD m_carry = 0;
  std::atomic<DWORD> m_writeCursor{0};
  DWORD m_bufferSize = 0;
  int m_seconds = 0;
  bool m_loop = true;
  std::atomic<bool> m_streamEnded{false};
  std::atomic<DWORD> m_dataEnd{0};
  bool m_failed = false;
};

wdStreamSoundHelper* CreateStreamSoundHelper(CDirectSound* ds, IwdPCMstream* stream);

class wdLongSound : public CThread, public IwdLongSound {
 public:
  wdLongSound();
  ~wdLongSound() override;

  bool play() override;
  bool playFile(const char* name, bool loop) override;
  bool stop(int unused = 0) override;
  bool resume() override;
  bool isPlaying() override { return !m_ended.load(); }
  int getFrequency() override;
  int setFrequency(unsigned hz) override;
  int getLength() override;
  int setCurrentPos(int ms) override;
  int getCurrentPos() override;
  int getVolume() override;
  int setVolume(int volume) override;
  DWORD getPlayedBytes() override;
  const WAVEFORMATEX* getFormat() override;

  void ThreadProc() override;
  // Also wakes a thread that waits for a notification.
  void InvalidateThread() override;

  // Diagnostics for tests: refills done by the streaming thread so far, and
  // whether the next start sets up position notifications (else it polls).
  int getRefillCount() const { return m_refills.load(); }
  void useNotification(bool use) { m_wantNotify = use; }
  bool hasThreadEnded() { return !IsThreadValid(); }

 private:
  int open();
  void prefill();
  int refill();
  void freeBuffer();
  void noteEnd(DWORD playCursor);
  // The buffer was lost: every sound comes back, and the stream plays on
  // from a freshly filled buffer.
  void recover();
  // Bytes written but not played yet; false when that cannot be told.
  bool unplayed(DWORD* bytes);

  std::atomic<bool> m_notifyReady{false};
  bool m_loop = true;
  std::atomic<bool> m_loaded{false};
  std::atomic<bool> m_ended{false};
  CDirectSound* m_ds = nullptr;
  int m_seconds = 4;
  wdStreamSoundHelper* m_writer = nullptr;
  SoundBuffer* m_buffer = nullptr;
  std::vector<DSBPOSITIONNOTIFY> m_notifyPositions;
  HANDLE m_event = nullptr;
  IwdPCMstream* m_stream = nullptr;
  DWORD m_lastPlayCursor = 0;
  std::atomic<DWORD> m_bytesWritten{0};
  DWORD m_streamLength = 0;

  // Buffer and writer change on the streaming thread while the primary
  // thread may ask for positions: both sides take this lock around them.
  std::mutex m_lock;
  // Unplayed stream bytes left once a stream that does not loop has ended.
  bool m_tailKnown = false;
  DWORD m_tail = 0;
  bool m_wantNotify = true;
  std::atomic<int> m_refills{0};
};

// A new player with a use of the shared DirectSound object; null when out of memory.
IwdLongSound* CreateLongSound();

}  // namespace wendLib
