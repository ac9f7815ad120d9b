// Counted memory: every block of compile-lifetime data comes from here and is freed in one sweep
// after the compile.
#pragma once
#include <stddef.h>
#include <stdint.h>

/// The header in front of the caller's bytes of a large block, which has a heap block of its
/// own; its last two words are those of every block.
struct MemBlock {
  MemBlock* older;    // next older large block on the list
  MemBlock* newer;    // next newer large block
  uint32_t size;      // requested size
  uint32_t sizeClass; // 0: a large block
};

constexpr uint32_t kMemGrain = 16;       // small blocks come in sizes of this step
constexpr uint32_t kMemSmallLimit = 512; // the largest request served from chunks
constexpr uint32_t kMemClasses = kMemSmallLimit / kMemGrain + 1; // class 0 is "large"

/// Memory layer state. The small blocks that tree nodes, symbols and names take are cut from
/// chunks and kept on one free list per size class; they cost no heap call and go with their
/// chunks at the sweep. Larger blocks are heap blocks on the list of live blocks.
struct MemoryState {
  MemBlock* newest;              // the list of live large blocks, newest first
  uint64_t totalBytes;           // all requested sizes, never reduced
  uint32_t liveBlocks;           // blocks allocated and not freed, small and large
  uintptr_t lowestHeap;          // taken at reset from a block allocated and freed at once
  uintptr_t highestEnd;          // the highest block end seen
  void* chunks;                  // the chunks, newest first (each starts with a link to the next)
  char* chunkNext;               // where the next small block is cut from the newest chunk
  char* chunkEnd;                // the end of the newest chunk
  void* freeBlocks[kMemClasses]; // per size class: freed small blocks, to be handed out again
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
/// Frees every block still held, and the chunks.
void MemFreeAll();
/// A copy of the text in layer memory; null gives null.
char* PoolStrDup(const char* text);
