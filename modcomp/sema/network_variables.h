// Network variables: the network specifier, its combination with the other specifiers, the
// declaration of an NV with its checks, its indexes in the NV table and its counters.
//
// An NV symbol (class 6) holds as its type the NvSpec of its element, or for an NV array an
// array type (the element count) of that NvSpec; data.nv holds its storage word, size word,
// first NV index (kNoNvIndex when the declaration failed), memory word, property list and, in
// the interface modes, a copy of its initialiser. NvSpecOf and NvElementCount read them.
#pragma once
#include <stdint.h>

#include "modcomp/sema/symbols.h"
#include "modcomp/sema/tree.h"

struct CpSpecNode;

constexpr uint16_t kNoNvIndex = 0xFFFF; // an NV that took no index
constexpr uint16_t kMaxNameLength = 16; // longer NV and message-tag names are refused

/// Direction word of the network specifier, and its kind.
constexpr uint16_t kNvInputWord = 1;
constexpr uint16_t kNvOutputWord = 2;
enum NvSpecKind : uint32_t { NV_KIND_PLAIN = 8, NV_KIND_SYNC = 9, NV_KIND_POLLED = 10 };

/// The NvSpec of "network input/output [polled|sync]": output gives the direction flags 10, 9
/// or 8, input 6, 5 or 4; outside the interface modes a polled input is a plain one (warning
/// 53).
TypeNode* MakeNvSpec(const SourcePosition* position, uint16_t direction, uint32_t kind);
/// changeable_type: the NvSpec's flag and the compile's.
TypeNode* SetChangeableType(TypeNode* spec);
/// sd_string: the literal (taken over) is the NvSpec's self-documentation string.
TypeNode* SetSdString(TypeNode* spec, TreeNode* literal);

/// The NV rules of the specifier step, after the walk: `config` (148, 149, 454; a config NV
/// becomes eeprom and const), a configuration NV of `cp` or `config_prop` with its CP type,
/// the type-library type naming the value type (`typeName`, or null), and polled that a
/// configuration or config NV loses (warning 53). `nv` may be null (a config without network).
void CompleteNvSpecifiers(NvSpecNode* nv, CpSpecNode* cp, SymbolEntry* typeName, uint16_t* storage,
                          const SourcePosition* position);

/// Declares the network variable of the declarator (declared with class 6 in the symbol; the
/// declarator's storage word is the declaration's): its type and storage, initialiser,
/// BindInfo, element count, size, counters, indexes and storage, and the hand-over of its
/// property list. Reports its own errors.
void DeclareNetworkVariable(SymbolEntry* symbol, DeclaratorNode* declarator, uint16_t memory);

/// Error 315 (NVs) or 316 (message tags) for a name longer than 16 characters.
void CheckNameLength(const SymbolEntry* symbol, const SourcePosition* position);

/// The NvSpec of an NV symbol, or null.
inline NvSpecNode* NvSpecOf(const SymbolEntry* symbol) {
  TypeNode* type = symbol && SymbolClassOf(symbol) == SYM_NV ? symbol->type : nullptr;
  if (type && type->kind == NK_ARRAY_TYPE)
    type = static_cast<ArrayTypeNode*>(type)->element;
  return type && type->kind == NK_NV_SPEC ? static_cast<NvSpecNode*>(type) : nullptr;
}
/// The elements of an NV symbol: its array count, else 1.
uint16_t NvElementCount(const SymbolEntry* symbol);
