// The one global log of the last failure text.
//
// A failing operation formats a text that names the class, the method and the
// failing call ("CWindow::CreateでCreateWindowに失敗。") and hands it to Err;
// then it returns its failure code as usual. Texts are Shift-JIS.
#pragma once

#include <mutex>
#include <string>

class CErrorLog {
 public:
  constexpr CErrorLog() = default;
  virtual ~CErrorLog() = default;
  CErrorLog(const CErrorLog&) = delete;
  CErrorLog& operator=(const CErrorLog&) = delete;

  // Formats (printf conventions, at most 511 characters kept) and reports
  // through OutString. Result as OutString.
  virtual int Out(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Reports a number as decimal text.
  virtual int Out(int number);
  // Reports a finished text: keeps it as the last text, writes it as a line
  // to stderr (in UTF-8; an empty text only clears the last text) and, in
  // mode 1, appends "MM/DD/YY HH:MM:SS : text" to "ErrorLog.txt" in the
  // current folder.
  // Result 0, or 1 when mode 1 could not write the file.
  virtual int OutString(const std::string& text);
  // 0 keeps the last text only, 1 also writes the file; others act as 0.
  virtual int SetMode(int mode);
  // A copy of the last text (empty before the first report).
  virtual std::string GetLastMessage();

 private:
  int m_mode = 0;
  std::string m_last;
  std::mutex m_lock;
};

// The process-wide log, usable from static initialisation on (it is
// constant-initialised) and from every thread.
extern CErrorLog Err;
