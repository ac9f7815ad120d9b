// Counted memory: small blocks cut from chunks with a free list per size class, large blocks on
// a doubly linked list of heap blocks, newest first; freed singly or all at once.
#include "modcomp/memory.h"

#include <sanitizer/asan_interface.h>
#include <stdlib.h>
#include <string.h>

#include "modcomp/state.h"

namespace {

constexpr size_t kAlign = alignof(max_align_t);
constexpr size_t Rounded(size_t n) {
  return (n + kAlign - 1) & ~(kAlign - 1);
}
// A large block's heap block holds the header, rounded up to keep the alignment, and the
// caller's bytes; the MemBlock record ends where they begin.
constexpr size_t kLargeHeader = Rounded(sizeof(MemBlock));
/// A small block's header: the two words every block ends its header with, and room before
/// them for the free list's link while the block is free.
struct SmallHeader {
  void* nextFree;     // the next free block of the class
  uint32_t size;      // requested size
  uint32_t sizeClass; // 1 to kMemClasses - 1
};
constexpr size_t kSmallHeader = Rounded(sizeof(SmallHeader));
static_assert(kSmallHeader == 16 && kMemGrain % kAlign == 0, "small blocks keep their alignment");
constexpr size_t kChunkBytes = 64 * 1024;
constexpr size_t kChunkLink = Rounded(sizeof(void*)); // the link at a chunk's start

/// The last two header words of any block: its size and class.
struct BlockTail {
  uint32_t size;
  uint32_t sizeClass;
};

// Under AddressSanitizer everything of a chunk but the bytes of live blocks is poisoned: a
// read or write past a block's requested size, into a header, into a freed block or into the
// unused rest of a chunk is reported as it would be for a heap block. The layer lifts the
// poison from a header while it reads or writes it.
void Poison(const void* p, size_t n) {
  ASAN_POISON_MEMORY_REGION(p, n);
  (void)p, (void)n;
}
void Unpoison(const void* p, size_t n) {
  ASAN_UNPOISON_MEMORY_REGION(p, n);
  (void)p, (void)n;
}

BlockTail* TailOf(void* p) {
  return reinterpret_cast<BlockTail*>(static_cast<char*>(p) - sizeof(BlockTail));
}
static_assert(offsetof(MemBlock, size) + sizeof(BlockTail) == sizeof(MemBlock) &&
                  offsetof(SmallHeader, size) + sizeof(BlockTail) == sizeof(SmallHeader),
              "every header ends in the size and class");

MemBlock* LargeBlockOf(char* p) {
  return reinterpret_cast<MemBlock*>(p - sizeof(MemBlock));
}

uint32_t ClassOf(uint32_t size) {
  return size == 0 ? 1 : (size + kMemGrain - 1) / kMemGrain;
}

void Count(uint32_t size, uintptr_t end) {
  MemoryState& m = gState.memory;
  m.totalBytes += size;
  ++m.liveBlocks;
  if (end > m.highestEnd)
    m.highestEnd = end;
}

void* AllocLarge(uint32_t size) {
  MemoryState& m = gState.memory;
  char* raw = static_cast<char*>(malloc(kLargeHeader + size));
  if (!raw)
    ReportFatal(341);
  char* p = raw + kLargeHeader;
  MemBlock* block = LargeBlockOf(p);
  *block = MemBlock{m.newest, nullptr, size, 0};
  if (m.newest)
    m.newest->newer = block;
  m.newest = block;
  Count(size, reinterpret_cast<uintptr_t>(p) + size);
  return p;
}

/// A new chunk to cut small blocks from.
void NewChunk() {
  MemoryState& m = gState.memory;
  char* chunk = static_cast<char*>(malloc(kChunkBytes));
  if (!chunk)
    ReportFatal(341);
  *reinterpret_cast<void**>(chunk) = m.chunks;
  m.chunks = chunk;
  m.chunkNext = chunk + kChunkLink;
  m.chunkEnd = chunk + kChunkBytes;
  Poison(chunk, kChunkBytes);
}

void* AllocSmall(uint32_t size) {
  MemoryState& m = gState.memory;
  uint32_t sizeClass = ClassOf(size);
  char* p;
  if (void* reused = m.freeBlocks[sizeClass]) {
    p = static_cast<char*>(reused);
    auto* header = reinterpret_cast<SmallHeader*>(p - kSmallHeader);
    Unpoison(header, kSmallHeader);
    m.freeBlocks[sizeClass] = header->nextFree;
  } else {
    size_t bytes = kSmallHeader + sizeClass * kMemGrain;
    if (static_cast<size_t>(m.chunkEnd - m.chunkNext) < bytes)
      NewChunk();
    p = m.chunkNext + kSmallHeader;
    m.chunkNext += bytes;
    Unpoison(p - kSmallHeader, kSmallHeader);
  }
  auto* header = reinterpret_cast<SmallHeader*>(p - kSmallHeader);
  header->nextFree = nullptr;
  header->size = size;
  header->sizeClass = sizeClass;
  Poison(header, kSmallHeader);
  Unpoison(p, size);
  Count(size, reinterpret_cast<uintptr_t>(p) + size);
  return p;
}

} // namespace

void MemInit() {
  MemoryState& m = gState.memory;
  m = MemoryState{};
  void* probe = malloc(1);
  m.lowestHeap = reinterpret_cast<uintptr_t>(probe);
  m.highestEnd = m.lowestHeap;
  free(probe);
}

void* MemAlloc(uint32_t size) {
  return size <= kMemSmallLimit ? AllocSmall(size) : AllocLarge(size);
}

void* MemAllocZero(uint32_t size) {
  void* p = MemAlloc(size);
  memset(p, 0, size);
  return p;
}

void* MemDuplicate(const void* block) {
  if (!block)
    return nullptr;
  BlockTail* tail = TailOf(const_cast<void*>(block));
  Unpoison(tail, sizeof(BlockTail));
  BlockTail read = *tail;
  if (read.sizeClass != 0) // a small block's header stays out of reach
    Poison(tail, sizeof(BlockTail));
  void* copy = MemAlloc(read.size);
  memcpy(copy, block, read.size);
  return copy;
}

void MemFree(void** pointer) {
  if (!pointer) {
    ReportTrap(15);
    return;
  }
  if (!*pointer)
    return;
  MemoryState& m = gState.memory;
  char* p = static_cast<char*>(*pointer);
  BlockTail* tail = TailOf(p);
  Unpoison(tail, sizeof(BlockTail));
  uint32_t sizeClass = tail->sizeClass;
  --m.liveBlocks;
  *pointer = nullptr;
  if (sizeClass != 0) {
    auto* header = reinterpret_cast<SmallHeader*>(p - kSmallHeader);
    Unpoison(header, kSmallHeader);
    header->nextFree = m.freeBlocks[sizeClass];
    m.freeBlocks[sizeClass] = p;
    Poison(header, kSmallHeader + sizeClass * kMemGrain);
    return;
  }
  MemBlock* block = LargeBlockOf(p);
  if (block->newer)
    block->newer->older = block->older;
  else
    m.newest = block->older;
  if (block->older)
    block->older->newer = block->newer;
  free(p - kLargeHeader);
}

void MemFreeAll() {
  MemoryState& m = gState.memory;
  while (MemBlock* block = m.newest) {
    m.newest = block->older;
    free(reinterpret_cast<char*>(block + 1) - kLargeHeader);
  }
  while (void* chunk = m.chunks) {
    Unpoison(chunk, kChunkBytes);
    m.chunks = *static_cast<void**>(chunk);
    free(chunk);
  }
  m.chunkNext = m.chunkEnd = nullptr;
  for (void*& list : m.freeBlocks)
    list = nullptr;
  m.liveBlocks = 0;
}

char* PoolStrDup(const char* text) {
  if (!text)
    return nullptr;
  size_t length = strlen(text);
  char* copy = static_cast<char*>(MemAlloc(static_cast<uint32_t>(length + 1)));
  memcpy(copy, text, length + 1);
  return copy;
}
