// Writing a whole file so that a crash, a full disk or a power cut never
// leaves it half written or empty: the bytes go to a fresh temporary file
// beside it (in the same folder so the rename stays on one file system;
// an unpredictable name created exclusively, so nothing put at a fixed name
// beforehand, a pipe above all, can hold or redirect the write), which is
// flushed to the disk and renamed over the old file only once it is
// complete; the folder is flushed after the rename. At any moment the path
// holds either the old file or the new one. A write-protected file (one
// that cannot be opened for writing, or with no write bit for anyone, so
// root too) is not replaced: the rename alone would ignore its mode. The
// new file keeps the old one's mode. The work is platform::fs::ReplaceFile's.
//
// After each write the temporaries that a killed game left beside the file
// are deleted: those of today's naming, and "<path>.tmp" of earlier builds
// (regular files only, never opened).
#pragma once

#include <cstddef>
#include <string>

// 0 written; 1 the temporary file could not be written (it is removed);
// 2 the old file could not be replaced: it is write-protected or no file,
// or the rename failed (the old file stays), or the folder could not be
// flushed after the rename (the new file is in place but may not survive a
// power cut). Failures are logged through the error log as "<who>: ..."
// texts.
int ReplaceFileContents(const std::string& path, const void* bytes, std::size_t size, const char* who);
