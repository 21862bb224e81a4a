#include "toveSDK/sound/Acm.h"

#include <cstring>

#include "platform/decode/AudioDecoder.h"
#include "toveSDK/frame/ErrorLog.h"

namespace {

// Bit rates in kbit/s by [MPEG-1?][layer - 1][index]; 0 for free format and
// the forbidden index 15.
const int kBitRates[2][3][16] = {
    {// MPEG-2 lower sampling frequencies
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
    {// MPEG-1
     {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}}};
const DWORD kRates[2][4] = {{22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}};

}  // namespace

DWORD CAcm::Id3v2Size(const BYTE* data) {
  if (data[0] != 'I' || data[1] != 'D' || data[2] != '3') return 0;
  DWORD size = ((((static_cast<DWORD>(data[6]) * 128) + data[7]) * 128 + data[8]) * 128) + data[9];
  // A v2.4 tag with the footer flag carries ten more bytes after its body.
  return size + ((data[3] > 3 && (data[5] & 0x10)) ? 20 : 10);
}

int CAcm::BuildMp3Format(const BYTE* header, MPEGLAYER3WAVEFORMAT* f) {
  const BYTE b1 = header[1], b2 = header[2], b3 = header[3];
  const int layer = 4 - ((b1 >> 1) & 3);
  if (layer == 4) return 1;
  const int mpeg1 = (b1 & 0x08) ? 1 : 0;
  const int bitRate = kBitRates[mpeg1][layer - 1][b2 >> 4];
  const DWORD rate = kRates[mpeg1][(b2 >> 2) & 3];
  if (rate == 0) return 2;
  std::memset(f, 0, sizeof *f);
  f->wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
  f->wfx.nChannels = (b3 >> 6) == 3 ? 1 : 2;
  f->wfx.nSamplesPerSec = rate;
  f->wfx.nAvgBytesPerSec = static_cast<DWORD>(bitRate) * 1000 / 8;
  f->wfx.nBlockAlign = 1;
  f->wfx.wBitsPerSample = 0;
  f->wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
  f->wID = MPEGLAYER3_ID_MPEG;
  f->fdwFlags = MPEGLAYER3_FLAG_PADDING_OFF;
  f->nBlockSize = static_cast<WORD>(static_cast<DWORD>(bitRate) * 144000 / rate);
  f->nFramesPerBlock = 1;
  f->nCodecDelay = 1393;
  return 0;
}

int CAcm::Open(const BYTE* data, DWORD length) {
  Close();
  if (data == nullptr || length <= 128) return 1;
  const DWORD tag = Id3v2Size(data);
  if (tag != 0) {
    if (static_cast<std::uint64_t>(tag) + 128 >= length) return 1;
    data += tag;
    length -= tag;
  }
  if (data[0] != 0xFF) return 1;
  switch (BuildMp3Format(data, &m_mp3Format)) {
    case 1:
      Err.Out("CAcm::Open MP3が無効なレイヤ");
      return 1;
    case 2:
      return 1;  // reserved sampling frequency: no rate to describe
  }
  if (std::memcmp(data + length - 128, "TAG", 3) == 0) length -= 128;
  // The decoder takes whole frames, so the data handed on starts at the
  // first frame's header rather than four bytes into it: skipping the header
  // would only cost the first frame.
  return OpenWave(&m_mp3Format.wfx, sizeof m_mp3Format, data, length);
}

int CAcm::OpenWave(const WAVEFORMATEX* format, const BYTE* data, DWORD length) {
  if (format == nullptr) return 1;
  return OpenWave(format, sizeof(WAVEFORMATEX) + format->cbSize, data, length);
}

int CAcm::OpenWave(const WAVEFORMATEX* format, DWORD formatBytes, const BYTE* data, DWORD length) {
  Close();
  m_srcFormat = format;
  m_srcData = data;
  m_srcLength = length;
  m_pcmFormat = WAVEFORMATEX{};
  m_pcmFormat.wFormatTag = WAVE_FORMAT_PCM;
  m_pcm.reset();
  m_pcmSize = 0;
  if (format == nullptr || data == nullptr || formatBytes < sizeof(WAVEFORMATEX)) return 1;
  // The whole source converts in one go here; the result is kept until
  // Convert copies it into the caller's buffer.
  if (format->wFormatTag == WAVE_FORMAT_MPEGLAYER3) {
    auto decoder = OpenMp3Memory(data, length);
    if (!decoder) return 2;
    std::size_t bytes = 0;
    if (!DecodeAll(*decoder, &m_pcm, &bytes)) return 4;
    if (bytes > 0xFFFFFFF0u) {
      m_pcm.reset();
      return 3;
    }
    m_pcmFormat = decoder->Format();
    m_pcmSize = static_cast<DWORD>(bytes);
  } else {
    auto converter = OpenWaveBlockConverter(format, formatBytes);
    if (!converter) return 1;
    m_pcmFormat = converter->PcmFormat();
    const std::size_t size = converter->PcmBytesFor(length);
    if (size == 0) return 4;
    if (size > 0xFFFFFFF0u) return 3;
    m_pcm = std::make_unique_for_overwrite<BYTE[]>(size);
    std::size_t used = 0;
    const std::size_t got = converter->Convert(data, length, m_pcm.get(), size, &used);
    if (got == 0) {
      m_pcm.reset();
      return 3;
    }
    m_pcmSize = static_cast<DWORD>(got);
  }
  if (m_pcmSize == 0) return 4;
  m_open = true;
  return 0;
}

int CAcm::Convert(BYTE* destination) {
  if (!m_open) return 1;
  if (destination == nullptr) return 3;
  std::memcpy(destination, m_pcm.get(), m_pcmSize);
  return 0;
}

void CAcm::Close() {
  if (!m_open) return;
  m_open = false;
  m_pcm.reset();
  m_pcmSize = 0;
}
