// The type descriptions that the .kxt TYPE records and the .bif variable records share: one
// field line per scalar, bit field or aggregate, in either file's form.
#include <stdio.h>

#include "modcomp/interface/outputs.h"
#include "modcomp/name_pool.h"
#include "modcomp/sema/symbols.h"
#include "modcomp/sema/types.h"

namespace {

constexpr uint16_t kMaxUnionSize = 228; // the size a .bif union line shows at most

/// A type with typedef references followed to what they name.
TypeNode* Resolved(TypeNode* type) {
  for (int guard = 0; type && type->kind == NK_TYPEDEF_SPEC && guard < 64; ++guard) {
    const SymbolEntry* s = static_cast<TypedefSpecNode*>(type)->symbol;
    type = s ? s->type : nullptr;
  }
  return type;
}

/// The element type below nested arrays and the number of its instances. An array of arrays is
/// described as one array of the innermost element: the same bytes in the same order.
TypeNode* InnermostElement(ArrayTypeNode* array, uint32_t* total) {
  *total = array->count;
  TypeNode* element = Resolved(array->element);
  while (element && element->kind == NK_ARRAY_TYPE) {
    auto* inner = static_cast<ArrayTypeNode*>(element);
    *total *= inner->count;
    element = Resolved(inner->element);
  }
  if (*total > 0xFFFF)
    *total = 0xFFFF;
  return element;
}

bool IsScalarKind(const TypeNode* type) {
  return type && (type->kind == NK_BASIC_TYPE || type->kind == NK_ENUM_TYPE);
}

/// "kind 0 0 signed" of a scalar: 0 char, 2 long, 1 anything else (enumerations included); of
/// no type, as for an int.
void PutScalarDigits(OutputText& out, const TypeNode* type) {
  char digits[] = "1 0 0 1";
  if (type && type->kind == NK_BASIC_TYPE) {
    uint16_t flags = static_cast<const BasicTypeNode*>(type)->flags;
    digits[0] = flags & BT_CHAR ? '0' : flags & BT_LONG ? '2' : '1';
    digits[6] = flags & BT_UNSIGNED ? '0' : '1';
  }
  out.Put(digits, sizeof digits - 1);
}

uint16_t NameOfAggregate(const TypeNode* type) {
  return static_cast<const TagTypeNode*>(type)->typedefNameId;
}

} // namespace

SymbolEntry* LibraryTypeSymbol(uint16_t nameId) {
  return nameId == kNoName ? nullptr : FindSymbolOfClass(nameId, SYM_TYPELIB_TYPE);
}

TypeNode* NamedType(uint16_t nameId) {
  if (nameId == kNoName)
    return nullptr;
  SymbolEntry* s = FindSymbolOfClass(nameId, SYM_TYPEDEF);
  if (!s)
    s = LibraryTypeSymbol(nameId);
  return s ? ValueTypeOf(s->type) : nullptr;
}

namespace {

/// The scope part of a top element: the library's numbers, or stars for a type of the model.
void PutScopePart(OutputText& out, uint16_t typeNameId) {
  const SymbolEntry* lib = LibraryTypeSymbol(typeNameId);
  if (!lib) {
    out.Put(" scope:* type-idx:* ref-snvt-idx:*");
    return;
  }
  out.Put(" scope:");
  out.Number(lib->data.libraryType.scope);
  out.Put(" type-idx:");
  out.Number(lib->data.libraryType.index);
  out.Put(" ref-snvt-idx:");
  out.Number(lib->data.libraryType.refIndex);
}

/// The members of a structure or union in interface-table form, each on a continuation line;
/// returns the field count and the number of direct member elements written.
int TableMembers(TypeNode* type, int count, uint16_t offset, OutputText& out, int* members) {
  MemberListNode* list = GetMemberList(type);
  BitFieldState bits{};
  bool isUnion = type->kind == NK_UNION_TYPE;
  for (uint16_t i = 0; list && i < list->count; ++i) {
    const MemberEntry& m = list->members[i];
    out.Put(" \\\n");
    count = WriteTypeDescription(m.type, count, m.nameId == kNoName ? nullptr : NameText(m.nameId),
                                 offset + (isUnion ? 0 : m.offset), kInterfaceTableMode, kNoName,
                                 out, isUnion ? nullptr : &bits, 0);
    ++*members;
  }
  *members += bits.paddings;
  return count;
}

/// A structure or union in interface-table form: a reference to a named one inside another
/// description, else its line and its members, the member count counting the padding lines.
int TableAggregate(TypeNode* type, int n, uint16_t offset, uint16_t typeNameId, OutputText& out,
                   uint16_t arrayCount) {
  uint16_t named = NameOfAggregate(type);
  if (n >= 2 && named != kNoName) {
    out.Put("7 0 0 0 ");
    out.Number(arrayCount);
    out.Put(' ');
    out.Put(NameText(named));
    QueueTypeDefinition(named);
    return n;
  }
  // The head counts the members' lines, padding included, so the members are written first.
  OutputText body;
  int members = 0;
  int count = TableMembers(type, n, offset, body, &members);
  bool top = n == 1;
  out.Put(type->kind == NK_UNION_TYPE ? '4' : '6');
  out.Put(" 0 ");
  out.Number(members);
  out.Put(" 0 ");
  out.Number(arrayCount);
  // The unnamed form keeps blanks before the star, where the written count may grow.
  bool namedTop = top && (named != kNoName || typeNameId != kNoName);
  out.Put(namedTop ? " *" : "   *");
  if (top && LibraryTypeSymbol(typeNameId))
    PutScopePart(out, typeNameId);
  out.Put(body.view());
  return count;
}

/// The members of a structure in interface-file form, each at its own offset.
int FileMembers(TypeNode* type, int count, uint16_t offset, OutputText& out) {
  MemberListNode* list = GetMemberList(type);
  for (uint16_t i = 0; list && i < list->count && count < kMaxFieldLines; ++i) {
    const MemberEntry& m = list->members[i];
    count = WriteTypeDescription(m.type, count, nullptr, offset + m.offset, kInterfaceFileMode,
                                 kNoName, out, nullptr, 0);
  }
  return count;
}

} // namespace

int WriteTypeDescription(TypeNode* type, int count, const char* name, uint16_t offset, int mode,
                         uint16_t typeNameId, OutputText& out, BitFieldState* bits,
                         uint16_t arrayCount) {
  const bool table = mode == kInterfaceTableMode;
  type = Resolved(ValueTypeOf(type));
  int n = count + 1;
  if (!table && n > kMaxFieldLines)
    return kMaxFieldLines;
  const bool bitField = type && type->kind == NK_BIT_FIELD_TYPE;
  if (table) {
    if (bits && !bitField) {
      bits->lastEnd = 0;
      bits->byteKnown = false;
    } else if (bits) {
      auto* field = static_cast<BitFieldTypeNode*>(type);
      if (bits->byteKnown && offset != bits->lastByte && bits->lastEnd != 0 &&
          field->bitOffset >= bits->lastEnd) {
        out.Put("* 3 0 0 0 0 * \\\n");
        ++n;
        ++bits->paddings;
      }
    }
    out.Put(name ? std::string_view(name) : std::string_view("*"));
    out.Put(' ');
  }
  // Each field but an aggregate's ends in the same way, after the switch.
  if (!type) {
    out.Put("1 0 0 1 0");
  } else if (IsScalarKind(type)) {
    PutScalarDigits(out, type);
    out.Put(" 0");
  } else if (type->kind == NK_ARRAY_TYPE) {
    uint32_t total = 0;
    TypeNode* element = InnermostElement(static_cast<ArrayTypeNode*>(type), &total);
    if (!element || IsScalarKind(element)) {
      PutScalarDigits(out, element);
      out.Put(' ');
      out.Number(total);
    } else if (table && (element->kind == NK_STRUCT_TYPE || element->kind == NK_UNION_TYPE)) {
      // Described once, with the count: the reader takes an aggregate's array size.
      return TableAggregate(element, n, offset, kNoName, out, static_cast<uint16_t>(total));
    } else {
      // Each element in turn; in the table form an element's own line carries the name.
      uint16_t size = TypeSizeQuiet(element);
      int lines = count;
      for (uint32_t i = 0; i < total && (table || lines < kMaxFieldLines); ++i) {
        if (table && i)
          out.Put(" \\\n");
        lines = WriteTypeDescription(element, lines, name, offset + i * size, mode, kNoName, out,
                                     nullptr, 0);
      }
      return lines;
    }
  } else if (bitField) {
    auto* f = static_cast<BitFieldTypeNode*>(type);
    TypeNode* base = Resolved(f->base);
    bool isUnsigned = base && base->kind == NK_BASIC_TYPE &&
                      (static_cast<BasicTypeNode*>(base)->flags & BT_UNSIGNED);
    out.Put("3 ");
    out.Number(f->bitOffset);
    out.Put(' ');
    out.Number(f->width);
    out.Put(isUnsigned ? " 0 0" : " 1 0");
    if (bits) {
      unsigned end = f->bitOffset + f->width;
      bits->byteKnown = true;
      bits->lastByte = offset;
      bits->lastEnd = static_cast<uint8_t>(end > 7 ? 0 : end);
    }
  } else if (type->kind == NK_STRUCT_TYPE || type->kind == NK_UNION_TYPE) {
    if (table)
      return TableAggregate(type, n, offset, typeNameId, out, arrayCount);
    if (type->kind == NK_STRUCT_TYPE)
      return FileMembers(type, count, offset, out);
    uint16_t size = TypeSizeQuiet(type);
    out.Put("4 0 ");
    out.Number(size > kMaxUnionSize ? kMaxUnionSize : size);
    out.Put(" 0 0");
  } else {
    out.Put("1 0 0 1 0");
  }
  out.Put(table ? std::string_view(" *") : std::string_view("\n"));
  if (table && n == 1)
    PutScopePart(out, typeNameId);
  return n;
}
