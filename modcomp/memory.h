// Counted memory: every block of compile-lifetime data comes from here and is freed in one sweep
// after the compile. The small blocks' paths are inline: tree nodes and symbols take them.
#pragma once
#include <assert.h>
#include <sanitizer/asan_interface.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

/// The header in front of the caller's bytes of a large block, which has a piece of a region, a
/// heap block or, when it is large and cleared, a mapping of its own; its last two words are
/// those of every block.
struct MemBlock {
  size_t mappedBytes; // the bytes of its own mapping, 0 for a heap block, or kMemRegionPiece
  MemBlock* older;    // next older large block on the list
  MemBlock* newer;    // next newer large block
  uint32_t size;      // requested size
  uint32_t sizeClass; // 0: a large block
};

/// MemBlock::mappedBytes of a block cut from a region: its memory goes with the region.
constexpr size_t kMemRegionPiece = SIZE_MAX;
/// The size and alignment of a region, a transparent huge page.
constexpr size_t kMemRegionBytes = 2 * 1024 * 1024;

/// A small block's header: the two words every block ends its header with, and room before
/// them for the free list's link while the block is free.
struct MemSmallHeader {
  void* nextFree;     // the next free block of the class
  uint32_t size;      // requested size
  uint32_t sizeClass; // 1 to kMemClasses - 1
};

/// The last two header words of any block: its size and class.
struct MemBlockTail {
  uint32_t size;
  uint32_t sizeClass;
};

constexpr uint32_t kMemGrain = 16;       // small blocks come in sizes of this step
constexpr uint32_t kMemSmallLimit = 512; // the largest request served from chunks
constexpr uint32_t kMemClasses = kMemSmallLimit / kMemGrain + 1; // class 0 is "large"
constexpr uint32_t kMemPieceGap = kMemGrain; // left unused after a large block in a region
static_assert(sizeof(MemSmallHeader) == 16 && sizeof(MemSmallHeader) % alignof(max_align_t) == 0 &&
                  kMemGrain % alignof(max_align_t) == 0,
              "small blocks keep their alignment");
static_assert(offsetof(MemBlock, size) + sizeof(MemBlockTail) == sizeof(MemBlock) &&
                  offsetof(MemSmallHeader, size) + sizeof(MemBlockTail) == sizeof(MemSmallHeader),
              "every header ends in the size and class");

/// Memory layer state. The small blocks that tree nodes, symbols and names take are cut from
/// mapped chunks and kept on one free list per size class; they cost no heap call and go with
/// their chunks at the sweep. Where the kernel gives huge pages, the chunks are regions of them,
/// whose ends also give most large blocks. Large blocks are region pieces, heap blocks or (when
/// large and cleared) mappings, on the list of live blocks.
struct MemoryState {
  MemBlock* newest;              // the list of live large blocks, newest first
  uint64_t totalBytes;           // all requested sizes, never reduced
  uint32_t liveBlocks;           // blocks allocated and not freed, small and large
  uint64_t heldBytes;            // taken from the system now: chunks, regions and large blocks
  uint64_t peakHeldBytes;        // the most held at once since the reset
  void* chunks;                  // the chunks, newest first (each starts with a link to the next)
  char* chunkNext;               // where the next small block is cut from the newest chunk
  char* chunkEnd;                // the end of the newest chunk
  char* dirtyFrom;               // the span of the region's rest that freed large blocks left
  char* dirtyTo;                 //   uncleared: cleared only if it is cut again
  void* freeBlocks[kMemClasses]; // per size class: freed small blocks, to be handed out again
  bool smallPages;               // no huge-page regions: chunks and large blocks mapped singly
};

/// The layer's state within the compile state, for the inline paths below.
extern MemoryState& gMemory;

/// The rare paths of the inline ones.
namespace mem_detail {
void* AllocLarge(uint32_t size);
/// A large block cleared to zero.
void* AllocLargeZero(uint32_t size);
/// Starts a new chunk to cut small blocks from.
void NewChunk();
void FreeLarge(char* p);
/// Trap 15.
void FreeNullAddress();
/// Counts a new block of `size` bytes.
inline void Count(MemoryState& m, uint32_t size) {
  m.totalBytes += size;
  ++m.liveBlocks;
}
} // namespace mem_detail

/// Empties the list (without freeing: MemFreeAll does that) and resets the totals.
void MemInit();

namespace mem_detail {
constexpr uint32_t SmallClassOf(uint32_t size) {
  return size == 0 ? 1 : (size + kMemGrain - 1) / kMemGrain;
}
constexpr size_t SmallCut(uint32_t sizeClass) {
  return sizeof(MemSmallHeader) + sizeClass * kMemGrain;
}

/// A small block of `size` bytes (at most kMemSmallLimit), not cleared. `kReady`: the caller has
/// found MemSmallReady true, so no new chunk is needed.
template <bool kReady = false> [[gnu::always_inline]] inline void* AllocSmall(uint32_t size) {
  MemoryState& m = gMemory;
  uint32_t sizeClass = SmallClassOf(size);
  MemSmallHeader* header;
  if (void* reused = m.freeBlocks[sizeClass]) {
    header = static_cast<MemSmallHeader*>(reused) - 1;
    ASAN_UNPOISON_MEMORY_REGION(header, sizeof(MemSmallHeader));
    m.freeBlocks[sizeClass] = header->nextFree;
  } else {
    size_t bytes = SmallCut(sizeClass);
    if (kReady)
      assert(static_cast<size_t>(m.chunkEnd - m.chunkNext) >= bytes);
    else if (static_cast<size_t>(m.chunkEnd - m.chunkNext) < bytes) [[unlikely]]
      mem_detail::NewChunk();
    header = reinterpret_cast<MemSmallHeader*>(m.chunkNext);
    m.chunkNext += bytes;
    ASAN_UNPOISON_MEMORY_REGION(header, sizeof(MemSmallHeader));
  }
  *header = MemSmallHeader{nullptr, size, sizeClass};
  // Under AddressSanitizer only the requested bytes of a small block are in reach: the header,
  // the rest of the class's size and the unused rest of a chunk stay poisoned.
  ASAN_POISON_MEMORY_REGION(header, sizeof(MemSmallHeader));
  char* p = reinterpret_cast<char*>(header + 1);
  ASAN_UNPOISON_MEMORY_REGION(p, size);
  Count(m, size);
  return p;
}
} // namespace mem_detail

/// True when a small block of `size` bytes comes without a call: from its class's free list or
/// the rest of the newest chunk.
[[gnu::always_inline]] inline bool MemSmallReady(uint32_t size) {
  const MemoryState& m = gMemory;
  uint32_t sizeClass = mem_detail::SmallClassOf(size);
  return m.freeBlocks[sizeClass] ||
         static_cast<size_t>(m.chunkEnd - m.chunkNext) >= mem_detail::SmallCut(sizeClass);
}

/// The way out of a maker, called once a token, that takes one small block and has found
/// MemSmallReady false: starts the chunk its allocation would have started, then makes it again.
/// Called in tail position, it leaves the maker's own path without a call, so that the maker
/// saves no registers; the chunk is started at the same point of the allocations as before.
template <auto kMaker, typename... Args>
[[gnu::cold, gnu::noinline]] auto MemRefillAndMake(Args... args) {
  mem_detail::NewChunk();
  return kMaker(args...);
}

/// `size` bytes, not cleared; out of memory is FATAL 341.
inline void* MemAlloc(uint32_t size) {
  if (size > kMemSmallLimit) [[unlikely]]
    return mem_detail::AllocLarge(size);
  return mem_detail::AllocSmall(size);
}

/// `size` bytes cleared to zero. Inline, a size known where it is called clears with a few
/// stores. `kReady`: a small block the caller has found MemSmallReady for.
template <bool kReady = false> [[gnu::always_inline]] inline void* MemAllocZero(uint32_t size) {
  if (size > kMemSmallLimit) [[unlikely]]
    return mem_detail::AllocLargeZero(size);
  void* p = mem_detail::AllocSmall<kReady>(size);
  memset(p, 0, size);
  return p;
}

/// A copy of a block of this layer, of the size it was allocated with; null gives null.
void* MemDuplicate(const void* block);

/// Frees the block `*pointer` designates and nulls it; a null address is trap 15. Always inline,
/// as the small-block allocation is: the release walk frees a node at every step.
[[gnu::always_inline]] inline void MemFree(void** pointer) {
  if (!pointer) [[unlikely]] {
    mem_detail::FreeNullAddress();
    return;
  }
  char* p = static_cast<char*>(*pointer);
  if (!p)
    return;
  MemoryState& m = gMemory;
  auto* tail = reinterpret_cast<MemBlockTail*>(p - sizeof(MemBlockTail));
  ASAN_UNPOISON_MEMORY_REGION(tail, sizeof(MemBlockTail));
  uint32_t sizeClass = tail->sizeClass;
  --m.liveBlocks;
  *pointer = nullptr;
  if (sizeClass == 0) [[unlikely]] {
    mem_detail::FreeLarge(p);
    return;
  }
  auto* header = reinterpret_cast<MemSmallHeader*>(p) - 1;
  ASAN_UNPOISON_MEMORY_REGION(header, sizeof(MemSmallHeader));
  header->nextFree = m.freeBlocks[sizeClass];
  m.freeBlocks[sizeClass] = p;
  ASAN_POISON_MEMORY_REGION(header, sizeof(MemSmallHeader) + sizeClass * kMemGrain);
}
template <typename T> [[gnu::always_inline]] inline void MemFreeT(T** pointer) {
  void* p = *pointer;
  MemFree(&p);
  *pointer = static_cast<T*>(p);
}
/// Frees every block still held, and the chunks.
void MemFreeAll();
/// A copy of the text in layer memory; null gives null.
char* PoolStrDup(const char* text);
