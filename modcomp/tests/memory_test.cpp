// Counted memory and the name pool.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "modcomp/lex/tokens.h"
#include "modcomp/sema/expressions.h"
#include "modcomp/sema/typing.h"
#include "modcomp/tests/phase_fixture.h"

namespace modcomp_test {
namespace {

using MemoryTest = PhaseTest;

TEST_F(MemoryTest, FreesBlocksSinglyAndAllAtOnce) {
  uint32_t before = gState.memory.liveBlocks;
  void* a = MemAlloc(10);
  char* b = PoolStrDup("text");
  void* c = MemAllocZero(32);
  EXPECT_EQ(gState.memory.liveBlocks, before + 3);
  EXPECT_STREQ(b, "text");
  EXPECT_EQ(static_cast<char*>(c)[31], 0);
  MemFree(&a); // a block in the middle of the list
  EXPECT_EQ(a, nullptr);
  MemFree(&a); // a null pointer is left alone
  EXPECT_EQ(gState.memory.liveBlocks, before + 2);
  EXPECT_EQ(PoolStrDup(nullptr), nullptr);
  MemFreeAll(); // the sanitizer build shows a block left behind
  EXPECT_EQ(gState.memory.liveBlocks, 0u);
  EXPECT_EQ(gState.memory.newest, nullptr);
  gState.pool = NamePoolState{}; // its table went with the sweep
}

TEST_F(MemoryTest, SmallBlocksAreReusedByClassLargeOnesListedAndCopiesTakeTheAllocatedSize) {
  uint32_t before = gState.memory.liveBlocks;
  uint64_t total = gState.memory.totalBytes;
  void* small = MemAlloc(40);
  void* same = small;
  void* other = MemAlloc(100); // another size class
  MemFree(&small);
  EXPECT_EQ(MemAlloc(33), same); // 33 to 48 bytes share the class of 40
  EXPECT_NE(other, same);
  void* large = MemAlloc(kMemSmallLimit + 1);
  EXPECT_EQ(reinterpret_cast<char*>(gState.memory.newest + 1), large);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(large) % alignof(max_align_t), 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(other) % alignof(max_align_t), 0u);
  EXPECT_EQ(gState.memory.liveBlocks, before + 3);
  EXPECT_EQ(gState.memory.totalBytes, total + 40 + 100 + 33 + kMemSmallLimit + 1);
  memset(other, 7, 100);
  memset(large, 9, kMemSmallLimit + 1);
  uint64_t beforeCopies = gState.memory.totalBytes;
  void* smallCopy = MemDuplicate(other); // its size is read from a header kept out of reach
  void* largeCopy = MemDuplicate(large);
  EXPECT_EQ(memcmp(smallCopy, other, 100), 0);
  EXPECT_EQ(memcmp(largeCopy, large, kMemSmallLimit + 1), 0);
  EXPECT_EQ(gState.memory.totalBytes, beforeCopies + 100 + kMemSmallLimit + 1);
  MemFree(&large);
  EXPECT_EQ(gState.memory.liveBlocks, before + 4);
  MemFreeAll();
  EXPECT_EQ(gState.memory.chunks, nullptr);
  EXPECT_EQ(gState.memory.liveBlocks, 0u);
  gState.pool = NamePoolState{};
}

/// Starts the layer afresh, in regions or (with `smallPages`) in chunks and mappings of their own.
void StartEmpty(bool smallPages) {
  MemFreeAll();
  gState.pool = NamePoolState{};
  gState.memory.smallPages = smallPages;
}

TEST_F(MemoryTest, ClearedLargeBlocksOfEverySourceAreZeroListedCountedAndFreed) {
  // From regions where the kernel gives huge pages (a block freed at a region's end goes back
  // to it and is handed out cleared again); without, below the mapping size from the heap and
  // above it from a mapping of its own, and small chunks grow as they fill.
  const bool regionsOffered = !gState.memory.smallPages;
  for (bool smallPages : {false, true}) {
    if (!smallPages && !regionsOffered)
      continue;
    StartEmpty(smallPages);
    uint64_t total = gState.memory.totalBytes;
    for (uint32_t size : {kMemSmallLimit + 1, 64u * 1024, 128u * 1024, 434u * 1024 + 5}) {
      auto* block = static_cast<unsigned char*>(MemAllocZero(size));
      EXPECT_EQ(reinterpret_cast<char*>(gState.memory.newest + 1), reinterpret_cast<char*>(block));
      EXPECT_EQ(std::count(block, block + size, 0), static_cast<long>(size)) << size;
      memset(block, 0xA5, size);
      void* copy = MemDuplicate(block);
      EXPECT_EQ(memcmp(copy, block, size), 0);
      MemFree(&copy);
      void* freed = block;
      MemFree(&freed);
      EXPECT_EQ(gState.memory.liveBlocks, 0u);
    }
    EXPECT_EQ(gState.memory.totalBytes,
              total + 2 * (kMemSmallLimit + 1 + 64u * 1024 + 128u * 1024 + 434u * 1024 + 5));
    std::vector<void*> smalls;
    for (int i = 0; i < 40000; ++i) // about 2.5 MB of small blocks: chunks of every size
      smalls.push_back(MemAllocZero(48));
    EXPECT_EQ(
        std::count(static_cast<char*>(smalls.back()), static_cast<char*>(smalls.back()) + 48, 0),
        48);
    void* kept = MemAllocZero(200 * 1024); // left for the sweep
    (void)kept;
    MemFreeAll();
    EXPECT_EQ(gState.memory.chunks, nullptr);
    EXPECT_EQ(gState.memory.newest, nullptr);
  }
  gState.pool = NamePoolState{};
}

TEST_F(MemoryTest, RegionsGiveSmallBlocksFromTheirStartAndLargeBlocksFromTheirEnd) {
  if (gState.memory.smallPages)
    GTEST_SKIP() << "the kernel gives no huge pages here";
  StartEmpty(false);
  MemoryState& m = gState.memory;
  MemAlloc(16);
  char* region = static_cast<char*>(m.chunks);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(region) % kMemRegionBytes, 0u);
  ASSERT_EQ(m.chunkEnd, region + kMemRegionBytes);
  const uint32_t size = 300 * 1024;
  auto* top = static_cast<unsigned char*>(MemAllocZero(size));
  EXPECT_EQ(m.newest->mappedBytes, kMemRegionPiece);
  EXPECT_EQ(reinterpret_cast<char*>(top) + size + kMemPieceGap, region + kMemRegionBytes);
  // The piece at the top goes back to the rest cleared, and the next one gets it again.
  memset(top, 0xA5, size);
  void* freed = top;
  MemFree(&freed);
  EXPECT_EQ(m.chunkEnd, region + kMemRegionBytes);
  EXPECT_EQ(MemAllocZero(size), top);
  EXPECT_EQ(std::count(top, top + size, 0), static_cast<long>(size));
  // A block that takes exactly the rest; the next small block starts a new region.
  auto filling = static_cast<uint32_t>(m.chunkEnd - m.chunkNext - sizeof(MemBlock) - kMemPieceGap);
  auto* rest = static_cast<char*>(MemAllocZero(filling));
  EXPECT_EQ(m.chunkNext, m.chunkEnd);
  rest[filling - 1] = 1;
  MemAlloc(16);
  char* second = static_cast<char*>(m.chunks);
  EXPECT_NE(second, region);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(second) % kMemRegionBytes, 0u);
  // A block larger than the rest has a region of its own; small blocks stay in the one with the
  // larger rest, and the next block that fits is cut from it.
  const uint32_t large = 3 * 1024 * 1024;
  auto* big = static_cast<char*>(MemAllocZero(large));
  EXPECT_EQ(big + large + kMemPieceGap, static_cast<char*>(m.chunks) + 2 * kMemRegionBytes);
  EXPECT_EQ(m.chunkEnd, second + kMemRegionBytes);
  auto* below = static_cast<char*>(MemAllocZero(size));
  EXPECT_EQ(below + size + kMemPieceGap, second + kMemRegionBytes);
  // Small blocks fill the rest up to the pieces before the next region is started.
  char* last = nullptr;
  for (void* chunks = m.chunks;;) {
    auto* block = static_cast<char*>(MemAlloc(kMemSmallLimit));
    if (m.chunks != chunks)
      break;
    memset(block, 1, kMemSmallLimit);
    last = block;
  }
  char* belowPiece = below - sizeof(MemBlock);
  ASSERT_GE(last, second);
  EXPECT_LE(last + kMemSmallLimit, belowPiece);
  EXPECT_LT(belowPiece - (last + kMemSmallLimit), sizeof(MemSmallHeader) + kMemSmallLimit);
  EXPECT_EQ(big[large - 1], 0);
  EXPECT_EQ(below[0], 0);
  MemFreeAll();
  EXPECT_EQ(m.chunks, nullptr);
  gState.pool = NamePoolState{};
}

TEST_F(MemoryTest, FreedPiecesAreClearedOnlyWhenCutAgainWhateverSizesTheNextCutsHave) {
  if (gState.memory.smallPages)
    GTEST_SKIP() << "the kernel gives no huge pages here";
  StartEmpty(false);
  MemoryState& m = gState.memory;
  MemAlloc(16);
  char* regionEnd = static_cast<char*>(m.chunks) + kMemRegionBytes;
  auto* upper = static_cast<unsigned char*>(MemAllocZero(100 * 1024));
  auto* lower = static_cast<unsigned char*>(MemAllocZero(50 * 1024));
  memset(upper, 0xA5, 100 * 1024);
  memset(lower, 0xA5, 50 * 1024);
  void* freed = lower;
  MemFree(&freed);
  freed = upper;
  MemFree(&freed);
  ASSERT_EQ(m.chunkEnd, regionEnd);
  // Cuts that straddle the two pieces' bytes and headers, lie within one, and reach below both.
  for (uint32_t size : {120u * 1024, 7u * 1024 + 3, 40u * 1024}) {
    auto* block = static_cast<unsigned char*>(MemAllocZero(size));
    EXPECT_EQ(std::count(block, block + size, 0), static_cast<long>(size)) << size;
  }
  MemFreeAll();
  gState.pool = NamePoolState{};
}

TEST_F(MemoryTest, WithoutHugePagesChunksGrowAndClearedBlocksHaveMappingsOfTheirOwn) {
  StartEmpty(true);
  MemoryState& m = gState.memory;
  MemAlloc(16);
  EXPECT_EQ(m.chunkEnd - static_cast<char*>(m.chunks), 64 * 1024);
  auto* block = static_cast<unsigned char*>(MemAllocZero(300 * 1024));
  EXPECT_EQ(m.newest->mappedBytes, 304u * 1024); // with its header, in whole pages
  EXPECT_EQ(std::count(block, block + 300 * 1024, 0), 300 * 1024);
  MemAlloc(1024);
  EXPECT_EQ(m.newest->mappedBytes, 0u);                            // a heap block
  EXPECT_EQ(m.chunkEnd - static_cast<char*>(m.chunks), 64 * 1024); // neither cut from the chunk
  for (char* first = static_cast<char*>(m.chunks); m.chunks == first;)
    MemAlloc(kMemSmallLimit);
  EXPECT_EQ(m.chunkEnd - static_cast<char*>(m.chunks), 128 * 1024);
  MemFreeAll();
  EXPECT_EQ(m.chunks, nullptr);
  EXPECT_EQ(m.newest, nullptr);
  gState.pool = NamePoolState{};
}

TEST_F(MemoryTest, AMakerWhoseBlockNeedsANewChunkStartsItAndMakesTheNodeOnce) {
  StartEmpty(true);
  MemoryState& m = gState.memory;
  // Each maker is reached with its class's free list empty and the chunk's rest too short.
  auto exhaust = [&m](uint32_t size) {
    for (void* first = m.chunks; m.chunks == first || MemSmallReady(size);)
      MemAlloc(size);
    ASSERT_FALSE(MemSmallReady(size));
  };
  exhaust(sizeof(IntConstNode));
  void* chunk = m.chunks;
  uint32_t live = m.liveBlocks;
  uint64_t total = m.totalBytes;
  TreeNode* constant = MakeIntConstant(nullptr, 0, 300);
  EXPECT_NE(m.chunks, chunk);
  EXPECT_EQ(m.liveBlocks, live + 1);
  EXPECT_EQ(m.totalBytes, total + sizeof(IntConstNode));
  ASSERT_EQ(constant->kind, NK_INT_CONSTANT);
  EXPECT_EQ(static_cast<IntConstNode*>(constant)->value, 300);
  EXPECT_EQ(ClassOf(constant), VC_S16);

  exhaust(sizeof(ListNode));
  chunk = m.chunks;
  live = m.liveBlocks;
  ListNode* list = NewList(constant);
  EXPECT_NE(m.chunks, chunk);
  EXPECT_EQ(m.liveBlocks, live + 1);
  EXPECT_EQ(list->head, constant);
  EXPECT_EQ(list->count, 1);
  MemFreeAll();
  gState.pool = NamePoolState{};
}

/// The process's mapped address space in pages, read without allocating.
long MappedPages() {
  char text[64] = {};
  int statm = open("/proc/self/statm", O_RDONLY);
  if (statm < 0)
    return -1;
  long pages = read(statm, text, sizeof text - 1) > 0 ? strtol(text, nullptr, 10) : -1;
  close(statm);
  return pages;
}

TEST_F(MemoryTest, TheMostHeldAtOnceCountsChunksAndLargeBlocksAndOutlivesTheSweep) {
  // The dependency listing reports it: blocks come from the heap and from mappings far apart,
  // so the span of their addresses would be no measure.
  const bool regionsOffered = !gState.memory.smallPages;
  for (bool smallPages : {false, true}) {
    if (!smallPages && !regionsOffered)
      continue;
    StartEmpty(smallPages);
    MemInit();
    gState.memory.smallPages = smallPages;
    MemoryState& m = gState.memory;
    EXPECT_EQ(m.heldBytes, 0u);
    MemAlloc(16);
    uint64_t chunk = m.heldBytes;
    EXPECT_EQ(chunk, smallPages ? 64u * 1024 : kMemRegionBytes);
    void* heap = MemAlloc(4000);             // a region piece, or a heap block
    void* mapped = MemAllocZero(300 * 1024); // a region piece, or a mapping of its own
    uint64_t held = m.heldBytes;
    if (smallPages)
      EXPECT_GE(held, chunk + 4000 + 300 * 1024);
    else
      EXPECT_EQ(held, chunk); // pieces are held with their region
    MemFree(&heap);
    MemFree(&mapped);
    EXPECT_EQ(m.heldBytes, chunk);
    EXPECT_EQ(m.peakHeldBytes, held);
    MemFreeAll();
    EXPECT_EQ(m.heldBytes, 0u);
    EXPECT_EQ(m.peakHeldBytes, held);
  }
  gState.pool = NamePoolState{};
}

TEST_F(MemoryTest, ASweepGivesEverythingBackSoThatASecondRoundHoldsNoMore) {
  const bool regionsOffered = !gState.memory.smallPages;
  for (bool smallPages : {false, true}) {
    if (!smallPages && !regionsOffered)
      continue;
    long after[2] = {};
    for (long& pages : after) {
      StartEmpty(smallPages);
      for (int i = 0; i < 50000; ++i) // about 3 MB of small blocks
        MemAlloc(48);
      MemAllocZero(434 * 1024);
      MemAllocZero(3 * 1024 * 1024);
      MemFreeAll();
      pages = MappedPages();
    }
    EXPECT_LE(after[1], after[0]) << smallPages;
  }
  gState.pool = NamePoolState{};
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(MemoryTest, TheSanitizerSeesAWritePastAMappedBlock) {
  volatile char* block = static_cast<char*>(MemAllocZero(200 * 1024 + 3));
  block[200 * 1024 + 2] = 1;
  EXPECT_DEATH(block[200 * 1024 + 3] = 1, "AddressSanitizer");
}

TEST_F(MemoryTest, TheSanitizerSeesAWritePastALargeBlockIntoTheOneAfterIt) {
  MemAllocZero(256 * 1024); // region pieces are cut downwards: the next ends below this one
  volatile char* block = static_cast<char*>(MemAllocZero(256 * 1024));
  block[256 * 1024 - 1] = 1;
  EXPECT_DEATH(block[256 * 1024] = 1, "AddressSanitizer");
}

TEST_F(MemoryTest, TheSanitizerSeesAWritePastASmallBlockAndIntoAFreedOne) {
  volatile char* block = static_cast<char*>(MemAlloc(21));
  block[20] = 1; // the last byte asked for
  EXPECT_DEATH(block[21] = 1, "AddressSanitizer");
  char* freed = static_cast<char*>(MemAlloc(16));
  volatile char* keep = freed;
  MemFreeT(&freed);
  EXPECT_DEATH(keep[0] = 1, "AddressSanitizer");
}
#endif

TEST_F(MemoryTest, ANullAddressIsTrap15) {
  EXPECT_FALSE(Guarded([] { MemFree(nullptr); }));
  EXPECT_NE(CapturedText().find("***TRAP 15***"), std::string::npos);
}

/// Height of a subtree, checking the balance value of every node on the way.
int CheckedHeight(const NameNode* node, bool* balanced) {
  if (!node)
    return 0;
  int left = CheckedHeight(node->left, balanced);
  int right = CheckedHeight(node->right, balanced);
  if (node->balance != 2 + right - left || left - right > 1 || right - left > 1)
    *balanced = false;
  return 1 + (left > right ? left : right);
}

/// MdcInit interned the predefined macros' names; these tests count from an empty pool.
void StartWithEmptyPool() {
  FreeNameTree();
  AllocNameTable();
}

TEST_F(MemoryTest, InternsEachTextOnceAndWalksInStrcmpOrder) {
  StartWithEmptyPool();
  uint16_t b = InternName("b");
  uint16_t a = InternName("a");
  uint16_t B = InternName("B");
  uint16_t A = InternName("A");
  EXPECT_EQ(InternName("a"), a);
  EXPECT_EQ(FindName("B"), B);
  EXPECT_EQ(FindName("c"), kNoName);
  EXPECT_EQ(InternName(nullptr), kNoName);
  EXPECT_STREQ(NameAt(b)->text, "b");
  std::vector<uint16_t> order;
  ForEachName(
      [](uint16_t id, void* out) { static_cast<std::vector<uint16_t>*>(out)->push_back(id); },
      &order);
  EXPECT_EQ(order, (std::vector<uint16_t>{A, B, a, b}));
}

TEST_F(MemoryTest, AKeywordIsNoNameUntilItIsInternedAndThenIsBoth) {
  StartWithEmptyPool();
  uint16_t value = 0;
  EXPECT_EQ(FindName("while"), kNoName);
  uint16_t id = InternName("while");
  EXPECT_EQ(id, 0);
  EXPECT_EQ(FindName("while"), id);
  EXPECT_EQ(LookupKeyword("while", &value), TK_WHILE);
  const WordSlot* word = FindWord("while", 5, HashWord("while", 5));
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(word->name, id + 1);
  EXPECT_EQ(kKeywordTable[word->keyword - 1].tokenClass, TK_WHILE);
  // A prefix or an extension of a word is another word.
  EXPECT_EQ(FindWord("whil", 4, HashWord("whil", 4)), nullptr);
  EXPECT_EQ(LookupKeyword("whiles", nullptr), TK_IDENTIFIER);
}

const std::string kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

/// The prefixes of kLetters, 1 to 26 long, interned in order: their ids.
std::vector<uint16_t> InternPrefixes() {
  std::vector<uint16_t> ids;
  for (size_t length = 1; length <= 26; ++length)
    ids.push_back(InternName(kLetters.substr(0, length).c_str()));
  return ids;
}

TEST_F(MemoryTest, WordsOfEveryLengthAreFoundAndDifferInTheirLastCharacter) {
  // Every length and every last character must tell the words apart, whatever the hash and
  // the compare make of a text's tail.
  StartWithEmptyPool();
  std::vector<uint16_t> ids = InternPrefixes();
  for (size_t length = 1; length <= 26; ++length) {
    std::string word = kLetters.substr(0, length);
    EXPECT_EQ(FindName(word.c_str()), ids[length - 1]) << word;
    word.back() = '_';
    EXPECT_EQ(FindName(word.c_str()), kNoName) << word;
    EXPECT_EQ(FindName(kLetters.substr(1, length).c_str()), kNoName) << word;
  }
}

/// A text as the lexer's lookup sees it: terminated, then bytes of an earlier, longer text up
/// to its padded room.
std::string WithLeftovers(const std::string& text) {
  std::string padded = text + '\0';
  padded.resize(PaddedRoom(text.size()), 'q');
  return padded;
}

TEST_F(MemoryTest, TheWordWideCompareSeesTheTextAndItsTerminatorOnly) {
  struct Case {
    const char* stored;
    const char* text;
    bool same;
  };
  const Case cases[] = {
      {"a", "a", true},
      {"abc", "abd", false},
      {"abcdefg", "abcdefg", true},   // the terminator is the first word's last byte
      {"abcdefgh", "abcdefgh", true}, // the terminator opens a word of its own
      {"abcdefgh", "abcdefg", false},
      {"abcdefg", "abcdefgh", false},
      {"abcdefghijklmnop", "abcdefghijklmnoq", false},
      {"abcdefghijklmnopq", "abcdefghijklmnop", false},
      {"abcdefghijklmnopq", "abcdefghijklmnopq", true},
  };
  for (const Case& c : cases) {
    std::string stored = WithLeftovers(c.stored), text = WithLeftovers(c.text);
    EXPECT_EQ(SamePaddedText(stored.data(), text.data(), strlen(c.text)), c.same)
        << c.stored << " / " << c.text;
  }
}

TEST_F(MemoryTest, TheWordWiseHashOfAPaddedTextIsHashWordsWhateverFollowsIt) {
  // Every length about the word edges, with bytes after the text (no terminator) that the last
  // word's mask must drop.
  for (size_t length = 0; length <= 26; ++length) {
    std::string word = kLetters.substr(0, length);
    std::string text = word + std::string(8, 'q');
    EXPECT_EQ(HashPaddedWord(text.data(), length), HashWord(word.data(), length)) << word;
  }
}

TEST_F(MemoryTest, TheLexersLookupFindsEveryLengthOfWordAndKeywordAmongLeftovers) {
  StartWithEmptyPool();
  std::vector<uint16_t> ids = InternPrefixes();
  auto find = [](const std::string& word) {
    std::string text = WithLeftovers(word);
    return FindWordIn(gNamePool, text.data(), word.size(), HashWord(text.data(), word.size()));
  };
  for (size_t length = 1; length <= 26; ++length) {
    std::string word = kLetters.substr(0, length);
    const WordSlot* slot = find(word);
    ASSERT_NE(slot, nullptr) << word;
    EXPECT_EQ(slot->name, ids[length - 1] + 1) << word;
    word.back() = '_';
    EXPECT_EQ(find(word), nullptr) << word;
  }
  const WordSlot* keyword = find("io_edgelog_single_preload"); // the longest keyword
  ASSERT_NE(keyword, nullptr);
  EXPECT_STREQ(kKeywordTable[keyword->keyword - 1].text, "io_edgelog_single_preload");
  EXPECT_EQ(find("io_edgelog_single_preloa"), nullptr);
}

TEST_F(MemoryTest, KeepsTheTreeBalancedWhateverTheInsertOrder) {
  // Ascending, descending and zig-zag orders take every kind of rotation.
  for (int i = 0; i < 600; ++i) {
    char text[16];
    snprintf(text, sizeof text, "n%04d", i % 3 == 0 ? i : i % 3 == 1 ? 5000 - i : 2500 + i / 2);
    InternName(text);
  }
  LinkNames(); // the tree is built when it is walked
  bool balanced = true;
  int height = CheckedHeight(gState.pool.root, &balanced);
  EXPECT_TRUE(balanced);
  EXPECT_LE(height, 14); // 1.44 log2(600) rounded up
  // Names interned after a walk are linked by the next one, and freed with the tree either way.
  InternName("n0000a");
  std::vector<std::string> texts;
  ForEachName(
      [](uint16_t id, void* out) {
        static_cast<std::vector<std::string>*>(out)->push_back(NameText(id));
      },
      &texts);
  EXPECT_EQ(texts.size(), gState.pool.count);
  EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
  InternName("n9999");
  uint32_t blocks = gState.memory.liveBlocks;
  uint16_t names = gState.pool.count;
  FreeNameTree();
  EXPECT_EQ(gState.memory.liveBlocks, blocks - names);
  EXPECT_EQ(gState.pool.root, nullptr);
}

TEST_F(MemoryTest, The7201stNameIsFatal330) {
  StartWithEmptyPool();
  for (int i = 0; i < kMaxNames; ++i)
    ASSERT_EQ(InternName(("name" + std::to_string(i)).c_str()), i);
  EXPECT_FALSE(Guarded([] { InternName("one more"); }));
  EXPECT_NE(CapturedText().find("[MDC#330]"), std::string::npos);
  EXPECT_EQ(InternName("name7199"), 7199); // the names already held stay
}

} // namespace
} // namespace modcomp_test
