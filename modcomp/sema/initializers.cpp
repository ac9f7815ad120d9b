// Initialisers: validation by storage, scalar conversion with the truncation messages, and the
// byte images of aggregates (16-bit values high byte first, bit fields from the most
// significant bit, addresses as relocation items at their offsets).
#include "modcomp/sema/initializers.h"

#include <string.h>

#include "modcomp/sema/types.h"
#include "modcomp/sema/typing.h"
#include "modcomp/state.h"

namespace {

// Turns an initialiser tree into the form its target type needs: a converted scalar constant, a
// pooled string kept as it is, or a byte image with relocation items. CheckInitializer takes the
// tree out of the symbol's slot, ConvertInitializer sends aggregates to BuildInitializerBlob and
// scalars to ConvertScalarInitializer, and the recursive fill comes back to
// ConvertScalarInitializer for its scalar leaves. Item chains are consumed from the front: each
// fill step detaches what it uses and returns the rest. An unsized array gets its count before its
// image is allocated, because the image length comes from the type.
constexpr uint8_t kBitsPerByte = 8;

/// Notes whether an error was reported while it lives; conversions report some errors and
/// still hand a node back.
class ErrorWatch {
public:
  bool Failed() const { return gState.diag.errorCount != before_; }

private:
  // Taken when the object is constructed, so the watch must be declared before the call it
  // observes; earlier errors do not count.
  uint16_t before_ = gState.diag.errorCount;
};

// A null type gives false. Bit fields count as scalars, so a member of that kind takes one item
// and refuses a brace.
bool IsScalarType(const TypeNode* type) {
  switch (type ? type->kind : 0) {
  case NK_BASIC_TYPE:
  case NK_ENUM_TYPE:
  case NK_POINTER_TYPE:
  case NK_BIT_FIELD_TYPE:
    return true;
  default:
    return false;
  }
}

// Enumerations qualify without a look at their value class; basic types must fall in the range
// VC_S8 to VC_U16.
bool IsIntegerType(const TypeNode* type) {
  if (type && type->kind == NK_ENUM_TYPE)
    return true;
  if (!type || type->kind != NK_BASIC_TYPE)
    return false;
  uint8_t c = GetValueClass(const_cast<TypeNode*>(type));
  return c >= VC_S8 && c <= VC_U16;
}

bool IsCharArray(const TypeNode* type) {
  if (!type || type->kind != NK_ARRAY_TYPE)
    return false;
  const TypeNode* element = ValueTypeOf(static_cast<const ArrayTypeNode*>(type)->element);
  return element && element->kind == NK_BASIC_TYPE &&
         (static_cast<const BasicTypeNode*>(element)->flags & BT_CHAR);
}

/// The bytes of a pooled string literal.
uint16_t StringBytes(const TreeNode* node, const char** text) {
  // Without a pool entry the text is null and the length 0, so callers must test the length before
  // they copy.
  auto* entry =
      static_cast<const StringPoolEntry*>(static_cast<const StringLiteralNode*>(node)->poolEntry);
  *text = entry ? entry->text : nullptr;
  return entry ? entry->length : 0;
}

// Tests only the upper bound, so it also accepts any class numbered below VC_S8, which
// IsIntegerType refuses for a basic type.
bool IsIntegerClass(uint8_t c) {
  return c <= VC_U16;
}

/// An address, string or bank-index constant: what an image keeps as a relocation item.
bool IsAddressConstant(const TreeNode* node) {
  return node && (node->kind == NK_STATIC_ADDRESS || node->kind == NK_STRING ||
                  node->kind == NK_BANK_INDEX);
}

InitDataNode* NewImage(const SourcePosition* position, uint16_t length) {
  auto* image = NewNodeT<InitDataNode>(NK_INIT_DATA);
  SetPosition(image, position);
  image->dataLength = length;
  // The zero fill matters twice: elements without an item keep the value 0, and bit fields are
  // merged by OR into bytes that must start clear. A length of 0 still gets a one-byte buffer.
  image->data = static_cast<uint8_t*>(MemAllocZero(length ? length : 1));
  return image;
}

// Takes over the item. Offsets and chain run in parallel: the nth offset belongs to the nth node
// from itemHead, so both must grow together.
void AddRelocation(InitDataNode* image, TreeNode* item, uint16_t offset) {
  if (image->itemCount == image->itemCapacity) {
    // Capacity runs 4, 8, 16 and so on; the old offsets are copied before their array is released.
    uint16_t capacity = static_cast<uint16_t>(image->itemCapacity ? image->itemCapacity * 2 : 4);
    auto* offsets = static_cast<uint16_t*>(MemAlloc(capacity * sizeof(uint16_t)));
    if (image->itemOffsets) {
      memcpy(offsets, image->itemOffsets, image->itemCount * sizeof(uint16_t));
      MemFreeT(&image->itemOffsets);
    }
    image->itemOffsets = offsets;
    image->itemCapacity = capacity;
  }
  image->itemOffsets[image->itemCount++] = offset;
  if (image->itemTail)
    image->itemTail->next = item;
  else
    image->itemHead = item;
  image->itemTail = item;
}

/// Stores one scalar item at the offset; false after an error.
bool StoreScalar(TreeNode* item, TypeNode* type, InitDataNode* image, uint32_t offset) {
  ErrorWatch watch;
  TreeNode* value = ConvertScalarInitializer(item, type);
  if (!value || watch.Failed()) {
    FreeTree(&value);
    return false;
  }
  if (IsAddressConstant(value)) {
    // The data bytes at this offset stay as they are; the address is held only by the relocation
    // item.
    AddRelocation(image, value, static_cast<uint16_t>(offset));
    return true;
  }
  uint16_t v = ConstantValueOf(value);
  FreeTree(&value);
  uint8_t* data = image->data;
  uint32_t length = image->dataLength;
  if (type->kind == NK_BIT_FIELD_TYPE) {
    auto* field = static_cast<BitFieldTypeNode*>(type);
    // Fields narrower than a byte are merged into it, counting bitOffset from the top bit. With
    // width 3, bitOffset 2 and value 5, the mask is 7 and the shift 8 - 3 - 2 = 3, so 0x28 is ORed
    // in. Excess high bits of the value are masked off so they cannot spill into neighbouring
    // fields.
    if (field->width < kBitsPerByte) {
      unsigned mask = (1u << field->width) - 1;
      unsigned shift = kBitsPerByte - field->width - field->bitOffset;
      if (offset < length)
        data[offset] = static_cast<uint8_t>(data[offset] | (v & mask) << shift);
      return true;
    }
    // A field of 8 bits or more is stored like a plain value of its base type, as one or two whole
    // bytes.
    type = field->base;
  }
  uint8_t c = GetValueClass(type);
  if (c == VC_S8 || c == VC_U8) {
    if (offset < length)
      data[offset] = static_cast<uint8_t>(v);
  } else if (offset + 1 < length) {
    // 0x1234 puts 0x12 at the offset and 0x34 after it. The guard requires room for both bytes, so
    // half a value is not written.
    data[offset] = static_cast<uint8_t>(v >> 8);
    data[offset + 1] = static_cast<uint8_t>(v);
  }
  return true;
}

/// Tracks the failures of one image.
struct Filling {
  InitDataNode* image;
  // Set but never cleared during a fill, so work goes on after a bad item and later items can
  // still report their own errors.
  bool failed;
};

TreeNode* FillItems(TreeNode* items, TypeNode* type, Filling* f, uint32_t offset);

/// One element of the type from the chain, without a brace of its own.
TreeNode* FillElement(TreeNode* items, TypeNode* type, Filling* f, uint32_t offset) {
  type = ValueTypeOf(type);
  switch (type ? type->kind : 0) {
  case NK_ARRAY_TYPE: {
    auto* array = static_cast<ArrayTypeNode*>(type);
    TypeNode* element = ValueTypeOf(array->element);
    if (IsCharArray(type) && items->kind == NK_STRING) {
      const char* text;
      uint16_t length = StringBytes(items, &text);
      TreeNode* string = DetachFirst(&items);
      // Only a string longer than the array is refused. A length of 3 fits a count of 3 exactly,
      // and with a count of 5 the last two bytes stay zero.
      if (length > array->count) {
        ReportError(91, &string->position);
        f->failed = true;
      } else if (length && offset + length <= f->image->dataLength) {
        memcpy(f->image->data + offset, text, length);
      }
      FreeTree(&string);
      return items;
    }
    uint16_t size = TypeSizeQuiet(element);
    for (uint32_t i = 0; i < array->count && items; ++i)
      items = FillItems(items, element, f, offset + i * size);
    return items;
  }
  case NK_STRUCT_TYPE:
  case NK_UNION_TYPE: {
    MemberListNode* members = GetMemberList(type);
    uint16_t count = members ? members->count : 0;
    // Only the first member of a union takes items, the same choice that Consume makes when
    // counting.
    if (type->kind == NK_UNION_TYPE && count > 1)
      count = 1;
    for (uint16_t i = 0; i < count && items; ++i)
      items = FillItems(items, members->members[i].type, f, offset + members->members[i].offset);
    return items;
  }
  default: {
    TreeNode* item = DetachFirst(&items);
    if (!type) {
      FreeTree(&item);
      f->failed = true;
    } else if (!StoreScalar(item, type, f->image, offset)) {
      f->failed = true;
    }
    return items;
  }
  }
}

/// One element of the type: a braced list opens a level of its own.
TreeNode* FillItems(TreeNode* items, TypeNode* type, Filling* f, uint32_t offset) {
  if (!items)
    return nullptr;
  if (items->kind != NK_LIST)
    return FillElement(items, type, f, offset);
  TreeNode* list = DetachFirst(&items);
  if (IsScalarType(ValueTypeOf(type))) {
    ReportError(224, &list->position);
    f->failed = true;
    FreeTree(&list);
    return items;
  }
  TreeNode* inner = TakeListItems(list);
  // An empty list has no inner items, so the element keeps its zero bytes.
  TreeNode* left = inner ? FillElement(inner, type, f, offset) : nullptr;
  // Anything left inside the braces is surplus; it is reported once, at the first extra item, and
  // freed as a chain.
  if (left) {
    ReportError(91, &left->position);
    f->failed = true;
    FreeTree(&left);
  }
  return items;
}

/// Steps over one element of the type; false when the chain cannot hold it.
bool Consume(const TreeNode** cursor, TypeNode* type) {
  const TreeNode* item = *cursor;
  if (!item)
    return true;
  if (item->kind == NK_LIST) {
    *cursor = item->next;
    return true;
  }
  type = ValueTypeOf(type);
  switch (type ? type->kind : 0) {
  case NK_ARRAY_TYPE: {
    auto* array = static_cast<ArrayTypeNode*>(type);
    // An element with no room would consume nothing, and the loop in CountInitializerItems would
    // never move on.
    if (array->count == 0) {
      ReportError(49, &item->position);
      return false;
    }
    if (IsCharArray(type) && item->kind == NK_STRING) {
      *cursor = item->next;
      return true;
    }
    for (uint16_t i = 0; i < array->count && *cursor; ++i)
      if (!Consume(cursor, array->element))
        return false;
    return true;
  }
  case NK_STRUCT_TYPE:
  case NK_UNION_TYPE: {
    MemberListNode* members = GetMemberList(type);
    if (!members)
      return false;
    uint16_t count = type->kind == NK_UNION_TYPE && members->count > 1 ? 1 : members->count;
    for (uint16_t i = 0; i < count && *cursor; ++i)
      if (!Consume(cursor, members->members[i].type))
        return false;
    return true;
  }
  default:
    *cursor = item->next;
    return true;
  }
}

// SYM_NV symbols keep their storage flags in a different part of the symbol's data.
uint16_t StorageOf(const SymbolEntry* symbol) {
  return SymbolClassOf(symbol) == SYM_NV ? symbol->data.nv.storage : symbol->data.variable.storage;
}

} // namespace

void CheckInitializer(SymbolEntry* symbol, const SourcePosition* position, TreeNode** slot) {
  if (!symbol || !slot)
    return;
  uint16_t storage = StorageOf(symbol);
  TypeNode* type = ValueTypeOf(symbol->type);
  if (!*slot) {
    // A constant without a value is an error unless its storage is system, config or extern.
    if ((storage & STORAGE_CONST) &&
        !(storage & (STORAGE_SYSTEM | STORAGE_CONFIG | STORAGE_EXTERN)))
      ReportError(168, position);
    return;
  }
  if (storage & (STORAGE_EXTERN | STORAGE_SYSTEM)) {
    ReportError(167, position);
    FreeTree(slot);
    return;
  }
  if (storage & STORAGE_AUTO) {
    ReportError(547, position);
    FreeTree(slot);
    return;
  }
  // The slot is emptied first because conversion takes over the tree and may free or replace it.
  TreeNode* initialiser = *slot;
  *slot = nullptr;
  ErrorWatch watch;
  TreeNode* converted = ConvertInitializer(initialiser, type, storage);
  // A node can come back although an error was reported, so the error count decides and not the
  // pointer.
  if (watch.Failed())
    FreeTree(&converted);
  *slot = converted;
}

// Takes ownership of the initialiser; a null result means it was refused and freed, or there was
// none.
TreeNode* ConvertInitializer(TreeNode* initialiser, TypeNode* type, uint16_t storage) {
  type = ValueTypeOf(type);
  if (!initialiser || !type) {
    FreeTree(&initialiser);
    return nullptr;
  }
  if (type->kind == NK_ARRAY_TYPE || type->kind == NK_STRUCT_TYPE || type->kind == NK_UNION_TYPE)
    return BuildInitializerBlob(initialiser, type, storage);
  if (initialiser->kind == NK_LIST) {
    // A scalar takes one plain item, braced or not.
    auto* list = static_cast<ListNode*>(initialiser);
    if (list->count != 1 || !list->head || list->head->kind == NK_LIST) {
      ReportError(224, &initialiser->position);
      FreeTree(&initialiser);
      return nullptr;
    }
    initialiser = TakeListItems(list);
  }
  if (!IsScalarType(type)) {
    ReportError(224, &initialiser->position);
    FreeTree(&initialiser);
    return nullptr;
  }
  return ConvertScalarInitializer(initialiser, type);
}

TreeNode* ConvertScalarInitializer(TreeNode* value, TypeNode* type) {
  if (!value)
    return nullptr;
  // Conversion works with the base type of a bit field; narrowing to the field's width happens
  // later, in StoreScalar.
  if (type && type->kind == NK_BIT_FIELD_TYPE)
    type = static_cast<BitFieldTypeNode*>(type)->base;
  if (value->kind == NK_IDENTIFIER && !static_cast<IdentifierNode*>(value)->symbol) {
    FreeTree(&value); // an undeclared name, reported already
    return nullptr;
  }
  uint8_t c = ClassOf(value);
  if (IsIntegerType(type) && IsIntegerClass(c)) {
    if (!RequireConstant(value)) {
      FreeTree(&value);
      return nullptr;
    }
    return ConvertValueClass(value, GetValueClass(type), true);
  }
  if (!IsPointerType(type)) {
    ReportError(200, &value->position);
    FreeTree(&value);
    return nullptr;
  }
  TypeNode* valueType = TypeOf(value);
  // Arrays and functions decay first, so the class and type are read again below from the
  // resulting pointer.
  if (valueType && (valueType->kind == NK_ARRAY_TYPE || valueType->kind == NK_FUNCTION_TYPE))
    value = DecayToPointer(value);
  c = ClassOf(value);
  if (IsIntegerClass(c)) {
    if (!RequireConstant(value)) {
      FreeTree(&value);
      return nullptr;
    }
    return ConvertValueClass(value, VC_ADDRESS, false);
  }
  if (c != VC_ADDRESS) {
    ReportError(200, &value->position);
    FreeTree(&value);
    return nullptr;
  }
  valueType = TypeOf(value);
  // If the types match only when the last argument is false, the mismatch counts as a dropped
  // const: warning 464 under OPT_RELAXEDCASTING, otherwise error 196. If they match neither way,
  // it is error 197.
  if (!TypesCompatible(type, valueType, true)) {
    bool dropsConst = TypesCompatible(type, valueType, false);
    if (dropsConst && gState.session.options[OPT_RELAXEDCASTING]) {
      ReportWarning(464, &value->position);
    } else {
      ReportError(dropsConst ? 196 : 197, &value->position);
      FreeTree(&value);
      return nullptr;
    }
  }
  // A pointer must be fixed without running code: a static address, a string, a bank index or an
  // integer constant.
  if (!IsAddressConstant(value) && !IsIntConstant(value)) {
    ReportError(187, &value->position);
    FreeTree(&value);
    return nullptr;
  }
  return value;
}

TreeNode* BuildInitializerBlob(TreeNode* initialiser, TypeNode* type, uint16_t storage) {
  if (!initialiser || !type) {
    FreeTree(&initialiser);
    return nullptr;
  }
  auto* array = type->kind == NK_ARRAY_TYPE ? static_cast<ArrayTypeNode*>(type) : nullptr;
  bool fromString = IsCharArray(type) && initialiser->kind == NK_STRING;
  if (fromString) {
    const char* text;
    uint16_t length = StringBytes(initialiser, &text);
    // The literal itself serves an array that it fills, unless the storage needs an image.
    bool imaged = storage & (STORAGE_CONST | STORAGE_EEPROM | STORAGE_CONFIG);
    // The count is written into the type node itself, so the array's type is sized from here on. A
    // string of length 3 gives a count of 4, leaving one zero byte at the end.
    if (array->count == 0)
      array->count = static_cast<uint16_t>(length + 1);
    // Length 3 with a count of 3 or 4 returns the literal itself. A count of 10 needs an image for
    // its padding, and a count of 2 goes on to the fill, which reports error 91.
    if (!imaged && (array->count == length || array->count == length + 1))
      return initialiser;
  } else if (initialiser->kind != NK_LIST) {
    ReportError(224, &initialiser->position);
    FreeTree(&initialiser);
    return nullptr;
  } else if (array && array->count == 0) {
    // The count is in elements, not items: for a structure of two byte members, the items 1, 2, 3
    // make two elements.
    int count = CountInitializerItems(static_cast<ListNode*>(initialiser)->head, array->element);
    if (count < 0 || count == 0) {
      ReportError(count < 0 ? 224 : 225, &initialiser->position);
      FreeTree(&initialiser);
      return nullptr;
    }
    array->count = static_cast<uint16_t>(count);
  }
  // Must follow the sizing above, since the image length is taken from the completed type.
  InitDataNode* image = NewImage(&initialiser->position, TypeSizeQuiet(type));
  Filling f{image, false};
  TreeNode* rest = FillItems(initialiser, type, &f, 0);
  FreeTree(&rest);
  // One bad item discards the whole image, including the parts already filled.
  if (f.failed) {
    TreeNode* refused = image;
    FreeTree(&refused);
    return nullptr;
  }
  return image;
}

// Fills part of an image the caller already holds, starting at the given offset, and returns the
// items not consumed. The failure flag stays local to this call.
TreeNode* FillInitializerBlob(TreeNode* items, TypeNode* type, InitDataNode* image,
                              uint32_t offset) {
  Filling f{image, false};
  return FillItems(items, type, &f, offset);
}

// Returns 0 for an empty chain and -1 when the element type cannot be stepped over;
// BuildInitializerBlob reports these as errors 225 and 224. A last element that is only partly
// supplied still counts.
int CountInitializerItems(const TreeNode* items, TypeNode* elementType) {
  int count = 0;
  const TreeNode* cursor = items;
  while (cursor) {
    if (!Consume(&cursor, elementType))
      return -1;
    ++count;
  }
  return count;
}
