/*
 * Maps the program's CP932 paths, with backslashes and drive letters, to Linux names and does the
 * file and folder work on them. Operations given a program path pass it through ToNativePath,
 * which also finds the real case on disk, and make their system calls on the result. Names going
 * back to the program pass through FromNativePath, or through NativeToCp932 for bare entry names.
 * OpenRegularFile and OpenRegularStream take names that are already native. Relative paths depend
 * on the working directory of the whole process, which SetCurrentDirectory changes.
 */
#include "platform/fs/Path.h"

#include "platform/fs/Codepage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform::fs {
namespace {

bool Exists(const std::string& native) {
  struct stat st;
  // lstat does not follow links, so a dangling link counts as existing and keeps its spelling in
  // ResolveCase.
  return ::lstat(native.c_str(), &st) == 0;
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringAsciiCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// Calls `each` with the name of every entry of a folder ("." and ".."
// included); false when the folder cannot be read. The entries are read
// straight into a buffer on the stack: opendir would take 32 KB of heap for
// every folder, and a missing file's case-blind lookup reads a folder each
// time.
template <typename Each>
bool ForEachEntry(const char* folder, Each each) {
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Aligned because the records in it are read in place as dirent64. Each batch overwrites the one
  // before, so a name is valid only during its callback.
  alignas(dirent64) char buffer[4096];
  bool ok = true;
  for (;;) {
    const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
    if (got <= 0) {
      // Zero is the end of the folder and a negative value an error; entries already passed to the
      // callback are not taken back.
      ok = got == 0;
      break;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
      each(static_cast<const char*>(e->d_name));
      at += e->d_reclen;
    }
  }
  ::close(fd);
  return ok;
}

// Finds a component of `folder` whose name equals `part` without regard to
// ASCII case. The first match in sorted order wins, so the result does not
// depend on the directory's listing order.
bool FindFolded(const std::string& folder, const std::string& part, std::string& found) {
  bool any = false;
  ForEachEntry(folder.empty() ? "." : folder.c_str(), [&](const char* name) {
    if (SameIgnoringAsciiCase(part, name)) {
      // Reading goes on after a match to keep the smallest name by byte value: of "Readme" and
      // "README" the second wins, as 'E' sorts before 'e'.
      if (!any || found > name) found = name;
      any = true;
    }
  });
  return any;
}

// Resolves each component of a native path; stops at the first one that
// exists in no case and keeps the rest as given.
std::string ResolveCase(const std::string& native) {
  if (native.empty() || Exists(native)) return native;
  std::string done;
  size_t pos = 0;
  if (native[0] == '/') {
    done = "/";
    pos = 1;
  }
  // At the top of each pass done is empty or ends in '/'. With /data/X.TXT on disk, "/Data/x.txt"
  // starts with done "/"; "Data" folds to "data", done becomes "/data/", and "x.txt" folds to
  // "X.TXT". A trailing slash gives one last pass with an empty part, so it is kept.
  while (pos <= native.size()) {
    size_t slash = native.find('/', pos);
    std::string part = native.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    std::string rest = slash == std::string::npos ? std::string() : native.substr(slash);
    if (!part.empty() && part != "." && part != "..") {
      std::string candidate = done + part;
      if (!Exists(candidate)) {
        std::string found;
        std::string folder = done.empty() ? std::string(".") : done;
        // This serves names yet to be created: the folders that exist get their real case and the
        // new part stays as typed.
        if (!FindFolded(folder, part, found)) return done + native.substr(pos);
        candidate = done + found;
      }
      done = candidate;
    } else {
      done += part;
    }
    if (slash == std::string::npos) break;
    done += '/';
    pos = slash + 1;
  }
  return done;
}

bool IsReadingMode(const char* mode) { return mode && mode[0] == 'r'; }

}  // namespace

bool EndsWithSeparator(std::string_view path) {
  std::size_t last = std::string_view::npos;
  // A second byte can equal a separator: 0x83 0x5C is one character, so testing the final byte
  // alone would be wrong. An empty path leaves last at npos and gives false.
  for (std::size_t i = 0; i < path.size(); i += CharLength(path, i)) last = i;
  return last != std::string_view::npos && CharLength(path, last) == 1 && (path[last] == '\\' || path[last] == '/');
}

std::string ToNativePath(const std::string& path, bool resolveCase) {
  // Separators are mapped on the program's characters before converting: a
  // second byte 0x5C stays part of its character, also of a pair CP932
  // leaves unassigned (whose raw bytes go into the Linux name).
  std::string program = path;
  for (std::size_t i = 0; i < program.size(); i += CharLength(program, i)) {
    // A backslash that is part of a Linux name arrives as the name escape 0x85 0xC0; the walk
    // steps over that pair, and Cp932ToUtf8 turns it back into its byte.
    if (program[i] == '\\') program[i] = '/';
  }
  std::string native = Cp932ToUtf8(program);
  // Whatever the drive letter, the rest starts at the root: "C:\DATA\a" becomes "/DATA/a", "C:a"
  // becomes "/a" and "C:" becomes "/".
  if (native.size() >= 2 && native[1] == ':' &&
      ((native[0] >= 'A' && native[0] <= 'Z') || (native[0] >= 'a' && native[0] <= 'z'))) {
    native.erase(0, 2);
    if (native.empty() || native[0] != '/') native.insert(native.begin(), '/');
  }
  // Runs of separators mean one, as on Windows.
  native.erase(std::unique(native.begin(), native.end(),
                           [](char a, char b) { return a == '/' && b == '/'; }),
               native.end());
  return resolveCase ? ResolveCase(native) : native;
}

std::string FromNativePath(const std::string& native) {
  // Every byte of the name comes back as it went (NativeToCp932); the
  // separators are then found on the program's characters.
  std::string p = NativeToCp932(native);
  for (std::size_t i = 0; i < p.size(); i += CharLength(p, i)) {
    if (p[i] == '/') p[i] = '\\';
  }
  // Only an absolute path gets the drive; a relative one stays relative.
  if (!p.empty() && p[0] == '\\') p.insert(0, kRootDrive);
  return p;
}

std::string CurrentDirectory() {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return std::string();
  std::string p = FromNativePath(buf);
  if (p.size() > 3 && EndsWithSeparator(p)) p.pop_back();
  return p;
}

bool SetCurrentDirectory(const std::string& path) {
  std::string native = ToNativePath(path, true);
  return !native.empty() && ::chdir(native.c_str()) == 0;
}

int OpenRegularFile(const std::string& native, bool readWrite, std::string* why) {
  auto fail = [why](int err, const char* reason) {
    if (why != nullptr) *why = reason != nullptr ? reason : std::strerror(err);
    // Set last, because making the text may itself change errno. For the same reason the callers
    // below save errno before close.
    errno = err;
    return -1;
  };
  if (native.empty()) return fail(ENOENT, nullptr);
  // O_NONBLOCK: opening a pipe for reading would otherwise wait for a
  // writer, and a device may wait for ever.
  const int fd = ::open(native.c_str(), (readWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(errno, nullptr);
  struct stat st;
  // The type is asked of the open descriptor, not of the name, so it holds for the very file
  // opened even if the name is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return fail(err, nullptr);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, kNotRegularFileReason);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int err = errno;
    ::close(fd);
    return fail(err, nullptr);
  }
  return fd;
}

std::FILE* OpenRegularStream(const std::string& native, bool readWrite, std::string* why) {
  const int fd = OpenRegularFile(native, readWrite, why);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, readWrite ? "r+b" : "rb");
  // On success the stream owns the descriptor and fclose closes it; on failure it still has to be
  // closed here.
  if (f == nullptr) {
    const int err = errno;
    ::close(fd);
    if (why != nullptr) *why = std::strerror(err);
    errno = err;
  }
  return f;
}

std::FILE* OpenFile(const std::string& path, const char* mode, std::string* why) {
  std::string native = ToNativePath(path, true);
  if (native.empty()) {
    if (why != nullptr) *why = std::strerror(ENOENT);
    errno = ENOENT;
    return nullptr;
  }
  // Reading modes never create a file, and a '+' asks for writing too. Other modes go to fopen,
  // which may create one; as the case is resolved first, writing "DATA.TXT" beside an existing
  // "data.txt" reuses that file.
  if (IsReadingMode(mode)) return OpenRegularStream(native, std::strchr(mode, '+') != nullptr, why);
  std::FILE* f = std::fopen(native.c_str(), mode);
  if (f == nullptr && why != nullptr) *why = std::strerror(errno);
  return f;
}

// Reads at most limit bytes. A longer file still gives true with only its beginning: with a limit
// of 100000, reads ask for at most 65536 bytes and then for no more than what is left. After a
// failure bytes is empty, even if part had been read.
bool ReadFileBytes(const std::string& path, std::size_t limit, std::string& bytes, std::string* why) {
  bytes.clear();
  const int fd = OpenRegularFile(ToNativePath(path, true), false, why);
  if (fd < 0) return false;
  char buffer[65536];
  while (bytes.size() < limit) {
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit - bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int err = errno;
      ::close(fd);
      bytes.clear();
      if (why != nullptr) *why = std::strerror(err);
      errno = err;
      return false;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return true;
}

bool FileExists(const std::string& path) {
  std::string native = ToNativePath(path, true);
  struct stat st;
  // stat follows links, so a link to a readable regular file counts, while a folder, pipe or
  // device does not.
  return !native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(native.c_str(), R_OK) == 0;
}

bool IsSpecialFile(const std::string& path) {
  std::string native = ToNativePath(path, true);
  struct stat st;
  if (native.empty() || ::stat(native.c_str(), &st) != 0) return false;
  return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool FileModifiedTime(const std::string& path, std::int64_t& seconds) {
  std::string native = ToNativePath(path, true);
  struct stat st;
  if (native.empty() || ::stat(native.c_str(), &st) != 0) return false;
  seconds = static_cast<std::int64_t>(st.st_mtime);
  return true;
}

bool FolderExists(const std::string& path) {
  std::string native = ToNativePath(path, true);
  struct stat st;
  return !native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(const std::string& path) {
  std::string native = ToNativePath(path, true);
  // unlink removes a link itself, not the file it points to.
  return !native.empty() && ::unlink(native.c_str()) == 0;
}

bool MakeFolders(const std::string& path) {
  const std::string native = ToNativePath(path, true);
  if (native.empty()) return false;
  // Makes the folders from the top down: "/a/b/c" gives "/a", "/a/b" and then, when no slash is
  // left, the whole path. The search starts at 1 to skip the root slash, and EEXIST lets folders
  // already there pass. Those made before a failure remain.
  for (std::size_t slash = native.find('/', 1);; slash = native.find('/', slash + 1)) {
    const std::string folder = native.substr(0, slash);
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

bool RemoveFolder(const std::string& path) {
  const std::string native = ToNativePath(path, true);
  return !native.empty() && ::rmdir(native.c_str()) == 0;
}

bool ListFolder(const std::string& path, std::vector<FolderEntry>& out) {
  out.clear();
  std::string native = ToNativePath(path, true);
  if (native.empty()) native = ".";
  const bool read = ForEachEntry(native.c_str(), [&](const char* name) {
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return;
    FolderEntry fe;
    // A bare name has no separators, so a backslash in it must become an escape; FromNativePath
    // would also turn slashes into separators.
    fe.name = NativeToCp932(name);
    struct stat st;
    std::string full = native + (native.back() == '/' ? "" : "/") + name;
    // An entry whose target cannot be read, such as a dangling link, is still listed, with these
    // fields as FolderEntry sets them up.
    if (::stat(full.c_str(), &st) == 0) {
      fe.folder = S_ISDIR(st.st_mode);
      fe.plain = S_ISREG(st.st_mode);
      fe.device = static_cast<std::uint64_t>(st.st_dev);
      fe.inode = static_cast<std::uint64_t>(st.st_ino);
    }
    out.push_back(std::move(fe));
  });
  if (!read) return false;
  std::sort(out.begin(), out.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

// Two paths to one folder, through a link for example, give the same device and inode pair, the
// same values ListFolder reports. Both outputs are written only on success.
bool FolderIdentity(const std::string& path, std::uint64_t& device, std::uint64_t& inode) {
  std::string native = ToNativePath(path, true);
  if (native.empty()) native = ".";
  struct stat st;
  if (::stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  device = static_cast<std::uint64_t>(st.st_dev);
  inode = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

std::string TemporaryFolder() {
  const char* t = std::getenv("TMPDIR");
  std::string native = (t && *t) ? t : "/tmp";
  if (native.back() != '/') native += '/';
  return FromNativePath(native);
}

bool MakeTemporaryFile(const std::string& prefix, std::string& name) {
  const char* t = std::getenv("TMPDIR");
  std::string folder = (t && *t) ? t : "/tmp";
  if (folder.back() != '/') folder += '/';
  std::string templ = folder + Cp932ToUtf8(prefix) + "XXXXXX.tmp";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  // The 4 is the length of ".tmp", which must follow the six X's that mkstemps replaces in place.
  // The file is created empty and stays after the close, so removing it is up to the caller.
  int fd = ::mkstemps(buf.data(), 4);
  if (fd < 0) return false;
  ::close(fd);
  name = FromNativePath(buf.data());
  return true;
}

bool MakeTemporaryFolder(const std::string& prefix, std::string& name) {
  const char* t = std::getenv("TMPDIR");
  std::string folder = (t && *t) ? t : "/tmp";
  if (folder.back() != '/') folder += '/';
  std::string templ = folder + Cp932ToUtf8(prefix) + "XXXXXX";
  // mkdtemp writes the chosen name into templ itself, so the conversion below must come after it.
  if (::mkdtemp(templ.data()) == nullptr) return false;
  name = FromNativePath(templ);
  return true;
}

}  // namespace platform::fs
