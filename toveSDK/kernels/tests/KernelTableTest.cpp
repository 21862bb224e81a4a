#include <gtest/gtest.h>

#include <set>
#include <string>

#include "toveSDK/kernels/KernelTable.h"
#include "toveSDK/kernels/tests/KernelPairTable.h"

namespace {

using namespace tove_kernel_test;

TEST(KernelTable, CopyPairs) {
  // columns: PAL8 565 555 888 BGR X888 XBGR 4565 4555 8888 ABGR
  const char* const rows[11] = {
      "00000000000",  // PAL8: no row, nothing drawn
      "-IIIIIII---",  // RGB565
      "IIIIKKK-K--",  // RGB555
      "-KKKKKK--K-",  // RGB888
      "-KKKKKK--KK",  // BGR888
      "-KKKKKK--K-",  // XRGB8888
      "-KKKKKK--KK",  // XBGR8888
      "-KKKKKKKKKK",  // ARGB4565
      "-KKKKKKKKKK",  // ARGB4555
      "-KKKKKKKKKK",  // ARGB8888
      "-KKKKKKKKKK",  // ABGR8888
  };
  CheckMatrix(BlitOp::Copy, rows);
  for (int noFormat : {0, 1, 9}) {
    EXPECT_EQ(NoRowResult(BlitOp::Copy, noFormat, 3), 0);
    EXPECT_EQ(NoRowResult(BlitOp::Copy, 3, noFormat), 2);
  }
}

TEST(KernelTable, CopyKeyedPairs) {
  const char* const rows[11] = {
      "0----------",  // PAL8 onto PAL8 draws nothing
      "-K-----K---",  // RGB565
      "--K-----K--",  // RGB555
      "---K-----KK",  // RGB888
      "----K----KK",  // BGR888
      "-----K---KK",  // XRGB8888
      "------K--KK",  // XBGR8888
      "-I-----K---",  // ARGB4565
      "--I-----K--",  // ARGB4555
      "---I-I---K-",  // ARGB8888
      "----I-K---K",  // ABGR8888
  };
  CheckMatrix(BlitOp::CopyKeyed, rows);
  for (int c : {0, 1, 9}) EXPECT_EQ(NoRowResult(BlitOp::CopyKeyed, c, c), 0);
  EXPECT_EQ(NoRowResult(BlitOp::CopyKeyed, 0, 1), 2);
}

TEST(KernelTable, RowsAreUniqueAndNamed) {
  int n = 0;
  const BlitKernelEntry* rows = BlitKernelRows(&n);
  std::set<std::tuple<int, int, int>> seen;
  for (int i = 0; i < n; ++i) {
    EXPECT_TRUE(seen.insert({static_cast<int>(rows[i].op), rows[i].src, rows[i].dst}).second) << rows[i].name;
    EXPECT_NE(rows[i].fn, nullptr);
  }
  // Every plane format has exactly one ToDIB row and a Clear row.
  for (int t : {3, 4, 5, 6, 7, 8, 10, 11, 12, 13}) {
    ASSERT_NE(FindBlitKernel(BlitOp::ToDIB, t, -1), nullptr) << t;
    EXPECT_EQ(FindBlitKernel(BlitOp::ToDIB, t, -1)->dst, t >= 10 ? 12 : 7);
    EXPECT_NE(FindInPlaceKernel(InPlaceOp::Clear, t), nullptr) << t;
    EXPECT_NE(FindBlitKernel(BlitOp::FromDIB, 7, t), nullptr) << t;
  }
  EXPECT_EQ(FindInPlaceKernel(InPlaceOp::Clear, 2), nullptr);
  EXPECT_EQ(FindBlitKernel(BlitOp::Copy, 99, 3), nullptr);
}

}  // namespace
