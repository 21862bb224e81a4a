#include "platform/registry/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <optional>

#include "platform/shell/Cp932.h"
#include "platform/shell/Files.h"
#include "platform/shell/ShellFolders.h"

using tove_shell::SjisCharLen;

namespace {

std::mutex g_mutex;
std::string g_folder;

const char* const kRootNames[] = {"HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                  "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};

// Key path without leading and trailing backslashes.
std::string CleanKey(const std::string& key) {
  size_t b = 0;
  while (b < key.size() && key[b] == '\\') ++b;
  std::string k = key.substr(b);
  // Trailing backslashes, but only single-byte ones (a trail byte may be 0x5C).
  for (;;) {
    size_t last = std::string::npos;
    for (size_t i = 0; i < k.size(); i += SjisCharLen(k, i)) last = i;
    if (last != std::string::npos && SjisCharLen(k, last) == 1 && k[last] == '\\') {
      k.erase(last);
    } else {
      break;
    }
  }
  return k;
}

std::string Fold(const std::string& s) { return tove_shell::SjisUpper(s); }

// Is child below (or equal to, when orSelf) the folded key parent?
bool IsBelow(const std::string& child, const std::string& parent, bool orSelf) {
  if (child == parent) return orSelf;
  if (parent.empty()) return true;
  return child.size() > parent.size() && child.compare(0, parent.size(), parent) == 0 && child[parent.size()] == '\\';
}

// Splits a key path on its whole-character backslashes.
std::vector<std::string> Elements(const std::string& k) {
  std::vector<std::string> out;
  std::string cur;
  for (size_t i = 0; i < k.size();) {
    size_t n = SjisCharLen(k, i);
    if (n == 1 && k[i] == '\\') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.append(k, i, n);
    }
    i += n;
  }
  out.push_back(cur);
  return out;
}

std::string DefaultStoreFolder() { return tove_shell::NativePath(tove_shell::ConfigHome()) + "/tove/registry"; }

std::string StoreFile(RegRoot root) {
  return RegStoreFolder() + "/" + kRootNames[static_cast<int>(root)] + ".reg";
}

// The folder of the lock files: $XDG_RUNTIME_DIR, else a folder of the
// user's own in the temporary folder. Never the home: nothing of ours stays
// there once the game is gone.
std::string LockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st;
  if (runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) return runtime;
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/tove-" + std::to_string(::getuid());
  ::mkdir(folder.c_str(), 0700);
  // Only a folder that is ours and no one else's may hold our locks.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
    return {};
  return folder;
}

// The lock file of one root of one store folder (its path hashed in).
std::string LockFile(RegRoot root) {
  std::string folder = LockFolder();
  if (folder.empty()) return {};
  unsigned long long h = 1469598103934665603ull;
  for (char c : RegStoreFolder()) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char name[96];
  std::snprintf(name, sizeof name, "/tove-registry-%016llx-%s.lock", h, kRootNames[static_cast<int>(root)]);
  return folder + name;
}

void SweepStoreTemporaries(int heldRoot);

// The store of one root while a call works on it; the lock file keeps two
// processes from interleaving their rewrites. Its holder removes it on
// release; a process that locked a file removed meanwhile locks the new one.
class Store {
 public:
  // wait false: when another process holds the lock, the store is not
  // taken (Locked() says so).
  explicit Store(RegRoot root, bool wait = true) : root_(root) {
    lockPath_ = LockFile(root);
    for (int tries = 0; !lockPath_.empty() && tries < 100; ++tries) {
      lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (lockFd_ < 0) break;
      if (::flock(lockFd_, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0 && !wait) {
        ::close(lockFd_);
        lockFd_ = -1;
        return;
      }
      struct stat held, named;
      if (::fstat(lockFd_, &held) == 0 && ::stat(lockPath_.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
          held.st_dev == named.st_dev)
        break;
      ::close(lockFd_);
      lockFd_ = -1;
    }
    std::string text;
    if (tove_shell::ReadWholeFile(tove_shell::SjisPath(StoreFile(root)), text)) keys_ = RegParseStore(root, text);
  }
  ~Store() {
    if (lockFd_ >= 0) {
      ::unlink(lockPath_.c_str());
      ::flock(lockFd_, LOCK_UN);
      ::close(lockFd_);
    }
  }
  // Writes the store; a store without keys leaves no file (and no
  // temporary of a killed rewrite). The folder stays: whether it goes is
  // for the one who made it to say (the installer removes it when its
  // install made it).
  bool Save() {
    const std::string file = tove_shell::SjisPath(StoreFile(root_));
    if (keys_.empty()) {
      if (tove_shell::PathExists(file) && !tove_shell::DeleteFilePath(file)) return false;
      SweepStoreTemporaries(static_cast<int>(root_));
      return true;
    }
    tove_shell::ForceFolders(tove_shell::SjisPath(RegStoreFolder()));
    return tove_shell::WriteFileReplacing(file, RegFormatStore(root_, keys_));
  }
  bool Locked() const { return lockFd_ >= 0; }
  RegKeyData* Find(const std::string& key) {
    std::string f = Fold(CleanKey(key));
    if (f.empty()) return nullptr;
    for (RegKeyData& k : keys_)
      if (Fold(k.path) == f) return &k;
    return nullptr;
  }
  bool Exists(const std::string& key) {
    std::string f = Fold(CleanKey(key));
    if (f.empty()) return true;  // the root itself
    for (RegKeyData& k : keys_)
      if (IsBelow(Fold(k.path), f, true)) return true;
    return false;
  }
  RegKeyData& Create(const std::string& key) {
    if (RegKeyData* k = Find(key)) return *k;
    keys_.push_back(RegKeyData{CleanKey(key), {}});
    return keys_.back();
  }
  std::vector<RegKeyData>& keys() { return keys_; }

 private:
  RegRoot root_;
  std::string lockPath_;
  int lockFd_ = -1;
  std::vector<RegKeyData> keys_;
};

// Removes the temporaries that killed rewrites left of each root no one is
// rewriting now (the caller holds heldRoot's lock; the others are tried
// without waiting, and a busy root's are left alone).
void SweepStoreTemporaries(int heldRoot) {
  const std::string native = tove_shell::SjisPath(RegStoreFolder());
  if (!tove_shell::FolderExists(native)) return;
  for (int r = 0; r < static_cast<int>(std::size(kRootNames)); ++r) {
    std::optional<Store> other;
    if (r != heldRoot) {
      other.emplace(static_cast<RegRoot>(r), false);
      if (!other->Locked()) continue;
    }
    const std::string prefix = std::string(".") + kRootNames[r] + ".reg";
    for (const tove_shell::FolderEntry& e : tove_shell::ListFolder(native))
      if (!e.isFolder && !e.link && tove_shell::IsTemporaryName(e.name) &&
          e.name.size() == prefix.size() + std::char_traits<char>::length(tove_shell::kTemporaryMark) + 6 &&
          e.name.compare(0, prefix.size(), prefix) == 0)
        tove_shell::DeleteFilePath(native + "/" + e.name);
  }
}

RegRoot Checked(RegRoot r) {
  int n = static_cast<int>(r);
  return (n >= 0 && n <= 4) ? r : RegRoot::CurrentUser;
}

// --- the text form ------------------------------------------------------

std::string Hex2(unsigned v) {
  static const char d[] = "0123456789abcdef";
  return {d[(v >> 4) & 15], d[v & 15]};
}

// Quoted texts escape every '"' and '\\' byte, trail bytes of double-byte
// characters included: byte-wise escaping reads back the same bytes
// whatever the text holds (a stray lead byte before the closing quote
// would otherwise swallow it).
std::string QuoteString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool NeedsHexString(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20) return true;
  return false;
}

std::string FormatValue(const RegValue& v) {
  std::string out;
  switch (v.type) {
    case RegType::String:
      if (!NeedsHexString(v.text)) return QuoteString(v.text);
      out = "hex(1):";
      for (size_t i = 0; i < v.text.size(); ++i) out += (i ? "," : "") + Hex2(static_cast<unsigned char>(v.text[i]));
      return out;
    case RegType::Dword: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "dword:%08x", v.dword);
      return buf;
    }
    case RegType::Binary:
      out = "hex:";
      for (size_t i = 0; i < v.bytes.size(); ++i) out += (i ? "," : "") + Hex2(v.bytes[i]);
      return out;
  }
  return out;
}

// Reads a quoted text at s[at] (which is '"'); at moves past the closing quote.
bool ParseQuoted(const std::string& s, size_t& at, std::string& out) {
  if (at >= s.size() || s[at] != '"') return false;
  ++at;
  out.clear();
  while (at < s.size()) {
    char c = s[at++];
    if (c == '"') return true;
    if (c == '\\' && at < s.size()) c = s[at++];
    out += c;
  }
  return false;
}

bool ParseHexBytes(const std::string& s, std::vector<std::uint8_t>& out) {
  out.clear();
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == ',')) ++i;
    if (i >= s.size()) break;
    unsigned v = 0;
    int digits = 0;
    while (i < s.size() && digits < 2 && std::isxdigit(static_cast<unsigned char>(s[i]))) {
      char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
      v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
      ++i;
      ++digits;
    }
    if (digits == 0) return false;
    out.push_back(static_cast<std::uint8_t>(v));
  }
  return true;
}

bool ParseValue(const std::string& s, RegValue& v) {
  if (!s.empty() && s[0] == '"') {
    size_t at = 0;
    std::string t;
    if (!ParseQuoted(s, at, t)) return false;
    v = RegValue::String(t);
    return true;
  }
  if (s.compare(0, 6, "dword:") == 0) {
    if (s.size() != 14) return false;
    std::uint32_t d = 0;
    for (size_t i = 6; i < 14; ++i) {
      unsigned char c = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(s[i])));
      if (!std::isxdigit(c)) return false;
      d = d * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    v = RegValue::Dword(d);
    return true;
  }
  std::vector<std::uint8_t> b;
  if (s.compare(0, 4, "hex:") == 0 && ParseHexBytes(s.substr(4), b)) {
    v = RegValue::Binary(b);
    return true;
  }
  if (s.compare(0, 7, "hex(1):") == 0 && ParseHexBytes(s.substr(7), b)) {
    v = RegValue::String(std::string(b.begin(), b.end()));
    return true;
  }
  return false;
}

}  // namespace

void RegSetStoreFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_folder = folder;
}

std::string RegStoreFolder() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_folder.empty()) return g_folder;
  }
  const char* env = std::getenv("TOVE_REGISTRY_DIR");
  if (env && env[0]) return env;
  return DefaultStoreFolder();
}

void RegSweepStoreFolder() { SweepStoreTemporaries(-1); }

const char* RegRootName(RegRoot root) { return kRootNames[static_cast<int>(Checked(root))]; }

std::string RegFormatStore(RegRoot root, const std::vector<RegKeyData>& keys) {
  std::string t = "REGEDIT4\r\n\r\n";
  std::vector<const RegKeyData*> sorted;
  for (const RegKeyData& k : keys) sorted.push_back(&k);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const RegKeyData* a, const RegKeyData* b) { return Fold(a->path) < Fold(b->path); });
  for (const RegKeyData* k : sorted) {
    t += "[" + std::string(RegRootName(root)) + "\\" + k->path + "]\r\n";
    for (const auto& [name, value] : k->values)
      t += (name.empty() ? std::string("@") : QuoteString(name)) + "=" + FormatValue(value) + "\r\n";
    t += "\r\n";
  }
  return t;
}

std::vector<RegKeyData> RegParseStore(RegRoot root, const std::string& text) {
  std::vector<RegKeyData> keys;
  std::string prefix = std::string(RegRootName(root)) + "\\";
  RegKeyData* cur = nullptr;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    if (line[0] == '[' && line.back() == ']') {
      std::string path = line.substr(1, line.size() - 2);
      cur = nullptr;
      if (path.size() > prefix.size() && Fold(path.substr(0, prefix.size())) == Fold(prefix)) {
        std::string k = CleanKey(path.substr(prefix.size()));
        if (k.empty()) continue;
        for (RegKeyData& e : keys)
          if (Fold(e.path) == Fold(k)) cur = &e;
        if (!cur) {
          keys.push_back(RegKeyData{k, {}});
          cur = &keys.back();
        }
      }
      continue;
    }
    if (!cur) continue;
    std::string name;
    size_t p = 0;
    if (line[0] == '@') {
      p = 1;
    } else if (!ParseQuoted(line, p, name)) {
      continue;
    }
    if (p >= line.size() || line[p] != '=') continue;
    RegValue v;
    if (!ParseValue(line.substr(p + 1), v)) continue;
    bool replaced = false;
    for (auto& nv : cur->values)
      if (Fold(nv.first) == Fold(name)) {
        nv.second = v;
        replaced = true;
      }
    if (!replaced) cur->values.emplace_back(name, v);
  }
  return keys;
}

bool RegKeyExists(RegRoot root, const std::string& key) {
  Store s(Checked(root));
  return s.Exists(key);
}

bool RegCreateKey(RegRoot root, const std::string& key) {
  if (CleanKey(key).empty()) return true;
  Store s(Checked(root));
  if (s.Exists(key)) return true;
  s.Create(key);
  return s.Save();
}

bool RegQueryValue(RegRoot root, const std::string& key, const std::string& name, RegValue& out) {
  Store s(Checked(root));
  RegKeyData* k = s.Find(key);
  if (!k) return false;
  for (auto& [n, v] : k->values)
    if (Fold(n) == Fold(name)) {
      out = v;
      return true;
    }
  return false;
}

bool RegSetValue(RegRoot root, const std::string& key, const std::string& name, const RegValue& value) {
  // Values directly under a root are not kept (the root is no key of ours).
  if (CleanKey(key).empty()) return false;
  Store s(Checked(root));
  RegKeyData& k = s.Create(key);
  bool found = false;
  for (auto& [n, v] : k.values)
    if (Fold(n) == Fold(name)) {
      v = value;
      found = true;
    }
  if (!found) k.values.emplace_back(name, value);
  return s.Save();
}

bool RegDeleteValue(RegRoot root, const std::string& key, const std::string& name) {
  Store s(Checked(root));
  RegKeyData* k = s.Find(key);
  if (!k) return false;
  auto it = std::find_if(k->values.begin(), k->values.end(),
                         [&](const auto& nv) { return Fold(nv.first) == Fold(name); });
  if (it == k->values.end()) return false;
  k->values.erase(it);
  return s.Save();
}

bool RegDeleteTree(RegRoot root, const std::string& key) {
  std::string f = Fold(CleanKey(key));
  if (f.empty()) return false;  // never a whole root
  Store s(Checked(root));
  auto& keys = s.keys();
  size_t before = keys.size();
  keys.erase(std::remove_if(keys.begin(), keys.end(), [&](const RegKeyData& k) { return IsBelow(Fold(k.path), f, true); }),
             keys.end());
  if (keys.size() == before) return false;
  // Parents of the deleted key that have no values of their own would
  // vanish with it in a file that only lists keys; keep them listed.
  std::vector<std::string> el = Elements(CleanKey(key));
  std::string parent;
  for (size_t i = 0; i + 1 < el.size(); ++i) parent += (i ? "\\" : "") + el[i];
  if (!parent.empty() && !s.Exists(parent)) s.Create(parent);
  return s.Save();
}

bool RegDeleteEmptyKeys(RegRoot root, const std::string& key) {
  Store s(Checked(root));
  auto& keys = s.keys();
  std::vector<std::string> el = Elements(CleanKey(key));
  bool deleted = false;
  for (std::size_t n = el.size(); n > 0 && !el[0].empty(); --n) {
    std::string path;
    for (std::size_t i = 0; i < n; ++i) path += (i ? "\\" : "") + el[i];
    const std::string f = Fold(path);
    bool empty = true, present = false;
    for (const RegKeyData& k : keys) {
      const std::string fk = Fold(k.path);
      if (fk == f) {
        present = true;
        empty = empty && k.values.empty();
      } else if (IsBelow(fk, f, false)) {
        empty = false;
      }
    }
    if (!empty) break;
    if (present) {
      keys.erase(std::remove_if(keys.begin(), keys.end(), [&](const RegKeyData& k) { return Fold(k.path) == f; }),
                 keys.end());
      deleted = true;
    }
  }
  return deleted ? s.Save() : false;
}

std::vector<std::string> RegValueNames(RegRoot root, const std::string& key) {
  std::vector<std::string> out;
  Store s(Checked(root));
  if (RegKeyData* k = s.Find(key))
    for (auto& nv : k->values) out.push_back(nv.first);
  return out;
}

std::vector<std::string> RegSubKeyNames(RegRoot root, const std::string& key) {
  std::vector<std::string> out;
  std::vector<std::string> folded;
  std::string f = Fold(CleanKey(key));
  Store s(Checked(root));
  for (RegKeyData& k : s.keys()) {
    std::string fk = Fold(k.path);
    if (!IsBelow(fk, f, false)) continue;
    std::string rest = k.path.substr(f.empty() ? 0 : f.size() + 1);
    std::string first = Elements(rest).front();
    if (std::find(folded.begin(), folded.end(), Fold(first)) == folded.end()) {
      folded.push_back(Fold(first));
      out.push_back(first);
    }
  }
  return out;
}
