// A slow disk for a whole program, preloaded into it (LD_PRELOAD) by the
// runs that need one. The game writes its files whole to a temporary beside
// them, flushes the temporary and renames it into place; here the flush
// (fsync) of the temporaries of the file named by $TOVE_HELD_FLUSH_FILE
// ("systemdata.dat": ".systemdata.dat.tove-part-XXXXXX" in any folder)
// takes $TOVE_HELD_FLUSH_MS milliseconds of real time more, as on a loaded
// disk. Each held flush appends "held NAME" to $TOVE_HELD_FLUSH_LOG when it
// begins and "released NAME" once it is over, so the run shows whether the
// program was ended in the middle of the write. Every other flush is left
// as it is.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/fs/Replace.h"

namespace {

// The file name of fd's temporary when it is one of the held file's, else "".
std::string HeldTemporary(int fd) {
  const char* file = std::getenv("TOVE_HELD_FLUSH_FILE");
  struct stat st;
  if (file == nullptr || *file == 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return "";
  char path[4096];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
  if (n <= 0) return "";
  const std::string full(path, static_cast<std::size_t>(n));
  const std::string name = full.substr(full.rfind('/') + 1);
  const std::string prefix = std::string(".") + file + platform::fs::kReplaceTemporaryMark;
  // The mark is followed by six letters or digits.
  return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 ? name : "";
}

void Note(const std::string& line) {
  const char* log = std::getenv("TOVE_HELD_FLUSH_LOG");
  if (log == nullptr) return;
  const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string text = line + "\n";
  (void)!::write(fd, text.data(), text.size());
  ::close(fd);
}

// Sleeps ms of real time, whatever signals come meanwhile.
void Hold(long ms) {
  struct timespec until;
  ::clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += ms / 1000;
  until.tv_nsec += (ms % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_nsec -= 1000000000L;
    ++until.tv_sec;
  }
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace

extern "C" int fsync(int fd) {
  const std::string name = HeldTemporary(fd);
  if (!name.empty()) {
    const char* ms = std::getenv("TOVE_HELD_FLUSH_MS");
    Note("held " + name);
    Hold(ms != nullptr ? std::atol(ms) : 0);
    Note("released " + name);
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}
