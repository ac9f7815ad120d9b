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

/// "kind 0 0 signed" of a scalar: 0 char, 2 long, 1 anything else (enumerations included).
std::string ScalarDigits(const TypeNode* type) {
  if (type->kind != NK_BASIC_TYPE)
    return "1 0 0 1";
  uint16_t flags = static_cast<const BasicTypeNode*>(type)->flags;
  char kind = flags & BT_CHAR ? '0' : flags & BT_LONG ? '2' : '1';
  return std::string(1, kind) + " 0 0 " + (flags & BT_UNSIGNED ? "0" : "1");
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
std::string ScopePart(uint16_t typeNameId) {
  const SymbolEntry* lib = LibraryTypeSymbol(typeNameId);
  if (!lib)
    return " scope:* type-idx:* ref-snvt-idx:*";
  char text[80];
  snprintf(text, sizeof text, " scope:%u type-idx:%u ref-snvt-idx:%u", lib->data.libraryType.scope,
           lib->data.libraryType.index, lib->data.libraryType.refIndex);
  return text;
}

/// The members of a structure or union in interface-table form, each on a continuation line;
/// returns the field count and the number of direct member elements written.
int TableMembers(TypeNode* type, int count, uint16_t offset, std::string& out, int* members) {
  MemberListNode* list = GetMemberList(type);
  BitFieldState bits{};
  bool isUnion = type->kind == NK_UNION_TYPE;
  for (uint16_t i = 0; list && i < list->count; ++i) {
    const MemberEntry& m = list->members[i];
    out += " \\\n";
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
int TableAggregate(TypeNode* type, int n, uint16_t offset, uint16_t typeNameId, std::string& out,
                   uint16_t arrayCount) {
  char head[64];
  uint16_t named = NameOfAggregate(type);
  if (n >= 2 && named != kNoName) {
    snprintf(head, sizeof head, "7 0 0 0 %u ", arrayCount);
    out += head;
    out += NameText(named);
    QueueTypeDefinition(named);
    return n;
  }
  std::string body;
  int members = 0;
  int count = TableMembers(type, n, offset, body, &members);
  bool top = n == 1;
  // The unnamed form keeps blanks before the star, where the written count may grow.
  bool namedTop = top && (named != kNoName || typeNameId != kNoName);
  const char* form = namedTop ? "%d 0 %u 0 %u *" : "%d 0 %u 0 %u   *";
  snprintf(head, sizeof head, form, type->kind == NK_UNION_TYPE ? 4 : 6, members, arrayCount);
  out += head;
  if (top && LibraryTypeSymbol(typeNameId))
    out += ScopePart(typeNameId);
  out += body;
  return count;
}

/// The members of a structure in interface-file form, each at its own offset.
int FileMembers(TypeNode* type, int count, uint16_t offset, std::string& out) {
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
                         uint16_t typeNameId, std::string& out, BitFieldState* bits,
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
        out += "* 3 0 0 0 0 * \\\n";
        ++n;
        ++bits->paddings;
      }
    }
    out += name ? name : "*";
    out += ' ';
  }
  std::string field;
  char text[64];
  if (!type) {
    field = "1 0 0 1 0";
  } else if (IsScalarKind(type)) {
    field = ScalarDigits(type) + " 0";
  } else if (type->kind == NK_ARRAY_TYPE) {
    uint32_t total = 0;
    TypeNode* element = InnermostElement(static_cast<ArrayTypeNode*>(type), &total);
    if (!element || IsScalarKind(element)) {
      field = (element ? ScalarDigits(element) : "1 0 0 1") + " " + std::to_string(total);
    } else if (table && (element->kind == NK_STRUCT_TYPE || element->kind == NK_UNION_TYPE)) {
      // Described once, with the count: the reader takes an aggregate's array size.
      return TableAggregate(element, n, offset, kNoName, out, static_cast<uint16_t>(total));
    } else {
      // Each element in turn; in the table form an element's own line carries the name.
      uint16_t size = TypeSizeQuiet(element);
      int lines = count;
      for (uint32_t i = 0; i < total && (table || lines < kMaxFieldLines); ++i) {
        if (table && i)
          out += " \\\n";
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
    snprintf(text, sizeof text, "3 %u %u %d 0", f->bitOffset, f->width, isUnsigned ? 0 : 1);
    field = text;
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
    snprintf(text, sizeof text, "4 0 %u 0 0", size > kMaxUnionSize ? kMaxUnionSize : size);
    field = text;
  } else {
    field = "1 0 0 1 0";
  }
  out += field;
  out += table ? " *" : "\n";
  if (table && n == 1)
    out += ScopePart(typeNameId);
  return n;
}
