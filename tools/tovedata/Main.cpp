// tovedata OUTPUT SOURCE [MAKER...]
//   Makes the game's data folder OUTPUT/data from the sources in SOURCE (the
//   repository's data/ folder). The old OUTPUT/data is removed first so no
//   stale file survives. Naming makers runs only those (for quick work on
//   one area); "--list" prints the makers in run order.
#include <ftw.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/tovedata/Makers.h"

namespace tovedata {

namespace {

std::vector<Maker>& Registry() {
  static std::vector<Maker> makers;
  return makers;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

}  // namespace

bool RegisterMaker(const char* name, int order, MakerFunction function) {
  Registry().push_back({name, order, function});
  return true;
}

std::vector<Maker> RegisteredMakers() {
  std::vector<Maker> makers = Registry();
  std::sort(makers.begin(), makers.end(), [](const Maker& a, const Maker& b) {
    return a.order != b.order ? a.order < b.order : std::strcmp(a.name, b.name) < 0;
  });
  return makers;
}

}  // namespace tovedata

int main(int argc, char** argv) {
  using namespace tovedata;
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const Maker& maker : RegisteredMakers()) std::printf("%4d %s\n", maker.order, maker.name);
    return 0;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: tovedata OUTPUT SOURCE [MAKER...] | tovedata --list\n");
    return 2;
  }
  Output out(argv[1], argv[2]);
  const bool all = argc == 3;
  if (all) {
    const std::string old = std::string(argv[1]) + "/data";
    ::nftw(old.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  for (const Maker& maker : RegisteredMakers()) {
    bool wanted = all;
    for (int i = 3; i < argc && !wanted; ++i) wanted = std::strcmp(argv[i], maker.name) == 0;
    if (!wanted) continue;
    const int before = out.Failures();
    maker.function(out);
    if (out.Failures() != before) std::fprintf(stderr, "tovedata: %s failed\n", maker.name);
  }
  if (out.Failures()) return 1;
  std::printf("tovedata: %zu files in %s/data\n", out.Written().size(), argv[1]);
  return 0;
}
