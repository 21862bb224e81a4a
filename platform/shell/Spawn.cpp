#include "platform/shell/Spawn.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/shell/Cp932.h"
#include "platform/shell/DesktopEntry.h"
#include "platform/shell/Files.h"

extern char** environ;

namespace tove_shell {

namespace {

// The program's path and its arguments as the system takes them. The
// arguments name files (an installed setup file, a document): the system
// gets their bytes back, as it gave them.
std::vector<std::string> NativeArgs(const std::vector<std::string>& argv) {
  std::vector<std::string> native;
  native.reserve(argv.size());
  native.push_back(NativePath(argv[0]));
  for (size_t i = 1; i < argv.size(); ++i) native.push_back(PathToNative(argv[i]));
  return native;
}

}  // namespace

int SpawnProgram(const std::vector<std::string>& argv, const std::string& workFolder) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<std::string> native = NativeArgs(argv);
  std::vector<char*> args;
  for (std::string& a : native) args.push_back(a.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  std::string dir = workFolder.empty() ? std::string() : NativePath(workFolder);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  pid_t pid = -1;
  bool bare = native[0].find('/') == std::string::npos;
  int rc = bare ? posix_spawnp(&pid, native[0].c_str(), &fa, nullptr, args.data(), environ)
                : posix_spawn(&pid, native[0].c_str(), &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  // glibc reports an exec failure as exit status 127 of the child; see it
  // at once when the child is already gone.
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 127) return -1;
  return pid;
}

bool RunAndWait(const std::vector<std::string>& argv, const std::function<void()>& pump) {
  if (argv.empty() || argv[0].empty()) return false;
  std::vector<std::string> native = NativeArgs(argv);
  std::vector<char*> args;
  for (std::string& a : native) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  bool bare = native[0].find('/') == std::string::npos;
  int rc = bare ? posix_spawnp(&pid, native[0].c_str(), nullptr, nullptr, args.data(), environ)
                : posix_spawn(&pid, native[0].c_str(), nullptr, nullptr, args.data(), environ);
  if (rc != 0) return false;
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
    if (r < 0 && errno != EINTR) return true;
    if (pump) pump();
    struct timespec ts = {0, 10 * 1000 * 1000};
    ::nanosleep(&ts, nullptr);
  }
}

bool OpenWithDefault(const std::string& file, const std::string& params, const std::string& workFolder) {
  std::string path = file;
  // A relative name is the file in the working folder when there is one
  // there (never one the current folder happens to hold: the program would
  // then be looked up on PATH).
  if (!workFolder.empty() && !path.empty() && path[0] != '/' && FileExists(workFolder + "/" + path))
    path = workFolder + "/" + path;
  struct stat st;
  std::string n = NativePath(path);
  if (::stat(n.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(n.c_str(), X_OK) == 0) {
    std::vector<std::string> argv{path};
    for (std::string& a : SplitCommandLine(params)) argv.push_back(a);
    return SpawnProgram(argv, workFolder) > 0;
  }
  return SpawnProgram({"xdg-open", SlashPath(path)}, workFolder) > 0;
}

}  // namespace tove_shell
