// Writing a whole file so that a crash or a full disk never leaves it half
// written: the bytes go to a temporary file beside it ("<path>.tmp", in the
// same folder so the rename stays on one file system), which is renamed
// over the old file only once it is complete. At any moment the path holds
// either the old file or the new one.
#pragma once

#include <cstddef>
#include <string>

// 0 written; 1 the temporary file could not be written (it is removed);
// 2 the rename failed (the temporary file is removed, the old file stays).
// Failures are logged through the error log as "<who>: ..." texts.
int ReplaceFileContents(const std::string& path, const void* bytes, std::size_t size, const char* who);
