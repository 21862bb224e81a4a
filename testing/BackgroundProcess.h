// A program a test runs beside itself: started at once, waited for without
// blocking, and killed at the end of the object if it still runs (a test
// that failed half-way).
//
//   BackgroundProcess run({"/path/to/program", "argument"}, {folder, folder + "/run.log"});
//   WaitUntil([&] { return run.Ended(); });
//   EXPECT_EQ(run.Status(), 0);
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace tove_testing {

// Where a background process runs and what it gets.
struct BackgroundOptions {
  std::string folder{};              // its current folder ("": the test's)
  std::string output{};              // the file its standard output and error go to ("": the test's)
  std::vector<std::string> unset{};  // variables of the test's environment it does not get
};

class BackgroundProcess {
 public:
  using Options = BackgroundOptions;

  // argv[0] is the program's path. Everything exec needs is made before the
  // fork: between fork and exec the child only changes its folder and moves
  // descriptors (another thread of the test may hold a lock that an
  // allocation in the child would wait on for ever).
  explicit BackgroundProcess(std::vector<std::string> argv, const BackgroundOptions& options = BackgroundOptions())
      : argv_(std::move(argv)) {
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      bool dropped = false;
      for (const std::string& name : options.unset) dropped = dropped || entry.rfind(name + "=", 0) == 0;
      if (!dropped) env_.push_back(entry);
    }
    std::vector<char*> args, envp;
    for (std::string& a : argv_) args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : env_) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int out = options.output.empty() ? -1 : ::open(options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const char* folder = options.folder.empty() ? nullptr : options.folder.c_str();
    pid_ = ::fork();
    if (pid_ == 0) {
      if (folder != nullptr && ::chdir(folder) != 0) ::_exit(126);
      if (!options.output.empty() && (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0)) ::_exit(126);
      ::execve(args[0], args.data(), envp.data());
      ::_exit(127);
    }
    if (out >= 0) ::close(out);
  }
  ~BackgroundProcess() {
    if (!Ended()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // Whether it has ended (it is waited for then); a fork that failed has.
  bool Ended() {
    if (pid_ <= 0) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = 0;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
  }
  // The exit status once it has ended; -1 while it runs or when a signal
  // ended it.
  int Status() const { return status_; }
  // Sends the signal to it while it runs.
  bool Signal(int sig) const { return pid_ > 0 && ::kill(pid_, sig) == 0; }

 private:
  std::vector<std::string> argv_, env_;
  pid_t pid_ = -1;
  int status_ = -1;
};

}  // namespace tove_testing
