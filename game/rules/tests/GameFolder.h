// A temporary game folder with "data/define", made the current folder while
// a test runs: the definition readers open their files relative to it.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "toveSDK/frame/File.h"

class TempGameFolder {
 public:
  // Makes "/tmp/<prefix>XXXXXX/data/define" and enters the folder; failures
  // are fatal failures of the running test.
  void Enter(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    ASSERT_EQ(std::system(("mkdir -p '" + root_ + "/data/define'").c_str()), 0);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    previous_ = cwd;
    ASSERT_EQ(chdir(root_.c_str()), 0);
    CFile::RefreshCurrentFolder();
  }

  // Goes back to the folder current before Enter and removes the game folder.
  void Leave() {
    if (!previous_.empty() && chdir(previous_.c_str()) == 0) CFile::RefreshCurrentFolder();
    if (!root_.empty()) std::system(("rm -rf '" + root_ + "'").c_str());
  }

  // The game folder (absolute).
  const std::string& root() const { return root_; }

 private:
  std::string root_;
  std::string previous_;
};
