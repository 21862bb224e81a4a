#include "toveSDK/frame/ErrorLog.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "platform/fs/Codepage.h"

// The log must exist before any other global's constructor can report a
// failure, so g++ builds it at compile time. clang (the fuzzing build) cannot
// make std::string constant-initialised; its programs report nothing before
// main, so ordinary construction serves there.
#if defined(__clang__)
CErrorLog Err;
#else
// Constant-initialised where the library's std::string allows it, so the log
// works even for reports made during other files' static initialisation.
#if defined(__cpp_lib_constexpr_string) && __cpp_lib_constexpr_string >= 201907L
constinit CErrorLog Err;
#else
CErrorLog Err;
#endif
#endif

int CErrorLog::Out(const char* format, ...) {
  char buf[512];
  buf[0] = 0;
  if (format != nullptr) {
    va_list ap;
    va_start(ap, format);
    // vsnprintf cuts a longer text at 511 characters and always terminates.
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
  }
  return OutString(buf);
}

int CErrorLog::Out(int number) { return Out("%d", number); }

int CErrorLog::OutString(const std::string& text) {
  std::lock_guard<std::mutex> lk(m_lock);
  m_last = text;
  // Every report also reaches the terminal (in UTF-8, one line each), so a
  // refused file or a failed save is seen even though the game itself shows
  // only its short message. Failing to write there is not the log's failure.
  if (!text.empty()) {
    const std::string line = platform::fs::Cp932ToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  if (m_mode != 1) return 0;

  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char date[16];
  char clock[16];
  std::strftime(date, sizeof date, "%m/%d/%y", &local);
  std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
  // The line is written as it stands: a '%' in the text is not a format.
  std::FILE* f = std::fopen("ErrorLog.txt", "a");
  if (f == nullptr) return 1;
  const bool ok = std::fprintf(f, "%s %s : %s\n", date, clock, text.c_str()) >= 0;
  const bool closed = std::fclose(f) == 0;
  return ok && closed ? 0 : 1;
}

int CErrorLog::SetMode(int mode) {
  std::lock_guard<std::mutex> lk(m_lock);
  m_mode = mode;
  return 0;
}

std::string CErrorLog::GetLastMessage() {
  std::lock_guard<std::mutex> lk(m_lock);
  return m_last;
}
