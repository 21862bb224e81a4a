/*
 * Counts visits to named points, logs each one when asked, and can kill the process at a chosen
 * visit.
 */
#include "installer/StepPoint.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

void StepPoint(const char* name) {
  static const char* const killAt = std::getenv("TOVE_INSTALL_KILL_AT");
  static const char* const log = std::getenv("TOVE_INSTALL_STEP_LOG");
  if (!killAt && !log) return;
  static std::map<std::string, int> visits;
  std::string point = std::string(name) + ":" + std::to_string(++visits[name]);
  if (log) {
    if (std::FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "%s\n", point.c_str());
      // The log closes before the kill, since SIGKILL would lose buffered text.
      std::fclose(f);
    }
  }
  if (killAt && point == killAt) std::raise(SIGKILL);
}
