// Replacement of the global allocation and release operators: see Allocator.h.
// This file is linked as an object into every program that uses the frame, so
// that new and delete are replaced together everywhere or nowhere.
#include "toveSDK/frame/Allocator.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sched.h>

#ifdef TOVE_POOL_ALLOCATOR

namespace {

alignas(16) unsigned char g_pool[kPoolBlocks * kPoolBlockSize];
// The shared free stack is filled on first use; until then it counts as full.
std::uint32_t g_stack[kPoolBlocks];
int g_count = 0;
bool g_setUp = false;
// Read without the lock only as a bound (a double release must not push a
// thread's cache and the stack past the pool's size).
std::atomic<int> g_countSeen{kPoolBlocks};
// A spin lock: it must work before any constructor ran and must not
// allocate. Each hold is a few instructions, and it is taken only when a
// thread's cache runs empty or full.
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;

struct CSpin {
  CSpin() {
    for (int spins = 0; g_lock.test_and_set(std::memory_order_acquire); ++spins) {
      if (spins > 64) sched_yield();  // the holder was preempted
    }
  }
  ~CSpin() { g_lock.clear(std::memory_order_release); }
};

void SetUp() {
  for (int i = 0; i < kPoolBlocks; ++i) g_stack[i] = static_cast<std::uint32_t>(i);
  g_count = kPoolBlocks;
  g_setUp = true;
}

// Each thread keeps the top of the free stack in a cache of its own, taken
// and given back without any lock. A thread's view, the shared stack with
// its cache on top, is one stack: an empty cache takes the top kBatch
// entries of the shared stack in their order, a full one gives its bottom
// kBatch back onto it, and a thread that ends gives back the lot. So on one
// thread blocks come and go exactly as from one stack (block 4095 first; a
// released block is the next handed out); threads only stop waiting for
// one another. Plain data, zero at thread start (no constructor to run).
constexpr int kCache = 64;
constexpr int kBatch = 32;
struct ThreadCache {
  std::uint32_t blocks[kCache];
  int count;
  bool armed;   // the thread-end hand-back is registered
  bool closed;  // handed back at thread end: straight to the shared stack
};
__attribute__((tls_model("initial-exec"))) thread_local ThreadCache t_cache;

// Gives the cache's bottom n entries back onto the shared stack (under the lock).
void GiveBack(ThreadCache& c, int n) {
  if (!g_setUp) SetUp();
  n = std::min(n, kPoolBlocks - g_count);  // never past the pool's size
  std::memcpy(g_stack + g_count, c.blocks, static_cast<std::size_t>(n) * sizeof c.blocks[0]);
  g_count += n;
  c.count -= n;
  std::memmove(c.blocks, c.blocks + n, static_cast<std::size_t>(c.count) * sizeof c.blocks[0]);
  g_countSeen.store(g_count, std::memory_order_relaxed);
}

// Hands the cache back when its thread ends (registered on first refill).
struct CacheHandBack {
  bool touched = false;
  ~CacheHandBack() {
    CSpin lock;
    GiveBack(t_cache, t_cache.count);
    t_cache.count = 0;
    t_cache.closed = true;
  }
};
thread_local CacheHandBack t_handBack;

inline bool InPool(const void* p) {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  const auto start = reinterpret_cast<std::uintptr_t>(g_pool);
  return a >= start && a - start < sizeof g_pool;
}

inline void* Block(std::uint32_t index) { return g_pool + static_cast<std::size_t>(index) * kPoolBlockSize; }

// An empty cache takes up to kBatch entries from the top of the shared
// stack; a thread past its end takes one at a time. Null when none is left.
[[gnu::noinline]] void* TakeShared() noexcept {
  ThreadCache& c = t_cache;
  if (!c.closed && !c.armed) {
    c.armed = true;
    t_handBack.touched = true;  // registers the hand-back (allocates nothing of ours)
  }
  CSpin lock;
  if (!g_setUp) SetUp();
  if (g_count == 0) return nullptr;
  if (c.closed) {
    g_countSeen.store(g_count - 1, std::memory_order_relaxed);
    return Block(g_stack[--g_count]);
  }
  const int n = std::min(kBatch, g_count);
  g_count -= n;
  std::memcpy(c.blocks, g_stack + g_count, static_cast<std::size_t>(n) * sizeof c.blocks[0]);
  g_countSeen.store(g_count, std::memory_order_relaxed);
  c.count = n - 1;
  return Block(c.blocks[n - 1]);
}

[[gnu::noinline]] void GiveShared(std::uint32_t index) noexcept {
  ThreadCache& c = t_cache;
  CSpin lock;
  if (!g_setUp) SetUp();
  if (c.closed) {
    if (g_count < kPoolBlocks) g_stack[g_count++] = index;
    g_countSeen.store(g_count, std::memory_order_relaxed);
    return;
  }
  GiveBack(c, kBatch);
  if (c.count + g_count < kPoolBlocks) c.blocks[c.count++] = index;
}

// Pool or heap; null when both fail.
void* Take(std::size_t size) noexcept {
  if (size <= kPoolBlockSize) {
    ThreadCache& c = t_cache;
    if (c.count > 0) return Block(c.blocks[--c.count]);
    if (void* p = TakeShared()) return p;
  }
  return std::malloc(size == 0 ? 1 : size);
}

void Give(void* p) noexcept {
  if (InPool(p)) {
    const auto index = static_cast<std::uint32_t>((static_cast<unsigned char*>(p) - g_pool) / kPoolBlockSize);
    ThreadCache& c = t_cache;
    if (c.count < kCache && !c.closed) {
      // A block released twice must not push the free blocks past the
      // pool's size (counted as this thread sees them).
      if (c.count + g_countSeen.load(std::memory_order_relaxed) < kPoolBlocks) c.blocks[c.count++] = index;
      return;
    }
    GiveShared(index);
    return;
  }
  std::free(p);
}

void* TakeAligned(std::size_t size, std::size_t align) noexcept {
  if (align <= kPoolBlockSize) return Take(size);
  void* p = nullptr;
  if (posix_memalign(&p, align, size == 0 ? 1 : size) != 0) return nullptr;
  return p;
}

// The throwing forms: ask the new-handler until it gives up.
template <class F>
void* TakeOrThrow(F take) {
  for (;;) {
    if (void* p = take()) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

bool PoolAllocatorEnabled() { return true; }
bool PoolContains(const void* p) { return InPool(p); }
int PoolBlockIndex(const void* p) {
  return InPool(p) ? static_cast<int>((static_cast<const unsigned char*>(p) - g_pool) / kPoolBlockSize) : -1;
}
int PoolFreeBlocks() {
  CSpin lock;
  return (g_setUp ? g_count : kPoolBlocks) + t_cache.count;
}

void* operator new(std::size_t size) {
  return TakeOrThrow([size] { return Take(size); });
}
void* operator new[](std::size_t size) {
  return TakeOrThrow([size] { return Take(size); });
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return TakeOrThrow([size] { return Take(size); });
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return TakeOrThrow([size] { return Take(size); });
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) {
  return TakeOrThrow([=] { return TakeAligned(size, static_cast<std::size_t>(align)); });
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return TakeOrThrow([=] { return TakeAligned(size, static_cast<std::size_t>(align)); });
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return TakeOrThrow([=] { return TakeAligned(size, static_cast<std::size_t>(align)); });
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return TakeOrThrow([=] { return TakeAligned(size, static_cast<std::size_t>(align)); });
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, std::size_t) noexcept { Give(p); }
void operator delete[](void* p, std::size_t) noexcept { Give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Give(p); }
void operator delete(void* p, std::align_val_t) noexcept { Give(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Give(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Give(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Give(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Give(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Give(p); }

#else  // the language's own operators

bool PoolAllocatorEnabled() { return false; }
bool PoolContains(const void*) { return false; }
int PoolBlockIndex(const void*) { return -1; }
int PoolFreeBlocks() { return 0; }

#endif
