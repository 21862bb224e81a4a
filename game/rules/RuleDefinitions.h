// Start-up loading of every definition file of the rules, in the game's
// order: enemies, classes, items, quests, network quests. The game's main
// object calls this once before the opening; the registries are only read
// afterwards.
#pragma once

#include <string>
#include <vector>

class CFile;

// Reads a definition file (from its folder or the archive standing for it)
// into `file`; true when it was read. A file that is nowhere is no fault;
// one that is there but cannot be used (a damaged or cut archive, a pipe in
// its place, a failed read) is logged with its name and the reason, and
// "<name>: <reason>" is added to `faults` when given.
bool ReadDefinitionFile(CFile& file, const std::string& name, std::vector<std::string>* faults);

// Reads the whole file as ReadDefinitionFile does; an empty text when it
// cannot be read.
std::string ReadDefinitionText(const std::string& name, std::vector<std::string>* faults = nullptr);

// "data/define/enemy.txt", "data/define/class.txt", the item files,
// "data/define/quest.txt" and "data/define/netquest.txt". A file that is
// nowhere registers nothing, without a message. True when nothing stood in
// the way; false when a file or its archive is there but damaged or
// unreadable (each such file is logged and listed in `faults`): the game
// must not run on what was left.
bool LoadRuleDefinitions(std::vector<std::string>* faults = nullptr);
