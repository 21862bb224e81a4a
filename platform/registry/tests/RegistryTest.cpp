/*
 * These tests drive the registry store through its public functions against real files in a
 * temporary folder. The fixture points the store at that folder before each test and restores the
 * default afterwards. Most tests write through the setters and read back through the queries; some
 * also look at the store file's bytes or list the folders. The store folder and the environment
 * variables are shared by the whole process, so what a test changes there can reach the tests
 * after it. Tests that look for leftover lock files call UseRuntimeFolder first, before anything
 * takes a lock.
 */
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/TempGameFolder.h"

namespace {

class RegistryStore : public ::testing::Test {
 protected:
  // Only names the folder and does not make it: the first write does, and a test below relies on
  // its absence until then.
  void SetUp() override { RegSetStoreFolder(dir.Path() + "/reg"); }
  void TearDown() override {
    RegSetStoreFolder("");
    // A non-empty runtime marks that UseRuntimeFolder ran; otherwise the variable was not touched
    // and nothing is restored.
    if (!runtime.empty()) {
      if (hadRuntime_) setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1); else unsetenv("XDG_RUNTIME_DIR");
    }
  }
  // The lock files go to a folder of the test's own (restored at the end).
  void UseRuntimeFolder() {
    // Call this once per test: a second call would save the test's own folder as the value to
    // restore.
    runtime = dir.Path() + "/run";
    ::mkdir(runtime.c_str(), 0700);
    const char* old = getenv("XDG_RUNTIME_DIR");
    // Unset and set-but-empty are different states, so the flag is kept beside the text.
    hadRuntime_ = old != nullptr;
    // Copied into a string because setenv may change or free what getenv returned.
    savedRuntime_ = old ? old : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  std::string runtime;
  // Reads in binary so that the "\r\n" endings can be checked; a missing file gives an empty
  // string.
  std::string FileText(const char* root) {
    std::ifstream f(dir.Path() + "/reg/" + root + ".reg", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  tove_testing::TempGameFolder dir;

 private:
  bool hadRuntime_ = false;
  std::string savedRuntime_;
};

}  // namespace

TEST_F(RegistryStore, TypedValuesRoundTripThroughTheFile) {
  // Each case holds something the text format could lose: quotes and backslashes, an empty string,
  // a double-byte trail byte, a line break inside a value, a dword with its top bit set, a binary
  // without bytes, and the unnamed default value.
  struct Case {
    std::string name;
    RegValue value;
  } cases[] = {
      {"Text", RegValue::String("C:\\Program Files\\\"q\"")},
      {"Empty", RegValue::String("")},
      {"Sjis", RegValue::String("ソポ\\")},
      {"Lines", RegValue::String("a\r\nb")},
      {"Dword", RegValue::Dword(0xDEADBEEF)},
      {"Bin", RegValue::Binary({0x02, 0x01})},
      {"NoBytes", RegValue::Binary({})},
      {"", RegValue::String("default value")},
  };
  // All cases go into one key before any is read, so a later rewrite that damaged an earlier value
  // would show.
  for (const Case& c : cases) ASSERT_TRUE(RegSetValue(RegRoot::CurrentUser, "Software\\Tove\\Test", c.name, c.value));
  for (const Case& c : cases) {
    RegValue got;
    ASSERT_TRUE(RegQueryValue(RegRoot::CurrentUser, "software\\TOVE\\test", c.name, got)) << c.name;
    EXPECT_EQ(got, c.value) << c.name;
  }
  std::string text = FileText("HKEY_CURRENT_USER");
  // Searching backwards from position 0 can match only at the very start, so this checks how the
  // file begins.
  EXPECT_EQ(text.rfind("REGEDIT4\r\n", 0), 0u);
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Tove\\Test]\r\n"), std::string::npos);
  EXPECT_NE(text.find("\"Dword\"=dword:deadbeef\r\n"), std::string::npos);
  EXPECT_NE(text.find("\"Bin\"=hex:02,01\r\n"), std::string::npos);
  EXPECT_NE(text.find("@=\"default value\"\r\n"), std::string::npos);
  // Every backslash is doubled and every quote gets a backslash: \"q\" in the value becomes
  // \\\"q\\\" in the file.
  EXPECT_NE(text.find("\"Text\"=\"C:\\\\Program Files\\\\\\\"q\\\"\"\r\n"), std::string::npos);
  // Escapes are byte-wise: the trail byte 0x5C of "ソ" is escaped too.
  EXPECT_NE(text.find("\"Sjis\"=\"\x83\\\\\x83\x7c\\\\\"\r\n"), std::string::npos) << text;
}

TEST_F(RegistryStore, NamesCompareWithoutCaseAndRootsAreSeparate) {
  ASSERT_TRUE(RegSetValue(RegRoot::LocalMachine, "\\Software\\A", "Name", RegValue::String("one")));
  // The other case and the missing leading backslash still name the same value, so this replaces
  // the data, while the name stays as first written.
  ASSERT_TRUE(RegSetValue(RegRoot::LocalMachine, "SOFTWARE\\a", "NAME", RegValue::String("two")));
  EXPECT_EQ(RegValueNames(RegRoot::LocalMachine, "software\\a"), std::vector<std::string>{"Name"});
  RegValue v;
  ASSERT_TRUE(RegQueryValue(RegRoot::LocalMachine, "Software\\A", "name", v));
  EXPECT_EQ(v.text, "two");
  EXPECT_FALSE(RegKeyExists(RegRoot::CurrentUser, "Software\\A"));
  // Creating Software\A made its parent too, although nothing was written there.
  EXPECT_TRUE(RegKeyExists(RegRoot::LocalMachine, "Software"));
  EXPECT_TRUE(RegKeyExists(RegRoot::LocalMachine, "Software\\A\\"));
  EXPECT_FALSE(RegKeyExists(RegRoot::LocalMachine, "Software\\AB"));
  // Case-folding only touches single-byte letters: 0x83 0x61 and 0x83 0x41 differ.
  ASSERT_TRUE(RegCreateKey(RegRoot::LocalMachine, "K\x83\x61"));
  EXPECT_FALSE(RegKeyExists(RegRoot::LocalMachine, "K\x83\x41"));
}

TEST_F(RegistryStore, DeleteTreeTakesNestedKeysButNeverTheRoot) {
  ASSERT_TRUE(RegSetValue(RegRoot::LocalMachine, "Software\\Tove\\A\\B\\C", "v", RegValue::Dword(1)));
  ASSERT_TRUE(RegSetValue(RegRoot::LocalMachine, "Software\\Tove\\A\\D", "v", RegValue::Dword(2)));
  // AB begins with the letters of A but is its sibling; it shows that deletion goes by whole path
  // parts and not by a text prefix.
  ASSERT_TRUE(RegSetValue(RegRoot::LocalMachine, "Software\\Tove\\AB", "v", RegValue::Dword(3)));
  for (const char* rootName : {"", "\\", "\\\\\\"}) EXPECT_FALSE(RegDeleteTree(RegRoot::LocalMachine, rootName));
  EXPECT_TRUE(RegKeyExists(RegRoot::LocalMachine, "Software\\Tove\\A\\B\\C"));
  EXPECT_TRUE(RegDeleteTree(RegRoot::LocalMachine, "software\\tove\\a"));
  EXPECT_FALSE(RegKeyExists(RegRoot::LocalMachine, "Software\\Tove\\A"));
  EXPECT_FALSE(RegKeyExists(RegRoot::LocalMachine, "Software\\Tove\\A\\D"));
  EXPECT_TRUE(RegKeyExists(RegRoot::LocalMachine, "Software\\Tove\\AB"));
  EXPECT_TRUE(RegKeyExists(RegRoot::LocalMachine, "Software\\Tove"));
  EXPECT_FALSE(RegDeleteTree(RegRoot::LocalMachine, "Software\\Missing"));
  EXPECT_EQ(RegSubKeyNames(RegRoot::LocalMachine, "Software\\Tove"), std::vector<std::string>{"AB"});
}

TEST_F(RegistryStore, DeleteValueAndMissingThings) {
  RegValue v;
  EXPECT_FALSE(RegQueryValue(RegRoot::ClassesRoot, "Nothing", "x", v));
  EXPECT_FALSE(RegDeleteValue(RegRoot::ClassesRoot, "Nothing", "x"));
  ASSERT_TRUE(RegSetValue(RegRoot::ClassesRoot, "K", "x", RegValue::String("1")));
  EXPECT_TRUE(RegDeleteValue(RegRoot::ClassesRoot, "k", "X"));
  EXPECT_FALSE(RegQueryValue(RegRoot::ClassesRoot, "K", "x", v));
  // Deleting the last value leaves its key in place; removing emptied keys is a separate call,
  // RegDeleteEmptyKeys.
  EXPECT_TRUE(RegKeyExists(RegRoot::ClassesRoot, "K"));
  // No values directly under a root.
  EXPECT_FALSE(RegSetValue(RegRoot::ClassesRoot, "", "x", RegValue::String("1")));
}

TEST_F(RegistryStore, ParserSkipsGarbageAndKeepsWhatItKnows) {
  std::string text =
      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"ok\"=\"1\"\n\"bad\"=dword:xyz\n\"unterminated=\"\ngarbage\n"
      "[HKEY_LOCAL_MACHINE\\Other]\n\"x\"=\"y\"\n[HKEY_CURRENT_USER\\B]\n@=hex:0,ff,1\n";
  // The lines end in "\n" alone here, unlike the "\r\n" the store writes, and both must parse. The
  // other root's key yields no entry, and its value "x" must not slip into key A before it.
  auto keys = RegParseStore(RegRoot::CurrentUser, text);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].path, "A");
  ASSERT_EQ(keys[0].values.size(), 1u);
  EXPECT_EQ(keys[0].values[0].second, RegValue::String("1"));
  // Single hex digits are accepted: "0,ff,1" gives the bytes 0, 255 and 1.
  EXPECT_EQ(keys[1].values[0].second, RegValue::Binary({0, 0xFF, 1}));
}

TEST_F(RegistryStore, DefaultFolderIsUnderXdgConfig) {
  // The fixture's override wins over the environment, so it has to go before the variables can
  // have an effect.
  RegSetStoreFolder("");
  std::string old = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
  unsetenv("TOVE_REGISTRY_DIR");
  setenv("XDG_CONFIG_HOME", (dir.Path() + "/cfg").c_str(), 1);
  EXPECT_EQ(RegStoreFolder(), dir.Path() + "/cfg/tove/registry");
  setenv("TOVE_REGISTRY_DIR", (dir.Path() + "/env").c_str(), 1);
  // The same call now answers with another folder, so the environment has to be looked at again
  // and not only once.
  EXPECT_EQ(RegStoreFolder(), dir.Path() + "/env");
  unsetenv("TOVE_REGISTRY_DIR");
  if (old.empty()) unsetenv("XDG_CONFIG_HOME"); else setenv("XDG_CONFIG_HOME", old.c_str(), 1);
}

TEST_F(RegistryStore, StrayLeadBytesRoundTrip) {
  // A lead byte at the end of a text, or before a quote or backslash.
  for (std::string s : {std::string("a\x81"), std::string("\x81\"x"), std::string("\x81\\"), std::string("\x83\x5C\x5C")}) {
    // The text serves as value name and as data, and the key's name ends in a lead byte too, right
    // before the closing bracket of its line. A reader that took the next byte along with the lead
    // byte would lose that bracket or a closing quote.
    ASSERT_TRUE(RegSetValue(RegRoot::CurrentUser, "K\x81", s, RegValue::String(s)));
    RegValue v;
    ASSERT_TRUE(RegQueryValue(RegRoot::CurrentUser, "K\x81", s, v));
    EXPECT_EQ(v.text, s);
  }
}

// Nothing of the store stays where nothing is kept: reading creates no
// folder, the lock files live in the runtime folder and go on release, a
// root without keys keeps no file, and emptied keys go with their parents.
TEST_F(RegistryStore, EmptyKeysAndStoresLeaveNothingBehind) {
  UseRuntimeFolder();
  // A missing folder counts as 0, the same as an empty one, so a test that cares about the
  // difference has to ask for the folder itself.
  auto count = [](const std::string& folder) {
    int n = 0;
    if (std::filesystem::exists(folder))
      for (auto it = std::filesystem::directory_iterator(folder); it != std::filesystem::directory_iterator(); ++it) ++n;
    return n;
  };
  RegValue v;
  EXPECT_FALSE(RegQueryValue(RegRoot::CurrentUser, "A", "x", v));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/reg"));

  ASSERT_TRUE(RegSetValue(RegRoot::CurrentUser, "Software\\Game\\Nums", "x", RegValue::Dword(1)));
  ASSERT_TRUE(RegSetValue(RegRoot::CurrentUser, "Software\\Other", "y", RegValue::Dword(2)));
  EXPECT_EQ(count(runtime), 0);  // released locks are gone
  EXPECT_TRUE(RegDeleteValue(RegRoot::CurrentUser, "Software\\Game\\Nums", "x"));
  // Nums is empty and goes, which leaves Game empty, so it goes as well; the climb ends at
  // Software, which still holds Other.
  EXPECT_TRUE(RegDeleteEmptyKeys(RegRoot::CurrentUser, "Software\\Game\\Nums"));
  EXPECT_FALSE(RegKeyExists(RegRoot::CurrentUser, "Software\\Game"));
  EXPECT_TRUE(RegKeyExists(RegRoot::CurrentUser, "Software\\Other"));
  // A key with a value, or with a sub-key, stays.
  EXPECT_FALSE(RegDeleteEmptyKeys(RegRoot::CurrentUser, "Software\\Other"));
  EXPECT_FALSE(RegDeleteEmptyKeys(RegRoot::CurrentUser, "Software"));

  EXPECT_TRUE(RegDeleteTree(RegRoot::CurrentUser, "Software\\Other"));
  // Other is already gone with its tree, yet the answer is true: its parent Software is left empty
  // and is deleted, and with it the root's last key.
  EXPECT_TRUE(RegDeleteEmptyKeys(RegRoot::CurrentUser, "Software\\Other"));
  EXPECT_EQ(count(dir.Path() + "/reg"), 0);
  EXPECT_EQ(count(runtime), 0);
}

// A rewrite killed before its rename leaves a temporary beside the store
// files; the temporaries of every root no one is rewriting go when a store
// file goes, and with the explicit sweep. Files that are not our
// temporaries stay, and so does the folder: its maker removes it.
TEST_F(RegistryStore, TemporariesOfKilledRewritesGoWithTheLastStoreFile) {
  UseRuntimeFolder();
  const std::string reg = dir.Path() + "/reg";
  // The stream is a temporary, so the file is written and closed when the statement ends. The
  // folder must exist by then, which is why the first values are set before anything is planted.
  auto plant = [&](const std::string& name) { std::ofstream(reg + "/" + name, std::ios::binary) << "REGEDIT4\r\n"; };
  auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(reg)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
  };

  ASSERT_TRUE(RegSetValue(RegRoot::CurrentUser, "Software\\Game", "x", RegValue::Dword(1)));
  ASSERT_TRUE(RegSetValue(RegRoot::LocalMachine, "Software\\Game", "y", RegValue::Dword(2)));
  plant(".HKEY_CURRENT_USER.reg.tove-part-Ab12Cd");
  plant(".HKEY_LOCAL_MACHINE.reg.tove-part-Zz99Yy");
  // This empties one root only, but the other root's temporary goes as well, while that root's
  // store file stays.
  EXPECT_TRUE(RegDeleteTree(RegRoot::LocalMachine, "Software"));
  EXPECT_EQ(entries(), std::vector<std::string>{"HKEY_CURRENT_USER.reg"});  // no root is being rewritten
  EXPECT_TRUE(RegDeleteTree(RegRoot::CurrentUser, "Software"));
  EXPECT_EQ(entries(), std::vector<std::string>{});

  // No store file exists for this root here; its temporary is swept all the same.
  plant(".HKEY_CLASSES_ROOT.reg.tove-part-q1w2e3");
  plant("notes.txt");
  RegSweepStoreFolder();
  EXPECT_EQ(entries(), std::vector<std::string>{"notes.txt"});
  std::filesystem::remove(reg + "/notes.txt");
  RegSweepStoreFolder();  // an empty folder stays
  EXPECT_TRUE(std::filesystem::is_directory(reg));
  // The sweep must leave no lock files behind either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(runtime), std::filesystem::directory_iterator()), 0);
}
