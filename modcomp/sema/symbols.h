// Symbols and scopes: the entries of every declared name, chained to their NameEntry, and the
// stack of scopes that lists them.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "modcomp/diagnostics.h"

struct TreeNode;
struct TypeNode;
struct FunctionHeadNode;
struct ScopeRecord;

/// Symbol classes (4 bits of the class word).
enum SymbolClass : uint16_t {
  SYM_MACRO = 1,
  SYM_LABEL = 2,
  SYM_TYPEDEF = 3,
  SYM_IO_OBJECT = 4,
  SYM_MSG_TAG = 5,
  SYM_NV = 6,
  SYM_TIMER = 7,
  SYM_VARIABLE = 8, // also parameters
  SYM_FUNCTION = 9,
  SYM_ENUM_CONSTANT = 10,
  SYM_ENUM_TAG = 11,
  SYM_STRUCT_TAG = 12, // structure or union tag
  SYM_FBLOCK = 13,
  SYM_TYPELIB_TYPE = 14,
  SYM_CP_FAMILY = 15
};

/// Bits of the class word above the class.
enum SymbolFlag : uint16_t {
  SYM_CLASS_MASK = 0x000F,
  SYM_REFERENCED = 0x0010, // used in the source
  SYM_HIDDEN = 0x0040,     // declared under pragma hidden
  SYM_UNION_TAG = 0x0080   // structure or union tags only: a union tag
};

/// Namespace kinds of a NameEntry, which the lexer reads.
enum NamespaceKind : uint32_t {
  NS_NONE = 0,
  NS_MACRO = 1,
  NS_TYPE_NAME = 3,
  NS_IDENTIFIER = 8,
  NS_CP_FAMILY = 15
};

/// One piece of a macro body or of an expansion.
struct MacroSegment {
  MacroSegment* next;
  char* text;         // a copy in layer memory; null for a parameter reference
  uint16_t parameter; // 0 text, 1 to 16 the parameter it stands for
  int32_t paste;      // no blank follows: joined with ## to the next
  int32_t stringize;  // the parameter reference was preceded by #
  int32_t argument;   // in an expansion: the copy of an argument
};

/// Frees a chain of macro segments and their texts.
void FreeMacroSegments(MacroSegment* segment);

/// Function state word bits.
enum FunctionState : uint16_t {
  FN_VARARGS = 0x0001,
  FN_STATE_MASK = 0x000E, // bits 1-3
  FN_DECLARED = 0x0002,   // 1 << 1
  FN_DEFINED = 0x0004     // 2 << 1
};

/// Bits of a network variable's size word.
enum NvSizeFlag : uint16_t {
  NV_TYPE_TO_INHERIT = 0x0100, // the type comes from the owner the property applies to
  NV_TYPE_INHERITED = 0x0200
};

/// The class-specific part of a symbol, 32 bytes; each declaring pass names what it keeps.
union SymbolData {
  uint8_t bytes[32];
  uint16_t words16[16];
  uint32_t words32[8];
  struct {
    int16_t parameterCount; // -1 object-like, 0 to 16 function-like
  } macro;
  struct {
    uint16_t value; // one byte, read as unsigned 16-bit
  } enumConstant;
  struct {
    uint16_t storage; // bit 0 const
  } typedefName;
  struct {
    uint8_t number; // bits 0-6
    uint8_t flags;
    uint16_t index;
    uint16_t extra[6];
  } numbered; // message tags and timers
  struct {
    uint16_t storage;      // StorageFlag; first, beside the entry's class word and type
    uint16_t size;         // bytes
    uint16_t frameOffset;  // 0xFD00 for static storage
    uint16_t staticNumber; // 0x8000 plus a counter for static variables
    void* linked;          // with storage flag 0x200: the linked record
    uint32_t storedTo;     // the variable has been stored to
  } variable;
  struct {
    uint16_t storage;      // StorageFlag
    uint16_t sizeWord;     // low byte the element size; NV_TYPE_TO_INHERIT, NV_TYPE_INHERITED
    uint16_t firstIndex;   // NV index of the first element; kNoNvIndex when it took none
    uint16_t memory;       // offchip, onchip
    uint32_t constCpSize;  // value sizes of its family properties of const families
    uint32_t cpSize;       // and of the others
    TreeNode* initialiser; // interface modes: a copy of the converted initialiser
    TreeNode* properties;  // the records of its nv_properties list
  } nv;
  struct {
    uint8_t scope;          // resource scope, 0-6
    uint8_t flags;          // LibraryTypeFlag (sema/typelib.h)
    uint16_t index;         // type index in its scope
    uint8_t refScope;       // a CP type that is an NV type: that type's scope
    uint16_t refIndex;      //   and index
    uint16_t defaultLength; // a CP type's default value: its bytes
    TreeNode* defaultValue; //   and the value (kind 51), or null
  } libraryType;            // type-library types
  struct {
    uint32_t debugLink; // offset of the debug link record
    uint16_t storage;
    uint16_t memory;
    uint16_t state; // FunctionState
  } function;
  struct {
    uint16_t firstIndex; // FB index of the first element (sema/fblocks.h)
  } fblock;
};
static_assert(sizeof(SymbolData) == 32, "the class-specific part is 32 bytes");

/// One declaration of a name; zeroed at creation. What a reference reads (the class word, the
/// type and the storage word at the start of a variable's or network variable's data) lies in
/// its first 32 bytes.
struct SymbolEntry {
  SymbolEntry* older; // next older entry of the same name
  uint16_t classWord; // SymbolClass | SymbolFlag
  uint16_t scopeId;   // the scope it was declared in
  uint16_t nameId;
  union {
    void* declaration;
    MacroSegment* macroBody; // macro: its body segments
    TreeNode* node;          // label statement, IoObjectDecl, enumerators, member list
    TypeNode* type;          // typedef, variable, function, type-library type: one reference
    uintptr_t timerCode;     // timer: 1 mtimer, 2 stimer, 3 and 4 their repeating forms
  };
  SymbolData data;
  SymbolEntry* nextInScope; // the next entry of its scope's list, in declaration order
};

static_assert(offsetof(SymbolEntry, data) + 2 * sizeof(uint16_t) <= 32,
              "a reference reads the class word, type and storage words in 32 bytes");

inline uint16_t SymbolClassOf(const SymbolEntry* symbol) {
  return symbol->classWord & SYM_CLASS_MASK;
}

/// One scope of the stack.
struct ScopeRecord {
  ScopeRecord* parent; // the enclosing scope
  // The entries declared in the scope, chained through their nextInScope: a list of the
  // entries themselves, so that a declaration makes one block, not a cell beside the entry.
  SymbolEntry* first;
  SymbolEntry* last;
  uint32_t debugWord;  // offset of the scope's debug record
  uint16_t id;         // 0 predefined, 1 the file scope, 2 and more inside functions
  uint16_t frameBytes; // automatic storage of the scope
  uint8_t parameterBytes;
  uint8_t baseDepth;   // low byte of the stack depth at the frame base
  uint8_t resultClass; // 7 until the code generator sets it
  int32_t varArgs;     // copied from the function definition
  int32_t bodyPending; // the parameter scope waits for the function body
};

constexpr uint16_t kNoScope = 0xFFFF; // no override scope recorded

/// Scopes and symbols of the compile.
struct SymbolState {
  ScopeRecord* current;     // the innermost open scope
  uint16_t nextScopeId;     // the next scope's id, from 0
  uint16_t overrideScopeId; // the scope of get_nv_length_override's body, or kNoScope
  bool hiddenInForce;       // pragma hidden is on: new entries get SYM_HIDDEN
  /// Writes a closed scope's debug records (chip modes); set by the debug file when it opens.
  void (*writeScopeDebug)(ScopeRecord* scope);
};

/// Declares the name in the scope its class belongs to; null for kNoName and after a
/// redeclaration error (314, or 307 for a hidden name).
SymbolEntry* DeclareSymbol(const SourcePosition* position, uint16_t nameId, uint16_t symbolClass);
/// The newest entry of the class for the name, in any scope; null when there is none.
SymbolEntry* LookupSymbol(const char* name, uint16_t symbolClass);
/// The newest entry of the class on the name's chain.
SymbolEntry* FindSymbolOfClass(uint16_t nameId, uint16_t symbolClass);
/// Opens a scope; a function definition head declares its parameters into it. Without one,
/// a parameter scope waiting for its body is reused.
ScopeRecord* PushScope(FunctionHeadNode* definition);
/// Closes the current scope and returns it; the owner releases it with ReleaseScope.
ScopeRecord* PopScope();
/// The closing pass over the file scope's entries (unused warnings).
void EndFileScope();
/// Sets the name's namespace kind from its chain.
void RecomputeNamespaceKind(uint16_t nameId);
/// Takes the entry off its name's chain and its open scope's list (#undef); the caller
/// releases it. False when it was not on the chain.
bool UnlinkSymbol(SymbolEntry* symbol);
/// Frees the scope's cells, their symbols unless `keepSymbols`, and the record.
void ReleaseScope(ScopeRecord* scope, bool keepSymbols);
/// Frees a symbol; a static variable stays unless `force`.
void ReleaseSymbol(SymbolEntry* symbol, bool force);
/// Warning 310 for an unreferenced name (chip modes).
void WarnIfUnused(SymbolEntry* symbol);
/// The innermost scope whose id is at most 1 (the file scope, or scope 0 before it), or null.
ScopeRecord* OuterScope();

/// A function definition's parameters declared into the current (new) scope as variables with
/// storage 0x104, and the function as defined (declarations.cpp).
void BeginFunctionDefinition(FunctionHeadNode* head);

/// Opens the first scope (id 0), which holds the predefined declarations; the input layer opens
/// the model's file scope (id 1) with PushScope(nullptr) when the predefined input ends.
void OpenFileScope();
/// The closing pass over the file scope's symbols (the pipeline's stage).
void CloseFileScopePass();
/// Pops and frees every scope still open, taking their entries off the name chains.
void FreeAllScopes();
/// Frees the symbol entries still chained to a name.
void FreeNameSymbols(unsigned nameId);
