/*
 * Keeps the commands in two maps: records by full name, and full names by id, so a lookup by id
 * goes through the name to the record. AddCommand fills both maps together, which is why one
 * emptiness test on the name map serves lookups of either sort.
 */
#include "game/rules/CommandRecord.h"

#include "toveSDK/frame/StringHelpers.h"

std::map<std::string, CommandRecord> CommandsByName;
std::map<int32_t, std::string> CommandNamesById;

// The constructor relies on this to initialise the plain numbers, so a new numeric field needs its
// line here.
void CommandRecord::clear() {
  id = 0;
  cpCost = 0;
  kind = 0;
  targetMode = 0;
  element = 0;
  description.clear();
  displayName.clear();
  for (int slot = 0; slot < 3; ++slot) setEffect(slot, 0, 0);
  animation = 0;
}

int CommandRecord::getEffectKind(int slot) const {
  if (slot < 0 || slot > 2) return 0;
  return static_cast<int>(effects[slot] & 0xFFFFu);
}

int CommandRecord::getEffectValue(int slot) const {
  if (slot < 0 || slot > 2) return 0;
  return static_cast<int>(effects[slot] >> 16);
}

int CommandRecord::setEffect(int slot, int kind, int value) {
  if (slot >= 0 && slot <= 2) {
    // Kind 3 with value 8 packs to 524291. The mask keeps a large or negative kind out of the
    // value half; a value of -1 reads back as 65535.
    effects[slot] = (static_cast<uint32_t>(value) << 16) | (static_cast<uint32_t>(kind) & 0xFFFFu);
  }
  return slot;
}

void CommandRecord::setMemberAnimation(int n) {
  animation = (animation & 0xFFFFu) | (static_cast<uint32_t>(n) << 16);
}

void AddCommand(const std::string& fullName, const CommandRecord& record) {
  CommandsByName[fullName] = record;
  CommandNamesById[record.id] = fullName;
}

// The template is a copy, so one can serve many rows. Only the display name loses its suffix; the
// key keeps it.
void DefineCommand(const std::string& fullName, CommandRecord tmpl, int id, int cpCost, int kind,
                   int targetMode) {
  tmpl.id = id;
  tmpl.cpCost = cpCost;
  tmpl.kind = kind;
  tmpl.targetMode = targetMode;
  tmpl.displayName = fullName;
  StripAtAtSuffix(tmpl.displayName);
  AddCommand(fullName, tmpl);
}

CommandRecord GetCommand(const std::string& fullName) {
  // A non-empty name registry is the only mark that the table is built.
  if (CommandsByName.empty()) BuildCommandTable();
  auto it = CommandsByName.find(fullName);
  if (it != CommandsByName.end()) return it->second;
  CommandRecord missing;
  // A cleared record has id 0, which is the normal attack.
  missing.id = -1;
  return missing;
}

int GetCommandId(const std::string& fullName) { return GetCommand(fullName).id; }

std::string GetCommandName(int id, bool keepSuffix) {
  if (CommandsByName.empty()) BuildCommandTable();
  auto it = CommandNamesById.find(id);
  if (it == CommandNamesById.end()) return std::string();
  std::string name = it->second;
  if (!keepSuffix) StripAtAtSuffix(name);
  return name;
}

// The suffix is kept because it is part of the key.
CommandRecord GetCommandById(int id) { return GetCommand(GetCommandName(id, true)); }

// Appends without clearing the list; names differing only in suffix repeat when cut.
void GetAllCommandNames(std::vector<std::string>& out, bool keepSuffix) {
  for (const auto& entry : CommandNamesById) {
    std::string name = entry.second;
    if (!keepSuffix) StripAtAtSuffix(name);
    out.push_back(name);
  }
}
