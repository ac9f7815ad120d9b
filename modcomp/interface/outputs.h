// The interface outputs' shared pieces: the type descriptions of the .kxt and .bif files, the
// text rules of the writers, and the initial-value records of the .kxt.
#pragma once
#include <stdint.h>

#include <string>

#include "modcomp/interface/output_text.h"
#include "modcomp/name_pool.h"
#include "modcomp/search_paths.h"
#include "modcomp/sema/symbols.h"
#include "modcomp/sema/tree.h"
#include "modcomp/state.h"

// The loops over the NV table and the CP list do much work for each entry, and an entry's first
// reads (its symbol, type, record and texts) fall on memory that the parse wrote long before and
// that lies scattered, so that each entry read in turn waits on the memory. These ask for the
// entries a few steps ahead while the current one is written. Hints only: they read the tables
// and what was asked for some steps before, and change nothing.

/// For the NV record of `index`, in three steps, each reading only what the step before asked
/// for: the symbol three on; the type, name entry and self-documentation of the one two on; the
/// bind information, the specification's second line and the name's text of the next.
NX_OUTPUT_INLINE void PrefetchNvRecords(unsigned index) {
  const CodegenState& cg = gState.codegen;
  if (index + 3 < kMaxNvIndex)
    __builtin_prefetch(cg.nvTable[index + 3]);
  if (index + 2 < kMaxNvIndex)
    if (const SymbolEntry* nv = cg.nvTable[index + 2]) {
      __builtin_prefetch(nv->type);
      __builtin_prefetch(NameAt(nv->nameId));
      __builtin_prefetch(cg.nvSdStrings[index + 2]);
    }
  if (index + 1 < kMaxNvIndex)
    if (const SymbolEntry* nv = cg.nvTable[index + 1]) {
      if (const NameEntry* name = NameAt(nv->nameId))
        __builtin_prefetch(name->text);
      if (nv->type && nv->type->kind == NK_NV_SPEC) {
        const auto* spec = static_cast<const NvSpecNode*>(nv->type);
        __builtin_prefetch(spec->bindInfo);
        __builtin_prefetch(reinterpret_cast<const char*>(spec) + 64);
      }
    }
}

/// For the CP list entry `at`, in three steps as for the NVs: the record three on; the rest of
/// the record (its value, owner and sharing fields lie on its next two lines) and the reference
/// of the one two on; the family and the NV or family named by the next.
NX_OUTPUT_INLINE void PrefetchCpRecords(unsigned at) {
  const NetObjectTables& t = gState.codegen.tables;
  if (at + 3 < t.cpListCount)
    __builtin_prefetch(t.cpList[at + 3].record);
  if (at + 2 < t.cpListCount) {
    const CpListEntry& entry = t.cpList[at + 2];
    __builtin_prefetch(entry.reference);
    if (const auto* record = reinterpret_cast<const char*>(entry.record)) {
      __builtin_prefetch(record + 64);
      __builtin_prefetch(record + 128);
    }
  }
  if (at + 1 < t.cpListCount)
    if (const CpRecordNode* record = t.cpList[at + 1].record) {
      __builtin_prefetch(record->cpSpec);
      __builtin_prefetch(record->target);
    }
}

/// Modes of WriteTypeDescription.
constexpr int kInterfaceFileMode = 0;   // the .bif field lines
constexpr int kInterfaceTableMode = 34; // the .kxt TYPE records
/// The most field lines a .bif type description holds.
constexpr int kMaxFieldLines = 256;

/// What the description of a structure carries from one member to the next.
struct BitFieldState {
  int paddings;      // padding lines added so far
  bool byteKnown;    // the member before was a bit field
  uint16_t lastByte; // its byte offset
  uint8_t lastEnd;   // and the bit after it, 0 when it reached the byte's end
};

/// Writes one type as field lines into `out` and returns the number of field lines so far
/// (`count` of them before it). `name` is the field's name (at the top, the type's own), null
/// for none; `typeNameId` the typedef or type-library name of the type at the top; `bits` is the
/// enclosing structure's state, null outside one; `arrayCount` the count of an array whose
/// element this is, 0 for none.
int WriteTypeDescription(TypeNode* type, int count, const char* name, uint16_t offset, int mode,
                         uint16_t typeNameId, OutputText& out, BitFieldState* bits,
                         uint16_t arrayCount);

/// Queues a named structure or union for a TYPE record of its own (the .kxt writer's queue,
/// newest first).
void QueueTypeDefinition(uint16_t nameId);

/// The type-library symbol (class 14) of a name, or null.
SymbolEntry* LibraryTypeSymbol(uint16_t nameId);
/// The type a typedef or type-library name stands for, or null.
TypeNode* NamedType(uint16_t nameId);

/// Appends the text as the .kxt receives it: bytes 0x7F to 0xFF as "\x" and two lower-case
/// digits, every other byte as it is.
void KxtEscape(OutputText& out, const char* text, size_t length);
/// Appends a text that stands between double quotes in a .kxt record: as KxtEscape, and also
/// the quote, the backslash and the control characters escaped, so that the value neither ends
/// the quoted token nor the record early, nor reads as an escape it was not.
void KxtEscapeQuoted(OutputText& out, const char* text, size_t length);
/// Appends a text as quoted lines of the .bif and .bf2 files: lines of a double quote and at
/// most 60 characters; a byte outside 0x20-0x7E, a quote, a backslash, and a hexadecimal digit
/// right after an escape as "\x" and two upper-case digits, never split between lines. False
/// when there was nothing to write.
bool WriteBifQuotedText(OutputText& out, const char* text, size_t length);

/// Writes the values of an initial-value record, walking the value type from the byte offset;
/// returns the number of values so far (`count` before).
int WriteKxtInitValues(int count, TypeNode* type, const TreeNode* init, uint32_t offset);
/// An NVI or CPI record for the element of the item, when it has an initial value; warning 520
/// for an initialiser that cannot be written.
void WriteKxtInitRecord(const char* recordName, unsigned index, TypeNode* valueType,
                        const TreeNode* init, unsigned element);

/// An output file whose text goes out in pieces between records, so that the buffer's few pages
/// serve a file of any length, where the whole text held until the end touched a fresh page for
/// every 4 KB of it. As with the whole text, nothing goes out after a severe message, and a
/// failure is reported once, at the end.
struct PiecedOutput {
  OutputFile* file = nullptr;
  bool passedOn = false; // some text has gone out (the stream is unbuffered since)
  bool failed = false;   // some text did not all go out
};
/// Text goes out in whole pieces of this size, so that every write but the last starts and ends
/// on a boundary of the size in the file: the file system then keeps the file's pages in large
/// blocks, and such a file is written, and later removed, at about half the cost of one written
/// in pieces that end anywhere.
constexpr size_t kPassOnAt = 64 * 1024;
/// Room for the text between two passes and the longest usual record after it.
constexpr size_t kPiecedRoom = kPassOnAt + 16 * 1024;
/// Passes the text's whole pieces on to the file and keeps the rest, and the room.
void PassOnPieces(PiecedOutput& output, OutputText& text);
/// At a record's end: passes a long text's whole pieces on.
NX_OUTPUT_INLINE void EndRecord(PiecedOutput& output, OutputText& text) {
  if (text.size() >= kPassOnAt)
    PassOnPieces(output, text);
}
/// Passes the rest of the text on; message 238 (fatal) when some of the file did not go out.
void FinishPiecedText(PiecedOutput& output, OutputText& text);
