// String literals and their pool: one entry per distinct text; a literal that ends another one
// is a suffix entry inside the longer text, so that the code generator emits the bytes once.
#include "modcomp/sema/string_pool.h"

#include <string.h>

#include "modcomp/sema/types.h"
#include "modcomp/sema/typing.h"
#include "modcomp/state.h"

namespace {

constexpr uint32_t kLiteralLimit = 65000; // joined literals of this many bytes are error 481

/// True when `text` of `length` bytes ends with `tail` of `tailLength` bytes.
bool EndsWith(const char* text, uint16_t length, const char* tail, uint16_t tailLength) {
  return tailLength <= length &&
         (tailLength == 0 || memcmp(text + length - tailLength, tail, tailLength) == 0);
}

StringPoolEntry* NewEntry(char* text, uint16_t length) {
  StringPoolState& pool = gState.expr.strings;
  auto* entry = static_cast<StringPoolEntry*>(MemAllocZero(sizeof(StringPoolEntry)));
  entry->text = text;
  entry->length = length;
  entry->sequence = ++pool.nextSequence;
  return entry;
}

/// The suffix entry of `length` bytes of the entry, made and put in its place when it is new.
StringPoolEntry* SuffixOf(StringPoolEntry* owner, uint16_t length) {
  StringPoolEntry** link = &owner->suffixes;
  while (*link && (*link)->length > length)
    link = &(*link)->next;
  if (*link && (*link)->length == length)
    return *link;
  StringPoolEntry* suffix = NewEntry(owner->text + owner->length - length, length);
  suffix->next = *link;
  *link = suffix;
  return suffix;
}

/// The entry that takes the text (which it then owns, or which is released).
StringPoolEntry* PoolText(char* text, uint16_t length) {
  StringPoolState& pool = gState.expr.strings;
  for (StringPoolEntry** link = &pool.first; *link; link = &(*link)->next) {
    StringPoolEntry* entry = *link;
    if (entry->length == length && (length == 0 || memcmp(entry->text, text, length) == 0)) {
      if (text)
        MemFreeT(&text);
      return entry;
    }
    if (entry->length > length && EndsWith(entry->text, entry->length, text, length)) {
      if (text)
        MemFreeT(&text);
      return SuffixOf(entry, length);
    }
    if (entry->length < length && EndsWith(text, length, entry->text, entry->length)) {
      // The new, longer text owns the old one and its suffixes from now on.
      StringPoolEntry* longer = NewEntry(text, length);
      longer->next = entry->next;
      longer->suffixes = entry;
      entry->next = entry->suffixes;
      entry->suffixes = nullptr;
      char* oldText = entry->text;
      for (StringPoolEntry* s = entry; s; s = s->next)
        s->text = text + length - s->length;
      if (oldText)
        MemFreeT(&oldText);
      *link = longer;
      return longer;
    }
  }
  StringPoolEntry* entry = NewEntry(text, length);
  entry->next = pool.first;
  pool.first = entry;
  return entry;
}

uint32_t TotalLength(const StringLiteralNode* literal) {
  uint32_t total = 0;
  for (const StringLiteralNode* part = literal; part; part = part->nextPart)
    total += part->length;
  return total;
}

/// The parts, which are kept newest first, copied into `out` in source order.
void CopyParts(const StringLiteralNode* literal, char* out, uint32_t total) {
  uint32_t end = total;
  for (const StringLiteralNode* part = literal; part; part = part->nextPart) {
    end -= part->length;
    if (part->length)
      memcpy(out + end, part->text, part->length);
  }
}

} // namespace

StringLiteralNode* MakeStringLiteral(const SourcePosition* position, const char* bytes,
                                     uint16_t length) {
  auto* node = static_cast<StringLiteralNode*>(NewExprNode(NK_STRING, sizeof(StringLiteralNode)));
  SetPosition(node, position);
  node->length = length;
  if (length) {
    node->text = static_cast<char*>(MemAlloc(length));
    memcpy(node->text, bytes, length);
  }
  return node;
}

char* JoinStringParts(const StringLiteralNode* literal, uint16_t* length) {
  *length = 0;
  if (!literal)
    return nullptr;
  uint32_t total = TotalLength(literal);
  if (total >= kLiteralLimit) {
    ReportError(481, &literal->position);
    return nullptr;
  }
  char* text = static_cast<char*>(MemAlloc(total + 1));
  CopyParts(literal, text, total);
  text[total] = 0;
  *length = static_cast<uint16_t>(total);
  return text;
}

TreeNode* MakeStringExpression(StringLiteralNode* literal) {
  if (!literal)
    return nullptr;
  uint32_t total = TotalLength(literal);
  char* text = nullptr;
  if (total >= kLiteralLimit) {
    ReportError(481, &literal->position);
    total = 0;
  } else if (literal->nextPart) {
    text = static_cast<char*>(MemAlloc(total ? total : 1));
    CopyParts(literal, text, total);
  } else {
    text = literal->text;
  }
  if (literal->text && literal->text != text)
    MemFreeT(&literal->text);
  literal->text = nullptr;
  FreeTreeT(&literal->nextPart);
  literal->length = static_cast<uint16_t>(total);
  literal->poolEntry = PoolText(text, literal->length);
  SetType(literal, MakePointerType(BasicType(PT_CONST_UCHAR), kQualConst));
  literal->attribute = static_cast<uint16_t>(ATTR_READ_ONLY | VC_ADDRESS);
  return literal;
}
