#include "toveSDK/frame/FolderWalk.h"

#include "platform/core/Process.h"
#include "toveSDK/frame/File.h"

#include <cstring>

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The rest after a '*' of one string against every suffix of the other,
// the shortest run first, including the empty suffix at its end.
bool MatchStar(const char* other, const char* rest, bool otherIsText) {
  for (const char* s = other;; ++s) {
    if (otherIsText ? WildcardMatch(s, rest) : WildcardMatch(rest, s)) return true;
    if (*s == '\0') return false;
  }
}

}  // namespace

bool WildcardMatch(const char* text, const char* pattern) {
  for (;;) {
    if (*pattern == '*') return MatchStar(text, pattern + 1, true);
    if (*text == '*') return MatchStar(pattern, text + 1, false);
    if (*text == '\0' && *pattern == '\0') return true;
    if (*text == '\0' || *pattern == '\0') return false;
    if (*text != '?' && *pattern != '?' && Upper(*text) != Upper(*pattern)) return false;
    ++text;
    ++pattern;
  }
}

CDir::CDir() = default;

CDir::~CDir() { Close(); }

void CDir::SetPattern(const std::string& pattern) {
  Close();
  m_pattern = pattern;
}

void CDir::SetFolder(const std::string& folder) {
  m_folder = folder;
  if (!m_folder.empty() && (m_folder.back() == '\\' || m_folder.back() == '/')) {
    // A trailing 0x5C that is the second byte of a character stays.
    if (CFile::GetFileName(m_folder).empty()) m_folder.pop_back();
  }
}

void CDir::CloseArchive() {
  if (m_archive) std::fclose(m_archive);
  m_archive = nullptr;
  m_scan = tove_pack::TableScan();
}

void CDir::Close() {
  m_searching = false;
  m_entries.clear();
  m_next = 0;
  CloseArchive();
  m_child.reset();
  m_entered.reset();
}

bool CDir::FileExists(const std::string& path) { return platform::fs::FileExists(path); }

int CDir::FindNext(std::string& path) {
  for (;;) {
    if (TerminationRequested()) {
      Close();
      return 1;
    }
    if (m_child) {
      if (m_child->FindNext(path) == 0) return 0;
      m_child.reset();
    }
    if (m_archive) {
      // The entries as CFile reads them: in file order, up to the cut.
      const size_t size = m_scan.EntrySize();
      BYTE raw[tove_pack::kEntrySizePacked];
      bool failed = false;
      while (m_scan.More()) {
        if (std::fread(raw, 1, size, m_archive) != size) {
          failed = true;
          break;
        }
        tove_pack::Entry e = m_scan.Take(raw);
        if (!WildcardMatch(e.name, m_pattern)) continue;
        std::string candidate = m_archivePrefix + e.name;
        if (!FileExists(candidate)) {
          path = candidate;
          return 0;
        }
      }
      CloseArchive();
      if (failed) continue;
    }
    if (!m_searching) {
      if (m_folder.empty() || !platform::fs::ListFolder(m_folder, m_entries)) {
        Close();
        return 1;
      }
      if (!m_entered) {
        // The walk's own folder is entered first: a link below that leads
        // back to it is not followed.
        m_entered = std::make_shared<EnteredFolders>();
        std::uint64_t device = 0, inode = 0;
        if (platform::fs::FolderIdentity(m_folder, device, inode)) m_entered->insert({device, inode});
      }
      m_searching = true;
      m_next = 0;
    }
    if (m_next >= m_entries.size()) {
      Close();
      return 1;
    }
    const platform::fs::FolderEntry entry = m_entries[m_next++];
    if (entry.name == "." || entry.name == "..") continue;
    const std::string full = m_folder + "\\" + entry.name;
    if (entry.folder) {
      if (!m_subFolders) continue;
      // Each folder once (links may lead to one from many places, or back
      // up the tree), and no deeper than the bound.
      if (m_depth + 1 > kMaxFolderDepth || !m_entered->insert({entry.device, entry.inode}).second) continue;
      m_child = std::make_unique<CDir>();
      m_child->SetPattern(m_pattern);
      m_child->SetFolder(full);
      m_child->m_entered = m_entered;
      m_child->m_depth = m_depth + 1;
      continue;
    }
    // Only a regular file is opened to look for an archive: opening a pipe
    // would wait for a writer.
    if (entry.plain && WildcardMatch(entry.name, "*.dat")) {
      std::FILE* f = platform::fs::OpenFile(full, "rb");
      if (f) {
        BYTE header[tove_pack::kHeaderSize];
        const long long size = tove_pack::FileSizeOf(f);
        if (size >= tove_pack::kHeaderSize && std::fread(header, 1, sizeof header, f) == sizeof header) {
          m_scan = tove_pack::TableScan(header, static_cast<unsigned long long>(size));
          if (m_scan.Kind() != 0) {
            m_archive = f;
            m_archivePrefix = full.substr(0, full.rfind('.')) + "\\";
            continue;
          }
        }
        std::fclose(f);
      }
    }
    if (WildcardMatch(entry.name, m_pattern)) {
      path = full;
      return 0;
    }
  }
}
