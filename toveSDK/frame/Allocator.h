// The small-object pool behind the program's global allocation operators.
//
// Requests of up to 16 bytes (0 included) come from a fixed pool of 4096
// blocks of 16 bytes, taken and given back at the top of a free stack (the
// block released last is the next one handed out); larger requests, and small
// ones while the pool is empty, go to malloc. Each thread holds the top of
// the stack in a small cache of its own and takes the shared stack's lock
// only when the cache runs empty or full, so threads do not wait for one
// another; on one thread the order is exactly that of the one stack. A block is recognised by its
// address alone. Every form of operator new and delete is replaced, so they
// always agree; the failure path follows the language (the throwing forms
// throw std::bad_alloc after the new-handler, the nothrow forms return null).
//
// The pool is compiled in when TOVE_POOL_ALLOCATOR is on (not under the
// sanitizers, which need to see every allocation).
#pragma once

#include <cstddef>

constexpr int kPoolBlocks = 4096;
constexpr int kPoolBlockSize = 16;

// True when this program's operators use the pool.
bool PoolAllocatorEnabled();
// True when p lies inside the pool.
bool PoolContains(const void* p);
// Block number of a pool address, or -1.
int PoolBlockIndex(const void* p);
// Number of free blocks as the calling thread sees them: the shared stack and
// its own cache (kPoolBlocks before the first request).
int PoolFreeBlocks();
