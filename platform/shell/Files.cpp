/*
 * Does the installer's file work through POSIX calls, on paths it holds as Shift-JIS text. A path
 * argument goes through NativePath before it reaches the system, and paths handed back go through
 * SjisPath, so the helpers in the unnamed namespaces see native bytes only. Failures come back as
 * false, -1, 0, an empty result or a CopyResult, not as exceptions of its own. The two writers
 * build the new content in a temporary file and rename it over the target, and
 * RemoveStaleTemporaries clears what an interrupted run left behind.
 */
#include "platform/shell/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/fs/Replace.h"
#include "platform/fs/Path.h"
#include "platform/shell/Cp932.h"

namespace tove_shell {

std::string SlashPath(const std::string& s) {
  std::string out(s);
  for (size_t i = 0; i < out.size();) {
    // Stepping by whole characters keeps a trail byte 0x5C from being taken for a separator: in 83
    // 5C 5C the first two bytes are one character and stay, and only the third becomes '/'.
    size_t n = SjisCharLen(out, i);
    if (n == 1 && out[i] == '\\') out[i] = '/';
    i += n;
  }
  return out;
}

std::string NativePath(const std::string& sjisPath) { return PathToNative(SlashPath(sjisPath)); }
std::string SjisPath(const std::string& nativePath) { return PathFromNative(nativePath); }

namespace {
// Follows symbolic links, so a link whose target is gone counts as missing in the callers. An
// empty path fails before the system is asked.
bool StatOf(const std::string& path, struct stat& st) {
  std::string n = NativePath(path);
  return !n.empty() && ::stat(n.c_str(), &st) == 0;
}

// Works on the text alone: "/a/b/" gives "/a", "/a" gives "/", and a bare "a" gives ".". Both "/"
// and "." are their own parent, which is how the callers that climb know when to stop.
std::string ParentOf(const std::string& native) {
  std::string p = native;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

// Nearest existing folder at or above a native path.
std::string ExistingAncestor(std::string native) {
  if (native.empty()) native.assign(1, '.');
  struct stat st;
  // Each turn drops one element, so "/a/b/c" with only "/a" present takes three stat calls. The
  // bound is a backstop; normally the loop ends at an existing folder or where the parent equals
  // the path.
  for (int guard = 0; guard < 4096; ++guard) {
    if (::stat(native.c_str(), &st) == 0) return native;
    std::string up = ParentOf(native);
    if (up == native) break;
    native = up;
  }
  return native;
}
}  // namespace

bool FileExists(const std::string& path) {
  struct stat st;
  return StatOf(path, st) && !S_ISDIR(st.st_mode);
}
bool FolderExists(const std::string& path) {
  struct stat st;
  return StatOf(path, st) && S_ISDIR(st.st_mode);
}
bool PathExists(const std::string& path) {
  struct stat st;
  return StatOf(path, st);
}

// Recurses upwards until it meets an existing folder, then creates the missing ones on the way
// back. With only "/a" present, "/a/b/c" makes "/a/b" first and "/a/b/c" second. An existing file
// of that name gives false.
bool ForceFolders(const std::string& path) {
  std::string n = NativePath(path);
  if (n.empty()) return false;
  while (n.size() > 1 && n.back() == '/') n.pop_back();
  struct stat st;
  if (::stat(n.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string up = ParentOf(n);
  // The parent is native already, but the recursive call converts its argument again, so it has to
  // go back to Shift-JIS here.
  if (up != n && !ForceFolders(SjisPath(up))) return false;
  return ::mkdir(n.c_str(), 0755) == 0 || errno == EEXIST;
}

bool RemoveEmptyFolder(const std::string& path) {
  std::string n = NativePath(path);
  return !n.empty() && ::rmdir(n.c_str()) == 0;
}

bool DeleteFilePath(const std::string& path) {
  std::string n = NativePath(path);
  struct stat st;
  // lstat looks at the link itself, so a symbolic link to a folder is no folder here and is
  // unlinked, leaving its target alone.
  if (n.empty() || ::lstat(n.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(n.c_str()) == 0;
}

std::int64_t FileWriteTime(const std::string& path) {
  struct stat st;
  if (!StatOf(path, st)) return 0;
  // Seconds and nanoseconds merge into one number: 1 s and 500000000 ns give 1500000000.
  // SetFileWriteTime splits it the same way.
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

bool SetFileWriteTime(const std::string& path, std::int64_t ns) {
  std::string n = NativePath(path);
  struct timespec t[2];
  t[0].tv_sec = 0;
  // Leaves the access time as it is; only the second element, the write time, is set.
  t[0].tv_nsec = UTIME_OMIT;
  t[1].tv_sec = static_cast<time_t>(ns / 1000000000LL);
  t[1].tv_nsec = static_cast<long>(ns % 1000000000LL);
  return ::utimensat(AT_FDCWD, n.c_str(), t, 0) == 0;
}

bool IsReadOnlyFile(const std::string& path) {
  struct stat st;
  return StatOf(path, st) && !S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

bool ClearReadOnly(const std::string& path) {
  struct stat st;
  if (!StatOf(path, st)) return false;
  // The mask drops the file type bits of st_mode and keeps the permissions and special bits: 0444
  // becomes 0644.
  return ::chmod(NativePath(path).c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool SetExecutable(const std::string& path) {
  struct stat st;
  if (!StatOf(path, st)) return false;
  mode_t mode = st.st_mode & 07777;
  // Each read bit shifted right by two lands on the execute bit of the same class: 0644 gives
  // 0111, so the mode becomes 0755, while 0600 becomes 0700.
  mode |= (mode & 0444) >> 2;
  return ::chmod(NativePath(path).c_str(), mode) == 0;
}

std::int64_t FileSize(const std::string& path) {
  struct stat st;
  if (!StatOf(path, st) || S_ISDIR(st.st_mode)) return -1;
  return st.st_size;
}

std::vector<FolderEntry> ListFolder(const std::string& path) {
  std::vector<FolderEntry> out;
  std::string n = NativePath(path);
  DIR* d = ::opendir(n.c_str());
  // A folder that cannot be opened gives the same empty list as an empty one.
  if (!d) return out;
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    bool isDir = false;
    if (e->d_type == DT_DIR) {
      isDir = true;
    } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      // The entry type does not settle it for a link, or where the file system reports no type.
      // stat follows the link, so a link to a folder counts as a folder and a dangling one does
      // not.
      struct stat st;
      std::string full = n + "/" + name;
      isDir = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    bool link = e->d_type == DT_LNK;
    if (e->d_type == DT_UNKNOWN) {
      struct stat lst;
      std::string full = n + "/" + name;
      link = ::lstat(full.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
    }
    out.push_back(FolderEntry{SjisPath(name), isDir, name[0] == '.', link});
  }
  ::closedir(d);
  return out;
}

std::int64_t FreeBytes(const std::string& path) {
  std::string n = ExistingAncestor(NativePath(path));
  struct statvfs vf;
  if (::statvfs(n.c_str(), &vf) != 0) return -1;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. Widening both
  // before the product keeps large disks from overflowing.
  return static_cast<std::int64_t>(vf.f_bavail) * static_cast<std::int64_t>(vf.f_frsize);
}

std::string MountPointOf(const std::string& path) {
  std::string n = ExistingAncestor(NativePath(path));
  char real[PATH_MAX];
  // Links are resolved first, because the climb below cuts the path as text and must go through
  // the real parents.
  if (!::realpath(n.c_str(), real)) return "/";
  std::string cur = real;
  struct stat st;
  if (::stat(cur.c_str(), &st) != 0) return "/";
  dev_t dev = st.st_dev;
  // Climbs while the parent lies on the same device. With a disk mounted at "/mnt/usb",
  // "/mnt/usb/a" moves up once, then stops because "/mnt" has another device number.
  while (cur != "/") {
    std::string up = ParentOf(cur);
    struct stat ust;
    if (::stat(up.c_str(), &ust) != 0 || ust.st_dev != dev) break;
    cur = up;
  }
  return SjisPath(cur);
}

// Only puts the current folder in front; "." and ".." elements stay in the text. When the current
// folder cannot be read, the path comes back still relative.
std::string AbsolutePath(const std::string& path) {
  std::string slashed = SlashPath(path);
  if (!slashed.empty() && slashed[0] == '/') return slashed;
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return slashed;
  std::string cwd = SjisPath(buf);
  return cwd == "/" ? "/" + slashed : cwd + "/" + slashed;
}

std::string ExecutableFile() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  // readlink writes no terminating zero, so the length it returned sets the end of the string.
  return SjisPath(std::string(buf, static_cast<size_t>(n)));
}

namespace {
// write may take fewer bytes than offered, so the loop goes on from where it stopped, and an
// interrupted call is repeated.
bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}
}  // namespace

CopyResult CopyFileReplacing(const std::string& source, const std::string& dest, std::size_t blockSize,
                             const std::function<void()>& pump) {
  std::string src = NativePath(source);
  std::string dst = NativePath(dest);
  int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return CopyResult::SourceMissing;
  struct stat st;
  // Source checks come before the temporary is created, so a missing source or a folder leaves
  // nothing in the target folder.
  if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(in);
    return CopyResult::SourceMissing;
  }
  std::string temp;
  int out = platform::fs::OpenTemporaryBeside(dst, temp);
  if (out < 0) {
    ::close(in);
    return CopyResult::CannotCreate;
  }
  std::vector<char> buf(blockSize ? blockSize : 32768);
  bool ok = true;
  for (;;) {
    if (pump) pump();
    ssize_t r = ::read(in, buf.data(), buf.size());
    if (r < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (r > 0 && !WriteAll(out, buf.data(), static_cast<size_t>(r))) {
      ok = false;
      break;
    }
    // A block shorter than the buffer ends the copy. With 32768-byte blocks, 100000 bytes take
    // four reads, the last of 1696; exactly 65536 bytes take three, the last of 0.
    if (static_cast<size_t>(r) < buf.size()) break;
  }
  ::close(in);
  if (ok) ok = ::fchmod(out, st.st_mode & 07777) == 0;
  if (ok) {
    // Set after the last write, since writing would move the write time again.
    struct timespec t[2] = {st.st_atim, st.st_mtim};
    ok = ::futimens(out, t) == 0;
  }
  if (!ok) {
    ::close(out);
    ::unlink(temp.c_str());
    return CopyResult::WriteFailed;
  }
  // Flushed before and after the rename: a power cut leaves the old copy or
  // the new one.
  return platform::fs::CommitReplacement(out, temp, dst) == platform::fs::ReplaceResult::kReplaced
             ? CopyResult::Copied
             : CopyResult::WriteFailed;
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes, const std::function<void()>& beforeRename) {
  // The installer replaces the files it wrote itself, as its copies do,
  // also when a copy from read-only media made them write-protected.
  return platform::fs::ReplaceFile(NativePath(path), bytes.data(), bytes.size(), nullptr, true, beforeRename) ==
         platform::fs::ReplaceResult::kReplaced;
}

bool IsTemporaryName(const std::string& name) { return platform::fs::IsReplaceTemporaryName(name); }

// Goes by name alone, so it must not run while a copy or write into the same folder is under way:
// that temporary would go too.
int RemoveStaleTemporaries(const std::string& folder) {
  int removed = 0;
  for (const FolderEntry& e : ListFolder(folder))
    if (!e.isFolder && !e.link && IsTemporaryName(e.name) && DeleteFilePath(SlashPath(folder) + "/" + e.name)) ++removed;
  return removed;
}

// After a failed read, bytes may hold the part read so far, so go by the result and not by the
// text.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  // Regular files only, opened without waiting on a pipe or a device.
  int fd = platform::fs::OpenRegularFile(NativePath(path));
  if (fd < 0) return false;
  char buf[65536];
  for (;;) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    if (r == 0) break;
    bytes.append(buf, static_cast<size_t>(r));
  }
  ::close(fd);
  return true;
}

bool ReadFilePrefix(const std::string& path, std::size_t n, std::string& bytes) {
  bytes.clear();
  int fd = platform::fs::OpenRegularFile(NativePath(path));
  if (fd < 0) return false;
  // The full n bytes are allocated before reading, even for a short file, so n should stay modest.
  // The text is cut to what arrived at the end.
  bytes.resize(n);
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, bytes.data() + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  bytes.resize(got);
  return true;
}

}  // namespace tove_shell
