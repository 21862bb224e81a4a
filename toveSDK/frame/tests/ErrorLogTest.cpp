#include "toveSDK/frame/ErrorLog.h"
#include "testing/TempGameFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

// Runs a test inside a fresh temporary folder (the log file is written to the
// current folder) and removes it afterwards.
class ErrorLogInTempDir : public ::testing::Test {
 protected:
  void SetUp() override { folder_.Enter(); }

  tove_testing::TempGameFolder folder_{"tove-errlog"};
  const fs::path dir_ = folder_.Path();
};

TEST(ErrorLog, KeepsOnlyTheLastText) {
  CErrorLog log;
  EXPECT_EQ(log.GetLastMessage(), "");
  EXPECT_EQ(log.Out("CWindow::Create%s", "に失敗"), 0);
  EXPECT_EQ(log.Out("second %d/%x", 7, 255), 0);
  EXPECT_EQ(log.GetLastMessage(), "second 7/ff");
}

TEST(ErrorLog, NumberIsReportedAsDecimalText) {
  CErrorLog log;
  log.Out(-5);
  EXPECT_EQ(log.GetLastMessage(), "-5");
}

TEST(ErrorLog, LongTextIsCutAt511Characters) {
  CErrorLog log;
  const std::string longText(2000, 'x');
  log.Out("%s", longText.c_str());
  EXPECT_EQ(log.GetLastMessage(), std::string(511, 'x'));
  // OutString takes finished texts whole.
  log.OutString(longText);
  EXPECT_EQ(log.GetLastMessage(), longText);
}

TEST(ErrorLog, ShiftJisTextPassesUnchanged) {
  CErrorLog log;
  log.Out("CAppManager::Addするのに空きが無い");
  const std::string got = log.GetLastMessage();
  // "す" in Shift-JIS is 0x82 0xB7.
  ASSERT_GE(got.size(), 18u);
  EXPECT_EQ(static_cast<unsigned char>(got[16]), 0x82);
  EXPECT_EQ(static_cast<unsigned char>(got[17]), 0xB7);
}

// Out goes through the virtual OutString, so a subclass sees every report.
TEST(ErrorLog, OutReachesOverriddenOutString) {
  struct CCapture : CErrorLog {
    std::vector<std::string> seen;
    int OutString(const std::string& text) override {
      seen.push_back(text);
      return 7;
    }
  } log;
  EXPECT_EQ(log.Out("a%d", 1), 7);
  EXPECT_EQ(log.Out(2), 7);
  EXPECT_EQ(log.seen, (std::vector<std::string>{"a1", "2"}));
}

TEST_F(ErrorLogInTempDir, ModeZeroWritesNothing) {
  CErrorLog log;
  log.Out("abc");
  log.SetMode(2);  // unknown modes act as 0
  log.Out("def");
  EXPECT_FALSE(fs::exists("ErrorLog.txt"));
}

TEST_F(ErrorLogInTempDir, ModeOneAppendsDatedLines) {
  CErrorLog log;
  log.SetMode(1);
  EXPECT_EQ(log.Out("abc"), 0);
  EXPECT_EQ(log.Out("100%% sure %s", "%d"), 0);
  std::ifstream in("ErrorLog.txt");
  std::string l1, l2, l3;
  ASSERT_TRUE(std::getline(in, l1));
  ASSERT_TRUE(std::getline(in, l2));
  EXPECT_FALSE(std::getline(in, l3));
  const std::regex line(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d : (.*))");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(l1, m, line)) << l1;
  EXPECT_EQ(m[1], "abc");
  ASSERT_TRUE(std::regex_match(l2, m, line)) << l2;
  // A '%' in the text is written as it stands.
  EXPECT_EQ(m[1], "100% sure %d");
}

TEST_F(ErrorLogInTempDir, ModeOneReportsAnUnwritableFile) {
  fs::create_directory("ErrorLog.txt");  // a folder cannot be opened for appending
  CErrorLog log;
  log.SetMode(1);
  EXPECT_EQ(log.Out("kept"), 1);
  EXPECT_EQ(log.GetLastMessage(), "kept");
}

// Every report is also a line on the terminal, in UTF-8: what the game
// refuses or fails to write is seen there though the screen shows only a
// short message. An empty text (clearing the last one) prints nothing.
TEST_F(ErrorLogInTempDir, EveryReportIsALineOnStderrInUtf8) {
  std::fflush(stderr);
  const int saved = dup(2);
  ASSERT_GE(saved, 0);
  std::FILE* capture = std::fopen("stderr.txt", "w");
  ASSERT_NE(capture, nullptr);
  dup2(fileno(capture), 2);
  CErrorLog log;
  log.Out("ReadSaveFile: %sが壊れている (%s)", "save1.dat", "ヘッダの長さに展開できない");
  log.OutString("");
  log.OutString("100% sure");
  log.Out(-5);
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::fclose(capture);
  std::ifstream in("stderr.txt", std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, reinterpret_cast<const char*>(u8"ReadSaveFile: save1.datが壊れている (ヘッダの長さに展開できない)\n"
                                               u8"100% sure\n-5\n"));
}

TEST(ErrorLog, GlobalLogServesManyThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 2000; ++i) Err.Out("thread %d report %d", t, i);
    });
  }
  for (auto& th : threads) th.join();
  const std::string last = Err.GetLastMessage();
  EXPECT_TRUE(std::regex_match(last, std::regex(R"(thread \d report 1999)"))) << last;
}
