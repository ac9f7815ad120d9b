// What the declarations ask of the type libraries: the data of a type-library type name, the
// profile CP members a block's NVs implement, and the strings of the language files.
#pragma once
#include <stdint.h>

struct SymbolEntry;
struct TreeNode;
struct FbSpecNode;
struct NvSpecNode;

/// The data of a type-library type name (a class-14 symbol).
struct LibraryTypeInfo {
  bool cpType;         // a configuration-property type
  bool obsolete;       // the library marks it obsolete
  bool inheriting;     // a CP type whose value type comes from the owner
  bool refersToNvType; // a CP type whose tree names an NV type
  uint8_t scope;       // resource scope 0-6
  uint16_t index;      // type index in the scope
  uint8_t refScope;    // the NV type a CP type names
  uint16_t refIndex;
  TreeNode* defaultValue; // a CP type's default value (kind 51), not owned
};

/// The library data of the symbol; false when it is no type-library type.
bool GetLibraryTypeInfo(const SymbolEntry* symbol, LibraryTypeInfo* info);

/// Where a block's profile CP member of the name is implemented by one of the block's NVs.
struct ProfileCpImplementation {
  SymbolEntry* nv;        // the NV
  NvSpecNode* nvSpec;     // its NvSpec
  uint16_t nvIndex;       // its first index
  uint16_t elementOffset; // the element within the NV array
};

/// The implementation of the block's profile CP member `nameId`; false when there is none.
bool FindProfileCpImplementation(const FbSpecNode* block, uint16_t nameId,
                                 ProfileCpImplementation* found);

/// Results of the language-file calls, as typecat gives them.
enum LanguageResult : uint32_t { LANG_OK = 0, LANG_NO_STRING = 4, LANG_BUFFER_SMALL = 7 };

/// The number of strings of the scope's language file; false when the scope has none open. A
/// failing call gives true with a result other than LANG_OK.
bool LanguageFileStringCount(uint8_t scope, uint32_t* count, uint32_t* result);
/// String `index` (from 1) of the scope's language file into the buffer of `*length` bytes;
/// `*length` becomes its length with the terminator.
uint32_t GetLanguageString(uint8_t scope, uint32_t index, char* buffer, uint16_t* length);

/// The type-library pass answers the calls above through these, installed when it opens the
/// libraries; a call without its entry finds nothing.
struct LibraryLookups {
  bool (*typeInfo)(const SymbolEntry* symbol, LibraryTypeInfo* info);
  bool (*profileCpImplementation)(const FbSpecNode* block, uint16_t nameId,
                                  ProfileCpImplementation* found);
  bool (*languageStringCount)(uint8_t scope, uint32_t* count, uint32_t* result);
  uint32_t (*languageString)(uint8_t scope, uint32_t index, char* buffer, uint16_t* length);
};
