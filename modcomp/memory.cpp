// Counted memory: a doubly linked list of live blocks, newest first, freed singly or all at once.
#include "modcomp/memory.h"

#include <stdlib.h>
#include <string.h>

#include "modcomp/state.h"

namespace {

constexpr size_t kHeader = (sizeof(MemBlock) + alignof(max_align_t) - 1) &
                           ~(alignof(max_align_t) - 1); // header rounded up to keep alignment

MemBlock* BlockOf(void* p) {
  return reinterpret_cast<MemBlock*>(static_cast<char*>(p) - kHeader);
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
  MemoryState& m = gState.memory;
  MemBlock* block = static_cast<MemBlock*>(malloc(kHeader + size));
  if (!block)
    ReportFatal(341);
  block->older = m.newest;
  block->newer = nullptr;
  block->size = size;
  if (m.newest)
    m.newest->newer = block;
  m.newest = block;
  m.totalBytes += size;
  ++m.liveBlocks;
  uintptr_t end = reinterpret_cast<uintptr_t>(block) + kHeader + size;
  if (end > m.highestEnd)
    m.highestEnd = end;
  return reinterpret_cast<char*>(block) + kHeader;
}

void* MemAllocZero(uint32_t size) {
  void* p = MemAlloc(size);
  memset(p, 0, size);
  return p;
}

void* MemDuplicate(const void* block) {
  if (!block)
    return nullptr;
  auto* header = reinterpret_cast<const MemBlock*>(static_cast<const char*>(block) - kHeader);
  void* copy = MemAlloc(header->size);
  memcpy(copy, block, header->size);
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
  MemBlock* block = BlockOf(*pointer);
  if (block->newer)
    block->newer->older = block->older;
  else
    m.newest = block->older;
  if (block->older)
    block->older->newer = block->newer;
  --m.liveBlocks;
  free(block);
  *pointer = nullptr;
}

void MemFreeAll() {
  MemoryState& m = gState.memory;
  while (MemBlock* block = m.newest) {
    m.newest = block->older;
    free(block);
  }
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
