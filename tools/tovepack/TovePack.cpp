// tovepack: packs a folder's files into an archive that stands for that
// folder, lists an archive, extracts one member.
//
//   tovepack pack [-x] <folder> [<archive>]   "tovepack"; with -x "tovepkEx",
//                                            members LZSS-packed where that shrinks them
//   tovepack list <archive>
//   tovepack extract <archive> <member> <output file>
//
// The archive defaults to the folder's name with ".dat". Only the folder's
// own files are packed (archives do not nest); names are stored in
// Shift-JIS and must fit 32 bytes. Member bytes are stored as they are, so
// scrambled ("TPK1") files stay scrambled.
#include "platform/fs/Codepage.h"
#include "platform/fs/Path.h"
#include "tools/ToolInfo.h"
#include "toveSDK/frame/File.h"
#include "toveSDK/frame/LZSS.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pfs = platform::fs;
using Bytes = std::vector<BYTE>;

namespace {

constexpr const char kHelp[] =
    "usage: tovepack pack [-x] <folder> [<archive>]\n"
    "       tovepack list <archive>\n"
    "       tovepack extract <archive> <member> <output file>\n"
    "       tovepack --help | --version\n"
    "\n"
    "pack     packs the folder's own files into an archive that stands for the folder\n"
    "         (\"tovepack\"; with -x \"tovepkEx\", members LZSS-packed where that shrinks\n"
    "         them); the archive defaults to the folder's name with \".dat\"\n"
    "list     prints each member's name and size\n"
    "extract  writes one member to a file\n";

int Usage() { return tove_tools::WrongUsage(kHelp); }

// Command-line paths are Linux paths (UTF-8); the library speaks program paths.
std::string ProgramPath(const std::string& native) {
  // An absolute Linux path is converted directly. Any other name is first turned into code page
  // 932 and then made absolute by CFile, so it follows the library's own rule for relative names.
  if (!native.empty() && native[0] == '/') return pfs::FromNativePath(native);
  return CFile::MakeAbsolutePath(pfs::NativeToCp932(native));
}

// Opens the file through pfs rather than CFile, because CFile would hand back a scrambled file
// descrambled and Pack must store the bytes exactly as they lie on disk. If a read fails midway,
// the result is false and out keeps the part read so far.
bool ReadRaw(const std::string& path, Bytes& out) {
  std::FILE* f = pfs::OpenFile(path, "rb");
  if (!f) return false;
  out.clear();
  BYTE buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  // fread returns 0 both at the end of the file and on an error, so only ferror tells a complete
  // read from a broken one.
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Returns the process exit code. The archive is written only after every member has been read and
// the whole image built in memory, so a failure before that leaves an existing archive untouched.
int Pack(bool packed, const std::string& folderArg, std::string archiveArg) {
  // Trailing separators are dropped until a last name appears, because the member paths below are
  // joined with their own backslash.
  std::string folder = ProgramPath(folderArg);
  while (folder.size() > 1 && CFile::GetFileName(folder).empty()) folder.pop_back();
  // The default is built from the argument as typed, not from the converted folder, because
  // ProgramPath converts it later: "data/sound/" gives "data/sound.dat", beside the folder.
  if (archiveArg.empty()) {
    std::string trimmed = folderArg;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    archiveArg = trimmed + ".dat";
  }
  std::vector<pfs::FolderEntry> entries;
  if (!pfs::ListFolder(folder, entries)) {
    std::fprintf(stderr, "tovepack: cannot list %s\n", folderArg.c_str());
    return 1;
  }
  std::vector<tove_pack::Member> members;
  for (const auto& e : entries) {
    // A sub-folder only draws a message; the pack goes on and can still return 0.
    if (e.folder) {
      std::fprintf(stderr, "tovepack: skipping sub-folder %s\n", pfs::Cp932ToUtf8(e.name).c_str());
      continue;
    }
    // The limit counts bytes of the stored name, not characters, so a double-byte character uses
    // two. Exactly 32 bytes pass; 33 end the whole pack before anything is written.
    if (e.name.size() > static_cast<size_t>(tove_pack::kNameSize)) {
      std::fprintf(stderr, "tovepack: name longer than 32 bytes: %s\n", pfs::Cp932ToUtf8(e.name).c_str());
      return 1;
    }
    tove_pack::Member m;
    m.name = e.name;
    if (!ReadRaw(folder + "\\" + e.name, m.bytes)) {
      std::fprintf(stderr, "tovepack: cannot read %s\n", pfs::Cp932ToUtf8(e.name).c_str());
      return 1;
    }
    members.push_back(std::move(m));
  }
  Bytes archive;
  if (tove_pack::PackArchive(members, packed, archive) != 0) {
    std::fprintf(stderr, "tovepack: archive would exceed 4 GB\n");
    return 1;
  }
  if (CFile::WriteBuffer(ProgramPath(archiveArg), archive.data(), static_cast<DWORD>(archive.size())) != 0) {
    std::fprintf(stderr, "tovepack: cannot write %s\n", archiveArg.c_str());
    return 1;
  }
  return 0;
}

// Reads the whole archive and checks its table. Failures are reported here, so callers just return
// 1. The entries hold offsets into archive, so the caller must keep both together.
bool LoadTable(const std::string& archiveArg, Bytes& archive, int& kind, std::vector<tove_pack::Entry>& table) {
  if (!ReadRaw(ProgramPath(archiveArg), archive)) {
    std::fprintf(stderr, "tovepack: cannot read %s\n", archiveArg.c_str());
    return false;
  }
  switch (tove_pack::ParseTable(archive.data(), archive.size(), kind, table)) {
    case 0:
      return true;
    case 1:
      std::fprintf(stderr, "tovepack: %s is no archive\n", archiveArg.c_str());
      return false;
    case 2:
      std::fprintf(stderr, "tovepack: entry table runs past the end\n");
      return false;
    // The count follows the 8-byte magic, hence the read at offset 8. Two intact entries under a
    // count of 5 are reported as 5 against "the 2 entries".
    case 4:
      // The table ends at member bytes: the count alone is wrong.
      std::fprintf(stderr, "tovepack: the entry count (%lu) is larger than the %zu %s the table holds\n",
                   static_cast<unsigned long>(tove_pack::ReadLE32(archive.data() + 8)), table.size(),
                   table.size() == 1 ? "entry" : "entries");
      return false;
    // The message takes its name from table.back(), so it counts on ParseTable leaving the
    // offending entry last in the table.
    default:
      // Checked before anything is allocated: a lying size never costs
      // the memory it claims.
      std::fprintf(stderr, "tovepack: member %s lies outside the archive or claims more than it holds\n",
                   pfs::Cp932ToUtf8(table.back().name).c_str());
      return false;
  }
}

int List(const std::string& archiveArg) {
  Bytes archive;
  int kind;
  std::vector<tove_pack::Entry> table;
  if (!LoadTable(archiveArg, archive, kind, table)) return 1;
  std::printf("%s, %zu %s\n", kind == 2 ? "tovepkEx" : "tovepack", table.size(),
              table.size() == 1 ? "member" : "members");
  // Differing sizes are the only mark of a packed member, so a "tovepkEx" archive can list some
  // members as "stored".
  for (const auto& e : table) {
    std::printf("%-32s %10u %10u %s\n", pfs::Cp932ToUtf8(e.name).c_str(), e.size, e.stored,
                e.stored != e.size ? "packed" : "stored");
  }
  return 0;
}

int Extract(const std::string& archiveArg, const std::string& memberArg, const std::string& outArg) {
  Bytes archive;
  int kind;
  std::vector<tove_pack::Entry> table;
  if (!LoadTable(archiveArg, archive, kind, table)) return 1;
  // Table names are in code page 932, so the argument is converted before comparing. Both sides
  // are then lowered, which lets "pic.bmp" find "Pic.BMP"; the first match is taken.
  std::string want = pfs::NativeToCp932(memberArg);
  CFile::ToLowerSJIS(want);
  for (const auto& e : table) {
    std::string name = e.name;
    CFile::ToLowerSJIS(name);
    if (name != want) continue;
    Bytes out(archive.begin() + e.offset, archive.begin() + e.offset + e.stored);
    // With equal sizes the stored bytes already are the member. Otherwise the copy is replaced by
    // a buffer of the unpacked size for Decode to fill, and a failed decode returns before the
    // output file is touched.
    if (e.stored != e.size) {
      out.assign(e.size, 0);
      BYTE* p = out.data();
      auto codec = std::make_unique<CLZSS>();
      if (codec->Decode(&archive[e.offset], e.stored, &p, e.size, false) != 0) {
        std::fprintf(stderr, "tovepack: packed member is damaged\n");
        return 1;
      }
    }
    if (CFile::WriteBuffer(ProgramPath(outArg), out.data(), static_cast<DWORD>(out.size())) != 0) {
      std::fprintf(stderr, "tovepack: cannot write %s\n", outArg.c_str());
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "tovepack: no member %s\n", memberArg.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (tove_tools::AnswerHelpOrVersion(argc, argv, "tovepack", kHelp)) return 0;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const std::string cmd = args[0];
  if (cmd == "pack") {
    // "-x" counts only directly after "pack". The index at then points to the folder: "pack -x
    // etc" has three arguments and at = 2, so three or four are accepted, while "pack -x" alone
    // gets the usage text.
    bool packed = args.size() > 1 && args[1] == "-x";
    size_t at = packed ? 2 : 1;
    if (args.size() < at + 1 || args.size() > at + 2) return Usage();
    return Pack(packed, args[at], args.size() == at + 2 ? args[at + 1] : std::string());
  }
  if (cmd == "list" && args.size() == 2) return List(args[1]);
  if (cmd == "extract" && args.size() == 4) return Extract(args[1], args[2], args[3]);
  return Usage();
}
