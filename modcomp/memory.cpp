// Counted memory: small blocks cut from mapped chunks (huge-page regions where the kernel has
// them) with a free list per size class, large blocks on a doubly linked list of heap blocks,
// region pieces or mappings, newest first; freed singly or all at once.
#include "modcomp/memory.h"

#include <sanitizer/asan_interface.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>

#include <algorithm>
#include <string>

#include "modcomp/state.h"
#include "platform/text_file.h"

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
// Where the kernel gives transparent huge pages, each chunk is instead a region of whole 2 MB
// pages at a 2 MB boundary: it comes in cleared with one fault and goes with one unmap, where
// the same memory in small pages takes 512 of each, and the passes that walk the trees take
// fewer TLB misses. Small blocks fill a region from its start and large blocks its end, so
// that one region holds all a small compile needs; only an uncleared block of the mapping
// size or more comes from the heap, which brings in just the pages it touches.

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

size_t RegionRest(const MemoryState& m) {
  return static_cast<size_t>(m.chunkEnd - m.chunkNext);
}

// Set once the kernel refused the huge-page advice: it will refuse it again.
bool gHugePagesRefused = false;

/// Whether the kernel gives transparent huge pages of the regions' size to a range advised
/// for them. It is the machine's setting (and the process's, which a host can turn off), read
/// once a process.
bool HugePagesOffered() {
  static const bool offered = [] {
    std::string enabled, pageBytes;
    return prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0) == 0 &&
           plat::ReadFileText("/sys/kernel/mm/transparent_hugepage/enabled", enabled) &&
           enabled.find("[never]") == std::string::npos &&
           plat::ReadFileText("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", pageBytes) &&
           strtoull(pageBytes.c_str(), nullptr, 10) == kMemRegionBytes;
  }();
  return offered && !gHugePagesRefused;
}

/// `bytes` (whole regions) of fresh memory at a region boundary, advised as huge pages and
/// brought in cleared; null where the alignment or the advice cannot be had.
char* MapRegion(size_t bytes) {
  // One region more than asked for, less its ends, reaches the boundary.
  size_t span = bytes + kMemRegionBytes;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED)
    return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  uintptr_t aligned = (start + kMemRegionBytes - 1) & ~(kMemRegionBytes - 1);
  if (aligned > start)
    munmap(mapped, aligned - start);
  if (start + span > aligned + bytes)
    munmap(reinterpret_cast<void*>(aligned + bytes), start + span - aligned - bytes);
  char* region = reinterpret_cast<char*>(aligned);
  if (madvise(region, bytes, MADV_HUGEPAGE) != 0) {
    gHugePagesRefused = true;
    munmap(region, bytes);
    return nullptr;
  }
#ifdef MADV_POPULATE_WRITE
  // A kernel without it brings each huge page in at its first touch instead.
  madvise(region, bytes, MADV_POPULATE_WRITE);
#endif
  return region;
}

/// Counts `bytes` more taken from the system, and the most held at once.
void Hold(size_t bytes) {
  MemoryState& m = gState.memory;
  m.heldBytes += bytes;
  m.peakHeldBytes = std::max(m.peakHeldBytes, m.heldBytes);
}

/// Puts a fresh mapping of `bytes` on the list of chunks; all but its head is poisoned (the
/// head stays readable for the sweep and the next chunk's size).
void LinkChunk(char* chunk, size_t bytes) {
  MemoryState& m = gState.memory;
  *reinterpret_cast<ChunkHead*>(chunk) = ChunkHead{m.chunks, bytes};
  m.chunks = chunk;
  Hold(bytes);
  Poison(chunk + kChunkLink, bytes - kChunkLink);
}

/// `cut` bytes (a multiple of kAlign) from the end of the region small blocks are cut from, or
/// from a new region when they do not fit its rest; null where no region can be had. They are
/// cleared: a region's rest is never handed out dirty.
char* CutFromRegion(size_t cut) {
  MemoryState& m = gState.memory;
  if (RegionRest(m) >= cut) {
    m.chunkEnd -= cut;
    char* piece = m.chunkEnd;
    // What a freed block left in the rest is cleared now that it is handed out again; the
    // compile's last frees, just before the regions go, are never cleared at all.
    if (m.dirtyTo > piece) {
      char* from = std::max(m.dirtyFrom, piece);
      char* to = std::min(m.dirtyTo, piece + cut);
      if (to > from) {
        Unpoison(from, static_cast<size_t>(to - from));
        memset(from, 0, static_cast<size_t>(to - from));
        Poison(from, static_cast<size_t>(to - from));
      }
      m.dirtyTo = std::max(m.dirtyFrom, piece);
    }
    return piece;
  }
  size_t bytes = (kChunkLink + cut + kMemRegionBytes - 1) & ~(kMemRegionBytes - 1);
  char* region = MapRegion(bytes);
  if (!region)
    return nullptr;
  LinkChunk(region, bytes);
  char* piece = region + bytes - cut;
  // Small blocks go on in whichever region has the larger rest.
  if (static_cast<size_t>(piece - (region + kChunkLink)) > RegionRest(m)) {
    m.chunkNext = region + kChunkLink;
    m.chunkEnd = piece;
    m.dirtyFrom = m.dirtyTo = nullptr;
  }
  return piece;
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
  Unpoison(raw, kLargeHeader + size); // a region piece comes poisoned
  MemoryState& m = gState.memory;
  char* p = raw + kLargeHeader;
  MemBlock* block = LargeBlockOf(p);
  *block = MemBlock{mappedBytes, m.newest, nullptr, size, 0};
  if (m.newest)
    m.newest->newer = block;
  m.newest = block;
  mem_detail::Count(m, size);
  if (mappedBytes != kMemRegionPiece) // a piece is held with its region
    Hold(mappedBytes ? mappedBytes : kLargeHeader + size);
  return p;
}

char* RawOf(MemBlock* block) {
  return reinterpret_cast<char*>(block + 1) - kLargeHeader;
}

/// The bytes a large block of `size` takes from a region: with a gap after it that stays
/// poisoned, as a heap block's redzone, so that a write past its end does not reach the
/// header of the piece above.
size_t RegionCut(uint32_t size) {
  return Rounded(kLargeHeader + size) + kMemPieceGap;
}

/// Releases the memory of a large block that is off the list; a region piece's goes with its
/// region.
void ReleaseLarge(MemBlock* block) {
  char* raw = RawOf(block);
  if (block->mappedBytes == kMemRegionPiece)
    return;
  MemoryState& m = gState.memory;
  if (block->mappedBytes) {
    size_t bytes = block->mappedBytes;
    m.heldBytes -= bytes;
    Unpoison(raw, bytes);
    munmap(raw, bytes);
  } else {
    m.heldBytes -= kLargeHeader + block->size;
    free(raw);
  }
}

/// A large block cut from a region, cleared; null where the layer has no regions.
char* RegionBlock(uint32_t size) {
  MemoryState& m = gState.memory;
  if (m.smallPages)
    return nullptr;
  if (char* piece = CutFromRegion(RegionCut(size)))
    return ListLarge(piece, size, kMemRegionPiece);
  m.smallPages = true;
  return nullptr;
}

} // namespace

MemoryState& gMemory = gState.memory;

namespace mem_detail {

void* AllocLarge(uint32_t size) {
  size_t bytes = kLargeHeader + size;
  if (bytes < kMappedLargeBytes)
    if (char* p = RegionBlock(size))
      return p;
  char* raw = static_cast<char*>(malloc(bytes));
  if (!raw)
    ReportFatal(341);
  return ListLarge(raw, size, 0);
}

void* AllocLargeZero(uint32_t size) {
  if (char* p = RegionBlock(size))
    return p;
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
  size_t bytes = kMemRegionBytes;
  char* chunk = m.smallPages ? nullptr : MapRegion(bytes);
  if (!chunk) {
    m.smallPages = true;
    bytes = kFirstChunkBytes;
    if (m.chunks)
      bytes = std::min(static_cast<ChunkHead*>(m.chunks)->bytes * 2, kLargestChunkBytes);
    chunk = MapPopulated(bytes);
  }
  LinkChunk(chunk, bytes);
  m.chunkNext = chunk + kChunkLink;
  m.chunkEnd = chunk + bytes;
  m.dirtyFrom = m.dirtyTo = nullptr;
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
  if (block->mappedBytes == kMemRegionPiece) {
    // The piece at the end of the current region's rest goes back to it, its bytes noted as
    // uncleared (the rest of the cut was never in reach); another one stays out of use until
    // the sweep.
    char* raw = RawOf(block);
    uint32_t size = block->size;
    size_t cut = RegionCut(size);
    if (raw == m.chunkEnd) {
      char* written = raw + kLargeHeader + size;
      if (m.dirtyTo > m.dirtyFrom) {
        m.dirtyFrom = std::min(m.dirtyFrom, raw);
        m.dirtyTo = std::max(m.dirtyTo, written);
      } else {
        m.dirtyFrom = raw;
        m.dirtyTo = written;
      }
      m.chunkEnd += cut;
    }
    Poison(raw, cut);
    return;
  }
  ReleaseLarge(block);
}

void FreeNullAddress() {
  ReportTrap(15);
}

} // namespace mem_detail

void MemInit() {
  MemoryState& m = gState.memory;
  m = MemoryState{};
  m.smallPages = !HugePagesOffered();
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
  m.dirtyFrom = m.dirtyTo = nullptr;
  m.heldBytes = 0; // the most held stays for the listing's statistics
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
