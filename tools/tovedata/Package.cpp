// Packaging, the last step of the data folder: the definitions folder is
// shipped as the archive that stands for it, and the class file inside it
// carries the scrambling tag, so that an ordinary start of the game reads
// through both paths of CFile (archive fallback, descrambling).
//
// data/define suits this: every reader of it (the rules readers, the item
// shop) reads whole files through CFile, and none of them lists the folder.
// Pictures and sounds stay plain: streamed music opens its files by name.

#include <string>
#include <vector>

#include "platform/fs/Codepage.h"
#include "platform/fs/Path.h"
#include "toveSDK/frame/File.h"
#include "tools/tovedata/Generator.h"

namespace tove_data {

namespace package {

constexpr char kPackedFolder[] = "data/define";
constexpr char kArchive[] = "data/define.dat";
constexpr char kScrambledMember[] = "class.txt";

// "TPK1" and the scrambled bytes, as the game's reader expects them.
std::vector<std::uint8_t> Scrambled(std::vector<std::uint8_t> plain) {
  tove_pack::Scramble(plain.data(), plain.size());
  plain.insert(plain.begin(), tove_pack::kScrambleTag, tove_pack::kScrambleTag + 4);
  return plain;
}

}  // namespace package

TOVE_DATA_MAKER(MakePackage, 900) {
  namespace pfs = platform::fs;
  const std::string folder = package::kPackedFolder;
  const std::string nativeFolder = out.NativePath(folder);
  std::vector<pfs::FolderEntry> entries;
  if (!pfs::ListFolder(pfs::FromNativePath(nativeFolder), entries) || entries.empty()) {
    out.Fail("%s is missing or empty: nothing to pack", nativeFolder.c_str());
    return;
  }
  // Members in name order (the listing's byte order), so the archive is the
  // same on every run.
  std::vector<tove_pack::Member> members;
  bool scrambled = false;
  for (const pfs::FolderEntry& entry : entries) {
    if (entry.folder) {
      // Archives do not nest: a sub-folder would be lost with its folder.
      out.Fail("%s/%s is a folder; an archive cannot hold it", nativeFolder.c_str(),
               pfs::Cp932ToUtf8(entry.name).c_str());
      return;
    }
    tove_pack::Member member;
    member.name = entry.name;
    if (!out.ReadOutput(folder + "/" + entry.name, member.bytes)) {
      out.Fail("cannot read back %s/%s", nativeFolder.c_str(), pfs::Cp932ToUtf8(entry.name).c_str());
      return;
    }
    if (entry.name == package::kScrambledMember) {
      member.bytes = package::Scrambled(std::move(member.bytes));
      scrambled = true;
    }
    members.push_back(std::move(member));
  }
  if (!scrambled) {
    out.Fail("%s/%s is missing: no file would carry the scrambling tag", nativeFolder.c_str(),
             package::kScrambledMember);
    return;
  }
  std::vector<BYTE> archive;
  if (const int rc = tove_pack::PackArchive(members, true, archive)) {
    out.Fail("cannot pack %s (%s)", nativeFolder.c_str(), rc == 1 ? "a name longer than 32 bytes" : "too large");
    return;
  }
  if (!out.Write(package::kArchive, archive)) return;
  // The archive stands for the folder only while the folder is absent.
  for (const tove_pack::Member& member : members) out.RemoveOutput(folder + "/" + member.name);
  if (!pfs::RemoveFolder(pfs::FromNativePath(nativeFolder))) out.Fail("cannot remove %s after packing it", nativeFolder.c_str());
}

}  // namespace tove_data
