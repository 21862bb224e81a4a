// Starting programs: posix_spawn with an argument vector, never a shell.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tove_shell {

// Starts argv[0] (a path; a bare name is looked up in PATH) with the given
// arguments (Shift-JIS), in workFolder when it is not empty. The process id,
// or -1 when it could not be started.
int SpawnProgram(const std::vector<std::string>& argv, const std::string& workFolder);
// Starts the program and waits for it to end, calling pump between polls.
// False when it could not be started; the exit code is not read.
bool RunAndWait(const std::vector<std::string>& argv, const std::function<void()>& pump);
// Hands a file to the desktop: an executable file is started with params
// (split like a command line) in workFolder; anything else is opened with
// "xdg-open". Not waited for; false when nothing could be started.
bool OpenWithDefault(const std::string& file, const std::string& params, const std::string& workFolder);

}  // namespace tove_shell
