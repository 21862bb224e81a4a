// Files and folders for the installer, on Linux.
//
// Paths come in as the installer's own texts: Shift-JIS, with '\\' or '/'
// between the elements (setup files are written with '\\'). NativePath turns
// one into a Linux path: every '\\' that is a whole character becomes '/',
// and the text becomes the system's bytes (UTF-8 for Shift-JIS text, the
// name escapes of a name Shift-JIS lacks their own bytes again). Results
// that are paths come back in Shift-JIS with '/', a name outside Shift-JIS
// carried losslessly (PathFromNative, Cp932.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/fs/Replace.h"

namespace tove_shell {

std::string NativePath(const std::string& sjisPath);
// Linux path (any bytes) -> the installer's text; NativePath gives the
// same bytes back.
std::string SjisPath(const std::string& nativePath);
// Every whole-character '\\' replaced by '/' (stays Shift-JIS).
std::string SlashPath(const std::string& sjisPath);

bool FileExists(const std::string& path);    // a file (not a folder)
bool FolderExists(const std::string& path);  // a folder
bool PathExists(const std::string& path);    // either
// Creates the folder and every missing parent; true when it exists after.
bool ForceFolders(const std::string& path);
// Removes the folder only when it is empty; true when it was removed.
bool RemoveEmptyFolder(const std::string& path);
bool DeleteFilePath(const std::string& path);
// Last-write time in nanoseconds since the epoch; 0 when missing.
std::int64_t FileWriteTime(const std::string& path);
bool SetFileWriteTime(const std::string& path, std::int64_t ns);
// A file the owner may not write counts as read-only.
bool IsReadOnlyFile(const std::string& path);
bool ClearReadOnly(const std::string& path);
// Adds execute permission wherever read permission is.
bool SetExecutable(const std::string& path);
std::int64_t FileSize(const std::string& path);  // -1 when missing

struct FolderEntry {
  std::string name;  // Shift-JIS
  bool isFolder;
  bool hidden;  // name begins with '.'
  bool link;    // a symbolic link (to a folder when isFolder)
};
// Entries of a folder in the order the system lists them, without "." and "..".
std::vector<FolderEntry> ListFolder(const std::string& path);

// Free bytes for the user on the file system that holds path (or its
// nearest existing parent); -1 when none can be had.
std::int64_t FreeBytes(const std::string& path);
// The mount point of the file system that holds path (or its nearest
// existing parent), Shift-JIS; "/" when it cannot be told.
std::string MountPointOf(const std::string& path);

// A relative path made absolute from the current folder (an absolute one
// comes back as it is), Shift-JIS with '/'.
std::string AbsolutePath(const std::string& path);

// The running program's own file, Shift-JIS.
std::string ExecutableFile();

enum class CopyResult { Copied, SourceMissing, CannotCreate, WriteFailed };
// Copies source onto dest in blocks of blockSize bytes, calling pump before
// each block: the data goes into a fresh temporary file in dest's folder,
// which gets the source's permissions and write time and is then renamed
// over dest (flushed on both sides of the rename, platform/fs/Replace.h).
// dest is untouched unless the whole copy succeeded, and a file in use is
// replaced without waiting for a restart.
CopyResult CopyFileReplacing(const std::string& source, const std::string& dest, std::size_t blockSize,
                             const std::function<void()>& pump);

// Writes a whole file through platform::fs::ReplaceFile: a temporary file
// flushed and renamed over the old one, whose mode the new file keeps. A
// write-protected file is replaced too (the installer's own files, as its
// copies replace them); a folder or a special file is not (false).
// beforeRename (when given) runs while the temporary holds the new bytes.
bool WriteFileReplacing(const std::string& path, const std::string& bytes,
                        const std::function<void()>& beforeRename = {});

// The temporaries of the two writers above are named "." + the target's
// name + kTemporaryMark + six letters or digits. A process killed mid-way
// leaves one behind; nothing else is named so.
inline constexpr const char* kTemporaryMark = platform::fs::kReplaceTemporaryMark;
bool IsTemporaryName(const std::string& name);
// Deletes the temporaries (by name, files only) in one folder, not below;
// the number deleted.
int RemoveStaleTemporaries(const std::string& folder);
bool ReadWholeFile(const std::string& path, std::string& bytes);
// At most n bytes from the start of a file.
bool ReadFilePrefix(const std::string& path, std::size_t n, std::string& bytes);

}  // namespace tove_shell
