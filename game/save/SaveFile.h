// The save files: "save" + slot + ".dat" in the current folder, five slots.
//
// A file is the magic "QM", the length of the text in two bytes (high byte
// first: only 16 bits fit, so a text of 64 KB or more is never written), and
// the payload: the text packed with LZSS, or the text itself when packing
// did not pay off (then, and only then, the file is exactly the text length
// + 4 bytes). The payload is scrambled: byte i is exclusive-or'd with the
// low byte of the i-th output of a CRand seeded with kSaveScrambleSeed. A
// file without the magic is read as plain text.
//
// The text (Shift-JIS, LF line ends):
//   MapName=<map>\nPos=<x> <y> <direction>\nRia=<n>\nQuestType=<n>\n
//   QuestNum=<n>\nParty=<i> <j> ...        (no line end of its own)
//   \nItem=<full name>                     (per carried item, in order)
//   \n\n[AutoMapping]\n<automap block>\n
//   [Chara]\n<character block>             (per character, in order)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/dungeon/DungeonAutoMapping.h"
#include "game/rules/DungeonCharacter.h"
#include "game/rules/DungeonItem.h"
#include "platform/core/wintypes.h"
#include "toveSDK/frame/Holders.h"

constexpr int kSaveSlotCount = 5;
// The scrambling generator's seed: files are exchangeable only between
// builds that share it.
constexpr DWORD kSaveScrambleSeed = 0x51ED270Bu;
// The header keeps 16 bits of the text length.
constexpr std::size_t kSaveTextLimit = 65536;
// Shown when a save could not be written.
inline constexpr char kSaveFailedText[] = "セーブできませんでした。";

// "save0.dat" .. "save4.dat".
std::string SaveSlotFileName(int slot);

// The play state a save file carries.
struct SaveGame {
  std::string mapName;
  bool hasMapName = false;
  int x = 0;
  int y = 0;
  int direction = 0;
  // Reading: a "Pos=" line came after the last "MapName=" line (a map load
  // puts the party on the start cell, a later position replaces that).
  bool hasPosition = false;
  std::int32_t ria = 0;
  int questType = 0;
  int questNumber = -1;
  std::vector<int> party;  // indexes into characters, at most 4
  std::vector<CDungeonItem> inventory;
  CDungeonAutoMapping autoMap;
  std::vector<Count_Ptr<CDungeonCharacter>> characters;
};

// The text of a save.
std::string BuildSaveText(const SaveGame& game);

// Exclusive-or with the scrambling stream (its own inverse).
void ScrambleSavePayload(BYTE* bytes, std::size_t size);

// The whole file for a text. 0 done; 1 the text is 64 KB or more (nothing
// made: its length would not fit the header).
int EncodeSaveFile(const std::string& text, std::vector<BYTE>& file);
// The text of a whole file. 0 done; 1 a file too short for its header,
// longer than any text that fits it, or a packed payload that does not
// unpack to the header's length; *why (when given) then names the fault as
// a text for the error log, and is null after a success.
int DecodeSaveFile(const BYTE* bytes, std::size_t size, std::string& text, const char** why = nullptr);

// Reads the text into a fresh record (characters get face pictures). 0
// done; 1 done, but the automap block was damaged or cut short (those
// floors start with no marks, everything else is read); 2 the text holds
// no game: no position, no character and no party entry. Unknown items
// are dropped, and so are party indexes outside the character list or
// named twice.
int ParseSaveText(const std::string& text, SaveGame& game);

// Builds, encodes and writes a save through a temporary file renamed over
// the old one. 0 written; 1 the text is 64 KB or more; 2 the file could
// not be written (the old file stays). Failures are logged.
int WriteSaveFile(const std::string& path, const SaveGame& game);
// Reads a save into `game` (left untouched unless the result is 0). 0
// read (a damaged automap block costs only its floors' marks); 1 the file
// cannot be read or is no regular file; 2 it does not decode; 3 it holds no
// game. Failures are logged with the file and the reason.
int ReadSaveFile(const std::string& path, SaveGame& game);
