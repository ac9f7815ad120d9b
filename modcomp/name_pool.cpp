// The name pool: the name table, the hashed word index by which names and keywords are found,
// and the height-balanced tree that keeps the names in strcmp order.
#include "modcomp/name_pool.h"

#include <string.h>

#include "modcomp/state.h"

NamePoolState& gNamePool = gState.pool;

namespace {

static_assert(kWordSlots >= 2 * (kMaxNames + kKeywordCount), "the word index stays half empty");

// Balance values of a tree node; 0 and 4 occur only while rebalancing.
constexpr int kLeftHeavy = 1;
constexpr int kBalanced = 2;
constexpr int kRightHeavy = 3;

const char* TextOf(const NameNode* node) {
  return gState.pool.table[node->id].text;
}

NameNode* RotateRight(NameNode* node) {
  NameNode* pivot = node->left;
  node->left = pivot->right;
  pivot->right = node;
  return pivot;
}

NameNode* RotateLeft(NameNode* node) {
  NameNode* pivot = node->right;
  node->right = pivot->left;
  pivot->left = node;
  return pivot;
}

/// Restores a node that became two levels deeper on one side; returns the new subtree root.
NameNode* Rebalance(NameNode* node, bool leftDeep) {
  NameNode* child = leftDeep ? node->left : node->right;
  int childHeavy = leftDeep ? kLeftHeavy : kRightHeavy;
  if (child->balance == childHeavy) { // single rotation
    NameNode* root = leftDeep ? RotateRight(node) : RotateLeft(node);
    node->balance = kBalanced;
    child->balance = kBalanced;
    return root;
  }
  // Double rotation around the grandchild on the inner side.
  NameNode* grand = leftDeep ? child->right : child->left;
  if (leftDeep) {
    node->left = RotateLeft(child);
  } else {
    node->right = RotateRight(child);
  }
  NameNode* root = leftDeep ? RotateRight(node) : RotateLeft(node);
  int g = grand->balance;
  if (leftDeep) {
    node->balance = g == kLeftHeavy ? kRightHeavy : kBalanced;
    child->balance = g == kRightHeavy ? kLeftHeavy : kBalanced;
  } else {
    node->balance = g == kRightHeavy ? kLeftHeavy : kBalanced;
    child->balance = g == kLeftHeavy ? kRightHeavy : kBalanced;
  }
  grand->balance = kBalanced;
  return root;
}

/// Inserts a leaf for `id` (whose text is not in the tree yet).
void InsertNode(NameNode* leaf) {
  NamePoolState& pool = gState.pool;
  if (!pool.root) {
    pool.root = leaf;
    return;
  }
  const char* text = pool.table[leaf->id].text;
  // Find the leaf's place, remembering the deepest node that was not balanced and its parent.
  NameNode* critical = pool.root;
  NameNode* criticalParent = nullptr;
  NameNode* parent = nullptr;
  for (NameNode* node = pool.root; node;) {
    int order = strcmp(text, TextOf(node));
    if (order == 0)
      ReportFatal(329);
    if (node->balance != kBalanced) {
      critical = node;
      criticalParent = parent;
    }
    parent = node;
    node = order < 0 ? node->left : node->right;
  }
  if (strcmp(text, TextOf(parent)) < 0)
    parent->left = leaf;
  else
    parent->right = leaf;
  // Adjust the balance on the path below the critical node.
  for (NameNode* node = critical; node != leaf;) {
    bool left = strcmp(text, TextOf(node)) < 0;
    node->balance += left ? -1 : 1;
    node = left ? node->left : node->right;
  }
  if (critical->balance != 0 && critical->balance != 4)
    return;
  NameNode* root = Rebalance(critical, critical->balance == 0);
  if (!criticalParent)
    pool.root = root;
  else if (criticalParent->left == critical)
    criticalParent->left = root;
  else
    criticalParent->right = root;
}

} // namespace

void AllocNameTable() {
  NamePoolState& pool = gState.pool;
  pool.count = 0;
  pool.root = nullptr;
  pool.unlinked = pool.unlinkedLast = nullptr;
  // One block: the table, the word index, and the keywords' texts padded for the word-wide
  // compare; the release of the table frees them all.
  size_t tableBytes = sizeof(NameEntry) * kMaxNames;
  size_t wordBytes = sizeof(WordSlot) * kWordSlots;
  char* block = static_cast<char*>(
      MemAllocZero(static_cast<uint32_t>(tableBytes + wordBytes + kKeywordRoom * kKeywordCount)));
  pool.table = reinterpret_cast<NameEntry*>(block);
  pool.words = reinterpret_cast<WordSlot*>(block + tableBytes);
  char* keywordTexts = block + tableBytes + wordBytes;
  pool.keywords = keywordTexts;
  for (uint16_t k = 0; k < kKeywordCount; ++k) {
    size_t length = strlen(kKeywordTable[k].text);
    char* text = keywordTexts + kKeywordRoom * k;
    memcpy(text, kKeywordTable[k].text, length);
    uint32_t hash = HashWord(text, length);
    WordSlot* slot = ProbeWord(pool, text, length, hash);
    *slot = WordSlot{hash, 0, static_cast<uint16_t>(k + 1), {}};
    memcpy(slot->head, text, sizeof slot->head);
  }
}

const WordSlot* FindWord(const char* text, size_t length, uint32_t hash) {
  if (!gState.pool.table) // no session
    return nullptr;
  const WordSlot* slot = ProbeWord(gState.pool, text, length, hash);
  return slot->name || slot->keyword ? slot : nullptr;
}

uint16_t InternWord(const char* text, size_t length, uint32_t hash) {
  NamePoolState& pool = gState.pool;
  if (!pool.table) // no session: nothing can be interned
    return kNoName;
  WordSlot* slot = ProbeWord(pool, text, length, hash);
  if (slot->name)
    return static_cast<uint16_t>(slot->name - 1);
  if (pool.count >= kMaxNames)
    ReportFatal(330);
  uint16_t id = pool.count;
  // Padded with zeros, as the slot may hold this text for the word-wide compare.
  size_t room = PaddedRoom(length);
  char* copy = static_cast<char*>(MemAlloc(static_cast<uint32_t>(room)));
  memset(copy + room - 8, 0, 8);
  memcpy(copy, text, length);
  copy[length] = 0;
  pool.table[id] = NameEntry{0, copy, nullptr};
  // The node is made now and linked into the tree only when the tree is walked: a compile
  // never walks it, and the search for a leaf's place is most of what a new name costs.
  NameNode* leaf = static_cast<NameNode*>(MemAllocZero(sizeof(NameNode)));
  leaf->id = id;
  leaf->balance = kBalanced;
  if (pool.unlinkedLast)
    pool.unlinkedLast->left = leaf;
  else
    pool.unlinked = leaf;
  pool.unlinkedLast = leaf;
  ++pool.count;
  slot->hash = hash;
  slot->name = static_cast<uint16_t>(id + 1);
  memcpy(slot->head, copy, sizeof slot->head); // a keyword's slot has the same characters
  return id;
}

uint16_t FindName(const char* text) {
  if (!text)
    return kNoName;
  size_t length = strlen(text);
  const WordSlot* slot = FindWord(text, length, HashWord(text, length));
  return slot && slot->name ? static_cast<uint16_t>(slot->name - 1) : kNoName;
}

uint16_t InternName(const char* text) {
  if (!text)
    return kNoName;
  size_t length = strlen(text);
  return InternWord(text, length, HashWord(text, length));
}

const char* NameText(uint16_t id) {
  NameEntry* entry = NameAt(id);
  return entry && entry->text ? entry->text : "";
}

void LinkNames() {
  NamePoolState& pool = gState.pool;
  while (NameNode* leaf = pool.unlinked) {
    pool.unlinked = leaf->left;
    leaf->left = nullptr;
    InsertNode(leaf);
  }
  pool.unlinkedLast = nullptr;
}

void ForEachName(void (*visit)(uint16_t id, void* context), void* context) {
  LinkNames();
  // In-order walk with an explicit stack; the tree is height-balanced, so 64 levels suffice.
  NameNode* stack[64];
  int depth = 0;
  NameNode* node = gState.pool.root;
  while (node || depth > 0) {
    while (node) {
      stack[depth++] = node;
      node = node->left;
    }
    node = stack[--depth];
    visit(node->id, context);
    node = node->right;
  }
}

void FreeNameTree() {
  // Rotate left children up until a node has none, then free it and go right.
  NameNode* node = gState.pool.root;
  while (node) {
    if (node->left) {
      NameNode* left = node->left;
      node->left = left->right;
      left->right = node;
      node = left;
    } else {
      NameNode* right = node->right;
      MemFreeT(&node);
      node = right;
    }
  }
  gState.pool.root = nullptr;
  NamePoolState& pool = gState.pool;
  while (NameNode* leaf = pool.unlinked) {
    pool.unlinked = leaf->left;
    MemFreeT(&leaf);
  }
  pool.unlinkedLast = nullptr;
}
