// Names in the temporary folder follow $TMPDIR as it is at each call: a test
// run gives its tests a folder of its own there and looks only there for
// what they leave. Without it (or empty) they are in /tmp. The kit's
// folders are made in the same place.
#include "testing/TempGameFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "testing/Utf8.h"

namespace {

// Sets $TMPDIR (unsets it for nullopt) until the end of the scope.
class TmpdirSet {
 public:
  explicit TmpdirSet(const std::optional<std::string>& value) {
    if (const char* old = std::getenv("TMPDIR")) saved_ = old;
    if (value) {
      setenv("TMPDIR", value->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  ~TmpdirSet() {
    if (saved_) {
      setenv("TMPDIR", saved_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST(TemporaryPath, IsInTmpdirAsItIsAtEachCall) {
  // Made in the run's folder; TMPDIR is moved to them one after the other.
  tove_testing::TempGameFolder first("tove-tmpdir"), second("tove-tmpdir");
  first.MakeFolder(tove_testing::U8(u8"ソフト"));
  const std::string named = first / tove_testing::U8(u8"ソフト");
  // Names Shift-JIS lacks, a space, bytes that are no UTF-8.
  const std::string cafe = first.MakeFolder(tove_testing::U8(u8"café"));
  const std::string jose = first.MakeFolder(tove_testing::U8(u8"a b/José ゲーム"));
  const std::string raw = first.MakeFolder(std::string("\xFF\x80raw", 5));
  struct Case {
    const char* what;
    std::optional<std::string> tmpdir;
    std::string folder;  // where the name is expected
  };
  const Case cases[] = {
      {"a fresh folder", first.Path(), first.Path()},
      {"another one, set after the first was read, with a trailing '/'", second.Path() + "/", second.Path()},
      {"a folder with a Japanese name", named, named},
      {"a folder with a name Shift-JIS lacks", cafe, cafe},
      {"a space and names of both kinds", jose, jose},
      {"a name that is no UTF-8", raw, raw},
      {"unset", std::nullopt, "/tmp"},
      {"empty", "", "/tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TmpdirSet set(c.tmpdir);
    EXPECT_EQ(tove_testing::TemporaryPath("tove-x-XXXXXX"), c.folder + "/tove-x-XXXXXX");
    // The kit's own folders are made there too (not in /tmp, which a test
    // leaves alone).
    if (c.folder != "/tmp") {
      tove_testing::TempGameFolder made("tove-kit");
      EXPECT_EQ(made.Path().substr(0, c.folder.size() + 1), c.folder + "/") << made.Path();
      EXPECT_TRUE(std::filesystem::is_directory(made.Path())) << made.Path();
      made.Write("a.txt", "a");
      EXPECT_EQ(made.Read("a.txt"), "a");
    }
  }
  // Nothing was made beside the folders named (a "caf?" one).
  for (const auto& e : std::filesystem::directory_iterator(first.Path())) {
    EXPECT_EQ(e.path().filename().string().find('?'), std::string::npos) << e.path();
  }
}

}  // namespace
