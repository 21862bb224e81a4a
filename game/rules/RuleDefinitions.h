// Start-up loading of every definition file of the rules, in the game's
// order: enemies, classes, items, quests, network quests. The game's main
// object calls this once before the opening; the registries are only read
// afterwards.
#pragma once

#include <string>

// Reads the whole file (from its folder or the archive standing for it);
// an empty text when it cannot be read.
std::string ReadDefinitionText(const std::string& name);

// "data/define/enemy.txt", "data/define/class.txt", the item files,
// "data/define/quest.txt" and "data/define/netquest.txt". A file that cannot
// be read registers nothing, without a message.
void LoadRuleDefinitions();
