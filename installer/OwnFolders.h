// The folders an installation gets from our Linux layer besides the ones
// its setup file names: the stand-ins of folders Windows always has (the
// registry store, the Windows and System folders of the shared uninstaller,
// "Program Files", the desktop, the applications menu, autostart, send-to,
// the two folders of the sub-menus) and every missing folder above them.
//
// An uninstall removes only those an install made, never one the user had.
// Before an install makes any, it adds the ones missing then to a list
// beside the shared uninstaller: "zvunin.folders" in the Windows folder,
// one folder (a UTF-8 path) a line. The installations that share that
// uninstaller share these folders, and so the list: an install over an
// older one, or beside another product, keeps what the first one listed.
// The list lives as long as the uninstaller, past the setup file and the
// registry store that an uninstall deletes before the folders can go.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The list's file (a Shift-JIS path).
std::string OwnFoldersFile();
// The folders listed (Shift-JIS paths with '/').
std::vector<std::string> ReadOwnFolders();
// Rewrites the list: the listed folders that still exist, and every folder
// missing at or above one of the bases (which the caller is about to make),
// with the list's own folder among them. The list's folder is made when the
// list holds anything; a list left with nothing is deleted. True when the
// list was rewritten or deleted (false: it was right as it was, or it could
// not be written, and the folders then stay after an uninstall).
bool UpdateOwnFolders(const std::vector<std::string>& bases = {});
// Removes each of the folders that is empty, deepest first; one already
// gone or one that stays is passed over. `removed` runs after each folder
// removed.
void RemoveOwnFolders(std::vector<std::string> folders, const std::function<void()>& removed = {});
