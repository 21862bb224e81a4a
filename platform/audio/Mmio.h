// Our stand-in for the multimedia file I/O that reads RIFF files: a file
// (by its Shift-JIS program path) or a memory image, walked chunk by chunk.
//
// Chunk sizes are checked: a chunk whose data would run past its parent (or
// past the end of the file or image) is not found, so a reader never takes a
// size the bytes cannot back.
#pragma once

#include "platform/core/wintypes.h"

using FOURCC = DWORD;
using MMRESULT = UINT;
struct MmioFile;
using HMMIO = MmioFile*;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
  return static_cast<FOURCC>(static_cast<BYTE>(a)) | (static_cast<FOURCC>(static_cast<BYTE>(b)) << 8) |
         (static_cast<FOURCC>(static_cast<BYTE>(c)) << 16) | (static_cast<FOURCC>(static_cast<BYTE>(d)) << 24);
}
constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');
constexpr FOURCC FOURCC_MEM = mmioFOURCC('M', 'E', 'M', ' ');
constexpr FOURCC FOURCC_DOS = mmioFOURCC('D', 'O', 'S', ' ');

constexpr DWORD MMIO_READ = 0x00000000;
constexpr DWORD MMIO_ALLOCBUF = 0x00010000;
constexpr DWORD MMIO_DENYWRITE = 0x00000020;
constexpr UINT MMIO_FINDCHUNK = 0x0010;
constexpr UINT MMIO_FINDRIFF = 0x0020;
constexpr UINT MMIO_FINDLIST = 0x0040;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MMIOERR_CANNOTOPEN = 257;
constexpr MMRESULT MMIOERR_CANNOTREAD = 259;
constexpr MMRESULT MMIOERR_CANNOTSEEK = 262;
constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = 265;

constexpr int SEEK_SET_MMIO = 0;
constexpr int SEEK_CUR_MMIO = 1;
constexpr int SEEK_END_MMIO = 2;

struct MMIOINFO {
  DWORD dwFlags;
  FOURCC fccIOProc;  // FOURCC_MEM: read the memory given below
  LONG cchBuffer;    // memory size
  char* pchBuffer;   // memory image (not owned; kept alive by the caller)
  UINT wErrorRet;    // why mmioOpen failed
};

struct MMCKINFO {
  FOURCC ckid;
  DWORD cksize;
  FOURCC fccType;      // form type of RIFF and LIST chunks
  DWORD dwDataOffset;  // offset of the chunk's data (just past its 8-byte header)
  DWORD dwFlags;
};

// Opens a file for reading (name, info null or zero) or a memory image
// (info->fccIOProc FOURCC_MEM, name null). Null on failure.
HMMIO mmioOpen(const char* name, MMIOINFO* info, DWORD flags);
MMRESULT mmioClose(HMMIO h, UINT flags);
// Bytes read (0 at the end), -1 on error.
LONG mmioRead(HMMIO h, char* buffer, LONG bytes);
// New position, -1 when it would leave the file.
LONG mmioSeek(HMMIO h, LONG offset, int origin);
// Finds the next chunk at the current position inside `parent` (or the
// file): any chunk (flags 0), the chunk ck->ckid (MMIO_FINDCHUNK), or a RIFF
// or LIST chunk of form ck->fccType. Leaves the position at the chunk's data
// (past the form type for RIFF and LIST).
MMRESULT mmioDescend(HMMIO h, MMCKINFO* ck, const MMCKINFO* parent, UINT flags);
// Moves past the end of the chunk (and its pad byte).
MMRESULT mmioAscend(HMMIO h, MMCKINFO* ck, UINT flags);
