// Registry routines of the installer: one open, one read, test, write or
// delete, and close, per call, with the setup file's root numbers:
// 0 HKEY_LOCAL_MACHINE, 1 HKEY_CLASSES_ROOT, 2 HKEY_CURRENT_USER,
// 3 HKEY_CURRENT_CONFIG, 4 HKEY_DYN_DATA (writes go to HKEY_CURRENT_USER),
// any other number HKEY_CURRENT_USER.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// A value that could not be written; the text names it.
class ERegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string RegistryReadString(int root, const std::string& key, const std::string& subKey, const std::string& valueName,
                               const std::string& defaultValue);
bool RegistryKeyExists(int root, const std::string& key);
void RegistryWriteString(int root, const std::string& key, const std::string& subKey, const std::string& valueName,
                         const std::string& value);
void RegistryWriteInteger(int root, const std::string& key, const std::string& subKey, const std::string& valueName,
                          std::int32_t value);
// Size bytes (1 to 4) of value, least significant first.
void RegistryWriteBinaryInteger(int root, const std::string& key, const std::string& subKey,
                                const std::string& valueName, std::int32_t value, int size);
void RegistryWriteBinary(int root, const std::string& key, const std::string& subKey, const std::string& valueName,
                         const void* buffer, int size);
// A DWORD holding the byte's low seven bits.
void RegistryWriteBool(int root, const std::string& key, const std::string& subKey, const std::string& valueName,
                       std::uint8_t value);
// Deletes key with all its sub-keys; a key that names the root deletes nothing.
void RegistryDeleteKey(int root, const std::string& key);
void RegistryDeleteValue(int root, const std::string& key, const std::string& valueName);
// Deletes the key when it is left without values and sub-keys, and each
// parent left so (an uninstall leaves no empty keys behind).
void RegistryDeleteEmptyKeys(int root, const std::string& key);
