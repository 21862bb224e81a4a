#include "game/save/SystemData.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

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
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // At most the record; what a longer (damaged) file holds beyond it is
  // not ours.
  std::vector<std::uint8_t> bytes(kSystemDataSize);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const std::size_t got = static_cast<std::size_t>(in.gcount());
  if (in.bad()) return false;
  data = DecodeSystemData(bytes.data(), got);
  return true;
}

int WriteSystemData(const SystemData& data, const std::string& path) {
  std::uint8_t record[kSystemDataSize];
  EncodeSystemData(data, record);
  // A new file beside the old one, renamed over it only once it is whole:
  // a full disk or a crash mid-write keeps the last run's progress.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(reinterpret_cast<const char*>(record), static_cast<std::streamsize>(kSystemDataSize));
      out.flush();
    }
    if (!out) {
      const int err = errno;
      out.close();
      std::remove(temporary.c_str());
      Err.Out("WriteSystemData: %sの書き込みに失敗 (%s)", temporary.c_str(), std::strerror(err));
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int err = errno;
    std::remove(temporary.c_str());
    Err.Out("WriteSystemData: %sへの置き換えに失敗 (%s)", path.c_str(), std::strerror(err));
    return 2;
  }
  return 0;
}
