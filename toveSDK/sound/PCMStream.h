// Stream sources of the streaming player and the wave file readers under
// them (namespace wendLib).
//
// CreatePCMStream picks, for a file name, the first source that can open it:
// CwdRawWave passes PCM through from a wave file reader; wdDirectShowAudio
// decodes whatever our decoders open (WAVE codecs, MP3) as the media player
// would; wdACMtoPCM converts a compressed wave file reader's bytes block by
// block. The readers (wdMmioFile for RIFF WAVE, wdMp3File for MP3) read plain
// files only. Names are Shift-JIS program paths.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Mmio.h"
#include "platform/audio/WaveFormat.h"

class AudioDecoder;
class WaveBlockConverter;

namespace wendLib {

// PCM for the player. Byte counts are PCM bytes of getFormat() unless said
// otherwise. A new source loops: Read continues from the start at the end.
class IwdPCMstream {
 public:
  virtual bool open(const char* name) = 0;
  // Sets the loop flag; returns the previous value.
  virtual bool setLoop(bool loop) = 0;
  virtual const WAVEFORMATEX* getFormat() = 0;
  virtual DWORD getLength() = 0;
  virtual DWORD getBytesForSeconds(int seconds) = 0;
  virtual bool setPosition(DWORD bytes) = 0;
  virtual int getLengthMs() = 0;
  virtual int msToBytes(int ms) = 0;
  virtual int bytesToMs(DWORD bytes) = 0;
  virtual int getPositionMs() = 0;
  // Bytes delivered; fewer than asked only at the end of a stream that does
  // not loop (or when the source fails).
  virtual DWORD Read(void* destination, DWORD bytes) = 0;
  virtual ~IwdPCMstream() = default;
};

// Audio bytes of a file: the data chunk of a WAVE file, or the frames of an
// MP3 file. Positions and sizes count those bytes.
class IwdWaveFileReader {
 public:
  virtual bool close() = 0;
  virtual bool Open(const char* name) = 0;
  virtual ~IwdWaveFileReader() = default;
  virtual DWORD read(void* destination, DWORD bytes) = 0;
  virtual int rewind() = 0;
  virtual int seek(int relative) = 0;
  virtual int getPosition() = 0;
  virtual const WAVEFORMATEX* getWaveFormat() = 0;
  virtual DWORD getSize() = 0;
  // Bytes of the format record getWaveFormat points at (extra bytes
  // included), so that converters never read past it.
  virtual DWORD getWaveFormatBytes() = 0;
};

class CwdRawWave : public IwdPCMstream {
 public:
  ~CwdRawWave() override;
  bool open(const char* name) override;
  // Takes an opened reader whose format is PCM; any other is left to the
  // caller (false).
  bool open(std::unique_ptr<IwdWaveFileReader>& reader);
  bool setLoop(bool loop) override;
  const WAVEFORMATEX* getFormat() override { return m_format; }
  DWORD getLength() override;
  DWORD getBytesForSeconds(int seconds) override;
  bool setPosition(DWORD bytes) override;
  int getLengthMs() override;
  int msToBytes(int ms) override;
  int bytesToMs(DWORD bytes) override;
  int getPositionMs() override;
  DWORD Read(void* destination, DWORD bytes) override;

 private:
  const WAVEFORMATEX* m_format = nullptr;
  IwdWaveFileReader* m_reader = nullptr;
  bool m_loop = true;
};

// Our decoders in the place of DirectShow's multimedia streams.
class wdDirectShowAudio : public IwdPCMstream {
 public:
  wdDirectShowAudio();
  ~wdDirectShowAudio() override;
  // The decoders are part of the program, so this always succeeds.
  bool InitDirectShow();
  bool open(const char* name) override;
  bool setLoop(bool loop) override;
  const WAVEFORMATEX* getFormat() override { return m_decoder ? &m_format : nullptr; }
  DWORD getLength() override;
  DWORD getBytesForSeconds(int seconds) override;
  bool setPosition(DWORD bytes) override;
  int getLengthMs() override;
  int msToBytes(int ms) override;
  int bytesToMs(DWORD bytes) override;
  int getPositionMs() override;
  DWORD Read(void* destination, DWORD bytes) override;

 private:
  WAVEFORMATEX m_format{};
  std::unique_ptr<AudioDecoder> m_decoder;
  bool m_sampled = false;
  bool m_loop = true;
};

class wdACMtoPCM : public IwdPCMstream {
 public:
  wdACMtoPCM();
  ~wdACMtoPCM() override;
  bool open(const char* name) override;
  // Takes an opened reader of a compressed format a converter exists for;
  // any other is left to the caller (false).
  bool open(std::unique_ptr<IwdWaveFileReader>& reader);
  bool setLoop(bool loop) override;
  const WAVEFORMATEX* getFormat() override { return m_converter ? &m_pcmFormat : nullptr; }
  DWORD getLength() override;
  DWORD getBytesForSeconds(int seconds) override;
  bool setPosition(DWORD bytes) override;
  int getLengthMs() override;
  int msToBytes(int ms) override;
  int bytesToMs(DWORD bytes) override;
  int getPositionMs() override;
  DWORD Read(void* destination, DWORD bytes) override;

 private:
  // Decodes the next piece of the source into the decoded buffer; the PCM
  // bytes it gave (0 at the end of the source).
  DWORD decodeMore(DWORD wanted);
  DWORD convert(const BYTE* source, DWORD sourceBytes, BYTE* destination, DWORD destinationBytes);

  const WAVEFORMATEX* m_srcFormat = nullptr;
  WAVEFORMATEX m_pcmFormat{};
  std::unique_ptr<WaveBlockConverter> m_converter;
  std::vector<BYTE> m_decoded;
  DWORD m_decodedLeft = 0;
  DWORD m_decodedOffset = 0;
  DWORD m_blockBytes = 0;
  DWORD m_lastUsed = 0;  // source bytes the last conversion took
  std::vector<BYTE> m_source;
  IwdWaveFileReader* m_reader = nullptr;
  bool m_loop = true;
};

class wdMmioFile : public IwdWaveFileReader {
 public:
  ~wdMmioFile() override { close(); }
  bool close() override;
  bool Open(const char* name) override;
  DWORD read(void* destination, DWORD bytes) override;
  int rewind() override;
  int seek(int relative) override;
  int getPosition() override;
  const WAVEFORMATEX* getWaveFormat() override;
  DWORD getSize() override { return m_dataSize; }
  DWORD getWaveFormatBytes() override { return static_cast<DWORD>(m_format.size()); }

 private:
  int position();  // as getPosition, without its log note

  std::string m_name;
  HMMIO m_mmio = nullptr;
  DWORD m_dataSize = 0;
  std::vector<BYTE> m_format;
  DWORD m_dataStart = 0;
};

class wdMp3File : public IwdWaveFileReader {
 public:
  ~wdMp3File() override { close(); }
  bool close() override;
  bool Open(const char* name) override;
  DWORD read(void* destination, DWORD bytes) override;
  int rewind() override;
  int seek(int relative) override;
  int getPosition() override;
  const WAVEFORMATEX* getWaveFormat() override { return m_isOpen ? &m_format.wfx : nullptr; }
  DWORD getSize() override { return m_dataSize; }
  DWORD getWaveFormatBytes() override { return sizeof m_format; }

 private:
  bool m_isOpen = false;
  bool m_hasId3v1 = false;
  std::FILE* m_file = nullptr;
  MPEGLAYER3WAVEFORMAT m_format{};
  DWORD m_remaining = 0;
  DWORD m_dataSize = 0;
  DWORD m_dataStart = 0;
};

// Factories: each returns null when out of memory (and CreateDirectShowAudio
// when the source cannot exist here).
IwdPCMstream* CreatePCMStream(const char* name);
IwdPCMstream* CreateRawWave();
IwdPCMstream* CreateDirectShowAudio();
IwdPCMstream* CreateACMtoPCM();
IwdWaveFileReader* CreateWaveFileReader(const char* name);
IwdWaveFileReader* CreateMmioFile();
IwdWaveFileReader* CreateMp3File();

}  // namespace wendLib
