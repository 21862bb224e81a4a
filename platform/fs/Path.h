// Paths and files at the Linux boundary.
//
// The program speaks Windows paths in Shift-JIS: '\' or '/' separators,
// names compared without regard to letter case. Absolute Linux paths appear
// in that world on drive "Z:" (/home/x becomes Z:\home\x), so that they
// survive the program's own rules for relative names. At this boundary a
// path is converted to UTF-8, its separators become '/', a drive prefix
// becomes the root, and a path that does not exist with its exact case is
// looked up component by component without regard to ASCII case.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fs {

// The program's form of the Linux root directory.
inline constexpr char kRootDrive[] = "Z:";

// True when the path's last character is '\' or '/' (walked by character:
// the second byte 0x5C of ソ is no separator).
bool EndsWithSeparator(std::string_view path);

// Shift-JIS program path -> UTF-8 Linux path, resolving letter case of
// components that exist. With `resolveCase` false, only the text is mapped.
std::string ToNativePath(const std::string& path, bool resolveCase = true);

// UTF-8 Linux path -> Shift-JIS program path ("/a/b" -> "Z:\a\b").
std::string FromNativePath(const std::string& native);

// The process's current directory in program form, without a trailing
// separator; empty when it cannot be asked.
std::string CurrentDirectory();
// Makes a program path the process's current directory; false when it
// cannot be entered (the current directory stays).
bool SetCurrentDirectory(const std::string& path);

// Opens a file with a C stdio mode. Reading modes ("r", "rb", "r+b")
// find the file without regard to case and open only an existing regular
// file, through OpenRegularFile; writing modes resolve the folders that
// exist. Null on failure, with the reason as text in `why` when given.
std::FILE* OpenFile(const std::string& path, const char* mode, std::string* why = nullptr);

// Opens an existing regular file by its Linux path and gives its descriptor
// (close-on-exec; read-only, or read-write with `readWrite`), or -1 with
// errno set and the reason as text in `why` when given. The name is opened
// without waiting (O_NONBLOCK) and kept only when fstat finds a regular
// file: a pipe, a device or a socket put where a data file belongs would
// block the open or the reads for ever. The descriptor then reads blocking
// as usual. Every reader of a file the player can replace opens it here.
int OpenRegularFile(const std::string& native, bool readWrite = false, std::string* why = nullptr);
// The same as a C stdio stream ("rb", or "r+b" with `readWrite`).
std::FILE* OpenRegularStream(const std::string& native, bool readWrite = false, std::string* why = nullptr);
// Reads a regular file from its start (OpenFile's rules: case-blind, never
// waiting on a pipe or a device), at most `limit` bytes, into `bytes`. False
// when it cannot be opened or read, with the reason in `why` when given;
// errno ENOENT means there is no such file.
bool ReadFileBytes(const std::string& path, std::size_t limit, std::string& bytes, std::string* why = nullptr);
// The reason text OpenRegularFile gives for something that is no regular
// file.
inline constexpr char kNotRegularFileReason[] = "not a regular file";

bool FileExists(const std::string& path);   // a readable regular file
bool FolderExists(const std::string& path);
// True when something exists at the path that is neither a regular file nor
// a folder (a device, a pipe, a socket; links are followed): such names
// must never be opened as data.
bool IsSpecialFile(const std::string& path);
// The last-write time of a file or folder in seconds since 1970-01-01 UTC;
// false when it does not exist.
bool FileModifiedTime(const std::string& path, std::int64_t& seconds);
bool RemoveFile(const std::string& path);
// Makes a folder and the folders on its way (those that exist are fine).
bool MakeFolders(const std::string& path);
// Removes an empty folder.
bool RemoveFolder(const std::string& path);

// Folder listing in the program's form; names are Shift-JIS.
// Links are followed: folder and plain tell what an entry leads to, and a
// folder's device and inode say which folder it is (two links to one
// folder give the same pair).
struct FolderEntry {
  std::string name;
  bool folder = false;
  bool plain = false;  // a regular file (not a pipe, socket or device)
  std::uint64_t device = 0, inode = 0;
};
// Lists the entries of a folder ("." and ".." excluded) sorted by name bytes,
// so every walk sees the same order. False when the folder cannot be read.
bool ListFolder(const std::string& path, std::vector<FolderEntry>& out);
// The device and inode of the folder a path leads to (links followed);
// false when it is no folder.
bool FolderIdentity(const std::string& path, std::uint64_t& device, std::uint64_t& inode);

// The temporary folder ($TMPDIR, else /tmp) in program form, ending in '\'.
std::string TemporaryFolder();

// Creates a new empty file "<prefix>XXXXXX.tmp" in the temporary folder with
// mkstemps and gives its full program-form name. False on failure.
bool MakeTemporaryFile(const std::string& prefix, std::string& name);
// Creates a new empty folder "<prefix>XXXXXX" there with mkdtemp and gives
// its program-form name. False on failure.
bool MakeTemporaryFolder(const std::string& prefix, std::string& name);

}  // namespace platform::fs
