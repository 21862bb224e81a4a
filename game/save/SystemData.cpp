#include "game/save/SystemData.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>  // brings std::chrono; <chrono> itself does not build with CP932 literals
#include <vector>

#include "game/save/FileReplace.h"
#include "platform/fs/Path.h"
#include "toveSDK/frame/ErrorLog.h"

namespace {

void Put32(std::uint8_t* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The bytes present of a 4-byte field at offset; missing high bytes stay 0.
std::uint32_t Get32(const std::uint8_t* bytes, std::size_t size, std::size_t offset) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4 && offset + i < size; ++i) v |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
  return v;
}

// The record published last, and the one written last (as bytes).
struct Published {
  std::mutex lock;  // held only to copy, never across a write
  bool any = false;
  std::uint8_t record[kSystemDataSize] = {};
  std::string path;
  bool written = false;
  std::uint8_t writtenRecord[kSystemDataSize] = {};
  std::string writtenPath;
};

Published& ThePublished() {
  static Published* p = new Published;  // used up to the process's very end
  return *p;
}

// Held for a whole write of the record.
std::timed_mutex& WriteLock() {
  static std::timed_mutex* m = new std::timed_mutex;
  return *m;
}

void Publish(const std::uint8_t record[kSystemDataSize], const std::string& path) {
  Published& p = ThePublished();
  std::lock_guard<std::mutex> hold(p.lock);
  p.any = true;
  std::memcpy(p.record, record, kSystemDataSize);
  p.path = path;
}

// Under the write lock.
int WriteRecord(const std::uint8_t record[kSystemDataSize], const std::string& path) {
  // Renamed over the old file only once whole: a full disk or a crash
  // mid-write keeps the last run's progress.
  const int r = ReplaceFileContents(path, record, kSystemDataSize, "WriteSystemData");
  Published& p = ThePublished();
  std::lock_guard<std::mutex> hold(p.lock);
  p.written = r == 0;
  std::memcpy(p.writtenRecord, record, kSystemDataSize);
  p.writtenPath = path;
  return r;
}

}  // namespace

void EncodeSystemData(const SystemData& data, std::uint8_t out[kSystemDataSize]) {
  Put32(out + 0, static_cast<std::uint32_t>(data.charactersCreated));
  Put32(out + 4, static_cast<std::uint32_t>(data.battleCount));
  Put32(out + 8, static_cast<std::uint32_t>(data.spareCounter));
  for (int i = 0; i < 3; ++i) Put32(out + 12 + 4 * i, data.questClearMasks[i]);
  out[24] = static_cast<std::uint8_t>(data.soundMode & 0xFF);
  out[25] = data.mouseInput ? 1 : 0;
}

SystemData DecodeSystemData(const std::uint8_t* bytes, std::size_t size) {
  SystemData d;
  if (bytes == nullptr) size = 0;
  d.charactersCreated = static_cast<std::int32_t>(Get32(bytes, size, 0));
  d.battleCount = static_cast<std::int32_t>(Get32(bytes, size, 4));
  d.spareCounter = static_cast<std::int32_t>(Get32(bytes, size, 8));
  for (int i = 0; i < 3; ++i) d.questClearMasks[i] = Get32(bytes, size, 12 + 4 * static_cast<std::size_t>(i));
  // Only MIDI and off are offered; anything else (streamed MP3 included)
  // comes back as MIDI.
  d.soundMode = (size > 24 && (bytes[24] == 1 || bytes[24] == 2)) ? bytes[24] : 1;
  d.mouseInput = size > 25 && bytes[25] != 0;
  return d;
}

bool ReadSystemData(SystemData& data, const std::string& path) {
  data = SystemData();
  // At most the record; what a longer (damaged) file holds beyond it is
  // not ours. Only a regular file: a pipe in its place would hold the game
  // before its first window.
  std::string bytes;
  std::string why;
  if (!platform::fs::ReadFileBytes(path, kSystemDataSize, bytes, &why)) {
    // A missing file is the first run, no fault.
    if (errno != ENOENT) Err.Out("ReadSystemData: %sが開けない (%s)", path.c_str(), why.c_str());
    return false;
  }
  data = DecodeSystemData(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return true;
}

int WriteSystemData(const SystemData& data, const std::string& path) {
  std::uint8_t record[kSystemDataSize];
  EncodeSystemData(data, record);
  Publish(record, path);
  std::lock_guard<std::timed_mutex> writing(WriteLock());
  return WriteRecord(record, path);
}

void PublishSystemData(const SystemData& data, const std::string& path) {
  std::uint8_t record[kSystemDataSize];
  EncodeSystemData(data, record);
  Publish(record, path);
}

int WritePublishedSystemData(int waitMs) {
  // The write under way ends first; what it wrote is compared below.
  std::unique_lock<std::timed_mutex> writing(WriteLock(), std::defer_lock);
  if (!writing.try_lock_for(std::chrono::milliseconds(waitMs > 0 ? waitMs : 0))) return -1;
  std::uint8_t record[kSystemDataSize];
  std::string path;
  {
    Published& p = ThePublished();
    std::lock_guard<std::mutex> hold(p.lock);
    if (!p.any) return 0;
    if (p.written && p.writtenPath == p.path && std::memcmp(p.writtenRecord, p.record, kSystemDataSize) == 0) return 0;
    std::memcpy(record, p.record, kSystemDataSize);
    path = p.path;
  }
  return WriteRecord(record, path);
}
