#include "platform/core/Process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

TEST(Process, ModulePathIsTheRunningProgram) {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileName(GetModuleHandle(nullptr), path, sizeof path);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(path[0], '/');
  EXPECT_NE(std::strstr(path, "platform_core_test"), nullptr);
  char small[5];
  EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), 4u);
  EXPECT_EQ(std::strlen(small), 4u);
}

TEST(Process, ActivationRequestReachesTheListener) {
  const std::string key = "tove-activation-test-" + std::to_string(getpid());
  TakeActivationRequests();
  EXPECT_FALSE(RequestActivation(key.c_str()));  // nobody listens yet
  ASSERT_TRUE(StartActivationListener(key.c_str()));
  EXPECT_TRUE(RequestActivation(key.c_str()));
  EXPECT_TRUE(RequestActivation(key.c_str()));
  EXPECT_EQ(TakeActivationRequests(), 2);
  EXPECT_EQ(TakeActivationRequests(), 0);
  StopActivationListener();
  EXPECT_FALSE(RequestActivation(key.c_str()));
}
