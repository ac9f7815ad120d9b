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
/// One step of a word's hash: the next eight bytes of its text, as a little-endian word with
/// zeros past the text's end. A text is hashed a word at a time, so that the lexer hashes a name
/// of up to fifteen characters from the two words it scanned it in, with no loop; the high half
/// of each product depends on every bit of what went in.
inline uint64_t HashWordStep(uint64_t hash, uint64_t word) {
  return (hash ^ word) * 0x9E3779B97F4A7C15u;
}
constexpr uint64_t kHashStart = 0x243F6A8885A308D3u; // the state before a text's first word
/// The hash of a text after its last step.
inline uint32_t HashWordEnd(uint64_t hash) {
  return static_cast<uint32_t>(hash >> 32);
}
/// The bytes of `word` before the `count`th (0 to 7) kept, the rest zero.
inline uint64_t FirstBytes(uint64_t word, size_t count) {
  return word & ((uint64_t{1} << (8 * count)) - 1);
}

/// The hash of a word's text, as the word index keys it: HashWordStep over its whole words and
/// then over the word of the bytes left (none for a length divisible by eight), zeros past the
/// text. Only the text's own bytes are read.
inline uint32_t HashWord(const char* text, size_t length) {
  uint64_t hash = kHashStart;
  size_t k = 0;
  for (; k + 8 <= length; k += 8) {
    uint64_t word;
    memcpy(&word, text + k, 8);
    hash = HashWordStep(hash, word);
  }
  uint64_t last = 0;
  for (size_t b = 0; k + b < length; ++b)
    last |= uint64_t{static_cast<unsigned char>(text[k + b])} << (8 * b);
  return HashWordEnd(HashWordStep(hash, last));
}

/// HashWord of a text that may be read in whole words up to PaddedRoom(length) (the lexer's
/// token text): its last word read whole and its bytes past the text masked off, where HashWord
/// takes them one at a time.
inline uint32_t HashPaddedWord(const char* text, size_t length) {
  uint64_t hash = kHashStart;
  size_t k = 0;
  uint64_t word;
  for (; k + 8 <= length; k += 8) {
    memcpy(&word, text + k, 8);
    hash = HashWordStep(hash, word);
  }
  memcpy(&word, text + k, 8);
  return HashWordEnd(HashWordStep(hash, FirstBytes(word, length - k)));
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

/// A text's first word as a slot's head holds it: its first eight bytes, zeros from its end on
/// when it is shorter. The text must be readable for eight bytes.
inline uint64_t PaddedHead(const char* text, size_t length) {
  uint64_t word;
  memcpy(&word, text, 8);
  return length < 8 ? FirstBytes(word, length) : word;
}

/// Whether `slot` spells `text` as SamePaddedText compares them, the first word from the slot's
/// head against `head`, the text's PaddedHead; the rest of the slot's text is read only for a
/// text of eight characters or more.
inline bool SlotSpells(const NamePoolState& pool, const WordSlot& slot, const char* text,
                       size_t length, uint64_t head) {
  uint64_t stored;
  memcpy(&stored, slot.head, 8);
  return stored == head &&
         (length < 8 || SamePaddedText(SlotText(pool, slot) + 8, text + 8, length - 8));
}

/// Whether `stored` spells `text` (`length` bytes), byte by byte: for texts of any origin.
inline bool SameText(const char* stored, const char* text, size_t length) {
  // Words are short: a loop here costs less than a call.
  size_t k = 0;
  while (k < length && stored[k] == text[k])
    ++k;
  return k == length && stored[length] == 0;
}

/// The slot in `pool`'s word index whose hash is `hash` and whose text `spells` accepts, or the
/// empty slot where such a text would go; inline for the lexer, which looks up every word it
/// reads.
template <class Spells>
inline WordSlot* ProbeWordWith(const NamePoolState& pool, uint32_t hash, Spells spells) {
  for (uint32_t i = (hash * 0x9E3779B1u) >> (32 - kWordBits);; i = (i + 1) & (kWordSlots - 1)) {
    WordSlot& slot = pool.words[i];
    if (!slot.name && !slot.keyword)
      return &slot;
    if (slot.hash == hash && spells(slot))
      return &slot;
  }
}

/// The slot of the text (`length` bytes, hashed by HashWord) in `pool`'s word index, or the
/// empty slot where it would go; the texts compared byte by byte.
inline WordSlot* ProbeWord(const NamePoolState& pool, const char* text, size_t length,
                           uint32_t hash) {
  return ProbeWordWith(pool, hash, [&](const WordSlot& slot) {
    return SameText(SlotText(pool, slot), text, length);
  });
}

/// The word index's slot of the text (`length` bytes, hashed by HashWord), or null when the text
/// is neither a name nor a keyword. One lookup gives the keyword and the name with its kind.
const WordSlot* FindWord(const char* text, size_t length, uint32_t hash);
/// FindWord in the word index of `pool`, inline, for a text that SamePaddedText may read word
/// by word (the lexer's token text) and whose PaddedHead is `head`.
inline const WordSlot* FindWordHead(const NamePoolState& pool, const char* text, size_t length,
                                    uint32_t hash, uint64_t head) {
  if (!pool.table) // no session
    return nullptr;
  const WordSlot* slot = ProbeWordWith(
      pool, hash, [&](const WordSlot& at) { return SlotSpells(pool, at, text, length, head); });
  return slot->name || slot->keyword ? slot : nullptr;
}
/// FindWordHead, its head read from the text.
inline const WordSlot* FindWordIn(const NamePoolState& pool, const char* text, size_t length,
                                  uint32_t hash) {
  return FindWordHead(pool, text, length, hash, PaddedHead(text, length));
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
