// Type libraries: the resource files the catalogue names, opened by kind and scope through the
// type-catalogue library; library types as symbols, functional profiles and language strings.
#pragma once
#include <stdint.h>

#include "modcomp/sema/symbols.h"
#include "modcomp/sema/tree.h"

/// The resource kinds (language 2, types 3, profiles 4) and scopes 0 (standard) to 6.
constexpr int kResourceKinds = 3;
constexpr int kResourceScopes = 7;

/// Type-library state of a compile.
struct TypeLibState {
  uint32_t files[kResourceKinds][kResourceScopes]; // open file handles by kind - 2, 0 none
  char* paths[kResourceKinds][kResourceScopes];    // their paths, for the messages
  char* stringBuffer;               // the language strings are read into it, made on first use
  const char* failure;              // the file of the last failure LookupFunctionalProfile returned
  uint32_t failureCode;             // and the type-catalogue library's answer
  struct ProfileRead* profilesRead; // the members of each profile read, while its file is open
};

/// Flags of a type-library type symbol (class 14).
enum LibraryTypeFlag : uint8_t {
  LT_CP_TYPE = 0x01,   // a configuration-property type, else a network-variable type
  LT_OBSOLETE = 0x02,  // the library marks it obsolete (warnings 554, 555)
  LT_REFERENCE = 0x04, // a CP type that is an NV type: refScope and refIndex name it
  LT_INHERITS = 0x08   // a CP type whose value type is that of its owner
};

/// The value-information record of a library type (a type node's type-library record).
struct ValueInfo {
  int32_t minimum;
  int32_t maximum;
  int32_t invalid;
  int16_t scaleA; // a scaled value stands for a * 10^b * (raw + c)
  int16_t scaleB;
  int16_t scaleC;
  uint16_t flags; // ValueInfoFlag
  uint32_t reserved;
};
static_assert(sizeof(ValueInfo) == 24, "a type-library record is 24 bytes");

enum ValueInfoFlag : uint16_t {
  VI_FLOAT = 0x02,
  VI_SCALED = 0x04,
  VI_INVALID = 0x08 // has an invalid value; also every enumeration
};

/// Opens the catalogue and every resource file it names for the program ID as it stands:
/// 390 when the catalogue cannot be opened, 388 for a file that cannot.
void OpenTypeLibraries();

/// True for a word the lexer asks the type libraries about when it has no declaration.
bool NamesLibraryType(const char* text);
/// The lexer's hook for the identifier just scanned: 33 (type name) when a library type of its
/// name was found and declared, else 32 (identifier) after warning 389.
int LookupLibraryType();

/// True for a class-14 symbol of a configuration-property type.
inline bool IsLibraryCpType(const SymbolEntry* symbol) {
  return symbol && SymbolClassOf(symbol) == SYM_TYPELIB_TYPE &&
         (symbol->data.libraryType.flags & LT_CP_TYPE);
}
/// The value information of a converted library type (of a bit field, its base), or null.
const ValueInfo* ValueInfoOf(const TypeNode* type);

/// Fills the block's profile fields and member lists from the profile its profileNameId names:
/// 0, or 431 (no such profile), 469 (too many members), 483 (no base profile) or 388. Warnings
/// 432, 484 and 486 are its own.
int LookupFunctionalProfile(FbSpecNode* spec);
/// Reports a non-zero result of LookupFunctionalProfile at the position; 388 names the file.
void ReportProfileLookupResult(int result, const SourcePosition* position);
/// Flag 0x04 on the record when a member of its name is already in the chain.
void MarkInheritedNvMember(TreeNode* members, ProfileNvNode* member);
void MarkInheritedCpMember(TreeNode* members, ProfileCpNode* member);

/// Finds the text (`length` bytes, no terminator) among the language strings, from scope 6
/// down: true with its scope and string index; error 480 when no language file has it, 388.
bool LookupLanguageString(const char* text, uint16_t length, const SourcePosition* position,
                          uint8_t* scope, uint32_t* index);
/// Checks a reference to string `index` of a scope: false after error 423 (a scope above 6,
/// at `scopePosition`) or 388; warning 504 (no language file) and 505 (no such string) accept it.
bool CheckLanguageString(uint32_t scope, uint32_t index, const SourcePosition* scopePosition,
                         const SourcePosition* position);
