// The name pool: every identifier text is interned once and named by a 16-bit id, found through
// a hashed word index that also holds the keywords, and kept in strcmp order in a
// height-balanced tree.
#pragma once
#include <bit>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

struct SymbolEntry;

constexpr uint16_t kNoName = 0x3FFF; // "no name", everywhere
constexpr int kMaxNames = 7200;      // names a compile can hold

/// One name of the pool; its index in the table is its name id.
struct NameEntry {
  uint32_t namespaceKind; // 0 none visible, 1 macro, 3 type name, 8 identifier, 15 family
  char* text;             // the name's characters, in layer memory
  SymbolEntry* newest;    // newest symbol of the name, or null
};

/// A node of the search tree.
struct NameNode {
  uint16_t id;     // name id
  NameNode* left;  // texts below
  NameNode* right; // texts above
  int balance;     // 2 balanced, 1 deeper on the left, 3 deeper on the right
};

/// A slot of the word index: a name, a keyword, or a keyword that is also a name (a keyword
/// defined as a macro). A slot with neither is empty. Most words of a model are shorter than
/// eight characters: the slot holds a text's first word itself, so that the lexer's lookup of
/// such a word reads the slot and nothing else.
struct WordSlot {
  uint32_t hash;    // HashWord of the text
  uint16_t name;    // name id + 1, or 0
  uint16_t keyword; // index in kKeywordTable + 1, or 0
  char head[8];     // the text's first eight bytes, padded with zeros after its terminator
};

/// Name pool state.
struct NamePoolState {
  NameEntry* table;       // kMaxNames entries, allocated per session
  uint16_t count;         // names in use
  NameNode* root;         // search tree
  NameNode* unlinked;     // nodes of the names not yet in the tree, oldest first, by `left`
  NameNode* unlinkedLast; // the newest of them
  WordSlot* words;        // the word index, in the table's block (freed with it)
  const char* keywords;   // the keywords' padded texts, kKeywordRoom bytes each, in that block
};

/// Count 0, empty tree, a fresh table from the memory layer, and a word index holding every
/// entry of the keyword table.
void AllocNameTable();
/// The hash of a word's text after one more character. A word's hash is built a character at
/// a time (FNV-1a), so that the lexer hashes a name while it scans it, with no second pass; names
/// are short, and a step costs less than the set-up of a wider hash would.
inline uint32_t HashStep(uint32_t hash, unsigned char c) {
  return (hash ^ c) * 0x01000193u;
}
constexpr uint32_t kHashStart = 0x811C9DC5u; // the hash of the empty text

/// The hash of a word's text, as the word index keys it: HashStep over its characters.
inline uint32_t HashWord(const char* text, size_t length) {
  uint32_t hash = kHashStart;
  for (size_t i = 0; i < length; ++i)
    hash = HashStep(hash, static_cast<unsigned char>(text[i]));
  return hash;
}

// The word index: open addressing with linear probing, at most kMaxNames + the keywords in
// kWordSlots slots, so that it never fills beyond half.
constexpr int kWordBits = 14;
constexpr uint32_t kWordSlots = 1u << kWordBits;

/// The room a word's text takes in the word index: its characters and terminator, rounded up
/// to whole words of eight, so that the lexer's compare may read whole words.
constexpr size_t PaddedRoom(size_t length) {
  return (length + 8) & ~size_t{7};
}

/// The room of each keyword's padded text in the word index's block (the keyword table checks
/// that each fits).
constexpr size_t kKeywordRoom = 32;

/// Whether `stored`, a slot's text, spells `text` (`length` characters, none of them NUL, then a
/// terminator), compared eight bytes at a time. Each must be readable in whole words up to
/// PaddedRoom of its own length: `stored` is read no further than the word that holds its
/// terminator (where the texts differ, or end together), `text` no further than
/// PaddedRoom(length). The last word is masked to the characters left and the terminator, so
/// whatever follows a terminator never counts.
inline bool SamePaddedText(const char* stored, const char* text, size_t length) {
  static_assert(std::endian::native == std::endian::little, "the mask keeps the first bytes");
  for (size_t k = 0;; k += 8) {
    uint64_t a, b;
    memcpy(&a, stored + k, 8);
    memcpy(&b, text + k, 8);
    if (k + 8 > length)
      return ((a ^ b) & (~uint64_t{0} >> (8 * (7 - (length - k))))) == 0;
    if (a != b)
      return false;
  }
}

/// The whole text of a slot in use in `pool`'s word index: the keyword's, or the name's (the
/// same characters where it is both).
inline const char* SlotText(const NamePoolState& pool, const WordSlot& slot) {
  return slot.keyword ? pool.keywords + kKeywordRoom * (slot.keyword - 1u)
                      : pool.table[slot.name - 1u].text;
}

/// Whether `slot` spells `text` as SamePaddedText compares them, the first word from the slot's
/// head; the rest of the slot's text is read only for a text of eight characters or more.
inline bool SlotSpells(const NamePoolState& pool, const WordSlot& slot, const char* text,
                       size_t length) {
  uint64_t a, b;
  memcpy(&a, slot.head, 8);
  memcpy(&b, text, 8);
  if (length < 8)
    return ((a ^ b) & (~uint64_t{0} >> (8 * (7 - length)))) == 0;
  return a == b && SamePaddedText(SlotText(pool, slot) + 8, text + 8, length - 8);
}

/// Whether `stored` spells `text` (`length` bytes), byte by byte: for texts of any origin.
inline bool SameText(const char* stored, const char* text, size_t length) {
  // Words are short: a loop here costs less than a call.
  size_t k = 0;
  while (k < length && stored[k] == text[k])
    ++k;
  return k == length && stored[length] == 0;
}

/// The slot of the text in `pool`'s word index, or the empty slot where it would go; inline for
/// the lexer, which looks up every word it reads. With `kPadded` the text is compared word-wide,
/// as SamePaddedText needs it; slot texts always allow that.
template <bool kPadded = false>
inline WordSlot* ProbeWord(const NamePoolState& pool, const char* text, size_t length,
                           uint32_t hash) {
  for (uint32_t i = (hash * 0x9E3779B1u) >> (32 - kWordBits);; i = (i + 1) & (kWordSlots - 1)) {
    WordSlot& slot = pool.words[i];
    if (!slot.name && !slot.keyword)
      return &slot;
    if (slot.hash != hash)
      continue;
    if (kPadded ? SlotSpells(pool, slot, text, length)
                : SameText(SlotText(pool, slot), text, length))
      return &slot;
  }
}

/// The word index's slot of the text (`length` bytes, hashed by HashWord), or null when the text
/// is neither a name nor a keyword. One lookup gives the keyword and the name with its kind.
const WordSlot* FindWord(const char* text, size_t length, uint32_t hash);
/// FindWord in the word index of `pool`, inline, for a text that SamePaddedText may read word
/// by word (the lexer's token text).
inline const WordSlot* FindWordIn(const NamePoolState& pool, const char* text, size_t length,
                                  uint32_t hash) {
  if (!pool.table) // no session
    return nullptr;
  const WordSlot* slot = ProbeWord<true>(pool, text, length, hash);
  return slot->name || slot->keyword ? slot : nullptr;
}
/// As InternName, for a text of known length and hash.
uint16_t InternWord(const char* text, size_t length, uint32_t hash);
/// The id of the text, interning it when new; null gives kNoName; a full table is FATAL 330.
uint16_t InternName(const char* text);
/// The id of the text, or kNoName.
uint16_t FindName(const char* text);
/// The name pool of the compile (in the compile state), for the inline accessors.
extern NamePoolState& gNamePool;
/// The entry of a name id, or null for kNoName and ids not in use; inline, as every symbol
/// lookup and declaration goes through it.
inline NameEntry* NameAt(uint16_t id) {
  if (id >= gNamePool.count || !gNamePool.table)
    return nullptr;
  return &gNamePool.table[id];
}
/// The text of a name id; "" for kNoName and ids not in use.
const char* NameText(uint16_t id);
/// Links the nodes of the names interned since into the search tree, in the order of their ids.
void LinkNames();
/// Calls `visit` for every name in ascending strcmp order of the texts.
void ForEachName(void (*visit)(uint16_t id, void* context), void* context);
/// Frees every tree node without recursion.
void FreeNameTree();
