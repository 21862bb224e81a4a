/*
 * Makes a uniquely named folder per object, notes the process id of its maker, and enters the
 * object in one mutex-guarded list for the process. The destructor takes it off the list, restores
 * the current folders and deletes the tree; RemoveFoldersOfThisProcess deletes by the list
 * instead. Both compare process ids first, so a forked copy deletes nothing. File methods build
 * full paths from m_path and work without Enter.
 */
#include "testing/TempGameFolder.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "platform/fs/Path.h"
#include "toveSDK/frame/File.h"

namespace tove_testing {

namespace stdfs = std::filesystem;

namespace {

// The folders alive in this process (and, after a fork, in its parent).
// It lives as long as the process: a folder of a static object may go after
// every other static.
struct LiveFolders {
  std::mutex lock;
  std::vector<const TempGameFolder*> folders;
};
LiveFolders& Live() {
  static LiveFolders* live = new LiveFolders;
  return *live;
}

void Forget(const TempGameFolder* folder) {
  LiveFolders& live = Live();
  std::lock_guard<std::mutex> lock(live.lock);
  live.folders.erase(std::remove(live.folders.begin(), live.folders.end(), folder), live.folders.end());
}

}  // namespace

TempGameFolder::TempGameFolder(std::string_view prefix) : m_maker(::getpid()) {
  std::string made;
  if (!platform::fs::MakeTemporaryFolder(std::string(prefix) + "-", made)) {
    throw std::runtime_error("cannot make a temporary folder " + std::string(prefix) + "-XXXXXX");
  }
  m_path = platform::fs::ToNativePath(made, false);
  // Listed last, once the folder exists and m_path is set: a throw above leaves no pointer to a
  // dead object in the list.
  LiveFolders& live = Live();
  std::lock_guard<std::mutex> lock(live.lock);
  live.folders.push_back(this);
}

TempGameFolder::~TempGameFolder() {
  Forget(this);
  // Comes before the removal, or the process would stand in a deleted folder, and before the
  // process check, so a forked copy is restored too.
  Leave();
  if (m_maker != ::getpid()) return;
  std::error_code ec;
  stdfs::remove_all(m_path, ec);
}

// The objects stay listed; a destructor that still runs later finds nothing to delete, which
// remove_all does not report as an error.
void RemoveFoldersOfThisProcess() {
  LiveFolders& live = Live();
  std::lock_guard<std::mutex> lock(live.lock);
  for (const TempGameFolder* folder : live.folders) {
    if (folder->m_maker != ::getpid()) continue;
    std::error_code ec;
    stdfs::remove_all(folder->Path(), ec);
  }
}

std::string TemporaryPath(std::string_view name) {
  return platform::fs::ToNativePath(platform::fs::TemporaryFolder(), false) + std::string(name);
}

std::string TempGameFolder::operator/(std::string_view relative) const {
  return m_path + "/" + std::string(relative);
}

std::string TempGameFolder::GamePath() const { return platform::fs::FromNativePath(m_path); }

std::string TempGameFolder::Write(std::string_view relative, std::string_view bytes) const {
  const std::string path = *this / relative;
  std::error_code ec;
  // The error is not looked at: without the parent folder the stream fails to open, and the check
  // below throws.
  stdfs::create_directories(stdfs::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after close, because buffered bytes may be written only then.
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

std::string TempGameFolder::Write(std::string_view relative, const std::vector<std::uint8_t>& bytes) const {
  return Write(relative, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string TempGameFolder::Read(std::string_view relative) const {
  std::ifstream in(*this / relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TempGameFolder::MakeFolder(std::string_view relative) const {
  const std::string path = *this / relative;
  std::error_code ec;
  stdfs::create_directories(path, ec);
  if (ec) throw std::runtime_error("cannot make the folder " + path + ": " + ec.message());
  return path;
}

void TempGameFolder::Enter() {
  // A second entry would save this very folder as the one to return to.
  if (m_entered) return;
  std::error_code ec;
  m_previousNative = stdfs::current_path(ec).string();
  if (!ec) stdfs::current_path(m_path, ec);
  if (ec) throw std::runtime_error("cannot enter " + m_path);
  // Reached only once the process has moved, so a throw above leaves CFile untouched and m_entered
  // false.
  m_previousGame = CFile::GetCurrentFolder();
  CFile::SetCurrentFolder(GamePath());
  m_entered = true;
}

void TempGameFolder::Leave() {
  if (!m_entered) return;
  m_entered = false;
  // The folder the test began in may be gone too; CFile gets its old
  // folder back either way.
  std::error_code ignored;
  stdfs::current_path(m_previousNative, ignored);
  CFile::SetCurrentFolder(m_previousGame);
}

}  // namespace tove_testing
