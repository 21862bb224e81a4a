// Walking a folder tree for files that match a wildcard pattern, seeing the
// data the way CFile reads it: an archive standing for a folder gives its
// members as files of that folder, unless a plain file of the same path
// exists. Depth first; a sub-folder's files come where it is listed, an
// archive's members where the archive is listed. Folders sort by name bytes.
//
// A walk enters every folder once, however many links lead to it (a link
// back to a folder above would otherwise make it endless), goes at most
// kMaxFolderDepth levels down, and ends at once (as if the tree were over)
// when the program has been asked to terminate.
#pragma once

#include "platform/core/wintypes.h"
#include "platform/fs/Path.h"
#include "toveSDK/frame/File.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CDir {
 public:
  static constexpr int kMaxFolderDepth = 64;

  CDir();
  virtual ~CDir();
  CDir(const CDir&) = delete;
  CDir& operator=(const CDir&) = delete;

  // Ends a running walk and sets the pattern ("*.*" at first).
  void SetPattern(const std::string& pattern);
  // Sets the folder to walk; one trailing '\' or '/' is removed. Does not
  // end a running walk. The folder must not be empty.
  void SetFolder(const std::string& folder);
  // Whether the walk goes down into sub-folders (at first it does). A look
  // for one file of a folder stays in it: walked down, a folder near the
  // root would be a walk of the whole file system.
  void SetSubFolders(bool walk) { m_subFolders = walk; }
  // 0 and the next path (folder\name, or the archive's folder\name\member),
  // or 1 when the walk is over; the next call then starts again.
  int FindNext(std::string& path);
  void Close();
  // The path names a readable file.
  static bool FileExists(const std::string& path);

 private:
  void CloseArchive();

  // The folders (device, inode) a walk has entered, shared by its chain.
  using EnteredFolders = std::set<std::pair<std::uint64_t, std::uint64_t>>;

  std::string m_pattern = "*.*";
  std::string m_folder;
  bool m_searching = false;
  bool m_subFolders = true;
  std::vector<platform::fs::FolderEntry> m_entries;
  size_t m_next = 0;
  std::unique_ptr<CDir> m_child;
  std::FILE* m_archive = nullptr;
  tove_pack::TableScan m_scan;  // of the open archive
  std::string m_archivePrefix;
  std::shared_ptr<EnteredFolders> m_entered;  // set while walking
  int m_depth = 0;                           // levels below the walked folder
};

// '*' in either string matches any run of the other (also empty), '?' any
// one byte (never the end); other bytes compare without regard to ASCII
// case. Byte-wise: it does not know two-byte characters.
bool WildcardMatch(const char* text, const char* pattern);
inline bool WildcardMatch(const std::string& text, const std::string& pattern) {
  return WildcardMatch(text.c_str(), pattern.c_str());
}
