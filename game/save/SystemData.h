// systemdata.dat: what outlives a run apart from the save files. A record of
// 26 bytes, little-endian: three counters (characters created, battles,
// spare), the quest-clear masks of the three quest types, the sound mode's
// low byte and the input mode (1 mouse). Read once before the start-up
// dialog, written once when the main object goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr const char* kSystemDataFile = "systemdata.dat";
constexpr std::size_t kSystemDataSize = 26;

struct SystemData {
  std::int32_t charactersCreated = 0;
  std::int32_t battleCount = 0;
  std::int32_t spareCounter = 0;           // read and written back, used by nothing else
  std::uint32_t questClearMasks[3] = {0, 0, 0};  // normal, hard, mirage: bit n = quest n cleared
  int soundMode = 0;                       // 1 MIDI, 2 off (0 when there is no file)
  bool mouseInput = false;
};

// The 26 bytes of the record.
void EncodeSystemData(const SystemData& data, std::uint8_t out[kSystemDataSize]);
// Fills the fields from the bytes present (a field cut short keeps 0 in its
// missing high bytes, later fields stay 0); a sound byte that is missing or
// neither 1 nor 2 reads as 1; any non-zero input byte is mouse. Bytes past
// the record are ignored.
SystemData DecodeSystemData(const std::uint8_t* bytes, std::size_t size);

// Reads the file: false when it cannot be read, data then holds the
// defaults (counters and masks 0, sound mode 0, keyboard).
bool ReadSystemData(SystemData& data, const std::string& path = kSystemDataFile);
// Writes the record to a temporary file beside the old one and renames it
// over it (ReplaceFileContents), so a failed write or a power cut keeps the
// old file. 0 written; 1 the temporary file could not be written, 2 the old
// file could not be replaced: write-protected, or the rename failed (all
// logged). Writes of the record never overlap (one waits for the other).
// The record written is published as well (below).
int WriteSystemData(const SystemData& data, const std::string& path = kSystemDataFile);

// An end of the game that never reaches the main object's destructor (a
// termination signal while the game's thread is held in a dialog's own
// loop or in a blocked write, ended by the watchdog) must still keep the
// run's counters. The game's thread publishes the record it would write
// now (every frame); WritePublishedSystemData, from any thread, writes the
// last record published unless that very record was written last. While
// another write of the record is under way (the orderly end's own, slow on
// a loaded disk) it waits for that write, waitMs at most, and then writes
// only when the record published differs from the one that write left on
// the disk (or that write failed); a write still under way after waitMs
// (stuck on a hung file system) is left alone. 0 written or nothing to
// write; else as WriteSystemData, -1 for a write still under way.
void PublishSystemData(const SystemData& data, const std::string& path = kSystemDataFile);
int WritePublishedSystemData(int waitMs);
