#include "toveSDK/frame/TextDefine.h"

#include "platform/fs/Codepage.h"
#include "platform/fs/Path.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/File.h"
#include "toveSDK/frame/StringHelpers.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <sstream>

namespace {

void TrimBoth(std::string& s) {
  StrTrimRight(s, 0x20);
  StrTrimLeft(s, 0x20);
}

// Leading digits with an optional sign, as atoi reads them; 0 when none.
int LeadingInteger(const std::string& text) {
  errno = 0;
  long v = std::strtol(text.c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

std::string ReplaceNumber(std::string name, int number) {
  const std::string digits = std::to_string(static_cast<unsigned>(number));
  for (size_t at = platform::fs::FindChars(name, "%u"); at != std::string::npos;
       at = platform::fs::FindChars(name, "%u")) {
    name.replace(at, 2, digits);
  }
  return name;
}

// One line up to its line feed (not kept), taken a character at a time so
// that a line feed that is a second byte stays in the line. False at the
// end of the text when nothing is left; `at` moves past the line. The line
// is a view of the text: nothing is copied.
bool ReadTextLine(std::string_view text, std::size_t& at, std::string_view& line) {
  line = {};
  if (at >= text.size()) return false;
  const std::size_t start = at;
  while (at < text.size() && text[at] != '\n') {
    // A lead byte takes the next byte along unless it is a NUL.
    if (platform::fs::IsCp932LeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() &&
        text[at + 1] != 0) {
      ++at;
    }
    ++at;
  }
  line = text.substr(start, at - start);
  if (at < text.size()) ++at;  // the line feed
  return true;
}

// What the parser needs of one line, found in a single walk over its
// characters: [begin, end) is the line without the blanks (single bytes up
// to 0x20) at either end and without a comment and the blanks before it;
// `comment` tells a "//" was cut; `equals` is the first "=" before any
// comment (npos when none). Every place is a character's first byte, so a
// second byte that looks like '/' or '=' is neither.
struct LineParts {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t equals = std::string_view::npos;
  bool comment = false;
};

LineParts ScanLine(std::string_view line, bool commentsAllowed) {
  LineParts p;
  std::size_t i = 0;
  // A blank is never a lead byte: it is a character of its own.
  while (i < line.size() && static_cast<unsigned char>(line[i]) <= 0x20) ++i;
  p.begin = p.end = i;
  while (i < line.size()) {
    const std::size_t n = platform::fs::CharLength(line, i);
    if (n == 1) {
      const char c = line[i];
      if (c == '/' && commentsAllowed && i + 1 < line.size() && line[i + 1] == '/') {
        p.comment = true;
        break;
      }
      if (c == '=' && p.equals == std::string_view::npos) p.equals = i;
      if (static_cast<unsigned char>(c) > 0x20) p.end = i + 1;
    } else {
      p.end = i + n;
    }
    i += n;
  }
  return p;
}

}  // namespace

namespace {

void FoldKeyInPlace(std::string& key) {
  for (size_t i = 0; i < key.size(); i += platform::fs::CharLength(key, i)) {
    if (key[i] >= 'A' && key[i] <= 'Z') key[i] = static_cast<char>(key[i] - 'A' + 'a');
  }
}

}  // namespace

std::string CTextDefineFileConvert::FoldKey(const std::string& key) {
  std::string folded = key;
  FoldKeyInPlace(folded);
  return folded;
}

std::string TextDefineTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%d/%d/%d %d:%d:%d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
  return text;
}

CTextDefineFileConvert::CTextDefineFileConvert() = default;

CTextDefineFileConvert::~CTextDefineFileConvert() { CloseOutputs(); }

void CTextDefineFileConvert::SetOutputs(std::ostream* report, std::ostream* error) {
  CloseOutputs();
  m_report = report;
  m_error = error;
}

void CTextDefineFileConvert::CloseOutputs() {
  if (m_reportFile.is_open()) m_reportFile.close();
  if (m_errorFile.is_open()) m_errorFile.close();
  m_report = nullptr;
  m_error = nullptr;
}

void CTextDefineFileConvert::Report(const std::string& text) {
  if (m_report) *m_report << text;
}

void CTextDefineFileConvert::ErrorOut(const std::string& text) {
  if (m_error) *m_error << text;
}

void CTextDefineFileConvert::RegisterKey(const std::string& name, int index, bool optional, bool numeric) {
  KeyEntry& e = m_keys[name];
  e.index = index;
  e.present = false;
  e.optional = optional;
  e.numeric = numeric;
}

void CTextDefineFileConvert::RegisterSymbol(const std::string& name, int value) { m_symbols[name] = value; }

void CTextDefineFileConvert::GetLocation(std::string& out, int line) {
  if (line < 0) line = m_line;
  out = TextDefineTimeText() + "\nファイル \"" + m_fileName + "\" Line = " + std::to_string(line);
}

void CTextDefineFileConvert::ErrorAt(int line, const std::string& text) {
  // Nothing is composed for a reader whose errors go nowhere.
  if (m_error == nullptr) return;
  std::string loc;
  GetLocation(loc, line);
  ErrorOut(loc + text);
}

void CTextDefineFileConvert::Error(const std::string& text) { ErrorAt(m_blockStartLine, text + "\n"); }

void CTextDefineFileConvert::Warning(const std::string& text) {
  if (m_report == nullptr) return;
  std::string loc;
  GetLocation(loc, m_blockStartLine);
  Report("［警告］" + loc + " の登録データ\n" + text + "\n");
}

void CTextDefineFileConvert::OnBegin(const std::string&, const std::string&, const std::string&, bool) {}

void CTextDefineFileConvert::OnEnd(const std::string&, const std::string&, const std::string&, bool) {}

void CTextDefineFileConvert::SplitFirst(std::string& first, std::string& rest) {
  size_t comma = platform::fs::FindChars(rest, ",");
  if (comma == std::string::npos) {
    first = rest;
    rest.clear();
  } else {
    first = rest.substr(0, comma);
    rest.erase(0, comma + 1);
  }
  StrTrimLeft(rest, 0x20);
  TrimBoth(first);
}

bool CTextDefineFileConvert::ParseNumber(const std::string& text, int& number, bool quiet) {
  number = 0;
  if (text.empty()) return true;
  std::istringstream in(text);
  int v = 0;
  in >> v;
  if (!in.fail() && in.eof()) {
    number = v;
    return true;
  }
  auto sym = m_symbols.find(text);
  if (sym != m_symbols.end()) {
    number = sym->second;
    return true;
  }
  if (!quiet && m_error) ErrorAt(-1, " で、異常な値 \"" + text + "\" を検出しました。\n");
  return false;
}

void CTextDefineFileConvert::EndBlock(bool checkOnly) {
  for (auto& [name, e] : m_keys) {
    if (e.optional) e.present = true;
  }
  std::string missing;
  for (const auto& [name, e] : m_keys) {
    if (!e.present) {
      if (!missing.empty()) missing += ",";
      missing += name;
    }
  }
  bool scratch = false;
  std::string empty;
  if (missing.empty()) {
    if (!checkOnly) OnParam(kCommit, m_registNumber, empty, false, &scratch);
    empty.clear();
    OnParam(kReset, 0, empty, false, &scratch);
    // Wraps like the 32-bit counter it is, rather than overflowing.
    m_registNumber = static_cast<int>(static_cast<unsigned>(m_registNumber) + 1u);
  } else {
    // The message is only composed for a reader that reports.
    if (m_report) Warning("情報の欠落（" + missing + "）によって破棄されました。\n");
    OnParam(kReset, 0, empty, false, &scratch);
  }
  for (auto& [name, e] : m_keys) e.present = false;
  m_blockStartLine = 0;
}

void CTextDefineFileConvert::Parse(std::istream& input, bool commentsAllowed, bool checkOnly) {
  const std::string text{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
  Parse(std::string_view(text), commentsAllowed, checkOnly);
}

void CTextDefineFileConvert::Parse(std::string_view text, bool commentsAllowed, bool checkOnly) {
  m_line = 0;
  m_blockStartLine = 0;
  for (auto& [name, e] : m_keys) e.present = false;
  bool scratch = false;
  std::string empty;
  OnParam(kReset, 0, empty, false, &scratch);
  empty.clear();
  OnParam(kClearAll, 0, empty, false, &scratch);

  // The key and value keep their room from line to line, and a line is a
  // view of the text: a file of thousands of lines costs a few
  // allocations, not several per line.
  std::string_view line;
  std::string key;
  std::string value;
  std::size_t at = 0;
  while (ReadTextLine(text, at, line)) {
    ++m_line;
    const LineParts parts = ScanLine(line, commentsAllowed);
    if (parts.begin == parts.end) {
      // A comment line does not end a block; an empty or blank one does.
      if (!parts.comment && m_blockStartLine != 0) EndBlock(checkOnly);
      continue;
    }
    const std::string_view content = line.substr(parts.begin, parts.end - parts.begin);
    if (parts.equals == std::string_view::npos) {
      if (m_error) ErrorAt(-1, " で、異常な文字列 \"" + std::string(content) + "\" を検出しました。\n");
      continue;
    }
    const std::size_t eq = parts.equals - parts.begin;
    key.assign(content, 0, eq);
    StrTrimRight(key, 0x20);
    FoldKeyInPlace(key);
    value.assign(content, eq + 1);
    StrTrimLeft(value, 0x20);

    if (key == "registnumber") {
      m_registNumber = LeadingInteger(value);
      if (m_report) Report("\n登録番号を " + std::to_string(m_registNumber) + " に変更しました。\n\n");
      continue;
    }
    auto it = m_keys.find(key);
    if (it == m_keys.end()) {
      if (m_error) ErrorAt(-1, " で、異常な文字列 \"" + key + "\" を検出しました。\n");
      continue;
    }
    KeyEntry& entry = it->second;
    if (entry.present) {
      if (m_error) ErrorAt(-1, " で、同一ブロック内でのパラメータ再設定が行われました。\n");
      continue;
    }
    if (m_blockStartLine == 0) m_blockStartLine = m_line;
    const bool valueEmpty = value.empty();
    int number = 0;
    if (entry.numeric && !valueEmpty) {
      std::string numberPart;
      SplitFirst(numberPart, value);
      if (!ParseNumber(numberPart, number, false)) continue;
    }
    entry.present = true;
    OnParam(entry.index, number, value, valueEmpty, &entry.present);
  }
  if (m_blockStartLine != 0) EndBlock(checkOnly);
}

bool CTextDefineFileConvert::NextFile(const std::string& folder, const std::string& pattern, bool numbered, int n,
                                      std::string& path) {
  if (!numbered && n > 1) return false;
  if (!m_fileNumbers.empty()) {
    if (static_cast<size_t>(n) > m_fileNumbers.size()) return false;
    m_fileNumber = m_fileNumbers[static_cast<size_t>(n - 1)];
  } else {
    m_fileNumber = n;
  }
  path = folder + (numbered ? ReplaceNumber(pattern, m_fileNumber) : pattern);
  return true;
}

namespace {

std::string SeriesFolder(const std::string& folder) {
  std::string f = folder;
  if (!f.empty() && !platform::fs::EndsWithSeparator(f)) f += '\\';  // ソ (83 5C) is no separator
  return f;
}

// A series is numbered by "%u"; a pattern with another '%' form would name
// the same file for ever, so it is read once.
bool IsNumbered(const std::string& pattern) { return platform::fs::FindChars(pattern, "%u") != std::string::npos; }

// The whole text of a definition file; false when there is none. Only a
// regular file is read: a pipe in a definition's place would wait for ever.
bool ReadText(const std::string& path, std::string& text) {
  std::string why;
  if (platform::fs::ReadFileBytes(CFile::MakeAbsolutePath(path), SIZE_MAX, text, &why)) return true;
  // The end of a numbered series is a missing file, no fault.
  if (errno != ENOENT && errno != ENOTDIR) Err.Out("CTextDefineFileConvertで%sを開けない (%s)", path.c_str(), why.c_str());
  return false;
}

}  // namespace

void CTextDefineFileConvert::Convert(const std::string& folder, const std::string& pattern,
                                     const std::string& outputBase, bool commentsAllowed, bool checkOnly) {
  const bool numbered = IsNumbered(pattern);
  CloseOutputs();
  if (!outputBase.empty()) {
    m_errorFile.open(platform::fs::ToNativePath(CFile::MakeAbsolutePath(outputBase + "Error.txt")),
                     std::ios::out | std::ios::app | std::ios::binary);
    if (!m_errorFile.is_open()) return;
    m_error = &m_errorFile;
    m_reportFile.open(platform::fs::ToNativePath(CFile::MakeAbsolutePath(outputBase + ".txt")),
                      std::ios::out | std::ios::app | std::ios::binary);
    if (!m_reportFile.is_open()) {
      CloseOutputs();
      return;
    }
    m_report = &m_reportFile;
  }
  Report(TextDefineTimeText() + "\n");
  OnBegin(folder, pattern, outputBase, checkOnly);
  const std::string dir = SeriesFolder(folder);
  m_registNumber = 0;
  std::string path;
  for (int n = 1; NextFile(dir, pattern, numbered, n, path); ++n) {
    std::string text;
    if (!ReadText(path, text)) {
      if (m_fileNumbers.empty()) break;
      continue;
    }
    m_fileName = path;
    Report("\nFile = " + path + "\n\n");
    Parse(std::string_view(text), commentsAllowed, checkOnly);
  }
  OnEnd(folder, pattern, outputBase, checkOnly);
  CloseOutputs();
}

int CTextDefineFileConvert::CountLines(const std::string& folder, const std::string& pattern) {
  const bool numbered = IsNumbered(pattern);
  const std::string dir = SeriesFolder(folder);
  int total = 0;
  std::string path;
  for (int n = 1; NextFile(dir, pattern, numbered, n, path); ++n) {
    std::string text;
    if (!ReadText(path, text)) {
      if (m_fileNumbers.empty()) break;
      continue;
    }
    std::string_view line;
    for (std::size_t at = 0; ReadTextLine(text, at, line);) ++total;
  }
  return total;
}
