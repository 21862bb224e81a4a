// The ordinary user the kit runs a case as: a user whom a mode stops, with
// a runtime folder of their own for the body (the lock files of what it
// runs), gone again once the body has ended.
#include "testing/OrdinaryUser.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/TempGameFolder.h"

namespace {

TEST(OrdinaryUser, HasARuntimeFolderOfTheirOwnWhileTheBodyRuns) {
  if (geteuid() != 0) GTEST_SKIP() << "not root: the user stays who they are";
  tove_testing::TempGameFolder tree("tove-kit");
  const std::string report = tree / "runtime.txt";
  const int code = tove_testing::RunAsOrdinaryUser(tree.Path(), [&] {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr) return 2;
    std::ofstream(report) << runtime;
    struct stat st{};
    if (stat(runtime, &st) != 0 || !S_ISDIR(st.st_mode)) return 3;
    if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) return 4;  // theirs alone
    std::ofstream lock(std::string(runtime) + "/probe.lock");
    return lock ? 0 : 5;
  });
  if (code == tove_testing::kNoOrdinaryUser) GTEST_SKIP() << "no ordinary user to run as";
  EXPECT_EQ(code, 0) << "2: none, 3: not a folder, 4: not the user's alone, 5: not writable";
  const std::string runtime = tree.Read("runtime.txt");
  ASSERT_FALSE(runtime.empty());
  EXPECT_NE(runtime, std::string(std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : ""));
  EXPECT_FALSE(std::filesystem::exists(runtime)) << "the runtime folder stays after the body";
}

}  // namespace
