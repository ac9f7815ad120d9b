// Counted memory: every block of compile-lifetime data comes from here and is freed in one sweep
// after the compile.
#pragma once
#include <stddef.h>
#include <stdint.h>

/// The header in front of the caller's bytes of every block.
struct MemBlock {
  MemBlock* older; // next older block on the list
  MemBlock* newer; // next newer block
  uint32_t size;   // requested size
};

/// Memory layer state.
struct MemoryState {
  MemBlock* newest;     // the list of live blocks, newest first
  uint64_t totalBytes;  // all requested sizes, never reduced
  uint32_t liveBlocks;  // blocks on the list
  uintptr_t lowestHeap; // taken at reset from a block allocated and freed at once
  uintptr_t highestEnd; // the highest block end seen
};

/// Empties the list (without freeing: MemFreeAll does that) and resets the totals.
void MemInit();
/// `size` bytes, not cleared; out of memory is FATAL 341.
void* MemAlloc(uint32_t size);
/// `size` bytes cleared to zero.
void* MemAllocZero(uint32_t size);
/// A copy of a block of this layer, of the size it was allocated with; null gives null.
void* MemDuplicate(const void* block);
/// Frees the block `*pointer` designates and nulls it; a null address is trap 15.
void MemFree(void** pointer);
template <typename T> void MemFreeT(T** pointer) {
  void* p = *pointer;
  MemFree(&p);
  *pointer = static_cast<T*>(p);
}
/// Frees every block still on the list.
void MemFreeAll();
/// A copy of the text in layer memory; null gives null.
char* PoolStrDup(const char* text);
