// Types: the predefined basic types, the derived-type constructors, sizes, copies, constness and
// the compatibility test.
#include "modcomp/sema/types.h"

#include <string.h>

#include "modcomp/state.h"

namespace {

// Builds, measures, copies and compares the reference-counted type nodes of the compiler's type
// system. Derived types are chains of nodes ending in a basic, enumeration, structure or union
// type, and most functions here switch on the node's kind and recurse along that chain.
// CreateBasicTypes must run first, because BasicType hands out counted references to the shared
// nodes it puts in gState.types. Since nodes are shared, a change of constness goes through
// MakeConstType, which copies a node before AddQualifiers alters it.
constexpr uint32_t kTypeLibRecordSize = 24;
// The largest size SizeOfType can return in its uint16_t: 32768 elements of 2 bytes make 65536 and
// are refused, 32767 make 65534 and pass.
constexpr uint32_t kArraySizeLimit = 65535;

/// The flags of the predefined basic types, in PredefinedType order.
const uint16_t kPredefinedFlags[kPredefinedTypeCount] = {
    BT_VOID,
    BT_SIGNED | BT_CHAR,
    BT_UNSIGNED | BT_CHAR,
    BT_SIGNED | BT_SHORT | BT_INT,
    BT_UNSIGNED | BT_SHORT | BT_INT,
    BT_SIGNED | BT_LONG | BT_INT,
    BT_UNSIGNED | BT_LONG | BT_INT,
    BT_CONST | BT_SIGNED | BT_CHAR,
    BT_CONST | BT_UNSIGNED | BT_CHAR,
    BT_CONST | BT_SIGNED | BT_SHORT | BT_INT,
    BT_CONST | BT_UNSIGNED | BT_SHORT | BT_INT,
    BT_CONST | BT_SIGNED | BT_LONG | BT_INT,
    BT_CONST | BT_UNSIGNED | BT_LONG | BT_INT,
};

template <typename T> T* As(TypeNode* type) {
  return static_cast<T*>(type);
}

BasicTypeNode* NewBasicType(uint16_t flags) {
  auto* node = static_cast<BasicTypeNode*>(NewTypeNode(NK_BASIC_TYPE, sizeof(BasicTypeNode)));
  node->flags = flags;
  return node;
}

// Gives a copied node its own 24-byte record, the size of ValueInfo, so that the two nodes do not
// share one. A null record stays null.
void* DuplicateRecord(const void* record) {
  if (!record)
    return nullptr;
  void* copy = MemAlloc(kTypeLibRecordSize);
  memcpy(copy, record, kTypeLibRecordSize);
  return copy;
}

char* DuplicateText(const char* text) {
  if (!text)
    return nullptr;
  size_t length = strlen(text) + 1;
  char* copy = static_cast<char*>(MemAlloc(static_cast<uint32_t>(length)));
  memcpy(copy, text, length);
  return copy;
}

/// A shallow copy of the node's record with reference count 1.
template <typename T> T* CopyRecord(TypeNode* type) {
  // The bytes are copied as they stand, so pointers inside the record still refer to the
  // original's objects. CopyType then has to add a reference or duplicate for each one the copy
  // keeps.
  T* copy = static_cast<T*>(MemAlloc(sizeof(T)));
  memcpy(copy, type, sizeof(T));
  // The copy must not carry the original's list link or count: it stands alone, and its single
  // reference belongs to the caller.
  copy->next = nullptr;
  copy->refCount = 1;
  return copy;
}

bool PointsToVoid(TypeNode* type) {
  TypeNode* target = PointerTarget(type);
  return target && IsBasicType(target, BT_VOID);
}

/// The size of a basic type, or 0 for those without one.
uint16_t BasicSize(uint16_t flags) {
  // The order of the tests decides. BT_INT has no size of its own, so signed short int gives 1
  // through BT_SHORT and signed long int gives 2 through BT_LONG, while flags with BT_INT alone
  // reach the final 0.
  if (flags & BT_VOID)
    return 0;
  if (flags & (BT_CHAR | BT_SHORT))
    return 1;
  if (flags & BT_LONG)
    return 2;
  if (flags & BT_QUAD)
    return 4;
  return 0;
}

} // namespace

// Computes the size in bytes recursively, in 32 bits so that an array product can be checked
// before narrowing. Errors are 352 for an array that is too big, 65 for a type without a size and
// 83 for a kind that has none, a null type included; with `report` false the same values come back
// silently.
uint16_t SizeOfType(const SourcePosition* position, TypeNode* type, bool report) {
  uint32_t size = 0;
  switch (type ? type->kind : 0) {
  case NK_ARRAY_TYPE: {
    ArrayTypeNode* array = As<ArrayTypeNode>(type);
    // A zero count leaves size at 0, which ends in error 65 below.
    if (array->count == 0)
      break;
    size = static_cast<uint32_t>(array->count) * SizeOfType(position, array->element, report);
    if (size > kArraySizeLimit) {
      if (report)
        ReportError(352, position);
      // A non-zero result keeps an enclosing array from also reporting error 65. For 300 by 300
      // one-byte elements the inner size is 300 and the outer 90000, so 352 is reported and 1
      // returned.
      return 1;
    }
    break;
  }
  case NK_ENUM_TYPE:
    size = 1;
    break;
  case NK_POINTER_TYPE:
    size = 2;
    break;
  case NK_NV_SPEC:
    return SizeOfType(position, As<NvSpecNode>(type)->valueType, report);
  case NK_STRUCT_TYPE:
  case NK_UNION_TYPE: {
    MemberListNode* members = GetMemberList(type);
    size = members ? members->totalSize : 0;
    break;
  }
  case NK_BASIC_TYPE: {
    uint16_t flags = As<BasicTypeNode>(type)->flags;
    size = BasicSize(flags);
    // Void is let through to the common test at the end, which reports 65 for it; other sizeless
    // flags report here and return at once, so one type gives one error.
    if (!size && !(flags & BT_VOID)) {
      if (report)
        ReportError(65, position);
      return 0;
    }
    break;
  }
  default:
    if (report)
      ReportError(83, position);
    return 0;
  }
  if (size == 0 && report)
    ReportError(65, position);
  return static_cast<uint16_t>(size);
}

namespace {

// Walks both lists in step and compares strictly, whatever strictness the caller was asked for. An
// ellipsis on either side accepts the rest. If one list ends first, the next parameter of the
// other must be an ellipsis: (int, ...) matches (int), but (int, int) does not.
bool ParametersCompatible(TreeNode* a, TreeNode* b) {
  for (; a && b; a = a->next, b = b->next) {
    if (a->kind == NK_ELLIPSIS || b->kind == NK_ELLIPSIS)
      return true;
    if (!TypesCompatible(DeclaratorType(a), DeclaratorType(b), true))
      return false;
  }
  if (!a && !b)
    return true;
  TreeNode* unpaired = a ? a : b;
  return unpaired->kind == NK_ELLIPSIS;
}

// Expects two non-null nodes of equal kind, as TypesCompatible ensures. Array counts are not
// compared, and two enumerations always match.
bool SameKindCompatible(TypeNode* a, TypeNode* b, bool strict) {
  switch (a->kind) {
  case NK_BIT_FIELD_TYPE: {
    auto* x = As<BitFieldTypeNode>(a);
    auto* y = As<BitFieldTypeNode>(b);
    return x->width == y->width && x->bitOffset == y->bitOffset &&
           TypesCompatible(x->base, y->base, strict);
  }
  case NK_ARRAY_TYPE:
    return TypesCompatible(As<ArrayTypeNode>(a)->element, As<ArrayTypeNode>(b)->element, strict);
  case NK_ENUM_TYPE:
    return true;
  case NK_FUNCTION_TYPE: {
    auto* x = As<FunctionTypeNode>(a);
    auto* y = As<FunctionTypeNode>(b);
    // Both functions need a prototype; without one on either side the types are incompatible even
    // if the return types agree.
    return TypesCompatible(x->returnType, y->returnType, strict) && x->prototype && y->prototype &&
           ParametersCompatible(x->parameters, y->parameters);
  }
  case NK_POINTER_TYPE: {
    TypeNode* x = PointerTarget(a);
    TypeNode* y = PointerTarget(b);
    // The test is one-way: in strict mode `a` may add const to what it points to but not drop it.
    // With a = char* and b = const char* it fails; swapped, it passes.
    if (strict && TypeIsConst(y) && !TypeIsConst(x))
      return false;
    return TypesCompatible(x, y, strict);
  }
  case NK_BASIC_TYPE:
    return (As<BasicTypeNode>(a)->flags & ~BT_QUALIFIERS) ==
           (As<BasicTypeNode>(b)->flags & ~BT_QUALIFIERS);
  case NK_STRUCT_TYPE:
  case NK_UNION_TYPE: {
    auto* x = As<TagTypeNode>(a);
    auto* y = As<TagTypeNode>(b);
    // Two named tags match by name and tag. If either is unnamed, only sharing the very same
    // member list counts, so two unnamed structures with identical members in separate lists
    // differ.
    if (x->tagNameId != kNoName && y->tagNameId != kNoName)
      return x->tagNameId == y->tagNameId && x->tag == y->tag;
    MemberListNode* members = GetMemberList(a);
    return members && members == GetMemberList(b);
  }
  default:
    return false;
  }
}

} // namespace

void CreateBasicTypes() {
  TypeState& t = gState.types;
  // The table has to be filled before the BasicType calls below, which read it.
  for (int i = 0; i < kPredefinedTypeCount; ++i)
    t.basic[i] = NewBasicType(kPredefinedFlags[i]);
  // Borrows the table's node without adding a reference.
  t.voidType = t.basic[PT_VOID];
  // A director takes the command as an unsigned byte and the block index as a signed one.
  TreeNode* command = NewNode(NK_ABSTRACT_DECLARATOR, sizeof(AbstractDeclaratorNode));
  static_cast<AbstractDeclaratorNode*>(command)->chain = BasicType(PT_USHORT);
  TreeNode* index = NewNode(NK_ABSTRACT_DECLARATOR, sizeof(AbstractDeclaratorNode));
  static_cast<AbstractDeclaratorNode*>(index)->chain = BasicType(PT_SSHORT);
  command->next = index;
  t.directorFunction = MakeFunctionType(BasicType(PT_VOID), command, 1);
}

TypeNode* BasicType(int index) {
  return AddTypeRef(gState.types.basic[index]);
}

// Matches the flags exactly, const included, and returns a counted reference to the shared node.
// Combinations outside the table, such as const void, get a new node on each call.
TypeNode* BasicTypeOfFlags(uint16_t flags) {
  for (int i = 0; i < kPredefinedTypeCount; ++i)
    if (kPredefinedFlags[i] == flags && gState.types.basic[i])
      return BasicType(i);
  return NewBasicType(flags);
}

// Stores the target without adding a reference, so the caller hands over its own. The other Make
// functions treat their types the same way, as the BasicType results passed in CreateBasicTypes
// show.
PointerTypeNode* MakePointerType(TypeNode* target, uint16_t qualifiers) {
  auto* node = static_cast<PointerTypeNode*>(NewTypeNode(NK_POINTER_TYPE, sizeof(PointerTypeNode)));
  node->target = target;
  node->qualifiers = qualifiers;
  return node;
}

ArrayTypeNode* MakeArrayType(uint16_t count, TypeNode* element) {
  auto* node = static_cast<ArrayTypeNode*>(NewTypeNode(NK_ARRAY_TYPE, sizeof(ArrayTypeNode)));
  node->count = count;
  node->element = element;
  return node;
}

FunctionTypeNode* MakeFunctionType(TypeNode* returnType, TreeNode* parameters, uint32_t prototype) {
  auto* node =
      static_cast<FunctionTypeNode*>(NewTypeNode(NK_FUNCTION_TYPE, sizeof(FunctionTypeNode)));
  node->returnType = returnType;
  node->parameters = parameters;
  node->prototype = prototype;
  return node;
}

// Leaves bitOffset as NewTypeNode made it, though SameKindCompatible compares it along with the
// width.
BitFieldTypeNode* MakeBitFieldType(TypeNode* base, uint8_t width) {
  auto* node =
      static_cast<BitFieldTypeNode*>(NewTypeNode(NK_BIT_FIELD_TYPE, sizeof(BitFieldTypeNode)));
  node->base = base;
  node->width = width;
  return node;
}

// Returns the next type of the chain as a borrowed pointer; a caller that keeps it must add a
// reference.
TypeNode* LinkedType(TypeNode* type) {
  switch (type ? type->kind : 0) {
  case NK_ARRAY_TYPE:
    return As<ArrayTypeNode>(type)->element;
  case NK_POINTER_TYPE:
    return As<PointerTypeNode>(type)->target;
  case NK_FUNCTION_TYPE:
    return As<FunctionTypeNode>(type)->returnType;
  case NK_BIT_FIELD_TYPE:
    return As<BitFieldTypeNode>(type)->base;
  default:
    return nullptr;
  }
}

TypeNode* StripDerived(TypeNode* type) {
  // Bit fields are not stripped, although LinkedType could follow them. A pointer to an array of
  // char gives char; a chain that ends in null gives null.
  while (type && (type->kind == NK_ARRAY_TYPE || type->kind == NK_FUNCTION_TYPE ||
                  type->kind == NK_POINTER_TYPE))
    type = LinkedType(type);
  return type;
}

// Only the node's qualifiers are masked out, so `flags` must contain none: a qualifier bit in it
// makes the test fail.
bool IsBasicType(const TypeNode* type, uint16_t flags) {
  return type && type->kind == NK_BASIC_TYPE &&
         (static_cast<const BasicTypeNode*>(type)->flags & ~BT_QUALIFIERS) == flags;
}

// Copies one level: linked types are shared with an added reference, while library records,
// strings and expression trees are duplicated. Kinds without a case, such as functions and bit
// fields, raise trap 131 and return null.
TypeNode* CopyType(TypeNode* type) {
  if (!type)
    return nullptr;
  switch (type->kind) {
  case NK_ARRAY_TYPE: {
    auto* copy = CopyRecord<ArrayTypeNode>(type);
    AddTypeRef(copy->element);
    return copy;
  }
  case NK_STORAGE_SPEC:
    return CopyRecord<StorageSpecNode>(type);
  case NK_MEMORY_SPEC:
    return CopyRecord<MemorySpecNode>(type);
  case NK_ENUM_TYPE:
  case NK_STRUCT_TYPE:
  case NK_UNION_TYPE: {
    auto* copy = CopyRecord<TagTypeNode>(type);
    copy->isCopy = 1;
    copy->typeLibRecord = DuplicateRecord(copy->typeLibRecord);
    return copy;
  }
  case NK_POINTER_TYPE: {
    auto* copy = CopyRecord<PointerTypeNode>(type);
    AddTypeRef(copy->target);
    return copy;
  }
  case NK_BASIC_TYPE: {
    auto* copy = CopyRecord<BasicTypeNode>(type);
    copy->typeLibRecord = DuplicateRecord(copy->typeLibRecord);
    return copy;
  }
  case NK_NV_SPEC: {
    auto* copy = CopyRecord<NvSpecNode>(type);
    AddTypeRef(copy->valueType);
    AddTypeRef(copy->cpSpec);
    copy->bindInfo = CopyType(copy->bindInfo);
    copy->sdString = CopyExprTree(copy->sdString);
    return copy;
  }
  case NK_BIND_INFO:
    return CopyRecord<BindInfoNode>(type);
  case NK_CP_SPEC: {
    auto* copy = CopyRecord<CpSpecNode>(type);
    copy->rangeModString = DuplicateText(copy->rangeModString);
    // The original's records and family link stay with the original; the copy starts with none.
    copy->firstRecord = copy->lastRecord = nullptr;
    copy->nextFamily = nullptr;
    AddTypeRef(copy->valueType);
    copy->defaultValue = CopyExprTree(copy->defaultValue);
    return copy;
  }
  default:
    ReportTrap(131);
    return nullptr;
  }
}

// The type must not be null. Typedefs, network variables and configuration properties are followed
// to the type behind them; a pointer answers for itself, not for its target.
bool TypeIsConstThrough(TypeNode* type) {
  switch (type->kind) {
  case NK_ARRAY_TYPE:
    return As<ArrayTypeNode>(type)->qualifiers & kQualConst;
  case NK_ENUM_TYPE:
  case NK_STRUCT_TYPE:
  case NK_UNION_TYPE:
    return As<TagTypeNode>(type)->qualifiers & kQualConst;
  case NK_POINTER_TYPE:
    return As<PointerTypeNode>(type)->qualifiers & kQualConst;
  case NK_BASIC_TYPE:
    return As<BasicTypeNode>(type)->flags & BT_CONST;
  case NK_STORAGE_SPEC:
    return As<StorageSpecNode>(type)->storage & STORAGE_CONST;
  case NK_TYPEDEF_SPEC: {
    SymbolEntry* entry = As<TypedefSpecNode>(type)->symbol;
    if (!entry)
      return false;
    return (entry->data.typedefName.storage & STORAGE_CONST) || TypeIsConst(entry->type);
  }
  case NK_NV_SPEC:
    return TypeIsConst(As<NvSpecNode>(type)->valueType);
  case NK_CP_SPEC:
    return TypeIsConst(As<CpSpecNode>(type)->valueType);
  default:
    return false;
  }
}

// Takes over the caller's reference and returns one in exchange, to the same node if it is already
// const or cannot be copied, else to a const copy. A network variable is replaced by its value
// type.
TypeNode* MakeConstType(TypeNode* type) {
  if (type && type->kind == NK_NV_SPEC) {
    // The value type gets its reference before the network variable is released, since that
    // release could otherwise free it.
    TypeNode* value = AddTypeRef(As<NvSpecNode>(type)->valueType);
    ReleaseTypeRef(type);
    type = value;
  }
  if (!type || TypeIsConst(type))
    return type;
  TypeNode* copy = CopyType(type);
  if (!copy)
    return type;
  ReleaseTypeRef(type);
  AddQualifiers(copy, kQualConst);
  return copy;
}

// Changes the node in place, so it is seen by all holders of that node.
void AddQualifiers(TypeNode* type, uint16_t qualifiers) {
  switch (type ? type->kind : 0) {
  case NK_STORAGE_SPEC:
    if (qualifiers & kQualConst)
      As<StorageSpecNode>(type)->storage |= STORAGE_CONST;
    break;
  case NK_ARRAY_TYPE:
    As<ArrayTypeNode>(type)->qualifiers |= qualifiers;
    break;
  case NK_ENUM_TYPE:
  case NK_STRUCT_TYPE:
  case NK_UNION_TYPE:
    As<TagTypeNode>(type)->qualifiers |= qualifiers;
    break;
  case NK_POINTER_TYPE:
    As<PointerTypeNode>(type)->qualifiers |= qualifiers;
    break;
  case NK_BASIC_TYPE:
    // The bits go straight into the basic type's flags, so kQualConst must coincide with BT_CONST
    // for TypeIsConstThrough to find it.
    As<BasicTypeNode>(type)->flags |= qualifiers;
    break;
  default:
    break;
  }
}

// Void pointers are settled first because they match a pointer to another type; strict mode still
// refuses a = void* with b = const char*.
bool TypesCompatible(TypeNode* a, TypeNode* b, bool strict) {
  if (!a || !b)
    return false;
  if (a->kind == NK_POINTER_TYPE && b->kind == NK_POINTER_TYPE &&
      (PointsToVoid(a) || PointsToVoid(b)))
    return !(strict && !TypeIsConst(PointerTarget(a)) && TypeIsConst(PointerTarget(b)));
  if (a == b)
    return true;
  if (a->kind != b->kind) {
    // Of different kinds, only an enumeration and signed short int go together, in either order;
    // both have size 1.
    TypeNode* other = a->kind == NK_ENUM_TYPE ? b : b->kind == NK_ENUM_TYPE ? a : nullptr;
    return other && IsBasicType(other, BT_SIGNED | BT_SHORT | BT_INT);
  }
  return SameKindCompatible(a, b, strict);
}

// The record's own actual type takes precedence over the one its specification declares. The
// result is borrowed, and null for other kinds of node.
TypeNode* GetCpType(TreeNode* record) {
  if (!record || record->kind != NK_CP_RECORD)
    return nullptr;
  auto* cp = static_cast<CpRecordNode*>(record);
  if (cp->actualType)
    return cp->actualType;
  return cp->cpSpec ? cp->cpSpec->valueType : nullptr;
}

uint16_t GetCpSize(TreeNode* record) {
  if (!record || record->kind != NK_CP_RECORD)
    return 0;
  auto* cp = static_cast<CpRecordNode*>(record);
  if (cp->valueSize)
    return cp->valueSize;
  // The specification's size counts only once it has a value type; otherwise the size is 0.
  return cp->cpSpec && cp->cpSpec->valueType ? cp->cpSpec->valueSize : 0;
}

// Two missing initialisers are equal, one missing is not. Kinds other than integer constants and
// data compare unequal, even a node with itself.
bool InitialisersEqual(const TreeNode* a, const TreeNode* b) {
  if (!a || !b)
    return !a && !b;
  if (a->kind == NK_INT_CONSTANT && b->kind == NK_INT_CONSTANT)
    return static_cast<const IntConstNode*>(a)->value == static_cast<const IntConstNode*>(b)->value;
  if (a->kind == NK_INIT_DATA && b->kind == NK_INIT_DATA) {
    auto* x = static_cast<const InitDataNode*>(a);
    auto* y = static_cast<const InitDataNode*>(b);
    // Lengths are compared first so that memcmp stays within both buffers, and it is skipped for
    // empty data.
    return x->dataLength == y->dataLength &&
           (x->dataLength == 0 || memcmp(x->data, y->data, x->dataLength) == 0);
  }
  return false;
}

void CheckReturnType(TypeNode* type, const SourcePosition* position) {
  if (!type)
    return;
  // The last test relies on the order of the node kinds: those numbered after NK_BASIC_TYPE are
  // refused as return types. A null type passes without a message.
  if (type->kind == NK_ARRAY_TYPE || type->kind == NK_FUNCTION_TYPE || type->kind > NK_BASIC_TYPE)
    ReportError(132, position);
}
