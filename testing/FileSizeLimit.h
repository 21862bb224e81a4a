// Makes writes fail as on a full disk, for root as for anyone (no mode or
// folder right stops root): while the guard lives, no file of the process
// may grow past `bytes` bytes; a write past it fails with EFBIG (SIGXFSZ,
// which would end the process, is ignored meanwhile). The limit is the
// whole process's: hold it only around the step that should fail.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <stdexcept>

namespace tove_testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    if (getrlimit(RLIMIT_FSIZE, &before_) != 0) throw std::runtime_error("getrlimit(RLIMIT_FSIZE) failed");
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &handler_);
    struct rlimit small = before_;
    small.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) {
      sigaction(SIGXFSZ, &handler_, nullptr);
      throw std::runtime_error("setrlimit(RLIMIT_FSIZE) failed");
    }
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    sigaction(SIGXFSZ, &handler_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit before_ {};
  struct sigaction handler_ {};
};

}  // namespace tove_testing
