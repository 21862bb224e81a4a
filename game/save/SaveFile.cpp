#include "game/save/SaveFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>

#include "game/save/FileReplace.h"
#include "platform/fs/Path.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/LZSS.h"
#include "toveSDK/frame/Rand.h"

namespace {

constexpr char kMagic[2] = {'Q', 'M'};
constexpr std::size_t kHeaderSize = 4;

bool StartsWith(const std::string& line, const char* key, std::string& rest) {
  const std::size_t n = std::strlen(key);
  if (line.compare(0, n, key) != 0) return false;
  rest = line.substr(n);
  return true;
}

// Decimal numbers separated by blanks, as many as the text holds (at most
// `limit`); a number that cannot be read ends the list.
std::vector<long> ReadNumberList(const std::string& text, std::size_t limit) {
  std::vector<long> numbers;
  const char* p = text.c_str();
  while (numbers.size() < limit) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) break;
    numbers.push_back(v);
    p = end;
  }
  return numbers;
}

int ToInt(long v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int>(v);
}

// The codec's tables are some 50 KB: not for the stack, and made once per
// thread instead of at every save. Each call starts afresh (the packer
// clears its window and trees itself; the unpacker works on its output
// alone), so nothing of one save reaches the next.
CLZSS* ThreadCodec() {
  thread_local const std::unique_ptr<CLZSS> codec = std::make_unique_for_overwrite<CLZSS>();
  return codec.get();
}

}  // namespace

std::string SaveSlotFileName(int slot) { return "save" + std::to_string(slot) + ".dat"; }

std::string BuildSaveText(const SaveGame& game) {
  std::ostringstream out;
  out << "MapName=" << game.mapName << "\n";
  out << "Pos=" << game.x << " " << game.y << " " << game.direction << "\n";
  out << "Ria=" << game.ria << "\n";
  out << "QuestType=" << game.questType << "\n";
  out << "QuestNum=" << game.questNumber << "\n";
  out << "Party=";
  for (std::size_t i = 0; i < game.party.size(); ++i) out << (i > 0 ? " " : "") << game.party[i];
  for (const CDungeonItem& item : game.inventory) out << "\nItem=" << item.name;
  out << "\n\n[AutoMapping]\n";
  game.autoMap.save(out);
  out << std::dec << "\n";
  for (const Count_Ptr<CDungeonCharacter>& character : game.characters) {
    out << "[Chara]\n";
    if (character.Get() != nullptr) character.Get()->write(out);
  }
  return out.str();
}

void ScrambleSavePayload(BYTE* bytes, std::size_t size) {
  CRand stream;
  stream.SetSeed(kSaveScrambleSeed);
  for (std::size_t i = 0; i < size; ++i) bytes[i] ^= static_cast<BYTE>(stream.Get() & 0xFF);
}

int EncodeSaveFile(const std::string& text, std::vector<BYTE>& file) {
  if (text.size() >= kSaveTextLimit) return 1;
  const BYTE* source = reinterpret_cast<const BYTE*>(text.data());
  const DWORD length = static_cast<DWORD>(text.size());
  CLZSS* codec = ThreadCodec();
  BYTE* packed = nullptr;
  DWORD packedLength = 0;
  const bool usePacked = codec->Encode(source, &packed, length, &packedLength, true) == 0;
  std::unique_ptr<BYTE[]> packedOwner(packed);

  file.assign({static_cast<BYTE>(kMagic[0]), static_cast<BYTE>(kMagic[1]), static_cast<BYTE>((length >> 8) & 0xFF),
               static_cast<BYTE>(length & 0xFF)});
  if (usePacked) {
    file.insert(file.end(), packed, packed + packedLength);
  } else {
    file.insert(file.end(), source, source + length);
  }
  ScrambleSavePayload(file.data() + kHeaderSize, file.size() - kHeaderSize);
  return 0;
}

int DecodeSaveFile(const BYTE* bytes, std::size_t size, std::string& text, const char** why) {
  const char* unused = nullptr;
  const char*& reason = why != nullptr ? *why : unused;
  reason = nullptr;
  if (size < 2 || bytes[0] != static_cast<BYTE>(kMagic[0]) || bytes[1] != static_cast<BYTE>(kMagic[1])) {
    // Plain text, within the same limit as a written one.
    if (size >= kSaveTextLimit) {
      reason = "64KB以上のテキスト";
      return 1;
    }
    text.assign(reinterpret_cast<const char*>(bytes), size);
    return 0;
  }
  if (size < kHeaderSize) {
    reason = "ヘッダが途中で切れている";
    return 1;
  }
  const std::size_t length = static_cast<std::size_t>(bytes[2]) * 256 + bytes[3];
  // A packed payload is always shorter than its text: anything longer was
  // not made by a save.
  if (size > length + kHeaderSize) {
    reason = "ヘッダの長さより長い";
    return 1;
  }
  std::vector<BYTE> payload(bytes + kHeaderSize, bytes + size);
  ScrambleSavePayload(payload.data(), payload.size());
  if (size == length + kHeaderSize) {
    text.assign(reinterpret_cast<const char*>(payload.data()), payload.size());
    return 0;
  }
  std::string out(length, '\0');
  BYTE* target = reinterpret_cast<BYTE*>(out.data());
  CLZSS* codec = ThreadCodec();
  // The codec may write up to 32 bytes of scratch past the wanted length
  // into a caller's block when the source runs dry: unpack into its own
  // allocation instead.
  BYTE* unpacked = nullptr;
  if (codec->Decode(payload.data(), static_cast<DWORD>(payload.size()), &unpacked, static_cast<DWORD>(length), true) != 0) {
    reason = "ヘッダの長さに展開できない";
    return 1;
  }
  std::memcpy(target, unpacked, length);
  delete[] unpacked;
  text = std::move(out);
  return 0;
}

int ParseSaveText(const std::string& text, SaveGame& game) {
  game = SaveGame();
  std::istringstream in(text);
  std::string line;
  std::string rest;
  std::vector<int> party;
  bool anyPosition = false;
  bool automapGood = true;
  while (std::getline(in, line)) {
    // A plain text written on another system may end its lines with CR LF,
    // or with CR CR LF where it was converted twice: every CR before the LF
    // is the line's end. (A value never ends with one: the save it writes
    // reads back the same.)
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "[Chara]") {
      Count_Ptr<CDungeonCharacter> character(new CDungeonCharacter(true));
      character.Get()->read(in);
      game.characters.push_back(character);
    } else if (line == "[AutoMapping]") {
      game.autoMap = CDungeonAutoMapping();
      // A damaged block costs only its floors' marks.
      if (!game.autoMap.load(in)) automapGood = false;
      in.clear();
      in.setf(std::ios::dec, std::ios::basefield);
    } else if (StartsWith(line, "MapName=", rest)) {
      game.mapName = rest;
      game.hasMapName = true;
      game.hasPosition = false;
    } else if (StartsWith(line, "Pos=", rest)) {
      const std::vector<long> v = ReadNumberList(rest, 3);
      game.x = v.size() > 0 ? ToInt(v[0]) : 0;
      game.y = v.size() > 1 ? ToInt(v[1]) : 0;
      game.direction = v.size() > 2 ? ToInt(v[2]) : 0;
      game.hasPosition = true;
      anyPosition = true;
    } else if (StartsWith(line, "Ria=", rest)) {
      const std::vector<long> v = ReadNumberList(rest, 1);
      game.ria = v.empty() ? 0 : ToInt(v[0]);
    } else if (StartsWith(line, "Party=", rest)) {
      for (long index : ReadNumberList(rest, SIZE_MAX)) {
        if (party.size() < 4) party.push_back(ToInt(index));
      }
    } else if (StartsWith(line, "Item=", rest)) {
      CDungeonItem item = FindItem(rest);
      if (item.getRegistrationNumber() > 0) game.inventory.push_back(item);
    } else if (StartsWith(line, "QuestType=", rest)) {
      const std::vector<long> v = ReadNumberList(rest, 1);
      game.questType = v.empty() ? 0 : ToInt(v[0]);
    } else if (StartsWith(line, "QuestNum=", rest)) {
      const std::vector<long> v = ReadNumberList(rest, 1);
      game.questNumber = v.empty() ? 0 : ToInt(v[0]);
    }
  }
  // The characters are all known only at the end of the text: a party entry
  // must name one of them, and each at most once.
  std::set<int> seen;
  for (int index : party) {
    if (index < 0 || static_cast<std::size_t>(index) >= game.characters.size()) continue;
    if (!seen.insert(index).second) continue;
    game.party.push_back(index);
  }
  // Every save holds a position: a text without one, without characters
  // and without a party is no save (an empty file, a foreign one).
  if (!anyPosition && game.characters.empty() && party.empty()) return 2;
  return automapGood ? 0 : 1;
}

int WriteSaveFile(const std::string& path, const SaveGame& game) {
  const std::string text = BuildSaveText(game);
  std::vector<BYTE> file;
  if (EncodeSaveFile(text, file) != 0) {
    Err.Out("WriteSaveFile: %sのテキストが%zuバイトで大きすぎる", path.c_str(), text.size());
    return 1;
  }
  return ReplaceFileContents(path, file.data(), file.size(), "WriteSaveFile") == 0 ? 0 : 2;
}

int ReadSaveFile(const std::string& path, SaveGame& game) {
  // Only read: a save that is write-protected loads like any other. Only a
  // regular file: a pipe or a device in its place would wait for ever. One
  // byte more than the longest file a save can make, to see a longer one.
  std::string raw;
  std::string openFault;
  if (!platform::fs::ReadFileBytes(path, kSaveTextLimit + kHeaderSize, raw, &openFault)) {
    Err.Out("ReadSaveFile: %sが開けない (%s)", path.c_str(), openFault.c_str());
    return 1;
  }
  const std::vector<BYTE> bytes(raw.begin(), raw.end());
  std::string text;
  const char* why = "セーブより長い";
  if (bytes.size() >= kSaveTextLimit + kHeaderSize || DecodeSaveFile(bytes.data(), bytes.size(), text, &why) != 0) {
    Err.Out("ReadSaveFile: %sが壊れている (%s)", path.c_str(), why);
    return 2;
  }
  SaveGame loaded;
  const int parsed = ParseSaveText(text, loaded);
  if (parsed == 2) {
    Err.Out("ReadSaveFile: %sにゲームのデータがない", path.c_str());
    return 3;
  }
  if (parsed == 1) Err.Out("ReadSaveFile: %sの自動マップが壊れている (その階は白紙から)", path.c_str());
  game = std::move(loaded);
  return 0;
}
