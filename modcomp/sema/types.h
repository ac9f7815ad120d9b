// Types: the basic-type flags, the predefined basic types of a compile, the constructors of the
// derived types, and the services on types (size, copy, constness, compatibility).
#pragma once
#include <stdint.h>

#include "modcomp/sema/tree.h"

/// Flags of a basic type (kind 34); also the type words of the specifiers.
enum BasicTypeFlag : uint16_t {
  BT_VOID = 0x0001,
  BT_INT = 0x0002,
  BT_SHORT = 0x0004,
  BT_LONG = 0x0008,
  BT_CHAR = 0x0010,
  BT_UNSIGNED = 0x0020,
  BT_SIGNED = 0x0040,
  BT_FLOAT = 0x0080,
  BT_DOUBLE = 0x0100,
  BT_QUAD = 0x0400,
  BT_CONST = 0x1000,
  BT_VOLATILE = 0x2000,
  BT_QUALIFIERS = BT_CONST | BT_VOLATILE
};

/// Qualifier flags of arrays, pointers, tags and basic types.
constexpr uint16_t kQualConst = 0x1000;
constexpr uint16_t kQualVolatile = 0x2000;

/// The predefined basic types, in the order they are made; keep it, the indices are fixed.
enum PredefinedType : int {
  PT_VOID = 0,
  PT_SCHAR,  // signed char
  PT_UCHAR,  // unsigned char
  PT_SSHORT, // signed short int: plain int
  PT_USHORT, // unsigned short int
  PT_SLONG,  // signed long int
  PT_ULONG,  // unsigned long int
  PT_CONST_SCHAR,
  PT_CONST_UCHAR,
  PT_CONST_SSHORT,
  PT_CONST_USHORT,
  PT_CONST_SLONG,
  PT_CONST_ULONG,
  kPredefinedTypeCount
};

/// The shared type nodes made at the start of a compile.
struct TypeState {
  TypeNode* basic[kPredefinedTypeCount]; // the predefined basic types
  TypeNode* voidType;                    // basic[PT_VOID]
  TypeNode* directorFunction;            // void (unsigned short, signed short): a director's type
  uint8_t lastEnumerator;                // the value of the last enumerator declared
};

/// Creates the predefined basic types and the director function type.
void CreateBasicTypes();
/// A new reference to a predefined basic type.
TypeNode* BasicType(int index);
/// A new reference to the basic type of the flags: a predefined one when it has them, else a
/// node of its own.
TypeNode* BasicTypeOfFlags(uint16_t flags);

// ---- derived types; each takes over the reference it is given and returns a new node

PointerTypeNode* MakePointerType(TypeNode* target, uint16_t qualifiers);
ArrayTypeNode* MakeArrayType(uint16_t count, TypeNode* element);
/// Takes over the parameter chain (declarators 52 and 44, possibly ending in 50).
FunctionTypeNode* MakeFunctionType(TypeNode* returnType, TreeNode* parameters, uint32_t prototype);
BitFieldTypeNode* MakeBitFieldType(TypeNode* base, uint8_t width);

// ---- the services

inline bool IsPointerType(const TypeNode* type) {
  return type && type->kind == NK_POINTER_TYPE;
}
/// The target of a pointer type; null for any other.
inline TypeNode* PointerTarget(TypeNode* type) {
  return IsPointerType(type) ? static_cast<PointerTypeNode*>(type)->target : nullptr;
}
/// Adds the qualifiers to a type node of its own (for a storage specifier, const is bit 0).
void AddQualifiers(TypeNode* type, uint16_t qualifiers);
/// The type a network variable's value has: the value type of an NvSpec, else the type itself.
inline TypeNode* ValueTypeOf(TypeNode* type) {
  return type && type->kind == NK_NV_SPEC ? static_cast<NvSpecNode*>(type)->valueType : type;
}
/// The base type reached by following arrays, functions and pointers.
TypeNode* StripDerived(TypeNode* type);
/// The type one link below: an array's element, a pointer's target, a function's return type,
/// a bit field's base; null for other kinds.
TypeNode* LinkedType(TypeNode* type);
/// The type of a declarator (kinds 44, 45, 52), null for other nodes.
inline TypeNode* DeclaratorType(const TreeNode* declarator) {
  const TreeNode* chain = nullptr;
  switch (declarator ? declarator->kind : 0) {
  case NK_ABSTRACT_DECLARATOR:
    chain = static_cast<const AbstractDeclaratorNode*>(declarator)->chain;
    break;
  case NK_DECLARATOR:
    chain = static_cast<const DeclaratorNode*>(declarator)->chain;
    break;
  case NK_RESOLVED_DECLARATOR:
    return static_cast<const ResolvedDeclaratorNode*>(declarator)->type;
  default:
    return nullptr;
  }
  return chain && IsTypeKind(chain->kind)
             ? const_cast<TypeNode*>(static_cast<const TypeNode*>(chain))
             : nullptr;
}
/// True for a basic type whose flags apart from the qualifiers are `flags`.
bool IsBasicType(const TypeNode* type, uint16_t flags);
/// The size in bytes with or without the messages of TypeSize; `report` also decides the
/// position's use.
uint16_t SizeOfType(const SourcePosition* position, TypeNode* type, bool report);
/// The size of a char, short or long basic type, which most sizes asked for are; 0 for any
/// other type, whose size SizeOfType works out.
inline uint16_t ByteOrWordSize(const TypeNode* type) {
  if (!type || type->kind != NK_BASIC_TYPE)
    return 0;
  uint16_t flags = static_cast<const BasicTypeNode*>(type)->flags;
  if (flags & BT_VOID)
    return 0;
  return flags & (BT_CHAR | BT_SHORT) ? 1 : flags & BT_LONG ? 2 : 0;
}
/// The size in bytes; 0 is error 65 at the position, a type without size error 83.
inline uint16_t TypeSize(const SourcePosition* position, TypeNode* type) {
  uint16_t size = ByteOrWordSize(type);
  return size ? size : SizeOfType(position, type, true);
}
/// TypeSize without its messages.
inline uint16_t TypeSizeQuiet(TypeNode* type) {
  uint16_t size = ByteOrWordSize(type);
  return size ? size : SizeOfType(nullptr, type, false);
}
/// A fresh copy with reference count 1; a kind it cannot copy is trap 131 and null.
TypeNode* CopyType(TypeNode* type);
/// TypeIsConst for every kind but a basic type: the qualifiers a kind holds itself, or those of
/// the type a typedef name or a network object looks through to.
bool TypeIsConstThrough(TypeNode* type);
/// True for a const type, looking through typedefs and network objects to the value type. A
/// basic type, which most identifiers and declarations have, is tested inline; a switch over
/// the kinds would not be inlined.
[[gnu::always_inline]] inline bool TypeIsConst(TypeNode* type) {
  if (!type)
    return false;
  if (type->kind == NK_BASIC_TYPE)
    return static_cast<BasicTypeNode*>(type)->flags & BT_CONST;
  return TypeIsConstThrough(type);
}
/// The const form; consumes one reference of the argument and returns one of the result.
TypeNode* MakeConstType(TypeNode* type);
/// Compatibility for assignments, calls and redeclarations; `strict` refuses a pointer to const
/// for a pointer to non-const (`a` is the receiving side).
bool TypesCompatible(TypeNode* a, TypeNode* b, bool strict);
/// The value type of a configuration-property record (kind 26); null for anything else.
TypeNode* GetCpType(TreeNode* record);
uint16_t GetCpSize(TreeNode* record);
/// Both absent, integer constants of one value, or initialiser data of equal bytes.
bool InitialisersEqual(const TreeNode* a, const TreeNode* b);
/// Error 132 for a return type that is an array, a function or a structure or network type.
void CheckReturnType(TypeNode* type, const SourcePosition* position);
