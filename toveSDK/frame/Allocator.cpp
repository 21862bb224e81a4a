// Replacement of the global allocation and release operators: see Allocator.h.
// This file is linked as an object into every program that uses the frame, so
// that new and delete are replaced together everywhere or nowhere.
#include "toveSDK/frame/Allocator.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <sched.h>

#ifdef TOVE_POOL_ALLOCATOR

namespace {

alignas(16) unsigned char g_pool[kPoolBlocks * kPoolBlockSize];
// The free stack is filled on first use; until then it counts as full.
std::uint32_t g_stack[kPoolBlocks];
int g_count = 0;
bool g_setUp = false;
// A spin lock: it must work before any constructor ran and must not
// allocate. Each hold is a few instructions.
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

inline bool InPool(const void* p) {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  const auto start = reinterpret_cast<std::uintptr_t>(g_pool);
  return a >= start && a - start < sizeof g_pool;
}

// Pool or heap; null when both fail.
void* Take(std::size_t size) noexcept {
  if (size <= kPoolBlockSize) {
    CSpin lock;
    if (!g_setUp) SetUp();
    if (g_count > 0) return g_pool + static_cast<std::size_t>(g_stack[--g_count]) * kPoolBlockSize;
  }
  return std::malloc(size == 0 ? 1 : size);
}

void Give(void* p) noexcept {
  if (InPool(p)) {
    const auto index = static_cast<std::uint32_t>((static_cast<unsigned char*>(p) - g_pool) / kPoolBlockSize);
    CSpin lock;
    // A block released twice must not push the stack past its size.
    if (g_count < kPoolBlocks) g_stack[g_count++] = index;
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
  return g_setUp ? g_count : kPoolBlocks;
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
