// File versions from the version resource of a PE (Windows program or
// library) file. Other files (Linux programs, data) have no version.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tove_shell {

// The four words of the file version (major, minor, release, build) from
// the fixed part of the first version resource. False when the bytes are
// not a PE file with a readable version resource.
bool ParsePEFileVersion(const std::uint8_t* data, std::size_t size, std::uint16_t words[4]);
bool ReadPEFileVersion(const std::string& path, std::uint16_t words[4]);

}  // namespace tove_shell
