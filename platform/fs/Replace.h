// Replacing a whole file so that a crash, a killed process or a power cut
// leaves the old file or the new one at its path, never a part of one or an
// empty file.
//
// The new bytes go to a temporary file in the target's folder (one file
// system, so the rename is atomic). That file is flushed to the disk before
// it is renamed over the target, and the folder is flushed after the
// rename: without the first a journalling file system can commit the
// rename before the data and leave a file of 0 bytes after a power cut;
// without the second the rename itself may be lost. Every program file that
// is written whole (saves, settings, the installer's setup file and
// registry store, desktop entries, copied files) goes through here.
//
// Paths here are Linux paths (UTF-8, '/').
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace platform::fs {

enum class ReplaceResult {
  kReplaced,      // the target holds the new bytes, on the disk
  kNotWritable,   // the target exists but may not be written (write-protected,
                  // a folder, not a regular file): nothing was changed
  kWriteFailed,   // the temporary file could not be made, written or flushed
                  // (it is removed): the target is unchanged
  kRenameFailed,  // the rename failed (the temporary is removed): unchanged
  kSyncFailed,    // renamed, but the folder could not be flushed: the target
                  // holds the new bytes, which a power cut may still undo
};

// A short English word for a result ("replaced", "not writable", ...).
const char* ReplaceResultName(ReplaceResult result);

// The temporaries made by OpenTemporaryBeside are named "." + the target's
// name + this mark + six letters or digits: unpredictable, and created
// exclusively (O_EXCL), so nothing already at such a name (a pipe, a link,
// a folder) is ever opened or followed.
inline constexpr char kReplaceTemporaryMark[] = ".tove-part-";

// Creates a fresh temporary file beside target (exclusive, mode 0666 less
// the umask). The descriptor, or -1 with errno set.
int OpenTemporaryBeside(const std::string& target, std::string& temporary);

// True for a name OpenTemporaryBeside makes (of any target): "." + at least
// one byte + kReplaceTemporaryMark + six ASCII letters or digits.
bool IsReplaceTemporaryName(const std::string& name);

// Deletes what a killed process left of its replacements of target: the
// regular files beside it named as OpenTemporaryBeside names target's
// temporaries. Only looked at (lstat) and unlinked, never opened: a pipe,
// a link or a folder of such a name stays. Call it only where nobody else
// is replacing target at the same time. The number deleted.
int RemoveTemporariesOf(const std::string& target);

// Makes the written temporary file (open as fd, which this always closes)
// the target: flush the file, close, rename, flush the folder. On
// kWriteFailed or kRenameFailed the temporary is removed. errno tells why.
ReplaceResult CommitReplacement(int fd, const std::string& temporary, const std::string& target);

// Writes bytes as the whole new content of target, through a fresh
// temporary of OpenTemporaryBeside. A target that exists must be a regular
// file, and is write-protected when it cannot be opened for writing or
// when its mode has no write bit for anyone (so that a game run as root,
// whose opens no mode refuses, still leaves a file protected with chmod
// a-w alone); write-protected files are not replaced unless
// replaceWriteProtected asks to, as a rename alone would. The new file
// keeps the old one's mode; a new file gets 0666 less the umask. On failure
// *error (when given) holds the errno of the failing call. beforeRename
// (when given) runs once the temporary holds the whole new content, just
// before it is flushed and renamed: the moment a killed process leaves the
// temporary behind, which crash tests stop at.
ReplaceResult ReplaceFile(const std::string& target, const void* bytes, std::size_t size, int* error = nullptr,
                          bool replaceWriteProtected = false, const std::function<void()>& beforeRename = {});

}  // namespace platform::fs
