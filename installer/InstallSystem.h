// Installing one file: the version and date rules, and the copy.
#pragma once

#include <string>

// Installs Source as Dest: when Dest is missing, when Source is newer by
// version, or when Force is set or Source's date is later. True when the
// replacement had to wait for a restart (never here: see CopyFileDeferred).
bool InstallFile(const std::string& source, const std::string& dest, bool force);
// True when Source counts as newer than Dest by version (Dest without a
// version block always loses).
bool IsNewerVersion(const std::string& source, const std::string& dest);
// Copies Source onto Dest, asking first when Dest is read-only. The copy
// goes through a temporary file in Dest's folder renamed over Dest, so a
// file in use is replaced at once and nothing is deferred: the result is
// always false. Whether the copy happened is in LastCopySucceeded().
bool CopyFileDeferred(const std::string& source, const std::string& dest);
bool LastCopySucceeded();
