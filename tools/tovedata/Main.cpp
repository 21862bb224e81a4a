// tovedata [--force] OUTPUT SOURCE [MAKER...]
//   Makes the game's data folder OUTPUT/data from the sources in SOURCE (the
//   repository's data/ folder). The old OUTPUT/data is removed first so no
//   stale file survives. Naming makers runs only those (for quick work on
//   one area); "--list" prints the makers in run order.
//   OUTPUT must be new, empty, or a folder tovedata made before (it leaves
//   its mark file there): a mistyped OUTPUT never loses somebody's folder.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/ToolInfo.h"
#include "tools/tovedata/Makers.h"

namespace tove_data {

namespace {

std::vector<Maker>& Registry() {
  static std::vector<Maker> makers;
  return makers;
}

constexpr const char kHelp[] =
    "usage: tovedata [--force] [--depfile FILE TARGET] OUTPUT SOURCE [MAKER...]\n"
    "       tovedata --list | --help | --version\n"
    "\n"
    "Makes the game's data folder OUTPUT/data from the sources in SOURCE (the\n"
    "repository's data/ folder). A full run removes the old OUTPUT/data first;\n"
    "naming makers runs only those. OUTPUT must be new, empty or made by\n"
    "tovedata before (it holds the file \".tovedata\"); --force takes any folder.\n"
    "--depfile writes FILE in make's form: TARGET depends on every source file\n"
    "read and source folder listed. --list prints the makers in run order.\n";

// "TARGET: dependency ..." with the spaces, '#' and '$' of names escaped as
// make and ninja read them.
bool WriteDepfile(const std::string& file, const std::string& target, const std::vector<std::string>& used) {
  auto escaped = [](const std::string& path) {
    std::string out;
    for (char c : path) {
      if (c == ' ' || c == '#') out += '\\';
      if (c == '$') out += '$';
      out += c;
    }
    return out;
  };
  std::vector<std::string> sorted = used;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::string text = escaped(target) + ":";
  for (const std::string& path : sorted) text += " \\\n  " + escaped(path);
  text += "\n";
  std::ofstream out(file, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

// The mark file that tells a folder tovedata made (and may empty again).
constexpr const char kMarkFile[] = ".tovedata";

// Whether OUTPUT may be written: true when it is missing (it is made), empty,
// or marked as ours; the mark is written when it is missing. Says why not.
bool ClaimOutputFolder(const std::string& out, bool force) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path mark = fs::path(out) / kMarkFile;
  if (fs::exists(out, ec) && !fs::is_directory(out, ec)) {
    std::fprintf(stderr, "tovedata: %s is not a folder\n", out.c_str());
    return false;
  }
  if (!force && fs::is_directory(out, ec) && !fs::exists(mark, ec) && !fs::is_empty(out, ec)) {
    std::fprintf(stderr,
                 "tovedata: %s is not empty and was not made by tovedata (no %s in it): its data folder "
                 "would be removed. Give an empty or new folder, or --force to use this one.\n",
                 out.c_str(), kMarkFile);
    return false;
  }
  fs::create_directories(out, ec);
  if (!fs::exists(mark, ec)) {
    std::ofstream(mark) << "This folder is made by tovedata: each full run removes its data folder and makes it anew.\n";
  }
  if (!fs::exists(mark, ec)) {
    std::fprintf(stderr, "tovedata: cannot write in %s\n", out.c_str());
    return false;
  }
  return true;
}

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

}  // namespace tove_data

int main(int argc, char** argv) {
  using namespace tove_data;
  if (tove_tools::AnswerHelpOrVersion(argc, argv, "tovedata", kHelp)) return 0;
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const Maker& maker : RegisteredMakers()) std::printf("%4d %s\n", maker.order, maker.name);
    return 0;
  }
  bool force = false;
  const char* depfile = nullptr;
  const char* depTarget = nullptr;
  while (argc > 1 && argv[1][0] == '-') {
    if (std::strcmp(argv[1], "--force") == 0) {
      force = true;
      --argc;
      ++argv;
    } else if (std::strcmp(argv[1], "--depfile") == 0 && argc > 3) {
      depfile = argv[2];
      depTarget = argv[3];
      argc -= 3;
      argv += 3;
    } else {
      return tove_tools::WrongUsage(kHelp);
    }
  }
  if (argc < 3) return tove_tools::WrongUsage(kHelp);
  if (!ClaimOutputFolder(argv[1], force)) return 2;
  Output out(argv[1], argv[2]);
  const bool all = argc == 3;
  if (all) {
    const std::string old = std::string(argv[1]) + "/data";
    std::error_code ignored;  // a folder that is not there is fine
    std::filesystem::remove_all(old, ignored);  // links are removed, not followed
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
  if (depfile != nullptr && !WriteDepfile(depfile, depTarget, out.SourcesUsed())) {
    std::fprintf(stderr, "tovedata: cannot write %s\n", depfile);
    return 1;
  }
  std::printf("tovedata: %zu files in %s/data\n", out.Written().size(), argv[1]);
  return 0;
}
