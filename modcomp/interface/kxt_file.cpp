// The interface table file (.kxt): its header, the message tags, network variables with their
// types and initial values, configuration properties, functional blocks and the
// self-identification data. The file is built in memory and written once, when the compile
// reaches its output stage.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

#include "modcomp/interface/outputs.h"
#include "modcomp/product.h"
#include "modcomp/sema/attributes.h"
#include "modcomp/sema/fblocks.h"
#include "modcomp/sema/message_tags.h"
#include "modcomp/sema/network_variables.h"
#include "modcomp/sema/properties.h"
#include "modcomp/sema/types.h"
#include "modcomp/stages.h"
#include "modcomp/state.h"
#include "platform/strings.h"

namespace {

constexpr unsigned kKxtMajor = 2;
constexpr unsigned kKxtMinor = 2;
constexpr size_t kCountPlaceholder = 5; // blanks an initial-value record keeps for its count

/// The writer's state for one compile.
struct KxtWriter {
  OutputText text;             // the file's text not yet passed on to it
  PiecedOutput pieces;         // how the text goes out
  OutputText description;      // the TYPE record being described
  std::vector<uint16_t> queue; // named aggregates waiting for their TYPE records, newest last
  std::vector<bool> typesDone; // per type name, whether it has its TYPE record
  std::vector<uint16_t> cpNvs; // the NV indexes of the CP record being written
};
KxtWriter gKxt;

/// Text of the writer's own, plain ASCII, which needs no escape.
template <size_t N> NX_OUTPUT_INLINE void Put(const char (&literal)[N]) {
  gKxt.text.Put(literal);
}
NX_OUTPUT_INLINE void Put(char c) {
  gKxt.text.Put(c);
}
void Write(const char* text) {
  KxtEscape(gKxt.text, text, strlen(text));
}
void Write(std::string_view text) {
  KxtEscape(gKxt.text, text.data(), text.size());
}
/// A number, which needs no escape.
NX_OUTPUT_INLINE void WriteNumber(long long value) {
  gKxt.text.Number(value);
}
void WriteQuoted(const char* text) {
  if (text)
    KxtEscapeQuoted(gKxt.text, text, strlen(text));
}

char Digit(bool on) {
  return on ? '1' : '0';
}

// ---- types and initial values

/// The basic-type name of a type node, followed by a blank; error 457 and "*" for any other.
void WriteKxtBaseTypeName(TypeNode* type) {
  const char* name = nullptr;
  if (type && type->kind == NK_BASIC_TYPE) {
    uint16_t f = static_cast<BasicTypeNode*>(type)->flags;
    bool u = f & BT_UNSIGNED;
    if (f & BT_CHAR)
      name = u ? "$unsigned_char" : "$char";
    else if (f & BT_FLOAT)
      name = "$float";
    else if (f & BT_QUAD)
      name = "$signed_double_long";
    else if (f & BT_LONG)
      name = u ? "$unsigned_long" : "$long";
    else if (f & (BT_INT | BT_SHORT))
      name = u ? "$unsigned_int" : "$int";
  }
  if (!name) {
    ReportError(457, type ? &type->position : nullptr);
    name = "*";
  }
  Write(name);
  Put(' ');
}

/// The TYPE record of a typedef or type-library name, once per compile.
void WriteKxtTypeRecord(uint16_t nameId) {
  if (nameId == kNoName)
    return;
  if (gKxt.typesDone.empty())
    gKxt.typesDone.resize(size_t{UINT16_MAX} + 1);
  if (gKxt.typesDone[nameId])
    return;
  gKxt.typesDone[nameId] = true;
  TypeNode* type = NamedType(nameId);
  if (!type)
    return;
  // Described apart and escaped whole; a description only queues the types it names, so the
  // one buffer serves every record.
  OutputText& description = gKxt.description;
  description.Clear();
  WriteTypeDescription(type, 0, NameText(nameId), 0, kInterfaceTableMode, nameId, description,
                       nullptr, 0);
  Put("\nTYPE ");
  Write(description.view());
  Put("\n\n");
}

/// The name in a record: the typedef or type-library name, else the basic-type name.
void WriteRecordTypeName(uint16_t typeNameId, TypeNode* valueType) {
  if (typeNameId != kNoName) {
    Write(NameText(typeNameId));
    return;
  }
  TypeNode* t = valueType;
  while (t && t->kind == NK_ARRAY_TYPE)
    t = static_cast<ArrayTypeNode*>(t)->element;
  WriteKxtBaseTypeName(t);
}

/// The byte of the initialiser at the offset: a constant's low byte, a blob's byte, else 0.
uint8_t InitByte(const TreeNode* init, uint32_t offset) {
  if (IsIntConstant(init))
    return static_cast<uint8_t>(ConstantValueOf(init));
  auto* blob = static_cast<const InitDataNode*>(init);
  return offset < blob->dataLength ? blob->data[offset] : 0;
}

/// The start of a value on its own continuation line.
void StartValue() {
  Put(" \\\n");
}
void WriteNumberValue(long long value) {
  StartValue();
  WriteNumber(value);
}

void WriteCharConstant(uint8_t byte) {
  static const char kHex[] = "0123456789ABCDEF";
  StartValue();
  char* at = gKxt.text.Room(7);
  *at++ = '\'';
  // A quote or backslash between single quotes would not read as a character constant.
  if (byte > ' ' && byte < 0x7F && byte != '\'' && byte != '\\') {
    *at++ = static_cast<char>(byte);
  } else {
    *at++ = '\\';
    *at++ = 'x';
    if (byte >= 16)
      *at++ = kHex[byte >> 4];
    *at++ = kHex[byte & 15];
  }
  *at++ = '\'';
  gKxt.text.Commit(at);
}

} // namespace

namespace {

/// Writes "\x" and the byte's two lower-case hexadecimal digits at `at`; returns their end.
char* PutHexEscape(char* at, uint8_t byte) {
  static const char kHex[] = "0123456789abcdef";
  at[0] = '\\';
  at[1] = 'x';
  at[2] = kHex[byte >> 4];
  at[3] = kHex[byte & 15];
  return at + 4;
}

/// Writes the text as KxtEscape appends it at `at`, which has room for four bytes a byte of
/// it; returns its end.
char* PutKxtEscaped(char* at, const char* text, size_t length) {
  // Eight bytes are tested and copied at a time: a byte of 0x7F or above sets its top bit in the
  // word or in the word plus one in each byte (a carry out of a byte comes only from 0xFF, which
  // is found itself). From a word that holds one, the bytes go one at a time up to it.
  constexpr uint64_t kOnes = 0x0101010101010101ull, kTops = 0x8080808080808080ull;
  size_t i = 0;
  for (;;) {
    for (uint64_t word; i + 8 <= length; i += 8, at += 8) {
      memcpy(&word, text + i, 8);
      if (((word | (word + kOnes)) & kTops) != 0)
        break;
      memcpy(at, &word, 8);
    }
    while (i < length && static_cast<uint8_t>(text[i]) < 0x7F)
      *at++ = text[i++];
    if (i == length)
      return at;
    at = PutHexEscape(at, static_cast<uint8_t>(text[i++]));
  }
}

} // namespace

// Both escapes write straight into room for every byte escaped, which a text seldom needs.

void KxtEscape(OutputText& out, const char* text, size_t length) {
  out.Commit(PutKxtEscaped(out.Room(4 * length), text, length));
}

void KxtEscapeQuoted(OutputText& out, const char* text, size_t length) {
  char* at = out.Room(4 * length);
  for (size_t i = 0; i < length; ++i) {
    auto byte = static_cast<uint8_t>(text[i]);
    if (byte < 0x20 || byte == '"' || byte == '\\' || byte >= 0x7F)
      at = PutHexEscape(at, byte);
    else
      *at++ = static_cast<char>(byte);
  }
  out.Commit(at);
}

int WriteKxtInitValues(int count, TypeNode* type, const TreeNode* init, uint32_t offset) {
  type = ValueTypeOf(type);
  while (type && type->kind == NK_TYPEDEF_SPEC) {
    const SymbolEntry* s = static_cast<TypedefSpecNode*>(type)->symbol;
    type = s ? ValueTypeOf(s->type) : nullptr;
  }
  if (!type)
    return count;
  switch (type->kind) {
  case NK_STRUCT_TYPE: {
    MemberListNode* list = GetMemberList(type);
    for (uint16_t i = 0; list && i < list->count; ++i)
      count =
          WriteKxtInitValues(count, list->members[i].type, init, offset + list->members[i].offset);
    return count;
  }
  case NK_UNION_TYPE: {
    MemberListNode* list = GetMemberList(type);
    return list && list->count ? WriteKxtInitValues(count, list->members[0].type, init, offset)
                               : count;
  }
  case NK_ARRAY_TYPE: {
    auto* array = static_cast<ArrayTypeNode*>(type);
    uint16_t size = TypeSizeQuiet(array->element);
    for (uint16_t i = 0; i < array->count; ++i)
      count = WriteKxtInitValues(count, array->element, init, offset + i * size);
    return count;
  }
  case NK_BIT_FIELD_TYPE:
    if (static_cast<BitFieldTypeNode*>(type)->bitOffset != 0)
      return count;
    WriteNumberValue(InitByte(init, offset));
    return count + 1;
  case NK_ENUM_TYPE:
    WriteNumberValue(static_cast<int8_t>(InitByte(init, offset)));
    return count + 1;
  case NK_BASIC_TYPE: {
    uint16_t flags = static_cast<BasicTypeNode*>(type)->flags;
    if (flags & BT_LONG) {
      unsigned high, low;
      if (IsIntConstant(init)) {
        high = ConstantValueOf(init) >> 8;
        low = ConstantValueOf(init) & 0xFF;
      } else {
        high = InitByte(init, offset);
        low = InitByte(init, offset + 1);
      }
      WriteNumberValue(high);
      Put(' ');
      WriteNumber(low);
      return count + 2;
    }
    uint8_t byte = InitByte(init, offset);
    if (flags & BT_CHAR)
      WriteCharConstant(byte);
    else if (flags & BT_UNSIGNED)
      WriteNumberValue(byte);
    else
      WriteNumberValue(static_cast<int8_t>(byte));
    return count + 1;
  }
  default:
    return count;
  }
}

void WriteKxtInitRecord(const char* recordName, unsigned index, TypeNode* valueType,
                        const TreeNode* init, unsigned element) {
  if (!init)
    return;
  if (!IsIntConstant(init) && init->kind != NK_INIT_DATA) {
    ReportWarning(520, &init->position);
    return;
  }
  OutputText& out = gKxt.text;
  out.Put(std::string_view(recordName)); // the writer's own
  Put(' ');
  WriteNumber(index);
  Put(' ');
  size_t placeholder = out.size();
  char* blanks = out.Room(kCountPlaceholder);
  memset(blanks, ' ', kCountPlaceholder);
  out.Commit(blanks + kCountPlaceholder);
  uint32_t base = element * TypeSizeQuiet(ValueTypeOf(valueType));
  int count = WriteKxtInitValues(0, valueType, init, base);
  // The count takes the placeholder's first blanks; a longer one pushes the values on.
  char number[OutputText::kMaxDigits];
  size_t digits = static_cast<size_t>(OutputText::PutDecimal(number, count) - number);
  out.Replace(placeholder, std::min(digits, kCountPlaceholder), number, digits);
  Put("\n\n");
}

namespace {

/// Writes the first `length` bytes of the text to the pieced output's file.
void PassOn(PiecedOutput& output, const OutputText& text, size_t length) {
  FILE* fp = output.file->fp;
  if (!output.failed && gState.diag.worstLevel < MSG_SEVERE && length) {
    if (!output.passedOn)
      setvbuf(fp, nullptr, _IONBF, 0); // each piece goes out in one call
    output.passedOn = true;
    output.failed = fwrite(text.data(), 1, length, fp) != length;
  }
}

} // namespace

void PassOnPieces(PiecedOutput& output, OutputText& text) {
  size_t whole = text.size() / kPassOnAt * kPassOnAt;
  PassOn(output, text, whole);
  text.Drop(whole);
}

void FinishPiecedText(PiecedOutput& output, OutputText& text) {
  PassOn(output, text, text.size());
  text.Clear();
  if (gState.diag.worstLevel < MSG_SEVERE && (output.failed || fflush(output.file->fp) != 0))
    ReportMessage(MSG_FATAL, 238, nullptr);
}

namespace {

/// At a record's end: passes a long text on.
NX_OUTPUT_INLINE void EndRecord() {
  EndRecord(gKxt.pieces, gKxt.text);
}

} // namespace

void QueueTypeDefinition(uint16_t nameId) {
  gKxt.queue.push_back(nameId);
}

namespace {

// ---- records

void WriteKxtMtRecord(const SymbolEntry* tag, char bindable) {
  Put("MT ");
  WriteNumber(InterfaceTagNumber(tag));
  Put(' ');
  Write(NameText(tag->nameId));
  Put(' ');
  Put(bindable);
  Put('\n');
}

void WriteKxtMtRecords() {
  const CodegenState& cg = gState.codegen;
  bool any = false;
  for (unsigned slot = 0; slot < cg.bindableTags; ++slot)
    if (const SymbolEntry* tag = cg.msgTagTable[slot]) {
      WriteKxtMtRecord(tag, '1');
      any = true;
    }
  for (unsigned k = 0; k < cg.nonBindableTags && k < cg.msgTagCapacity; ++k)
    if (const SymbolEntry* tag = cg.msgTagTable[cg.msgTagCapacity - 1 - k]) {
      WriteKxtMtRecord(tag, '0');
      any = true;
    }
  if (any)
    Put("\n");
}

const BindInfoNode* BindOf(const NvSpecNode* spec) {
  static const BindInfoNode kNone{};
  return spec && spec->bindInfo ? static_cast<const BindInfoNode*>(spec->bindInfo) : &kNone;
}

void WriteKxtNvRecord(unsigned index, const SymbolEntry* nv) {
  NvSpecNode* spec = NvSpecOf(nv);
  if (!spec)
    return;
  const BindInfoNode* bind = BindOf(spec);
  bool isArray = nv->type && nv->type->kind == NK_ARRAY_TYPE;
  unsigned element = index - nv->data.nv.firstIndex;
  OutputText& out = gKxt.text;
  const char* name = NameText(nv->nameId);
  size_t nameLength = strlen(name);
  char* at = out.Room(8 + 2 * OutputText::kMaxDigits + 4 * nameLength);
  at = OutputText::PutLiteral(at, "NV ");
  at = OutputText::PutDecimal(at, index);
  *at++ = ' ';
  at = PutKxtEscaped(at, name, nameLength);
  if (isArray) {
    *at++ = '~';
    at = OutputText::PutDecimal(at, element + 1);
  }
  *at++ = ' ';
  out.Commit(at);
  WriteRecordTypeName(spec->typeNameId, spec->valueType);
  uint16_t conn = bind->connFlags;
  uint16_t prio = bind->prioFlags;
  const char digits[] = {
      ' ',
      '0',
      ' ',
      Digit(nv->data.nv.storage & STORAGE_EEPROM),
      ' ',
      Digit(nv->data.nv.storage & STORAGE_CONST),
      ' ',
      Digit((prio & PRIO_GIVEN) && (prio & PRIO_PRIORITY)),
      ' ',
      Digit(spec->directionFlags & NV_OUTPUT),
      ' ',
      static_cast<char>(
          '0' + (conn & BIND_SERVICE_GIVEN ? (conn & BIND_SERVICE_MASK) >> kServiceShift : 0)),
      ' ',
      Digit((conn & BIND_AUTH_GIVEN) && (conn & BIND_AUTHENTICATED)),
      ' ',
      Digit(spec->directionFlags & NV_POLLED),
      ' ',
      Digit(spec->directionFlags & NV_SYNC)};
  // The fixed pieces around the NV's string go into room asked for once each.
  at = out.Room(sizeof digits + 32);
  memcpy(at, digits, sizeof digits);
  at += sizeof digits;
  at = OutputText::PutLiteral(at, " changeable:");
  *at++ = Digit(spec->changeableType);
  at = OutputText::PutLiteral(at, " cp:");
  *at++ = Digit(spec->cpSpec);
  at = OutputText::PutLiteral(at, " \"");
  out.Commit(at);
  WriteQuoted(gState.codegen.nvSdStrings[index]);
  auto configurable = [](uint16_t flags, uint16_t mask, int shift) {
    return ConfigurabilityOf(flags, mask, shift) != CFG_NONCONFIG;
  };
  at = out.Room(96 + 3 * OutputText::kMaxDigits);
  at = OutputText::PutLiteral(at, "\" key:");
  at = OutputText::PutDecimal(at, nv->nameId);
  at = OutputText::PutLiteral(at, " inheriting:");
  *at++ = Digit(spec->inheritsType);
  at = OutputText::PutLiteral(at, " auth-cfg:");
  *at++ = Digit(configurable(conn, BIND_AUTH_CFG_MASK, kAuthCfgShift));
  at = OutputText::PutLiteral(at, " prio-cfg:");
  *at++ = Digit(configurable(prio, PRIO_CFG_MASK, kPriorityCfgShift));
  at = OutputText::PutLiteral(at, " svc-cfg:");
  *at++ = Digit(configurable(conn, BIND_SERVICE_CFG_MASK, kServiceCfgShift));
  at = OutputText::PutLiteral(at, " max-rate:");
  at = OutputText::PutDecimal(at, bind->maxRateEst);
  at = OutputText::PutLiteral(at, " mean-rate:");
  at = OutputText::PutDecimal(at, bind->rateEst);
  *at++ = '\n';
  out.Commit(at);
  WriteKxtTypeRecord(spec->typeNameId);
  WriteKxtInitRecord("NVI", index, spec->valueType, nv->data.nv.initialiser, element);
}

void WriteKxtNvRecords() {
  const CodegenState& cg = gState.codegen;
  bool any = false;
  for (unsigned i = 0; i < cg.nvCount && i < kMaxNvIndex; ++i)
    if (const SymbolEntry* nv = cg.nvTable[i]) {
      PrefetchNvRecords(i);
      WriteKxtNvRecord(i, nv);
      EndRecord();
      any = true;
    }
  if (any)
    Put("\n");
}

bool IsConfigNvRecord(const CpRecordNode* r) {
  return r->nvSpec != nullptr;
}

unsigned CpIndexOf(const CpRecordNode* r) {
  return r->cpIndex & 0x7FFF;
}

/// How many values of its CP type a record holds, 0 for one: the count of a family declared as
/// an array, or, for an inheriting property, the count of a CP type that is an array (its value
/// is then an array of the owner's type). A CP type that is itself an array is one value, which
/// its TYPE record describes whole; the readers take this count as the number of such values.
unsigned CpValueCount(const CpSpecNode* cp, TypeNode* valueType) {
  TypeNode* shape = ValueTypeOf(valueType);
  if (!cp || !shape || shape->kind != NK_ARRAY_TYPE)
    return 0;
  auto* array = static_cast<ArrayTypeNode*>(shape);
  if (cp->cpTypeFlags & CPT_INHERITING) {
    TypeNode* own = NamedType(cp->typeNameId);
    return own && own->kind == NK_ARRAY_TYPE ? array->count : 0;
  }
  return ValueTypeOf(array->element) == NamedType(cp->typeNameId) ? array->count : 0;
}

void WriteKxtCpRecord(const CpRecordNode* r, const char* reference) {
  auto* cp = r->cpSpec;
  TypeNode* valueType = GetCpType(const_cast<CpRecordNode*>(r));
  unsigned index = CpIndexOf(r);
  OutputText& out = gKxt.text;
  const char* name = NameText(r->target->nameId);
  size_t nameLength = strlen(name);
  char* at = out.Room(8 + 2 * OutputText::kMaxDigits + 4 * nameLength);
  at = OutputText::PutLiteral(at, "CP ");
  at = OutputText::PutDecimal(at, index);
  *at++ = ' ';
  at = PutKxtEscaped(at, name, nameLength);
  *at++ = '_';
  at = OutputText::PutDecimal(at, index);
  *at++ = ' ';
  out.Commit(at);
  WriteRecordTypeName(cp ? cp->typeNameId : kNoName, valueType);
  unsigned arrayCount = CpValueCount(cp, valueType);
  at = out.Room(8 + OutputText::kMaxDigits);
  *at++ = ' ';
  at = OutputText::PutDecimal(at, arrayCount);
  *at++ = ' ';
  *at++ = Digit(cp && (cp->declFlags & STORAGE_CONST));
  at = OutputText::PutLiteral(at, " \"");
  out.Commit(at);
  WriteQuoted(reference);
  at = out.Room(24 + OutputText::kMaxDigits);
  at = OutputText::PutLiteral(at, "\" key:");
  at = OutputText::PutDecimal(at, r->target->nameId);
  at = OutputText::PutLiteral(at, " inheriting:");
  *at++ = Digit(cp && (cp->cpTypeFlags & CPT_INHERITING));
  *at++ = '\n';
  out.Commit(at);
  if (cp)
    WriteKxtTypeRecord(cp->typeNameId);
  const TreeNode* value = r->initValue ? r->initValue : cp ? cp->defaultValue : nullptr;
  WriteKxtInitRecord("CPI", index, valueType, value, 0);
}

/// The name of a CPFS or CPNS record: a name, and a separator and number after it unless the
/// separator is 0.
struct CpNvName {
  const char* name;
  char separator;
  unsigned number;
};

/// One CPFS or CPNS record with the NV list.
void WriteCpNvRecord(char letter, const CpNvName& name, uint16_t key, unsigned index,
                     uint16_t marks, const std::vector<uint16_t>& indexes) {
  // The whole record in room asked for once: the fixed pieces, four numbers, the name escaped.
  constexpr size_t kEntry = 4 + 5; // " nv:" and an index's digits at most
  size_t nameLength = strlen(name.name);
  OutputText& out = gKxt.text;
  char* at = out.Room(48 + 5 * OutputText::kMaxDigits + 4 * nameLength + indexes.size() * kEntry);
  at = OutputText::PutLiteral(at, "CP");
  *at++ = letter;
  at = OutputText::PutLiteral(at, "S name:");
  at = PutKxtEscaped(at, name.name, nameLength);
  if (name.separator) {
    *at++ = name.separator;
    at = OutputText::PutDecimal(at, name.number);
  }
  at = OutputText::PutLiteral(at, " key:");
  at = OutputText::PutDecimal(at, key);
  at = OutputText::PutLiteral(at, " index:");
  at = OutputText::PutDecimal(at, index);
  at = OutputText::PutLiteral(at, " nvcount:");
  at = OutputText::PutDecimal(at, marks);
  for (uint16_t nv : indexes) {
    memcpy(at, " nv:", 4);
    at = OutputText::PutDecimal(at + 4, nv);
  }
  *at++ = '\n';
  out.Commit(at);
}

bool WriteKxtCpNvRecords(const CpRecordNode* r) {
  const CodegenState& cg = gState.codegen;
  // Marks fall on the NV indexes in use, so those past them need not be asked for.
  unsigned limit = std::min<unsigned>({cg.nvMaximum, kMaxNvIndex, cg.nvCount});
  std::vector<uint16_t>& indexes = gKxt.cpNvs;
  uint16_t marks = 0;
  CollectCpNvs(r, &marks, static_cast<uint16_t>(limit), &indexes);
  if (marks == 0)
    return false;
  const SymbolEntry* target = r->target;
  if (!IsConfigNvRecord(r)) {
    unsigned index = CpIndexOf(r);
    WriteCpNvRecord('F', {NameText(target->nameId), '_', index}, target->nameId, index, marks,
                    indexes);
    return true;
  }
  unsigned first = target->data.nv.firstIndex;
  const char* name = NameText(target->nameId);
  if (NvElementCount(target) <= 1 && !(target->type && target->type->kind == NK_ARRAY_TYPE)) {
    WriteCpNvRecord('N', {name, 0, 0}, target->nameId, first, marks, indexes);
  } else if (r->appliesTo == CP_APPLIES_NV_GLOBAL || r->appliesTo == CP_APPLIES_FB_GLOBAL) {
    for (unsigned e = 0; e < NvElementCount(target); ++e)
      WriteCpNvRecord('N', {name, '~', e + 1}, target->nameId, first + e, marks, indexes);
  } else {
    WriteCpNvRecord('N', {name, '~', r->elementOffset + 1u}, target->nameId,
                    first + r->elementOffset, marks, indexes);
  }
  return true;
}

void WriteKxtCpRecords() {
  const NetObjectTables& t = gState.codegen.tables;
  bool any = false;
  for (unsigned i = 0; i < t.cpListCount; ++i) {
    PrefetchCpRecords(i);
    const CpListEntry& e = t.cpList[i];
    if (e.record && !IsConfigNvRecord(e.record) && e.record->target) {
      WriteKxtCpRecord(e.record, e.reference);
      EndRecord();
      any = true;
    }
  }
  if (any)
    Put("\n");
  any = false;
  for (unsigned i = 0; i < t.cpListCount; ++i) {
    PrefetchCpRecords(i);
    if (const CpRecordNode* r = t.cpList[i].record; r && r->target) {
      any = WriteKxtCpNvRecords(r) || any;
      EndRecord();
    }
  }
  if (any)
    Put("\n");
}

void WriteQueuedTypes() {
  // Names queued while a record is written are taken next: the queue is a stack.
  while (!gKxt.queue.empty()) {
    uint16_t nameId = gKxt.queue.back();
    gKxt.queue.pop_back();
    WriteKxtTypeRecord(nameId);
    EndRecord();
  }
}

void WriteKxtFbRecords() {
  const CodegenState& cg = gState.codegen;
  bool any = false;
  for (unsigned i = 0; i < cg.fbCount && i < kMaxFbIndex; ++i) {
    const SymbolEntry* fb = cg.fbTable[i];
    const FbSpecNode* spec = fb ? FbSpecOf(fb) : nullptr;
    if (!spec)
      continue;
    char suffix[1 + OutputText::kMaxDigits + 1] = "";
    if (spec->fbFlags & FB_ARRAY) {
      suffix[0] = '~';
      *OutputText::PutDecimal(suffix + 1, i - FbFirstIndex(fb)) = 0;
    }
    Put("FB index:");
    WriteNumber(i);
    Put(" int:");
    Write(NameText(fb->nameId));
    Write(suffix);
    Put(" ext:\"");
    WriteQuoted(spec->externalName ? spec->externalName : NameText(fb->nameId));
    WriteQuoted(suffix);
    Put("\" profile:");
    Write(NameText(spec->profileNameId));
    Put("\n");
    EndRecord();
    any = true;
  }
  if (any)
    Put("\n");
}

void WriteKxtSiData() {
  // Hexadecimal digits, blanks and line ends, which need no escape.
  AppendSiRecords(gKxt.text, BuildSiData());
  Put('\n');
}

} // namespace

void OpenKxtFile() {
  gKxt = KxtWriter{};
  errno = 0;
  if (!CreateCompileOutput(&gState.outputs.kxt, ".kxt")) {
    ReportMessage(MSG_SEVERE, errno == EMFILE || errno == ENFILE ? 45 : 455, nullptr);
    return;
  }
  bool regression = Regression();
  Write(plat::Format("# File: %s%s generated by %s Version %s, KXT Version %u.%u\n",
                     gState.names.baseName, ".kxt", kLibraryName,
                     regression ? kRegressionVersionText : kVersionText, kKxtMajor, kKxtMinor));
  Write("# The network objects of the model file, their types, initial values and "
        "self-identification\n# data; a line that ends in a backslash goes on on the next line\n");
  Write(plat::Format("VERSION %u %u\n\n", kKxtMajor, kKxtMinor));
}

void WriteKxtBody() {
  if (!gState.outputs.kxt.fp)
    return;
  // A longer record grows the buffer as it must.
  gKxt.text.Reserve(kPiecedRoom);
  gKxt.pieces.file = &gState.outputs.kxt;
  WriteKxtMtRecords();
  WriteKxtNvRecords();
  WriteKxtCpRecords();
  WriteQueuedTypes();
  WriteKxtFbRecords();
  WriteKxtSiData();
  FinishPiecedText(gKxt.pieces, gKxt.text);
  gKxt = KxtWriter{};
}
