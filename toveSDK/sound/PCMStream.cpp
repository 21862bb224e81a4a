/*
 * Opens audio files and hands out their sound as PCM, in two layers. The readers find the audio
 * bytes inside a WAVE or MP3 file and count positions from the first of them; the sources turn
 * those bytes, or the output of a decoder that opens the file itself, into PCM through Read. A
 * reader is offered by reference and changes hands only when a source accepts it, so a refused one
 * can go to the next source. A source needs a successful open first; until then its queries give
 * 0, null, false or -1. Reader seeks are relative, so sources rewind before they seek to a fixed
 * place.
 */
#include "toveSDK/sound/PCMStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/decode/AudioDecoder.h"
#include "platform/fs/Path.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/File.h"
#include "toveSDK/sound/Acm.h"

namespace wendLib {

namespace {

// Milliseconds that a byte count lasts. The count is 64 bits wide so that the product with 1000
// cannot overflow for a DWORD count: 88200 bytes at 176400 a second give 88200000 / 176400 = 500.
// A rate of 0 gives 0 instead of a division by zero.
int MulDivMs(std::uint64_t bytes, DWORD perSecond) {
  if (perSecond == 0) return 0;
  return static_cast<int>(bytes * 1000 / perSecond);
}

// The path for our decoders, which open files themselves.
std::string Native(const char* name) { return platform::fs::ToNativePath(name); }

}  // namespace

// ---- factories --------------------------------------------------------------

IwdPCMstream* CreateRawWave() { return new (std::nothrow) CwdRawWave; }
IwdPCMstream* CreateDirectShowAudio() {
  auto* s = new (std::nothrow) wdDirectShowAudio;
  if (s != nullptr && !s->InitDirectShow()) {
    delete s;
    return nullptr;
  }
  return s;
}
IwdPCMstream* CreateACMtoPCM() { return new (std::nothrow) wdACMtoPCM; }
IwdWaveFileReader* CreateMmioFile() { return new (std::nothrow) wdMmioFile; }
IwdWaveFileReader* CreateMp3File() { return new (std::nothrow) wdMp3File; }

// Returns an opened source that the caller must delete, or null when none takes the file.
IwdPCMstream* CreatePCMStream(const char* name) {
  // The sources are tried in their order: CwdRawWave, wdDirectShowAudio,
  // wdACMtoPCM. The first and the last read through a wave file reader, so
  // the file is opened by one once and the reader offered to both; our
  // decoders open the file themselves.
  std::unique_ptr<IwdWaveFileReader> reader(CreateWaveFileReader(name));
  if (reader) {
    std::unique_ptr<CwdRawWave> raw(new (std::nothrow) CwdRawWave);
    // On success the stream now owns the reader. On refusal the reader stays here, and since only
    // its format was looked at, it still stands where its Open left it for the later try.
    if (raw && raw->open(reader)) return raw.release();
  }
  // The decoder opens the file by name while the reader still holds it open; if the decoder takes
  // it, the reader is closed on return.
  if (IwdPCMstream* s = CreateDirectShowAudio()) {
    if (s->open(name)) return s;
    delete s;
  }
  if (reader) {
    std::unique_ptr<wdACMtoPCM> acm(new (std::nothrow) wdACMtoPCM);
    if (acm && acm->open(reader)) return acm.release();
  }
  return nullptr;
}

// Returns a reader that is already open and belongs to the caller. RIFF WAVE is tried before MP3,
// and a reader that refuses the file is deleted before the next is made.
IwdWaveFileReader* CreateWaveFileReader(const char* name) {
  for (auto make : {CreateMmioFile, CreateMp3File}) {
    IwdWaveFileReader* r = make();
    if (r == nullptr) continue;
    if (r->Open(name)) return r;
    delete r;
  }
  return nullptr;
}

// ---- CwdRawWave -------------------------------------------------------------

CwdRawWave::~CwdRawWave() { delete m_reader; }

bool CwdRawWave::open(const char* name) {
  std::unique_ptr<IwdWaveFileReader> reader(CreateWaveFileReader(name));
  return open(reader);
}

bool CwdRawWave::open(std::unique_ptr<IwdWaveFileReader>& reader) {
  // The old stream is given up before the new one is checked, so a refusal leaves this object
  // empty, not on its former file. The old format pointer must go too, as it points into the
  // reader just deleted.
  delete m_reader;
  m_reader = nullptr;
  m_format = nullptr;
  if (!reader) return false;
  const WAVEFORMATEX* f = reader->getWaveFormat();
  if (f == nullptr) {
    Err.Out("CwdRawWave:getWaveFotmat失敗");
    return false;
  }
  // PCM only, and a format whose sizes the arithmetic below can divide by.
  if (f->wFormatTag != WAVE_FORMAT_PCM || f->nBlockAlign == 0 || f->nAvgBytesPerSec == 0) return false;
  // Ownership moves only after the last check; each earlier return leaves the reader with the
  // caller. The format stays the reader's memory, so it is valid just as long as m_reader.
  m_reader = reader.release();
  m_format = f;
  return true;
}

bool CwdRawWave::setLoop(bool loop) {
  bool old = m_loop;
  m_loop = loop;
  return old;
}

DWORD CwdRawWave::getLength() { return m_reader ? m_reader->getSize() : 0; }

DWORD CwdRawWave::getBytesForSeconds(int seconds) {
  // Worked from frame size and sample rate: 4 bytes at 44100 Hz for 2 seconds are 352800.
  return m_format ? static_cast<DWORD>(m_format->nBlockAlign) * m_format->nSamplesPerSec * seconds : 0;
}

bool CwdRawWave::setPosition(DWORD bytes) {
  if (m_reader == nullptr) return false;
  // Kept inside the data and on a sample frame.
  bytes = std::min(bytes, m_reader->getSize());
  // Rounds down to a whole frame, since starting inside one would mix up samples and channels:
  // with 4-byte frames, 1003 becomes 1000.
  bytes -= bytes % m_format->nBlockAlign;
  // The reader's seek is relative, so it must start from the first audio byte for the offset to
  // count as a position.
  m_reader->rewind();
  m_reader->seek(static_cast<int>(bytes));
  return true;
}

int CwdRawWave::getLengthMs() { return m_format ? MulDivMs(getLength(), m_format->nAvgBytesPerSec) : 0; }
// The division comes first, so whole seconds count: 2500 ms at 176400 bytes a second give 2 *
// 176400 = 352800.
int CwdRawWave::msToBytes(int ms) { return m_format ? (ms / 1000) * static_cast<int>(m_format->nAvgBytesPerSec) : 0; }
int CwdRawWave::bytesToMs(DWORD bytes) { return m_format ? MulDivMs(bytes, m_format->nAvgBytesPerSec) : 0; }
// Tells where the next Read will start, as the reader counts it; a reader's -1 becomes 0.
int CwdRawWave::getPositionMs() {
  if (m_reader == nullptr) return 0;
  int p = m_reader->getPosition();
  return p < 0 ? 0 : MulDivMs(static_cast<DWORD>(p), m_format->nAvgBytesPerSec);
}

DWORD CwdRawWave::Read(void* destination, DWORD bytes) {
  if (destination == nullptr || bytes == 0 || m_reader == nullptr) return 0;
  DWORD k = m_reader->read(destination, bytes);
  // A looping stream fills the rest of the request from its start, once per call. With 200 bytes
  // left and 700 asked, the first read gives 200 and the second is asked for 500 at destination +
  // 200.
  if (k < bytes && m_loop) {
    m_reader->rewind();
    k += m_reader->read(static_cast<BYTE*>(destination) + k, bytes - k);
  }
  return k;
}

// ---- wdDirectShowAudio --------------------------------------------------------

wdDirectShowAudio::wdDirectShowAudio() = default;
wdDirectShowAudio::~wdDirectShowAudio() = default;

bool wdDirectShowAudio::InitDirectShow() { return true; }

bool wdDirectShowAudio::open(const char* name) {
  m_decoder.reset();
  // A new file has delivered nothing yet, so getPositionMs answers -1 until the first Read.
  m_sampled = false;
  if (name == nullptr || *name == '\0') return false;
  m_decoder = OpenAudioFile(Native(name).c_str());
  if (!m_decoder) {
    // Why the decoder refused it (a WAVE whose chunks do not add up), then
    // the usual line.
    if (!AudioDecoderError().empty()) Err.Out("%s: %s", name, AudioDecoderError().c_str());
    Err.Out("%s:File OpenError.", name);
    return false;
  }
  m_format = m_decoder->Format();
  return true;
}

bool wdDirectShowAudio::setLoop(bool loop) {
  bool old = m_loop;
  m_loop = loop;
  return old;
}

DWORD wdDirectShowAudio::getLength() {
  if (!m_decoder) return 0;
  std::int64_t frames = m_decoder->LengthFrames();
  if (frames <= 0) return 0;
  // Computed in 64 bits and capped, so a very long file gives a large length instead of one
  // wrapped round to a small number.
  return static_cast<DWORD>(std::min<std::int64_t>(frames * m_format.nBlockAlign, 0xFFFFFFF0LL));
}

DWORD wdDirectShowAudio::getBytesForSeconds(int seconds) {
  return m_decoder ? static_cast<DWORD>(m_format.nBlockAlign) * m_format.nSamplesPerSec * seconds : 0;
}

bool wdDirectShowAudio::setPosition(DWORD bytes) {
  // The division drops a partial frame: byte 1003 with 4-byte frames is frame 250, byte 1000. The
  // range is left to the decoder.
  return m_decoder && m_decoder->SeekFrame(bytes / m_format.nBlockAlign);
}

int wdDirectShowAudio::getLengthMs() {
  if (!m_decoder) return 0;
  std::int64_t frames = m_decoder->LengthFrames();
  // Counted from frames and not from getLength, so the cap there does not shorten it: 66150 frames
  // at 44100 Hz are 1500 ms.
  return frames <= 0 ? 0 : static_cast<int>(frames * 1000 / m_format.nSamplesPerSec);
}

int wdDirectShowAudio::msToBytes(int ms) {
  return m_decoder ? (ms / 1000) * static_cast<int>(m_format.nAvgBytesPerSec) : 0;
}
int wdDirectShowAudio::bytesToMs(DWORD bytes) { return m_decoder ? MulDivMs(bytes, m_format.nAvgBytesPerSec) : 0; }

int wdDirectShowAudio::getPositionMs() {
  if (!m_decoder || !m_sampled) return -1;
  return static_cast<int>(m_decoder->TellFrame() * 1000 / m_format.nSamplesPerSec);
}

DWORD wdDirectShowAudio::Read(void* destination, DWORD bytes) {
  if (destination == nullptr || !m_decoder) return 0;
  m_sampled = true;
  // The restart below is made when a read gives nothing at all; a short result is returned as it
  // is. A request smaller than one frame may give nothing anywhere in the stream, so its zero is
  // not taken for the end.
  DWORD k = static_cast<DWORD>(m_decoder->Read(destination, bytes));
  // At the end a looping stream starts over once; a stream that gives
  // nothing even from its start stays silent instead of recursing for ever.
  if (k == 0 && m_loop && bytes >= m_format.nBlockAlign && m_decoder->SeekFrame(0)) {
    k = static_cast<DWORD>(m_decoder->Read(destination, bytes));
  }
  return k;
}

// ---- wdACMtoPCM ---------------------------------------------------------------

wdACMtoPCM::wdACMtoPCM() = default;
wdACMtoPCM::~wdACMtoPCM() { delete m_reader; }

bool wdACMtoPCM::open(const char* name) {
  std::unique_ptr<IwdWaveFileReader> reader(CreateWaveFileReader(name));
  return open(reader);
}

bool wdACMtoPCM::open(std::unique_ptr<IwdWaveFileReader>& reader) {
  // Empties the object first, so a refused open leaves neither reader nor converter. m_reader,
  // m_srcFormat and m_converter are usable together or not at all, which is why the other methods
  // test m_converter alone.
  delete m_reader;
  m_reader = nullptr;
  m_converter.reset();
  m_decodedLeft = m_decodedOffset = 0;
  if (!reader) return false;
  const WAVEFORMATEX* f = reader->getWaveFormat();
  if (f == nullptr) {
    Err.Out("wdACMtoPCM:getWaveFotmat失敗");
    return false;
  }
  if (f->wFormatTag == WAVE_FORMAT_PCM) return false;  // CwdRawWave's
  m_converter = OpenWaveBlockConverter(f, reader->getWaveFormatBytes());
  if (!m_converter) {
    Err.Out("wdACMtoPCM::open acmFormatSuggest. No such ACM? %x", f->wFormatTag);
    return false;
  }
  m_srcFormat = f;
  m_pcmFormat = m_converter->PcmFormat();
  // PCM that one source block decodes to. A zero is logged but does not refuse the file:
  // decodeMore has its own lower bound of 4096 bytes.
  m_blockBytes = static_cast<DWORD>(m_converter->PcmBytesFor(f->nBlockAlign));
  if (m_blockBytes == 0) Err.Out("Minimun BUffer Unknowm.");
  // The caller keeps the reader up to here. m_srcFormat points into its memory and must not
  // outlive it.
  m_reader = reader.release();
  return true;
}

bool wdACMtoPCM::setLoop(bool loop) {
  bool old = m_loop;
  m_loop = loop;
  return old;
}

DWORD wdACMtoPCM::getLength() {
  if (!m_converter) return 0;
  // An estimate from the whole source size by the converter's own arithmetic, capped to fit a
  // DWORD.
  return static_cast<DWORD>(std::min<std::size_t>(m_converter->PcmBytesFor(m_reader->getSize()), 0xFFFFFFF0u));
}

DWORD wdACMtoPCM::getBytesForSeconds(int seconds) {
  if (!m_converter || seconds <= 0) return 0;
  const std::size_t pcm = static_cast<std::size_t>(m_pcmFormat.nBlockAlign) * m_pcmFormat.nSamplesPerSec * seconds;
  // Goes to source bytes and back, so the answer is the PCM the converter reports for that much
  // source and need not equal seconds times the byte rate.
  const std::size_t src = m_converter->SourceBytesFor(pcm);
  return static_cast<DWORD>(m_converter->PcmBytesFor(src));
}

bool wdACMtoPCM::setPosition(DWORD bytes) {
  if (!m_converter) return false;
  std::size_t offset = bytes == 0 ? 0 : m_converter->SourceBytesFor(bytes);
  offset = std::min<std::size_t>(offset, m_reader->getSize());
  // Decoding can only begin at a block start, so the offset goes down to one: with 1024-byte
  // blocks, 2500 becomes 2048. Playback may therefore resume a little before the position asked
  // for.
  if (m_srcFormat->nBlockAlign > 1) offset -= offset % m_srcFormat->nBlockAlign;
  m_reader->rewind();
  m_reader->seek(static_cast<int>(offset));
  // What was decoded before the move belongs to the old position.
  m_decodedLeft = m_decodedOffset = 0;
  m_converter->Reset();
  return true;
}

int wdACMtoPCM::getLengthMs() { return m_converter ? MulDivMs(getLength(), m_pcmFormat.nAvgBytesPerSec) : 0; }
int wdACMtoPCM::msToBytes(int ms) {
  return m_converter ? (ms / 1000) * static_cast<int>(m_pcmFormat.nAvgBytesPerSec) : 0;
}
// These two count source bytes, at the source's byte rate.
int wdACMtoPCM::bytesToMs(DWORD bytes) { return m_converter ? MulDivMs(bytes, m_srcFormat->nAvgBytesPerSec) : 0; }
// The reader's place in the source, which can be ahead of what Read has delivered by the PCM still
// waiting in m_decoded.
int wdACMtoPCM::getPositionMs() {
  if (!m_converter) return 0;
  int p = m_reader->getPosition();
  return p < 0 ? 0 : MulDivMs(static_cast<DWORD>(p), m_srcFormat->nAvgBytesPerSec);
}

DWORD wdACMtoPCM::convert(const BYTE* source, DWORD sourceBytes, BYTE* destination, DWORD destinationBytes) {
  // A null source of 0 bytes asks only for audio the converter already holds. The count taken goes
  // to m_lastUsed, as decodeMore must tell input that was absorbed without output from input that
  // was refused. If 1000 bytes were read and 768 taken, the reader moves back 232, so the next
  // read begins with the first byte not taken.
  std::size_t used = 0;
  const std::size_t got = m_converter->Convert(source, sourceBytes, destination, destinationBytes, &used);
  m_lastUsed = static_cast<DWORD>(used);
  // The reader goes back over what the converter did not take (a partial block).
  if (used < sourceBytes) m_reader->seek(-static_cast<int>(sourceBytes - used));
  return static_cast<DWORD>(got);
}

DWORD wdACMtoPCM::decodeMore(DWORD wanted) {
  // At least one block's worth, so that small requests do not decode
  // fragments; whole PCM frames.
  DWORD room = std::max(wanted, std::max<DWORD>(m_blockBytes, 4096));
  room -= room % m_pcmFormat.nBlockAlign;
  if (m_decoded.size() < room) m_decoded.resize(room);
  // At least one byte, because a read of zero bytes would return 0 and look like the end of the
  // source.
  DWORD need = static_cast<DWORD>(std::max<std::size_t>(m_converter->SourceBytesFor(room), 1));
  if (m_source.size() < need) m_source.resize(need);
  bool rewound = false;
  for (;;) {
    // A converter may hold decoded audio from earlier pieces: ask it first.
    DWORD got = convert(nullptr, 0, m_decoded.data(), room);
    // The result stands at the start of m_decoded; Read keeps the count and offset.
    if (got != 0) return got;
    const DWORD read = m_reader->read(m_source.data(), need);
    if (read != 0) {
      got = convert(m_source.data(), read, m_decoded.data(), room);
      if (got != 0) return got;
      // Headers or a partial frame were taken: read on. Nothing taken (a
      // partial last block) is the end of what can be decoded.
      if (m_lastUsed != 0) continue;
    }
    // The end of the source: a looping stream starts over once per call; a
    // source that gives nothing even from its start ends here.
    if (!m_loop || rewound) return 0;
    // Set once and never cleared in this call, which bounds the loop for a source that decodes to
    // nothing.
    rewound = true;
    m_reader->rewind();
    // The converter goes back with the reader, so nothing it kept from the end of the source is
    // joined to the beginning.
    m_converter->Reset();
  }
}

DWORD wdACMtoPCM::Read(void* destination, DWORD bytes) {
  if (destination == nullptr || !m_converter) return 0;
  BYTE* out = static_cast<BYTE*>(destination);
  DWORD k = 0;
  while (k < bytes) {
    // decodeMore overwrites m_decoded from its start, so it may be called only when nothing is
    // left there. What a request does not use waits for the next: of 4096 decoded bytes a Read of
    // 3000 leaves 1096 at offset 3000, and a second Read of 3000 takes those, then asks decodeMore
    // for 1904.
    if (m_decodedLeft == 0) {
      m_decodedOffset = 0;
      m_decodedLeft = decodeMore(bytes - k);
      if (m_decodedLeft == 0) break;  // the end: a short read
    }
    const DWORD n = std::min(m_decodedLeft, bytes - k);
    std::memcpy(out + k, m_decoded.data() + m_decodedOffset, n);
    m_decodedOffset += n;
    m_decodedLeft -= n;
    k += n;
  }
  return k;
}

// ---- wdMmioFile ---------------------------------------------------------------

bool wdMmioFile::Open(const char* name) {
  close();
  m_name = name != nullptr ? name : "";
  m_mmio = mmioOpen(m_name.c_str(), nullptr, MMIO_READ | MMIO_ALLOCBUF);
  if (m_mmio == nullptr) {
    ReportRefusedFile("CSound::LoadWaveFile", m_name, "mmioOpenの失敗");
    return false;
  }
  // Each refusal after mmioOpen goes through here, so a null m_mmio means closed in every method.
  // A null text refuses without a log line.
  auto fail = [this](const char* text) {
    if (text) ReportRefusedFile("CSound::LoadWaveFile", m_name, text);
    mmioClose(m_mmio, 0);
    m_mmio = nullptr;
    m_format.clear();
    return false;
  };
  MMCKINFO riff{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  // Silent, because a file that is not RIFF WAVE is an ordinary case: CreateWaveFileReader goes on
  // to the MP3 reader.
  if (mmioDescend(m_mmio, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) return fail(nullptr);
  MMCKINFO fmt{};
  fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
  if (mmioDescend(m_mmio, &fmt, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR || fmt.cksize < 16)
    return fail("fmtチャンクが指定できない");
  // Never smaller than WAVEFORMATEX, and zero filled, so that getWaveFormat can hand it out as
  // that structure even when the file holds only the 16 bytes of PCM fields. Longer records keep
  // their extra bytes for the converter.
  m_format.assign(std::max<DWORD>(fmt.cksize, sizeof(WAVEFORMATEX)), 0);
  if (mmioRead(m_mmio, reinterpret_cast<char*>(m_format.data()), static_cast<LONG>(fmt.cksize)) !=
      static_cast<LONG>(fmt.cksize))
    return fail("fmtチャンクが指定できない");
  // A short record has no extra bytes, whatever its last bytes said.
  if (fmt.cksize < sizeof(WAVEFORMATEX)) reinterpret_cast<WAVEFORMATEX*>(m_format.data())->cbSize = 0;
  // Leaves the format chunk so that the search below goes on at the chunk after it; the data chunk
  // is looked for from there.
  mmioAscend(m_mmio, &fmt, 0);
  MMCKINFO data{};
  data.ckid = mmioFOURCC('d', 'a', 't', 'a');
  if (mmioDescend(m_mmio, &data, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
    return fail("データチャンクに行けない");
  m_dataSize = data.cksize;
  // The file offset of the first audio byte, from which rewind and position count.
  m_dataStart = data.dwDataOffset;
  return true;
}

// Returns false when nothing was open, so repeated calls do no harm. Clearing m_format ends the
// life of the pointer getWaveFormat gave out.
bool wdMmioFile::close() {
  if (m_mmio == nullptr) return false;
  mmioClose(m_mmio, 0);
  m_mmio = nullptr;
  m_format.clear();
  return true;
}

int wdMmioFile::position() {
  return m_mmio ? mmioSeek(m_mmio, 0, SEEK_CUR_MMIO) - static_cast<int>(m_dataStart) : -1;
}

DWORD wdMmioFile::read(void* destination, DWORD bytes) {
  if (m_mmio == nullptr) return 0;
  // Only the data chunk's bytes: chunks after it are not audio.
  const int pos = position();
  if (pos < 0 || static_cast<DWORD>(pos) >= m_dataSize) return 0;
  // Cut at the end of the data chunk: with 1000 data bytes and the position at 900, a request for
  // 512 becomes 100.
  bytes = std::min(bytes, m_dataSize - static_cast<DWORD>(pos));
  LONG got = mmioRead(m_mmio, static_cast<char*>(destination), static_cast<LONG>(bytes));
  return got < 0 ? 0 : static_cast<DWORD>(got);
}

int wdMmioFile::rewind() { return m_mmio ? mmioSeek(m_mmio, static_cast<LONG>(m_dataStart), SEEK_SET_MMIO) : -1; }

int wdMmioFile::seek(int relative) {
  if (m_mmio == nullptr) return -1;
  // Summed in 64 bits so that a large step cannot wrap. A target outside the data returns -1 and
  // leaves the position alone; the very end is allowed, and read then gives 0.
  const std::int64_t target = static_cast<std::int64_t>(position()) + relative;
  if (target < 0 || target > m_dataSize) return -1;
  return mmioSeek(m_mmio, relative, SEEK_CUR_MMIO);
}

int wdMmioFile::getPosition() {
  if (m_mmio == nullptr) return -1;
  // Every position query leaves this note in the error log, as it always did.
  Err.Out("gcp dwDataPos %d", static_cast<int>(m_dataStart));
  return position();
}

const WAVEFORMATEX* wdMmioFile::getWaveFormat() {
  return m_mmio ? reinterpret_cast<const WAVEFORMATEX*>(m_format.data()) : nullptr;
}

// ---- wdMp3File -----------------------------------------------------------------

bool wdMp3File::Open(const char* name) {
  close();
  m_file = name != nullptr ? platform::fs::OpenFile(name, "rb") : nullptr;
  if (m_file == nullptr) return false;
  // Closes the file itself, since close() acts only once m_isOpen is set, and that happens last.
  auto fail = [this](const char* text) {
    if (text) Err.Out("%s", text);
    std::fclose(m_file);
    m_file = nullptr;
    return false;
  };
  if (std::fseek(m_file, 0, SEEK_END) != 0) return fail(nullptr);
  const long fileSize = std::ftell(m_file);
  // The file must be longer than the 128 bytes sought from its end below, and its offsets must fit
  // an int.
  if (fileSize <= 128 || fileSize > 0x7FFFFFFF || std::fseek(m_file, 0, SEEK_SET) != 0) return fail(nullptr);
  DWORD size = static_cast<DWORD>(fileSize);
  m_dataStart = 0;
  BYTE head[10];
  if (std::fread(head, 1, 10, m_file) != 10) return fail("wdMp3Fileでファイル読み込みに失敗");
  // A file that begins with a tag has its first frame after it. The tag size is used as an offset
  // from the start of the file, and head is then read again so that the checks below see a frame
  // header in both cases.
  if (head[0] == 'I') {
    const DWORD tag = CAcm::Id3v2Size(head);
    if (tag == 0) return fail(nullptr);
    // A tag that leaves no room for audio is not an MP3 we can describe.
    if (static_cast<std::uint64_t>(tag) + 128 >= size) return fail(nullptr);
    if (std::fseek(m_file, static_cast<long>(tag), SEEK_SET) != 0 || std::fread(head, 1, 4, m_file) != 4)
      return fail("wdMp3Fileでファイル読み込みに失敗");
    // From here size counts from the first frame to the end of the file, and m_dataStart is that
    // frame's offset.
    size -= tag;
    m_dataStart += tag;
  }
  if (head[0] != 0xFF || (head[1] & 0xF8) == 0) return fail(nullptr);
  switch (CAcm::BuildMp3Format(head, &m_format)) {
    case 1:
      return fail("wdMp3File::Open MP3が無効なレイヤ");
    case 2:
      return fail(nullptr);  // reserved sampling frequency
  }
  char tag[3];
  if (std::fseek(m_file, fileSize - 128, SEEK_SET) != 0 || std::fread(tag, 1, 3, m_file) != 3) return fail(nullptr);
  m_hasId3v1 = std::memcmp(tag, "TAG", 3) == 0;
  // The trailing tag is not audio and must not reach the converter.
  if (m_hasId3v1) size -= 128;
  // The audio handed out starts after the first frame's 4-byte header (the
  // decoder finds its way to the next frame by itself).
  m_remaining = size - 4;
  // For a 100000-byte file with a 2058-byte leading tag and a trailing one, size goes 97942, then
  // 97814; 97810 bytes remain from offset 2062, which ends at 99872, just before the last 128.
  m_dataStart += 4;
  // m_dataSize stays as the full length, while m_remaining falls as bytes are read.
  m_dataSize = m_remaining;
  if (std::fseek(m_file, static_cast<long>(m_dataStart), SEEK_SET) != 0) return fail(nullptr);
  // Set last, so the other methods treat a file that failed half way as closed.
  m_isOpen = true;
  return true;
}

bool wdMp3File::close() {
  if (!m_isOpen) return false;
  std::fclose(m_file);
  m_file = nullptr;
  m_isOpen = false;
  return true;
}

DWORD wdMp3File::read(void* destination, DWORD bytes) {
  if (!m_isOpen) return 0;
  // m_remaining is what stops reading before a trailing tag, so each move of the file position
  // must update it too.
  const DWORD n = std::min(m_remaining, bytes);
  const std::size_t got = std::fread(destination, 1, n, m_file);
  if (got != n && std::ferror(m_file)) {
    Err.Out("wdMp3File::readでファイル読み込みに失敗.%x", static_cast<unsigned>(errno));
    std::clearerr(m_file);
    return 0;
  }
  m_remaining -= static_cast<DWORD>(got);
  return static_cast<DWORD>(got);
}

int wdMp3File::rewind() {
  if (!m_isOpen) return -1;
  std::fseek(m_file, static_cast<long>(m_dataStart), SEEK_SET);
  // Both must change together: the position and m_remaining add up to m_dataSize.
  m_remaining = m_dataSize;
  return 0;
}

int wdMp3File::seek(int relative) {
  if (relative == 0) return 0;
  if (!m_isOpen) return -1;
  // Kept inside the audio: never before its start, never past its end.
  const std::int64_t pos = getPosition();
  // A step too far stops at the edge instead of failing: with 1000 bytes of audio, 300 forward
  // from 900 gives 1000 and leaves m_remaining at 0.
  const std::int64_t target = std::clamp<std::int64_t>(pos + relative, 0, m_dataSize);
  std::fseek(m_file, static_cast<long>(m_dataStart + target), SEEK_SET);
  m_remaining = static_cast<DWORD>(m_dataSize - target);
  return static_cast<int>(target);
}

int wdMp3File::getPosition() {
  if (!m_isOpen) return -1;
  return static_cast<int>(std::ftell(m_file) - static_cast<long>(m_dataStart));
}

}  // namespace wendLib
