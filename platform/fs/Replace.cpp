/*
 * Replaces a file by filling a hidden sibling and renaming it over the target. ReplaceFile first
 * probes the target to learn whether it may be replaced and which mode to carry over, then has
 * OpenTemporaryBeside create the sibling, writes and chmods it, and hands descriptor and name to
 * CommitReplacement for flush, close, rename and folder flush. Each failure path saves errno
 * before its cleanup calls, since callers read the reason from there. RemoveTemporariesOf rebuilds
 * the same naming pattern to find leftovers, so the name format must stay in step between creation
 * and cleanup.
 */
#include "platform/fs/Replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace platform::fs {

namespace {

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return path.substr(slash == std::string::npos ? 0 : slash + 1);
}

// Accepts exactly the 62 characters of kLetters in OpenTemporaryBeside; plain ASCII ranges keep
// the answer independent of the locale.
bool IsLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Trailing slashes go first, so "/a/b/" gives "/a". A bare name "x" gives "." and "/x" gives "/",
// so the result is never empty and can be opened as a folder.
std::string FolderOf(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const std::size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

// write may take fewer bytes than asked: with 10 to go and 4 taken, the loop continues at byte 4
// with 6 left. A signal before any byte was written (EINTR) just repeats the call.
bool WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

int FsyncRetrying(int fd) {
  int r;
  do {
    r = ::fsync(fd);
  } while (r != 0 && errno == EINTR);
  return r;
}

// Flushes the folder's entries (the rename). A file system that cannot
// flush a folder (EINVAL) keeps its entries by other means.
bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = FsyncRetrying(fd) == 0 || errno == EINVAL;
  // close may overwrite errno, so the fsync reason is put back for the caller. It means something
  // only when the result is false.
  const int err = errno;
  ::close(fd);
  errno = err;
  return ok;
}

}  // namespace

const char* ReplaceResultName(ReplaceResult result) {
  switch (result) {
    case ReplaceResult::kReplaced: return "replaced";
    case ReplaceResult::kNotWritable: return "not writable";
    case ReplaceResult::kWriteFailed: return "write failed";
    case ReplaceResult::kRenameFailed: return "rename failed";
    case ReplaceResult::kSyncFailed: return "folder not flushed";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

int OpenTemporaryBeside(const std::string& target, std::string& temporary) {
  const std::string folder = FolderOf(target);
  const std::string base = BaseOf(target);
  static std::atomic<unsigned long long> counter{0};
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const unsigned long long seed = (static_cast<unsigned long long>(now.tv_sec) * 1000000000ull +
                                   static_cast<unsigned long long>(now.tv_nsec)) ^
                                  (static_cast<unsigned long long>(::getpid()) << 32);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The atomic counter gives threads that read the same clock value different names, and gives
    // each retry a new one.
    unsigned long long v = seed + 0x9E3779B97F4A7C15ull * (counter.fetch_add(1) + 1);
    v ^= v >> 31;
    v *= 0xBF58476D1CE4E5B9ull;
    v ^= v >> 27;
    std::string suffix(6, 'a');
    for (char& c : suffix) {
      // Takes base-62 digits of v, lowest first: a remainder of 0 gives 'a', 26 gives 'A' and 61
      // gives '9'.
      c = kLetters[v % 62];
      v /= 62;
    }
    const std::string name = folder + "/." + base + kReplaceTemporaryMark + suffix;
    // 0666: the kernel takes the umask off, as for any new file.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temporary = name;
      return fd;
    }
    // Only a name already taken is worth another try; a missing folder or a full disk would fail
    // the same way under every name.
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

bool IsReplaceTemporaryName(const std::string& name) {
  const std::size_t mark = sizeof kReplaceTemporaryMark - 1;
  // The shortest match is a dot, one byte of target name, the mark and six characters.
  if (name.size() < 2 + mark + 6 || name[0] != '.') return false;
  if (name.compare(name.size() - 6 - mark, mark, kReplaceTemporaryMark) != 0) return false;
  for (std::size_t i = name.size() - 6; i < name.size(); ++i)
    if (!IsLetterOrDigit(name[i])) return false;
  return true;
}

int RemoveTemporariesOf(const std::string& target) {
  const std::string folder = FolderOf(target);
  const std::string prefix = "." + BaseOf(target) + kReplaceTemporaryMark;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    // The exact length keeps out temporaries of other targets whose names merely begin with this
    // prefix; the last test checks the six final characters.
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0 || !IsReplaceTemporaryName(name))
      continue;
    const std::string path = folder + "/" + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

ReplaceResult CommitReplacement(int fd, const std::string& temporary, const std::string& target) {
  bool ok = FsyncRetrying(fd) == 0;
  int err = errno;
  // close stands first in the condition so that it runs even after a failed flush, while err keeps
  // the earlier reason.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    errno = err;
    return ReplaceResult::kWriteFailed;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    err = errno;
    ::unlink(temporary.c_str());
    errno = err;
    return ReplaceResult::kRenameFailed;
  }
  // The temporary's name is gone once the rename succeeds, so a failed folder flush leaves nothing
  // to unlink.
  return SyncFolder(FolderOf(target)) ? ReplaceResult::kReplaced : ReplaceResult::kSyncFailed;
}

ReplaceResult ReplaceFile(const std::string& target, const void* bytes, std::size_t size, int* error,
                          bool replaceWriteProtected, const std::function<void()>& beforeRename) {
  // Takes err by value, so callers can save it before cleaning up. A successful replacement leaves
  // *error untouched.
  auto fail = [&](ReplaceResult r, int err) {
    if (error != nullptr) *error = err;
    errno = err;
    return r;
  };
  // A rename replaces a file whatever its own mode says, so the file is
  // first opened for writing as an ordinary write would: a write-protected
  // file stays as it is. Non-blocking, so that a FIFO without a reader
  // does not hang here.
  bool exists = false;
  mode_t mode = 0;
  // Without O_CREAT a missing target reports ENOENT and is not created here; that is the one error
  // that counts as a new file.
  const int check = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (check >= 0) {
    struct stat st;
    const bool regular = ::fstat(check, &st) == 0 && S_ISREG(st.st_mode);
    ::close(check);
    if (!regular) return fail(ReplaceResult::kNotWritable, EINVAL);
    exists = true;
    mode = st.st_mode & 07777;
    // Root opens any file for writing: a file nobody may write is
    // write-protected all the same.
    if ((mode & 0222) == 0 && !replaceWriteProtected) return fail(ReplaceResult::kNotWritable, EACCES);
  } else if (errno != ENOENT) {
    const int err = errno;
    struct stat st;
    // stat needs no permission on the file itself, so it can still supply the mode of a regular
    // file that refused to open.
    if (!(replaceWriteProtected && (err == EACCES || err == EPERM || err == EROFS) && ::stat(target.c_str(), &st) == 0 &&
          S_ISREG(st.st_mode)))
      return fail(ReplaceResult::kNotWritable, err);
    exists = true;
    mode = st.st_mode & 07777;
  }

  std::string temp;
  const int fd = OpenTemporaryBeside(target, temp);
  if (fd < 0) return fail(ReplaceResult::kWriteFailed, errno);
  bool ok = WriteAll(fd, static_cast<const char*>(bytes), size);
  // Done before the rename so the target never appears with a different mode. fchmod ignores the
  // umask, so an old 0664 stays 0664 even under umask 022.
  if (ok && exists) ok = ::fchmod(fd, mode) == 0;
  if (!ok) {
    const int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(ReplaceResult::kWriteFailed, err);
  }
  if (beforeRename) beforeRename();
  const ReplaceResult r = CommitReplacement(fd, temp, target);
  if (r != ReplaceResult::kReplaced) return fail(r, errno);
  return r;
}

}  // namespace platform::fs
