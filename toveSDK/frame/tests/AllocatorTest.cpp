#include "toveSDK/frame/Allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "testing/ProcessExit.h"

// The pool hands released blocks out again: comparing an address after its
// release is what these tests are about.
#pragma GCC diagnostic ignored "-Wuse-after-free"

namespace {

class Pool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PoolAllocatorEnabled()) GTEST_SKIP() << "pool is off in this build (sanitizers)";
  }
};

}  // namespace

TEST_F(Pool, SmallRequestsComeFromThePoolLargerFromTheHeap) {
  struct Case {
    std::size_t size;
    bool pooled;
  };
  for (Case c : {Case{0, true}, Case{1, true}, Case{16, true}, Case{17, false}, Case{4096, false}}) {
    void* p = ::operator new(c.size);
    EXPECT_EQ(PoolContains(p), c.pooled) << c.size;
    ::operator delete(p);
  }
}

TEST_F(Pool, ReleasedBlockIsTheNextHandedOut) {
  void* a = ::operator new(8);
  void* b = ::operator new(8);
  ASSERT_TRUE(PoolContains(a));
  ASSERT_TRUE(PoolContains(b));
  ::operator delete(a);
  ::operator delete(b);
  // Last in, first out.
  EXPECT_EQ(::operator new(4), b);
  EXPECT_EQ(::operator new(12), a);
  ::operator delete(a);
  ::operator delete(b);
}

TEST_F(Pool, ExhaustedPoolFallsBackToTheHeap) {
  std::vector<void*> held;
  held.reserve(kPoolBlocks + 16);  // the vector's own storage is large
  while (PoolFreeBlocks() > 0) held.push_back(::operator new(16));
  void* extra = ::operator new(16);
  EXPECT_FALSE(PoolContains(extra));
  // Releasing any pool block makes the next small request take exactly it.
  void* some = held[held.size() / 2];
  ASSERT_TRUE(PoolContains(some));
  ::operator delete(some);
  held[held.size() / 2] = nullptr;
  void* again = ::operator new(1);
  EXPECT_EQ(again, some);
  ::operator delete(again);
  ::operator delete(extra);  // a heap block goes back to the heap
  for (void* p : held) ::operator delete(p);
}

TEST_F(Pool, DoubleReleaseNeverPushesPastTheStack) {
  // A double release is a caller error; the stack must still stay in bounds.
  // Run in a child: afterwards the pool hands one block out twice.
  EXPECT_EXIT(
      {
        void* p = ::operator new(8);
        for (int i = 0; i < 2 * kPoolBlocks; ++i) ::operator delete(p);
        tove_testing::ExitProcessNow(PoolFreeBlocks() == kPoolBlocks ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(Pool, EveryFormAgrees) {
  int* one = new int(5);
  EXPECT_TRUE(PoolContains(one));
  delete one;
  char* arr = new char[12];
  EXPECT_TRUE(PoolContains(arr));
  delete[] arr;
  void* nt = ::operator new(8, std::nothrow);
  EXPECT_TRUE(PoolContains(nt));
  ::operator delete(nt, std::nothrow);
  void* sized = ::operator new(16);
  ::operator delete(sized, 16);
  EXPECT_EQ(::operator new(16), sized);  // the sized release went to the pool
  ::operator delete(sized);
  struct alignas(64) Wide {
    char c[64];
  };
  Wide* w = new Wide;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w) % 64, 0u);
  delete w;
  Wide* ws = new Wide[3];
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ws) % 64, 0u);
  delete[] ws;
}

// What a throwing allocation returns is kept here: a call whose result goes
// unused the optimiser may drop, allocation, throw and all.
static void* volatile g_kept = nullptr;

TEST_F(Pool, FailureFollowsTheLanguage) {
  // Far more than any machine has: the throwing form throws, the nothrow
  // form returns null. (Checked with our operators only: the sanitizers'
  // own ones stop the program on such a request.)
  const std::size_t huge = static_cast<std::size_t>(1) << 62;
  EXPECT_THROW(g_kept = ::operator new(huge), std::bad_alloc);
  EXPECT_THROW(g_kept = ::operator new[](huge), std::bad_alloc);
  EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
  EXPECT_EQ(::operator new(huge, std::align_val_t{64}, std::nothrow), nullptr);
  ::operator delete(nullptr);  // harmless
}

TEST_F(Pool, NewHandlerIsAskedBeforeGivingUp) {
  static int calls = 0;
  calls = 0;
  std::set_new_handler([] {
    if (++calls == 3) std::set_new_handler(nullptr);
  });
  EXPECT_THROW(g_kept = ::operator new(static_cast<std::size_t>(1) << 62), std::bad_alloc);
  EXPECT_EQ(calls, 3);
}

// A thread keeps the top of the stack in a cache of its own, refilled from
// and spilled to the shared stack in batches: across those moves one
// thread still sees one stack (what it released last comes back first, in
// order, however many blocks are in play).
TEST_F(Pool, OneThreadSeesOneStackAcrossItsCache) {
  for (int n : {1, 31, 32, 33, 64, 65, 200, 1000}) {
    // (The lists' own storage is larger than a block: it comes from the heap.)
    std::vector<void*> first, second, third;
    for (auto* v : {&first, &second, &third}) v->reserve(1000);
    for (int i = 0; i < n; ++i) first.push_back(::operator new(16));
    for (int i = n - 1; i >= 0; --i) ::operator delete(first[static_cast<size_t>(i)]);
    for (int i = 0; i < n; ++i) second.push_back(::operator new(16));
    EXPECT_EQ(second, first) << n;
    // Released in the order taken, they come back reversed.
    for (void* p : second) ::operator delete(p);
    for (int i = 0; i < n; ++i) third.push_back(::operator new(16));
    std::reverse(second.begin(), second.end());
    EXPECT_EQ(third, second) << n;
    for (void* p : third) ::operator delete(p);
  }
}

// Blocks a thread still holds in its cache go back when it ends, and blocks
// released on another thread than the one that took them are not lost.
TEST_F(Pool, BlocksComeBackFromEndedThreadsAndOtherThreadsReleases) {
  const int before = PoolFreeBlocks();
  std::thread([] {
    std::vector<void*> held;
    held.reserve(300);
    for (int i = 0; i < 300; ++i) held.push_back(::operator new(8));
    for (void* p : held) ::operator delete(p);
  }).join();
  EXPECT_EQ(PoolFreeBlocks(), before);
  std::vector<void*> taken(500);
  std::thread([&taken] {
    for (auto& p : taken) p = ::operator new(8);
  }).join();
  for (void* p : taken) EXPECT_TRUE(PoolContains(p));
  for (void* p : taken) ::operator delete(p);
  EXPECT_EQ(PoolFreeBlocks(), before);
}

TEST(Allocator, ManyThreadsShareThePool) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      std::vector<int*> mine;
      for (int round = 0; round < 200; ++round) {
        for (int i = 0; i < 100; ++i) mine.push_back(new int(i));
        for (int i = 0; i < 100; ++i) {
          ASSERT_EQ(*mine[static_cast<size_t>(i)], i);  // nobody else got our block
          delete mine[static_cast<size_t>(i)];
        }
        mine.clear();
      }
    });
  }
  for (auto& th : threads) th.join();
}
