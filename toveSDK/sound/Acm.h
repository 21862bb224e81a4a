// Turns compressed audio held whole in memory into PCM, for CSound::Load:
// a RIFF WAVE file whose format is not PCM (OpenWave on its own format), or
// a bare MP3 file (Open), described by an MPEG Layer-3 wave format built
// from its ID3v2 tag and first frame header.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/WaveFormat.h"

class CAcm {
 public:
  CAcm() = default;
  virtual ~CAcm() { Close(); }
  CAcm(const CAcm&) = delete;
  CAcm& operator=(const CAcm&) = delete;

  // MP3 data: 0 ready; 1 too short, a tag that leaves too little, no frame
  // sync, a reserved layer or sampling frequency; else OpenWave's code.
  int Open(const BYTE* data, DWORD length);
  // A compressed wave format (its extra bytes following it, cbSize long):
  // 0 ready; 1 no PCM format for it; 2 the stream could not be opened;
  // 3 the size could not be computed; 4 the PCM size is 0.
  int OpenWave(const WAVEFORMATEX* format, const BYTE* data, DWORD length);
  // The same with the format record's real size, so that nothing past it is
  // read whatever cbSize says.
  int OpenWave(const WAVEFORMATEX* format, DWORD formatBytes, const BYTE* data, DWORD length);
  // Writes the whole PCM (GetDestSize bytes) into destination: 0 done;
  // 1 not open; 3 the conversion failed.
  int Convert(BYTE* destination);
  const WAVEFORMATEX* GetDestFormat() const { return m_open ? &m_pcmFormat : nullptr; }
  DWORD GetDestSize() const { return m_open ? m_pcmSize : 0; }
  bool IsOpen() const { return m_open; }
  void Close();

  // The MPEG Layer-3 format built by the last Open (for tests and readers).
  const MPEGLAYER3WAVEFORMAT& GetMp3Format() const { return m_mp3Format; }

  // Reads an MP3 frame header (the four bytes at `header`) into the MPEG
  // Layer-3 wave format the converters expect. 0 done; 1 reserved layer
  // (bits 00); 2 reserved sampling frequency (index 3).
  static int BuildMp3Format(const BYTE* header, MPEGLAYER3WAVEFORMAT* format);
  // Size of an ID3v2 tag at data (header and footer included), or 0 when the
  // data does not begin with "ID3".
  static DWORD Id3v2Size(const BYTE* data);

 private:
  const WAVEFORMATEX* m_srcFormat = nullptr;
  const BYTE* m_srcData = nullptr;
  DWORD m_srcLength = 0;
  WAVEFORMATEX m_pcmFormat{};
  // The converted PCM, m_pcmSize bytes of it used. A plain block: the
  // decoder writes into it directly, with no clearing or second copy of a
  // sound that may run to megabytes.
  std::unique_ptr<BYTE[]> m_pcm;
  DWORD m_pcmSize = 0;
  MPEGLAYER3WAVEFORMAT m_mp3Format{};
  bool m_open = false;
};
