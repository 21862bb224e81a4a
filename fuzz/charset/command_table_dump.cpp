// Prints the command table as this build compiled it: one line per command,
// "ID HEX" with the full name's bytes in hexadecimal, ids ascending. The
// check beside it compares the bytes with the CP932 form of the source's
// names, so a build whose literals are not the game's bytes is caught.
#include <cstdio>
#include <string>

#include "game/rules/CommandRecord.h"

int main() {
  BuildCommandTable();
  for (const auto& [id, name] : CommandNamesById) {
    std::printf("%d ", static_cast<int>(id));
    for (unsigned char c : name) std::printf("%02x", c);
    // The look-up the fuzzed readers use must find the command under them.
    std::printf(" %d\n", GetCommandId(name) == id ? 1 : 0);
  }
  return 0;
}
