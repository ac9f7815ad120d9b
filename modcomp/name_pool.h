// The name pool: every identifier text is interned once and named by a 16-bit id, found through
// a hashed word index that also holds the keywords, and kept in strcmp order in a
// height-balanced tree.
#pragma once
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
/// defined as a macro). A slot with neither is empty.
struct WordSlot {
  uint32_t hash;    // HashWord of the text
  uint16_t name;    // name id + 1, or 0
  uint16_t keyword; // index in kKeywordTable + 1, or 0
  const char* text; // the word's text (the name's or the keyword's), null in an empty slot
};

/// Name pool state.
struct NamePoolState {
  NameEntry* table; // kMaxNames entries, allocated per session
  uint16_t count;   // names in use
  NameNode* root;   // search tree
  WordSlot* words;  // the word index, in the table's block (freed with it)
};

/// Count 0, empty tree, a fresh table from the memory layer, and a word index holding every
/// entry of the keyword table.
void AllocNameTable();
/// The hash of a word's text, as the word index keys it; inline, as every word the lexer reads
/// is hashed. The bytes are gathered into words of eight, each mixed in by one multiplication,
/// so that a name costs about one step per eight characters rather than per character.
inline uint32_t HashWord(const char* text, size_t length) {
  constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;
  uint64_t hash = length;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    memcpy(&word, text + i, 8);
    hash = (hash ^ word) * kMix;
    hash ^= hash >> 29;
  }
  uint64_t rest = 0;
  for (; i < length; ++i)
    rest = rest << 8 | static_cast<unsigned char>(text[i]);
  hash = (hash ^ rest) * kMix;
  return static_cast<uint32_t>(hash >> 32);
}
/// The word index's slot of the text (`length` bytes, hashed by HashWord), or null when the text
/// is neither a name nor a keyword. One lookup gives the keyword and the name with its kind.
const WordSlot* FindWord(const char* text, size_t length, uint32_t hash);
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
/// Calls `visit` for every name in ascending strcmp order of the texts.
void ForEachName(void (*visit)(uint16_t id, void* context), void* context);
/// Frees every tree node without recursion.
void FreeNameTree();
