// The local allocator (LocalAlloc, LocalLock, LocalUnlock, LocalSize,
// LocalFree) over the C heap. Header-only on purpose: a loaded module that
// hands memory to the program (a picture decoder plug-in) allocates with
// these same inline functions, so both sides share one heap and one block
// layout without the module linking anything of ours. A handle is the
// block; the caller's bytes follow its size.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>

using HLOCAL = void*;

constexpr unsigned LMEM_FIXED = 0x0000;
constexpr unsigned LMEM_MOVEABLE = 0x0002;
constexpr unsigned LMEM_ZEROINIT = 0x0040;
constexpr unsigned LPTR = LMEM_FIXED | LMEM_ZEROINIT;

namespace tove_local_memory {
struct alignas(std::max_align_t) Header {
  std::size_t size;
};
inline Header* HeaderOf(HLOCAL block) { return static_cast<Header*>(block); }
}  // namespace tove_local_memory

// Null when out of memory.
inline HLOCAL LocalAlloc(unsigned flags, std::size_t bytes) {
  using tove_local_memory::Header;
  if (bytes > static_cast<std::size_t>(-1) - sizeof(Header)) return nullptr;
  auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + bytes));
  if (h == nullptr) return nullptr;
  h->size = bytes;
  if (flags & LMEM_ZEROINIT) std::memset(h + 1, 0, bytes);
  return h;
}
// The block's bytes (they never move here); null for a null handle.
inline void* LocalLock(HLOCAL block) {
  return block != nullptr ? static_cast<void*>(tove_local_memory::HeaderOf(block) + 1) : nullptr;
}
// FALSE: no lock is left (the system's answer for an unlocked block).
inline int LocalUnlock(HLOCAL) { return 0; }
// The size asked for at allocation; 0 for a null handle.
inline std::size_t LocalSize(HLOCAL block) {
  return block != nullptr ? tove_local_memory::HeaderOf(block)->size : 0;
}
// Null (success).
inline HLOCAL LocalFree(HLOCAL block) {
  std::free(block);
  return nullptr;
}
