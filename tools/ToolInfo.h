// The answers every command-line tool gives to "--help" and "--version":
// on stdout, for a person or a script that asked, and the program ends
// with 0. A wrong command line gets the same help on stderr instead.
#pragma once

#include <cstdio>
#include <cstring>

// The version of the whole tree (the project's version, set by the build).
#ifndef TOVE_VERSION
#define TOVE_VERSION "unknown"
#endif

namespace tove_tools {

// True when the only argument is "--help" or "--version" and it has been
// answered; the caller then returns 0.
inline bool AnswerHelpOrVersion(int argc, char** argv, const char* name, const char* help) {
  if (argc != 2) return false;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(help, stdout);
    return true;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s (Tove Dungeon) %s\n", name, TOVE_VERSION);
    return true;
  }
  return false;
}

// A wrong command line: the help on stderr, and the exit code for it.
inline int WrongUsage(const char* help) {
  std::fputs(help, stderr);
  return 2;
}

}  // namespace tove_tools
