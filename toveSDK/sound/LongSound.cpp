/*
 * Plays a long PCM stream by treating a looping sound buffer as a ring. playFile() opens the
 * source and starts the thread; the thread builds the buffer and its writer, fills seven eighths
 * of it, then writes as many bytes as the play cursor has moved on. m_ended decides how a thread
 * starts: false means a new buffer from the stream's beginning, true means carrying on with the
 * buffer as it stands. Control calls stop the thread before they touch the stream or replace the
 * buffer, and m_lock keeps position queries from seeing a half-finished write.
 */
#include "toveSDK/sound/LongSound.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/core/Sync.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/sound/Sound.h"

namespace wendLib {

// ---- wdStreamSoundHelper ---------------------------------------------------

wdStreamSoundHelper* CreateStreamSoundHelper(CDirectSound* ds, IwdPCMstream* stream) {
  return new (std::nothrow) wdStreamSoundHelper(ds, stream);
}

// The stream is only borrowed: the destructor leaves it alone, so it must outlive the writer.
wdStreamSoundHelper::wdStreamSoundHelper(CDirectSound* ds, IwdPCMstream* stream) : m_ds(ds), m_stream(stream) {
  AddRefDirectSound();
}

wdStreamSoundHelper::~wdStreamSoundHelper() {
  if (m_buffer) {
    m_buffer->Stop();
    // Gives back the writer's own reference; the player holds a second one, taken in open().
    m_buffer->Release();
  }
  ReleaseDirectSound();
}

bool wdStreamSoundHelper::init() {
  m_carry = 0;
  m_writeCursor = 0;
  m_bufferSize = 0;
  return true;
}

SoundBuffer* wdStreamSoundHelper::createBuffer(int seconds) {
  m_seconds = seconds;
  SoundDevice* device = m_ds ? m_ds->GetDevice() : nullptr;
  const WAVEFORMATEX* format = m_stream ? m_stream->getFormat() : nullptr;
  m_bufferSize = m_stream ? m_stream->getBytesForSeconds(seconds) : 0;
  // Position notification and volume control have to be asked for here, or the later calls for
  // them fail. Global focus keeps the music audible while another window is active.
  DSBUFFERDESC desc{20,
                    DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME,
                    m_bufferSize, 0, format};
  HRESULT hr = device ? device->CreateSoundBuffer(&desc, &m_buffer) : DSERR_NODRIVER;
  if (FAILED(hr)) {
    m_buffer = nullptr;
    Err.Out("CLongSound::openのCreateSoundBuffer()で失敗！:%x", static_cast<unsigned>(hr));
    return nullptr;
  }
  return m_buffer;
}

// Clears the end-of-stream state as well as the cursor, so a stream that had run out is read again
// after a seek. The old audio in the buffer stays until it is overwritten.
bool wdStreamSoundHelper::reset(DWORD position) {
  m_carry = 0;
  m_writeCursor = 0;
  m_streamEnded = false;
  m_dataEnd = 0;
  m_failed = false;
  return m_stream->setPosition(position);
}

DWORD wdStreamSoundHelper::write(DWORD bytes) {
  if (m_buffer == nullptr || m_bufferSize == 0) return 0;
  const DWORD total = bytes + m_carry;
  m_carry = 0;
  const DWORD cursor = m_writeCursor.load();
  DWORD now = total;
  // One call never wraps: it stops at the buffer's end and the rest becomes the carry. With size
  // 1000, cursor 900 and 300 bytes wanted, 100 are written, the cursor becomes 0 and 200 are owed;
  // the next call, even write(0), puts them at the start.
  if (static_cast<std::uint64_t>(cursor) + total > m_bufferSize) now = m_bufferSize - cursor;
  if (now == 0) {
    m_carry = total;
    return 0;
  }
  void* p1 = nullptr;
  DWORD n1 = 0;
  HRESULT hr = m_buffer->Lock(cursor, now, &p1, &n1, nullptr, nullptr, 0);
  // A lost buffer cannot be locked until its memory is restored, so the lock is tried once more
  // after that.
  if (hr == DSERR_BUFFERLOST) {
    if (m_ds) m_ds->RestoreSounds();
    m_buffer->Restore();
    hr = m_buffer->Lock(cursor, now, &p1, &n1, nullptr, nullptr, 0);
  }
  if (FAILED(hr)) {
    // Reported as nothing written: an error code is never a byte count.
    m_buffer->Stop();
    m_failed = true;
    m_carry = total;
    return 0;
  }
  DWORD got = 0;
  if (!m_streamEnded) {
    got = m_stream->Read(p1, n1);
    if (got > n1) got = n1;
  }
  bool silenced = false;
  // A looping stream that reads short gets no silence: the cursor moves by what was read and the
  // shortfall is carried.
  if (got < n1 && !m_loop) {
    // The end of a stream that does not loop: what follows its last byte is
    // silence, never what the buffer held from before.
    if (!m_streamEnded) {
      m_dataEnd = (cursor + got) % m_bufferSize;
      m_streamEnded = true;
    }
    const WAVEFORMATEX* f = m_stream->getFormat();
    // 8-bit PCM is unsigned with its midpoint at 0x80; wider samples are signed, so their silence
    // is zero.
    std::memset(static_cast<BYTE*>(p1) + got, f && f->wBitsPerSample == 8 ? 0x80 : 0x00, n1 - got);
    silenced = true;
  }
  if (FAILED(m_buffer->Unlock(p1, n1, nullptr, 0))) {
    Err.Out("CSound::LoadWaveのUnlock()に失敗！%x", static_cast<unsigned>(hr));
    m_failed = true;
    m_carry = total;
    return 0;
  }
  // Silence moves the cursor but is left out of the return value, so the caller's total counts
  // stream bytes only.
  const DWORD advanced = silenced ? n1 : got;
  m_writeCursor = (cursor + advanced) % m_bufferSize;
  // What is owed is at most a buffer's worth, however long a looping
  // source keeps failing.
  if (advanced < total) m_carry = std::min(total - advanced, m_bufferSize);
  return got;
}

// ---- wdLongSound -----------------------------------------------------------

IwdLongSound* CreateLongSound() { return new (std::nothrow) wdLongSound; }

wdLongSound::wdLongSound() {
  AddRefDirectSound();
  m_ds = GetDirectSound();
  m_event = CreateEvent(false, false);
}

// The thread goes first, since it uses everything else; the buffer and writer go before the stream
// the writer points to.
wdLongSound::~wdLongSound() {
  stop();
  StopThread();  // a thread that failed to open may still be leaving
  freeBuffer();
  delete m_stream;
  m_stream = nullptr;
  CloseHandle(m_event);
  m_event = nullptr;
  ReleaseDirectSound();
}

// The flag is cleared before the event is set. The other way round, the thread could wake, find
// itself still allowed to run, and wait again with nobody left to signal it.
void wdLongSound::InvalidateThread() {
  CThread::InvalidateThread();
  if (m_event) SetEvent(m_event);
}

// Takes m_lock, which is not recursive, so callers must not hold it. The streaming thread uses
// m_buffer outside the lock, so this runs either on that thread or after it has stopped.
void wdLongSound::freeBuffer() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_buffer) {
    m_buffer->SetNotificationPositions(0, nullptr);
    m_buffer->Release();
    m_buffer = nullptr;
  }
  m_notifyPositions.clear();
  delete m_writer;
  m_writer = nullptr;
  m_notifyReady = false;
}

bool wdLongSound::play() {
  if (!m_loaded) return false;
  StopThread();  // a thread still running is stopped first (and marks ended)
  // Has to follow StopThread(), because the old thread sets the flag to true as it leaves. False
  // makes the new thread start from the beginning.
  m_ended = false;
  return CreateThread() == 0;
}

// True means that the thread was started; the buffer is opened later, on that thread.
bool wdLongSound::playFile(const char* name, bool loop) {
  stop();
  StopThread();
  freeBuffer();
  delete m_stream;
  m_stream = nullptr;
  m_loaded = false;
  m_ended = false;
  m_loop = loop;
  if (name == nullptr || *name == '\0') return false;
  m_stream = CreatePCMStream(name);
  if (m_stream == nullptr) return false;
  m_stream->setLoop(m_loop);
  m_streamLength = m_stream->getLength();
  // The length is a divisor in getPlayedBytes(), so an unknown length of 0 becomes a huge one that
  // leaves the count practically unwrapped.
  if (m_streamLength == 0) m_streamLength = 0xFFFFFFFEu;
  m_bytesWritten = 0;
  m_loaded = true;
  return play();
}

// Serves as pause too: the buffer keeps its contents and play position, from which resume() goes
// on.
bool wdLongSound::stop(int) {
  if (!m_loaded) return false;
  if (!m_ended) InvalidateThread();
  StopThread();
  return true;
}

// Leaves m_ended true on purpose, which tells ThreadProc() to keep the buffer.
bool wdLongSound::resume() {
  if (!m_loaded || !m_ended) return false;
  return CreateThread() == 0;
}

// Runs on the streaming thread. Returns 1 without a writer and 2 without a buffer; missing
// notifications are no failure, as the thread then polls.
int wdLongSound::open() {
  freeBuffer();
  wdStreamSoundHelper* writer = CreateStreamSoundHelper(m_ds, m_stream);
  if (writer == nullptr) return 1;
  writer->init();
  writer->setLoop(m_loop);
  SoundBuffer* buffer = writer->createBuffer(m_seconds);
  if (buffer == nullptr) {
    delete writer;
    return 2;
  }
  // The writer and the player each release the buffer once, so it needs two references.
  buffer->AddRef();
  std::lock_guard<std::mutex> lock(m_lock);
  m_writer = writer;
  m_buffer = buffer;
  const DWORD size = m_writer->getBufferSize();
  if (!m_wantNotify) {
    Err.Out("SLongSound::open IdirectSoundNotify QUeryに失敗");
    m_notifyReady = false;
    return 0;
  }
  m_notifyPositions.clear();
  for (int i = 1; i <= m_seconds; ++i) {
    // One wake-up per second of audio. A buffer of 4000 bytes and 4 seconds gives 1000, 2000, 3000
    // and 3999; the last is pulled back by one because 4000 lies outside the buffer.
    DWORD offset = static_cast<DWORD>(static_cast<std::uint64_t>(size) * i / m_seconds);
    if (i == m_seconds) offset = size - 1;
    m_notifyPositions.push_back({offset, m_event});
  }
  m_notifyPositions.push_back({DSBPN_OFFSETSTOP, m_event});
  if (FAILED(m_buffer->SetNotificationPositions(static_cast<DWORD>(m_notifyPositions.size()),
                                                m_notifyPositions.data()))) {
    Err.Out("SLongSound::open IdirectSoundNotify Setに失敗");
    m_notifyReady = false;
  } else {
    m_notifyReady = true;
  }
  return 0;
}

// Measures once how far the play cursor is from the last stream byte, across the wrap: size 1000,
// end at 100 and cursor at 900 leave 200 bytes.
void wdLongSound::noteEnd(DWORD playCursor) {
  if (m_tailKnown || !m_writer->streamEnded()) return;
  const DWORD size = m_writer->getBufferSize();
  m_tail = (m_writer->dataEnd() + size - playCursor) % size;
  m_tailKnown = true;
}

void wdLongSound::prefill() {
  // The stream is also read by position queries: writes hold the lock.
  std::lock_guard<std::mutex> lock(m_lock);
  // The free eighth keeps the write cursor from landing on the play cursor at 0, where full and
  // empty look alike. Callers have put both cursors at 0 before.
  const DWORD n = (m_writer->getBufferSize() / 8) * 7;
  DWORD wrote = m_writer->write(n);
  m_bytesWritten += wrote;
  // A looping stream may have read short; writing 0 bytes tries once for what is owed.
  if (wrote < n) m_bytesWritten += m_writer->write(0);
  noteEnd(0);
}

void wdLongSound::recover() {
  if (m_ds) m_ds->RestoreSounds();
  m_buffer->Restore();
  m_buffer->SetCurrentPosition(0);
  m_lastPlayCursor = 0;
  // Only the cursor goes back. The stream is not rewound, so audio that was in the lost buffer is
  // skipped.
  m_writer->rewindCursor();
  if (m_tailKnown) m_tail = 0;  // what was left of an ended stream is gone
  prefill();
  m_buffer->Play(0, 0, DSBPLAY_LOOPING);
}

// Returns 1 once the stream has been played out, otherwise 0. Must be called without m_lock, which
// it takes around the write.
int wdLongSound::refill() {
  DWORD status = 0;
  if (SUCCEEDED(m_buffer->GetStatus(&status)) && (status & DSBSTATUS_BUFFERLOST)) {
    recover();
    ++m_refills;
    return 0;
  }
  DWORD play = 0, write = 0;
  m_buffer->GetCurrentPosition(&play, &write);
  // Nothing was played, so there is no room to fill. The sleep also keeps the polling loop from
  // spinning.
  if (play == m_lastPlayCursor) {
    ThreadSleep(50);
    ++m_refills;
    return 0;
  }
  const DWORD size = m_writer->getBufferSize();
  // Across the wrap, size 1000, last cursor 900 and new cursor 100 give 200 bytes played.
  const DWORD played = play >= m_lastPlayCursor ? play - m_lastPlayCursor : size + play - m_lastPlayCursor;
  DWORD n = played;
  const DWORD h = m_writer->getWriteCursor();
  // Cuts the request at the device's write cursor: with h at 400, write at 500 and n at 300, only
  // 100 are asked for.
  if (write > h && h + n > write) n = write - h;
  m_lastPlayCursor = play;
  // Comes before noteEnd(), which measures from the current cursor; the other order would subtract
  // these bytes twice.
  if (m_tailKnown) {
    // Counting down the audio that was still to play when the stream ended.
    m_tail = m_tail > played ? m_tail - played : 0;
  }
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bytesWritten += m_writer->write(n);
  }
  noteEnd(play);
  ++m_refills;
  // The base version is enough here: the thread is ending itself and needs no wake-up.
  if (m_tailKnown && m_tail == 0) {
    // Everything the stream gave has been played; the buffer plays silence.
    CThread::InvalidateThread();
    return 1;
  }
  return 0;
}

void wdLongSound::ThreadProc() {
  if (!m_loaded) return;
  // A signal left from before this start (stopping an earlier thread sets
  // the event too) is no notification. A stop request made since the start
  // is not lost: it cleared the execute flag, which the loop tests first.
  ResetEvent(m_event);
  if (!m_ended) {
    if (open() != 0) {
      m_loaded = false;
      return;
    }
    m_buffer->SetCurrentPosition(0);
    m_lastPlayCursor = 0;
    m_tailKnown = false;
    m_tail = 0;
    // Must precede prefill(), which reads from wherever the stream stands.
    m_writer->reset(0);
    prefill();
  }
  m_ended = false;
  m_buffer->Play(0, 0, DSBPLAY_LOOPING);
  // The flag is tested again between refill and wait, since refill() may have ended the playback
  // and no further wake-up is certain.
  if (m_notifyReady) {
    while (IsThreadExecute()) {
      refill();
      if (!IsThreadExecute()) break;
      WaitForSingleObject(m_event, INFINITE);
    }
  } else {
    while (IsThreadExecute()) refill();
  }
  m_buffer->Stop();
  m_ended = true;
}

int wdLongSound::getFrequency() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_buffer == nullptr) return -1;
  DWORD hz = 0;
  if (FAILED(m_buffer->GetFrequency(&hz))) return -2;
  return static_cast<int>(hz);
}

int wdLongSound::setFrequency(unsigned hz) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_buffer == nullptr) return 1;
  // 0 passes the range check because DirectSound takes it as the format's original rate.
  if (hz != 0 && (hz < 100 || hz > 100000)) return 2;
  return FAILED(m_buffer->SetFrequency(hz)) ? 2 : 0;
}

int wdLongSound::getLength() { return m_stream ? m_stream->getLengthMs() : -1; }

// Playback runs afterwards even if it was stopped before. Negative times count as 0.
int wdLongSound::setCurrentPos(int ms) {
  if (!m_loaded || m_stream == nullptr) return -1;
  // The thread is stopped first, so that it never refills the buffer that is
  // being rewritten here.
  stop();
  if (m_buffer == nullptr || m_writer == nullptr) return -1;
  const int b = m_stream->msToBytes(ms < 0 ? 0 : ms);
  m_buffer->SetCurrentPosition(0);
  m_lastPlayCursor = 0;
  m_tailKnown = false;
  m_tail = 0;
  m_writer->reset(static_cast<DWORD>(b));
  // Played bytes count from the new position.
  m_bytesWritten = static_cast<DWORD>(b);
  prefill();
  m_ended = true;
  resume();
  return 0;
}

// The caller holds m_lock. The result is the distance from play to write cursor around the ring:
// size 1000, write at 200 and play at 700 give 500. Equal cursors mean a full buffer when stopped
// and cannot be told apart while running.
bool wdLongSound::unplayed(DWORD* bytes) {
  DWORD play = 0;
  m_buffer->GetCurrentPosition(&play, nullptr);
  const DWORD h = m_writer->getWriteCursor();
  const DWORD size = m_writer->getBufferSize();
  DWORD u;
  if (h < play) {
    u = size + h - play;
  } else if (h > play) {
    u = h - play;
  } else if (m_ended) {
    u = size;
  } else {
    return false;
  }
  if (m_writer->streamEnded()) {
    // Silence written after the stream's end is not stream data.
    const DWORD end = m_writer->dataEnd();
    const DWORD sinceEnd = (play + size - end) % size;
    const DWORD silence = (h + size - end) % size;
    // With size 1000, end 300 and h 500, a play cursor at 400 is already in the silence and gives
    // 0; one at 100 gives 200.
    u = sinceEnd < silence || (m_ended && m_tailKnown && m_tail == 0) ? 0 : (end + size - play) % size;
  }
  *bytes = u;
  return true;
}

DWORD wdLongSound::getPlayedBytes() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_buffer == nullptr || m_writer == nullptr) return 0;
  DWORD u = 0;
  if (!unplayed(&u)) return 0;
  // The remainder gives the place within a looping song: 2500 written, 300 unplayed and length
  // 1000 give 200.
  return (m_bytesWritten.load() - u) % m_streamLength;
}

int wdLongSound::getCurrentPos() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_buffer == nullptr || m_writer == nullptr) return -1;
  DWORD u = 0;
  if (!unplayed(&u)) return -1;
  const WAVEFORMATEX* f = m_stream->getFormat();
  if (f == nullptr || f->nAvgBytesPerSec == 0) return -1;
  // The stream has been read ahead of what is heard, so the unplayed bytes are taken off as time:
  // 88200 bytes at 176400 per second are 500 ms.
  return m_stream->getPositionMs() - static_cast<int>(static_cast<std::uint64_t>(u) * 1000 / f->nAvgBytesPerSec);
}

// Returns 1 without a buffer, which cannot be mistaken for a level, as DirectSound volumes are 0
// or below.
int wdLongSound::getVolume() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_buffer == nullptr) return 1;
  LONG v = 0;
  if (FAILED(m_buffer->GetVolume(&v))) {
    Err.Out("CStreamSound::GetVolumeに失敗");
    return 0;
  }
  return v;
}

int wdLongSound::setVolume(int volume) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_buffer == nullptr) return 1;
  return m_buffer->SetVolume(volume);
}

const WAVEFORMATEX* wdLongSound::getFormat() { return m_stream ? m_stream->getFormat() : nullptr; }

}  // namespace wendLib
