// The picture of the logo area that the program carries in itself (a BMP
// file's bytes, 97 x 241): the install wizard shows it unless its setup
// file names a logo of its own, and the uninstaller always does. Empty in
// a build that makes no game data.
#pragma once

#include <string>

std::string BuiltInLogo();
