// Shared by the kernel tests: the format codes of the pair tables, the check
// of one operation's whole 11x11 pair table, and a fixture that builds the
// scale tables once per suite.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "toveSDK/kernels/KernelTable.h"

namespace kernel_test {

enum Code { k565 = 3, k555 = 4, k888 = 5, kBGR = 6, kX888 = 7, kXBGR = 8, kC565 = 10, kC555 = 11, kA888 = 12, kABGR = 13 };

// The formats in the order of the tables' rows and columns.
inline const int kCodes[] = {2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13};

// Result codes of the planes' operations, as the pair tables give them:
// I or K = a row draws it (the planes' own loop or a kernel routine, as the
// tables of pairs name them), '-' = unsupported (2),
// '0' = nothing to draw (0).
inline void CheckMatrix(BlitOp op, const char* const rows[11]) {
  for (int i = 0; i < 11; ++i) {
    for (int j = 0; j < 11; ++j) {
      const char want = rows[i][j];
      const int s = kCodes[i], d = kCodes[j];
      const BlitKernelEntry* row = FindBlitKernel(op, s, d);
      SCOPED_TRACE(std::to_string(s) + "->" + std::to_string(d));
      if (want == 'I' || want == 'K') {
        ASSERT_NE(row, nullptr);
      } else {
        EXPECT_EQ(row, nullptr);
        EXPECT_EQ(NoRowResult(op, s, d), want == '-' ? 2 : 0);
      }
    }
  }
}

// Suites whose rows scale channels need the tables built first.
class ScaleTablesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildScaleTables(); }
};

}  // namespace kernel_test
