/*
 * Turns the makers' buffers and text into files under the output root, and hands them the sources
 * those are made from. WriteText and the vector form of Write both end in the raw Write, which
 * makes the folders, writes the file and enters its name in m_written. Source reads and folder
 * listings are logged in m_sourcesUsed, from which the program builds its dependency file. Write
 * and ReadSource report errors through Fail, which prints and counts them and lets the run go on.
 */
#include "tools/tovedata/Generator.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/fs/Codepage.h"
#include "platform/fs/Path.h"

namespace tove_data {

namespace {

// The folders on the way to a file (a Linux path).
bool MakeFolders(const std::string& nativeFile) {
  const std::size_t slash = nativeFile.rfind('/');
  // With no slash, or only a leading one as in "/a", there is no folder to make.
  if (slash == std::string::npos || slash == 0) return true;
  return platform::fs::MakeFolders(platform::fs::FromNativePath(nativeFile.substr(0, slash)));
}

}  // namespace

Output::Output(std::string outputRoot, std::string sourceRoot)
    : m_outputRoot(std::move(outputRoot)), m_sourceRoot(std::move(sourceRoot)) {}

std::string Output::NativePath(const std::string& sjisPath) const {
  return m_outputRoot + "/" + platform::fs::Cp932ToUtf8(sjisPath);
}

bool Output::Write(const std::string& sjisPath, const void* data, std::size_t size) {
  const std::string native = NativePath(sjisPath);
  if (!MakeFolders(native)) {
    Fail("cannot make the folders of %s: %s", native.c_str(), std::strerror(errno));
    return false;
  }
  std::FILE* file = std::fopen(native.c_str(), "wb");
  if (!file) {
    Fail("cannot write %s: %s", native.c_str(), std::strerror(errno));
    return false;
  }
  // An empty buffer may have a null data(), so fwrite is skipped and an empty file results.
  const bool ok = (size == 0 || std::fwrite(data, 1, size, file) == size);
  // fclose stands first so that it runs even after a short fwrite; it also flushes, so a full disk
  // may show up only here.
  if (std::fclose(file) != 0 || !ok) {
    Fail("short write to %s", native.c_str());
    return false;
  }
  // A file written again keeps its first place in the list and counts once.
  if (std::find(m_written.begin(), m_written.end(), sjisPath) == m_written.end())
    m_written.push_back(sjisPath);
  return true;
}

bool Output::Write(const std::string& sjisPath, const std::vector<std::uint8_t>& bytes) {
  return Write(sjisPath, bytes.data(), bytes.size());
}

bool Output::WriteText(const std::string& sjisPath, const std::string& utf8, bool crlf) {
  std::string text = platform::fs::Utf8ToCp932(utf8, platform::fs::BadInput::kReplace);
  if (crlf) {
    std::string converted;
    converted.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Only a bare LF gains a CR, so text that already has CR LF is not doubled. CP932 trail
      // bytes start at 0x40, so half a character is never taken for an LF.
      if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) converted += '\r';
      converted += text[i];
    }
    text.swap(converted);
  }
  return Write(sjisPath, text.data(), text.size());
}

bool Output::ReadSource(const std::string& relative, std::string& bytes) {
  const std::string native = m_sourceRoot + "/" + relative;
  m_sourcesUsed.push_back(native);
  std::FILE* file = std::fopen(native.c_str(), "rb");
  if (!file) {
    Fail("missing source %s", native.c_str());
    return false;
  }
  bytes.clear();
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  if (!ok) Fail("cannot read source %s", native.c_str());
  return ok;
}

std::vector<std::string> Output::ListSources(const std::string& relativeFolder) const {
  std::vector<std::string> names;
  const std::string native = m_sourceRoot + "/" + relativeFolder;
  m_sourcesUsed.push_back(native);  // a folder's time changes when a file comes or goes
  std::vector<platform::fs::FolderEntry> entries;
  // A folder that cannot be listed gives an empty result and records no failure.
  if (platform::fs::ListFolder(platform::fs::FromNativePath(native), entries)) {
    for (const platform::fs::FolderEntry& entry : entries) {
      if (!entry.folder && entry.name[0] != '.') names.push_back(platform::fs::Cp932ToUtf8(entry.name));
    }
  }
  // Folder order varies between machines; sorting keeps the generated output the same.
  std::sort(names.begin(), names.end());
  return names;
}

bool Output::ReadOutput(const std::string& sjisPath, std::vector<std::uint8_t>& bytes) const {
  std::FILE* file = std::fopen(NativePath(sjisPath).c_str(), "rb");
  // Returns without a recorded failure and leaves bytes as they were.
  if (!file) return false;
  bytes.clear();
  unsigned char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

bool Output::RemoveOutput(const std::string& sjisPath) {
  // The name leaves the list even when the removal below fails.
  m_written.erase(std::remove(m_written.begin(), m_written.end(), sjisPath), m_written.end());
  return std::remove(NativePath(sjisPath).c_str()) == 0;
}

void Output::Fail(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::fputs("tovedata: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  // The main loop compares this count before and after a maker to tell whether it failed.
  ++m_failures;
}

}  // namespace tove_data
