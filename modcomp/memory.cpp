// Counted memory: small blocks cut from mapped chunks with a free list per size class, large
// blocks on a doubly linked list of heap blocks or mappings, newest first; freed singly or all
// at once.
#include "modcomp/memory.h"

#include <sanitizer/asan_interface.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include <algorithm>

#include "modcomp/state.h"

namespace {

constexpr size_t kAlign = alignof(max_align_t);
constexpr size_t Rounded(size_t n) {
  return (n + kAlign - 1) & ~(kAlign - 1);
}
// A large block's heap block holds the header, rounded up to keep the alignment, and the
// caller's bytes; the MemBlock record ends where they begin.
constexpr size_t kLargeHeader = Rounded(sizeof(MemBlock));
// A cleared large block of at least this size has a mapping of its own (the heap would give it
// one too).
constexpr size_t kMappedLargeBytes = 128 * 1024;
constexpr size_t kPageBytes = 4096;
// Chunks are mapped whole with their pages in place: small blocks fill a chunk from its start,
// so every page of it is used, and one call that maps them costs less than a fault for each
// page as it is first touched. The first chunk is small, for a small model; each next one
// is twice as large up to the limit, which bounds the unused rest of the last.
constexpr size_t kFirstChunkBytes = 64 * 1024;
constexpr size_t kLargestChunkBytes = 256 * 1024;

/// The head of a chunk: the link to the next older chunk and the chunk's size.
struct ChunkHead {
  void* older;
  size_t bytes;
};
constexpr size_t kChunkLink = Rounded(sizeof(ChunkHead));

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

MemBlockTail* TailOf(void* p) {
  return reinterpret_cast<MemBlockTail*>(static_cast<char*>(p) - sizeof(MemBlockTail));
}

MemBlock* LargeBlockOf(char* p) {
  return reinterpret_cast<MemBlock*>(p - sizeof(MemBlock));
}

/// `bytes` of fresh memory, cleared, its pages in place; out of memory is FATAL 341.
char* MapPopulated(size_t bytes) {
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (mapped == MAP_FAILED)
    ReportFatal(341);
  return static_cast<char*>(mapped);
}

/// Puts a large block whose memory starts at `raw` on the list and counts it.
char* ListLarge(char* raw, uint32_t size, size_t mappedBytes) {
  MemoryState& m = gState.memory;
  char* p = raw + kLargeHeader;
  MemBlock* block = LargeBlockOf(p);
  *block = MemBlock{mappedBytes, m.newest, nullptr, size, 0};
  if (m.newest)
    m.newest->newer = block;
  m.newest = block;
  mem_detail::Count(m, p, size);
  return p;
}

/// Releases the memory of a large block that is off the list.
void ReleaseLarge(MemBlock* block) {
  char* raw = reinterpret_cast<char*>(block + 1) - kLargeHeader;
  if (block->mappedBytes) {
    size_t bytes = block->mappedBytes;
    Unpoison(raw, bytes);
    munmap(raw, bytes);
  } else {
    free(raw);
  }
}

} // namespace

MemoryState& gMemory = gState.memory;

namespace mem_detail {

void* AllocLarge(uint32_t size) {
  char* raw = static_cast<char*>(malloc(kLargeHeader + size));
  if (!raw)
    ReportFatal(341);
  return ListLarge(raw, size, 0);
}

void* AllocLargeZero(uint32_t size) {
  size_t bytes = kLargeHeader + size;
  if (bytes < kMappedLargeBytes) {
    char* raw = static_cast<char*>(calloc(1, bytes));
    if (!raw)
      ReportFatal(341);
    return ListLarge(raw, size, 0);
  }
  // The kernel clears the pages it maps; bringing them in with the mapping spares the clearing
  // by hand and a fault for each page. The rest of the last page stays out of reach of the
  // sanitizer's checks, as the end of a heap block would.
  bytes = (bytes + kPageBytes - 1) & ~(kPageBytes - 1);
  char* raw = MapPopulated(bytes);
  Poison(raw + kLargeHeader + size, bytes - kLargeHeader - size);
  return ListLarge(raw, size, bytes);
}

void NewChunk() {
  MemoryState& m = gState.memory;
  size_t bytes = kFirstChunkBytes;
  if (m.chunks)
    bytes = std::min(static_cast<ChunkHead*>(m.chunks)->bytes * 2, kLargestChunkBytes);
  char* chunk = MapPopulated(bytes);
  *reinterpret_cast<ChunkHead*>(chunk) = ChunkHead{m.chunks, bytes};
  m.chunks = chunk;
  m.chunkNext = chunk + kChunkLink;
  m.chunkEnd = chunk + bytes;
  Poison(m.chunkNext, bytes - kChunkLink); // the head stays readable for the next chunk's size
}

void FreeLarge(char* p) {
  MemoryState& m = gState.memory;
  MemBlock* block = LargeBlockOf(p);
  if (block->newer)
    block->newer->older = block->older;
  else
    m.newest = block->older;
  if (block->older)
    block->older->newer = block->newer;
  ReleaseLarge(block);
}

void FreeNullAddress() {
  ReportTrap(15);
}

} // namespace mem_detail

void MemInit() {
  MemoryState& m = gState.memory;
  m = MemoryState{};
  void* probe = malloc(1);
  m.lowestHeap = reinterpret_cast<uintptr_t>(probe);
  m.highestEnd = m.lowestHeap;
  free(probe);
}

void* MemDuplicate(const void* block) {
  if (!block)
    return nullptr;
  MemBlockTail* tail = TailOf(const_cast<void*>(block));
  Unpoison(tail, sizeof(MemBlockTail));
  MemBlockTail read = *tail;
  if (read.sizeClass != 0) // a small block's header stays out of reach
    Poison(tail, sizeof(MemBlockTail));
  void* copy = MemAlloc(read.size);
  memcpy(copy, block, read.size);
  return copy;
}

void MemFreeAll() {
  MemoryState& m = gState.memory;
  while (MemBlock* block = m.newest) {
    m.newest = block->older;
    ReleaseLarge(block);
  }
  while (void* chunk = m.chunks) {
    ChunkHead head = *static_cast<ChunkHead*>(chunk);
    Unpoison(chunk, head.bytes);
    m.chunks = head.older;
    munmap(chunk, head.bytes);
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
