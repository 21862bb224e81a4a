// tovescramble: adds the "TPK1" scrambling to a file, or takes it off.
//
//   tovescramble <input> <output>      output = "TPK1" + scrambled input
//   tovescramble -d <input> <output>   the plain bytes of a scrambled file
//
// The game reads scrambled files transparently (CFile).
#include "platform/fs/Codepage.h"
#include "platform/fs/Path.h"
#include "tools/ToolInfo.h"
#include "toveSDK/frame/File.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace pfs = platform::fs;

namespace {

constexpr const char kHelp[] =
    "usage: tovescramble [-d] <input> <output>\n"
    "       tovescramble --help | --version\n"
    "\n"
    "Writes the input with the \"TPK1\" scrambling the game reads transparently;\n"
    "with -d, writes the plain bytes of a scrambled input.\n";

std::string ProgramPath(const std::string& native) {
  if (!native.empty() && native[0] == '/') return pfs::FromNativePath(native);
  return CFile::MakeAbsolutePath(pfs::NativeToCp932(native));
}

bool ReadRaw(const std::string& path, std::vector<BYTE>& out) {
  std::FILE* f = pfs::OpenFile(path, "rb");
  if (!f) return false;
  BYTE buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (tove_tools::AnswerHelpOrVersion(argc, argv, "tovescramble", kHelp)) return 0;
  bool undo = argc == 4 && std::strcmp(argv[1], "-d") == 0;
  if (argc != (undo ? 4 : 3)) return tove_tools::WrongUsage(kHelp);
  const char* input = argv[undo ? 2 : 1];
  const char* output = argv[undo ? 3 : 2];
  std::vector<BYTE> data;
  if (!ReadRaw(ProgramPath(input), data)) {
    std::fprintf(stderr, "tovescramble: cannot read %s\n", input);
    return 1;
  }
  const bool tagged = data.size() >= 4 && std::memcmp(data.data(), tove_pack::kScrambleTag, 4) == 0;
  if (undo) {
    if (!tagged) {
      std::fprintf(stderr, "tovescramble: %s is not scrambled\n", input);
      return 1;
    }
    data.erase(data.begin(), data.begin() + 4);
    tove_pack::Descramble(data.data(), data.size());
  } else {
    // A scrambled file is read back descrambled only once, so scrambling
    // twice would hand the game scrambled bytes.
    if (tagged) {
      std::fprintf(stderr, "tovescramble: %s is already scrambled\n", input);
      return 1;
    }
    tove_pack::Scramble(data.data(), data.size());
    data.insert(data.begin(), tove_pack::kScrambleTag, tove_pack::kScrambleTag + 4);
  }
  if (data.size() > 0xFFFFFFFEu ||
      CFile::WriteBuffer(ProgramPath(output), data.data(), static_cast<DWORD>(data.size())) != 0) {
    std::fprintf(stderr, "tovescramble: cannot write %s\n", output);
    return 1;
  }
  return 0;
}
