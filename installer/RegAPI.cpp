/*
 * Maps numbered roots and split key paths onto the registry store's own calls. Each value written
 * passes through Write, which joins key and subKey and throws ERegistryError when the store
 * reports failure. Reading never reports a missing value, but hands back the caller's default, and
 * the deletions return nothing, so a caller cannot learn their outcome here.
 */
#include "installer/RegAPI.h"

#include <vector>

#include "platform/registry/Registry.h"

namespace {

// The number is cast as it stands, so 0 to 4 depend on the order of RegRoot; any other number
// reads from CurrentUser.
RegRoot ReadRoot(int root) { return (root >= 0 && root <= 4) ? static_cast<RegRoot>(root) : RegRoot::CurrentUser; }
// Narrower than ReadRoot: 4 is accepted for reading only. Writes and deletions given 4, or a
// number out of range, go to CurrentUser.
RegRoot WriteRoot(int root) { return (root >= 0 && root <= 3) ? static_cast<RegRoot>(root) : RegRoot::CurrentUser; }

std::string Join(const std::string& key, const std::string& subKey) { return key + "\\" + subKey; }

void Write(int root, const std::string& key, const std::string& subKey, const std::string& name, const RegValue& v) {
  if (!RegSetValue(WriteRoot(root), Join(key, subKey), name, v))
    throw ERegistryError("レジストリ値 " + name + " を書き込めませんでした");
}

}  // namespace

std::string RegistryReadString(int root, const std::string& key, const std::string& subKey, const std::string& valueName,
                               const std::string& defaultValue) {
  RegValue v;
  // A value of another type counts as absent: a Dword under this name yields defaultValue, not its
  // digits.
  if (!RegQueryValue(ReadRoot(root), Join(key, subKey), valueName, v) || v.type != RegType::String) return defaultValue;
  return v.text;
}

bool RegistryKeyExists(int root, const std::string& key) { return RegKeyExists(ReadRoot(root), key); }

void RegistryWriteString(int root, const std::string& key, const std::string& subKey, const std::string& valueName,
                         const std::string& value) {
  Write(root, key, subKey, valueName, RegValue::String(value));
}

void RegistryWriteInteger(int root, const std::string& key, const std::string& subKey, const std::string& valueName,
                          std::int32_t value) {
  // The cast keeps the bit pattern, so -1 is stored as 0xFFFFFFFF.
  Write(root, key, subKey, valueName, RegValue::Dword(static_cast<std::uint32_t>(value)));
}

void RegistryWriteBinaryInteger(int root, const std::string& key, const std::string& subKey,
                                const std::string& valueName, std::int32_t value, int size) {
  // No byte beyond the number: sizes above 4 write zero bytes for the rest.
  std::vector<std::uint8_t> bytes;
  std::uint32_t u = static_cast<std::uint32_t>(value);
  // Lowest byte first: 0x01020304 gives 04 03 02 01 at size 4 and 04 03 at size 2. The test i < 4
  // also keeps the shift below 32 bits, beyond which it would be undefined. A size of 0 or less
  // writes an empty value.
  for (int i = 0; i < size; ++i) bytes.push_back(i < 4 ? static_cast<std::uint8_t>(u >> (8 * i)) : 0);
  Write(root, key, subKey, valueName, RegValue::Binary(bytes));
}

void RegistryWriteBinary(int root, const std::string& key, const std::string& subKey, const std::string& valueName,
                         const void* buffer, int size) {
  const std::uint8_t* p = static_cast<const std::uint8_t*>(buffer);
  // A negative size is taken as 0, which keeps the end pointer from falling before the start.
  Write(root, key, subKey, valueName, RegValue::Binary(std::vector<std::uint8_t>(p, p + (size > 0 ? size : 0))));
}

void RegistryWriteBool(int root, const std::string& key, const std::string& subKey, const std::string& valueName,
                       std::uint8_t value) {
  // Only the low seven bits are kept: 1 stays 1, and 0xFF is stored as 127.
  Write(root, key, subKey, valueName, RegValue::Dword(value & 0x7Fu));
}

void RegistryDeleteKey(int root, const std::string& key) { RegDeleteTree(WriteRoot(root), key); }

void RegistryDeleteValue(int root, const std::string& key, const std::string& valueName) {
  RegDeleteValue(WriteRoot(root), key, valueName);
}

void RegistryDeleteEmptyKeys(int root, const std::string& key) { RegDeleteEmptyKeys(WriteRoot(root), key); }
