/*
 * Reads RIFF data from a stdio stream or a caller's memory image through one handle. Each handle
 * carries its own logical position, and reading, seeking, descending and ascending all work on it.
 * Descending scans chunk headers and fills an MMCKINFO, which then bounds a nested search as
 * parent or tells ascending where the chunk ends. ReadAt alone touches the bytes, so the other
 * functions need not know which source is behind the handle.
 */
#include "platform/audio/Mmio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/fs/Path.h"

struct MmioFile {
  std::FILE* file = nullptr;
  const char* memory = nullptr;
  std::int64_t size = 0;
  std::int64_t pos = 0;
  std::int64_t filePos = -1;  // where the stream stands (-1: unknown)
};

namespace {

// Copies exactly n bytes or fails with pos unchanged. The stream's own place is tracked in
// filePos, so sequential reads need no seek; after a failed seek or short read it becomes -1,
// which forces a seek next time.
bool ReadAt(HMMIO h, void* out, std::int64_t n) {
  if (h->pos < 0 || h->pos + n > h->size) return false;
  if (h->memory != nullptr) {
    std::memcpy(out, h->memory + h->pos, static_cast<std::size_t>(n));
  } else {
    // Seeking drops stdio's buffer: only when the stream is elsewhere.
    if (h->filePos != h->pos && std::fseek(h->file, static_cast<long>(h->pos), SEEK_SET) != 0) {
      h->filePos = -1;
      return false;
    }
    h->filePos = h->pos;
    const std::size_t got = std::fread(out, 1, static_cast<std::size_t>(n), h->file);
    h->filePos += static_cast<std::int64_t>(got);
    if (got != static_cast<std::size_t>(n)) {
      h->filePos = -1;
      return false;
    }
  }
  h->pos += n;
  return true;
}

// Assembles the value byte by byte, independent of host byte order and alignment. The first byte
// lands lowest, as in mmioFOURCC, so ids compare directly.
DWORD Le32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}

}  // namespace

HMMIO mmioOpen(const char* name, MMIOINFO* info, DWORD) {
  auto* h = new MmioFile;
  if (info != nullptr && info->fccIOProc == FOURCC_MEM) {
    if (info->pchBuffer == nullptr || info->cchBuffer < 0) {
      info->wErrorRet = MMIOERR_CANNOTOPEN;
      delete h;
      return nullptr;
    }
    // The image is borrowed, not copied, and file stays null, so mmioClose frees only the handle.
    h->memory = info->pchBuffer;
    h->size = info->cchBuffer;
    return h;
  }
  h->file = name != nullptr ? platform::fs::OpenFile(name, "rb") : nullptr;
  if (h->file == nullptr || std::fseek(h->file, 0, SEEK_END) != 0) {
    if (h->file) std::fclose(h->file);
    if (info) info->wErrorRet = MMIOERR_CANNOTOPEN;
    delete h;
    return nullptr;
  }
  h->size = std::ftell(h->file);
  return h;
}

MMRESULT mmioClose(HMMIO h, UINT) {
  if (h == nullptr) return MMSYSERR_INVALPARAM;
  if (h->file) std::fclose(h->file);
  delete h;
  return MMSYSERR_NOERROR;
}

LONG mmioRead(HMMIO h, char* buffer, LONG bytes) {
  if (h == nullptr || bytes < 0 || buffer == nullptr) return -1;
  // Clamping to what is left turns a read across the end into a short one: 10 bytes asked with 4
  // left returns 4.
  std::int64_t n = std::min<std::int64_t>(bytes, h->size - h->pos);
  if (n <= 0) return 0;
  if (!ReadAt(h, buffer, n)) return -1;
  return static_cast<LONG>(n);
}

LONG mmioSeek(HMMIO h, LONG offset, int origin) {
  if (h == nullptr) return -1;
  std::int64_t base = origin == SEEK_SET_MMIO ? 0 : origin == SEEK_CUR_MMIO ? h->pos : h->size;
  std::int64_t p = base + offset;
  if (p < 0 || p > h->size) return -1;
  h->pos = p;
  return static_cast<LONG>(p);
}

MMRESULT mmioDescend(HMMIO h, MMCKINFO* ck, const MMCKINFO* parent, UINT flags) {
  if (h == nullptr || ck == nullptr) return MMSYSERR_INVALPARAM;
  std::int64_t end = h->size;
  // For a RIFF parent at offset 0 with cksize 36, dwDataOffset is 8 and the search ends at 44. The
  // sum is 64-bit, so large sizes don't wrap.
  if (parent != nullptr) end = std::min<std::int64_t>(end, static_cast<std::int64_t>(parent->dwDataOffset) + parent->cksize);
  // The wanted id and type come in through ck, which is overwritten only on a match. A failed
  // search leaves ck intact but does not restore the position.
  const FOURCC wantId = ck->ckid;
  const FOURCC wantType = ck->fccType;
  for (;;) {
    if (h->pos + 8 > end) return MMIOERR_CHUNKNOTFOUND;
    BYTE head[8];
    if (!ReadAt(h, head, 8)) return MMIOERR_CHUNKNOTFOUND;
    const FOURCC id = Le32(head);
    const DWORD size = Le32(head + 4);
    const std::int64_t dataOffset = h->pos;
    // A size the parent (or the file) cannot hold ends the search: nothing
    // after it can be trusted.
    if (dataOffset + size > end) return MMIOERR_CHUNKNOTFOUND;
    FOURCC type = 0;
    const bool container = id == FOURCC_RIFF || id == FOURCC_LIST;
    if (container) {
      BYTE t[4];
      if (size < 4 || !ReadAt(h, t, 4)) return MMIOERR_CHUNKNOTFOUND;
      type = Le32(t);
    }
    bool match;
    if (flags & MMIO_FINDRIFF) {
      match = id == FOURCC_RIFF && type == wantType;
    } else if (flags & MMIO_FINDLIST) {
      match = id == FOURCC_LIST && type == wantType;
    } else if (flags & MMIO_FINDCHUNK) {
      match = id == wantId;
    } else {
      match = true;
    }
    if (match) {
      ck->ckid = id;
      ck->cksize = size;
      ck->fccType = type;
      ck->dwDataOffset = static_cast<DWORD>(dataOffset);
      ck->dwFlags = 0;
      return MMSYSERR_NOERROR;
    }
    // Counting from dataOffset also undoes the form type read above. Chunks are padded to even
    // length: data at 20 with size 5 puts the next header at 26.
    h->pos = dataOffset + size + (size & 1);
  }
}

MMRESULT mmioAscend(HMMIO h, MMCKINFO* ck, UINT) {
  if (h == nullptr || ck == nullptr) return MMSYSERR_INVALPARAM;
  std::int64_t p = static_cast<std::int64_t>(ck->dwDataOffset) + ck->cksize + (ck->cksize & 1);
  // Clamped because the last chunk's pad byte may be absent from the file.
  h->pos = std::min<std::int64_t>(p, h->size);
  return MMSYSERR_NOERROR;
}
