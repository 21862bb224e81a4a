// Our stand-in for the Windows registry.
//
// One store per root key, each a REGEDIT4-style text file (Shift-JIS, as
// such files were) in the store folder: $TOVE_REGISTRY_DIR when set, else
// the XDG config folder's "tove/registry" (RegSetStoreFolder overrides both,
// for tests). Key paths are '\\'-separated and relative to the root; names
// of keys and values compare without regard to the case of ASCII letters.
// Every change rewrites its root's file through a temporary file and
// rename, under a lock file in $XDG_RUNTIME_DIR (removed on release), so a
// reader never sees half a store; reading creates nothing, and a root
// without keys keeps no file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class RegRoot { LocalMachine = 0, ClassesRoot = 1, CurrentUser = 2, CurrentConfig = 3, DynData = 4 };

enum class RegType { String, Dword, Binary };

struct RegValue {
  RegType type = RegType::String;
  std::string text;                 // String
  std::uint32_t dword = 0;          // Dword
  std::vector<std::uint8_t> bytes;  // Binary

  static RegValue String(std::string s) {
    RegValue v;
    v.text = std::move(s);
    return v;
  }
  static RegValue Dword(std::uint32_t d) {
    RegValue v;
    v.type = RegType::Dword;
    v.dword = d;
    return v;
  }
  static RegValue Binary(std::vector<std::uint8_t> b) {
    RegValue v;
    v.type = RegType::Binary;
    v.bytes = std::move(b);
    return v;
  }
  bool operator==(const RegValue&) const = default;
};

// Store folder (UTF-8 Linux path); empty restores the default.
void RegSetStoreFolder(const std::string& folder);
std::string RegStoreFolder();
// Removes the temporaries that killed rewrites left in the store folder
// (only of roots no process is rewriting now). The folder itself stays,
// as it does when its last store file goes: it is made when the first
// value is written, and only its maker knows whether it is its own to
// remove.
void RegSweepStoreFolder();
// "HKEY_LOCAL_MACHINE" and the others.
const char* RegRootName(RegRoot root);

bool RegKeyExists(RegRoot root, const std::string& key);
// Creates the key and its missing parents; false when the store cannot be written.
bool RegCreateKey(RegRoot root, const std::string& key);
// False when the key or the value is missing.
bool RegQueryValue(RegRoot root, const std::string& key, const std::string& name, RegValue& out);
// Creates the key when missing; false when the store cannot be written.
bool RegSetValue(RegRoot root, const std::string& key, const std::string& name, const RegValue& value);
// True when the value existed and is gone.
bool RegDeleteValue(RegRoot root, const std::string& key, const std::string& name);
// Deletes the key with all its sub-keys. A key path that names the root
// itself (empty, or only backslashes) deletes nothing and answers false.
bool RegDeleteTree(RegRoot root, const std::string& key);
// Deletes the key when it holds neither values nor sub-keys, then each of
// its parents that is left so; true when any was deleted. A root without
// keys keeps no store file.
bool RegDeleteEmptyKeys(RegRoot root, const std::string& key);
std::vector<std::string> RegValueNames(RegRoot root, const std::string& key);
std::vector<std::string> RegSubKeyNames(RegRoot root, const std::string& key);

// The store file's text for a root and its parser, exposed for tests and
// the fuzz harness. Parsing skips lines it does not understand.
struct RegKeyData {
  std::string path;  // as first written
  std::vector<std::pair<std::string, RegValue>> values;
};
std::string RegFormatStore(RegRoot root, const std::vector<RegKeyData>& keys);
std::vector<RegKeyData> RegParseStore(RegRoot root, const std::string& text);
