// The type-library lookups of the declarations, through the entries the type-library pass
// installs: without them no name is a library type, no profile member is implemented and no
// scope has a language file.
#include "modcomp/sema/library_lookups.h"

#include "modcomp/state.h"

bool GetLibraryTypeInfo(const SymbolEntry* symbol, LibraryTypeInfo* info) {
  if (!symbol)
    return false;
  if (auto* lookup = gState.decls.library.typeInfo)
    return lookup(symbol, info);
  if (SymbolClassOf(symbol) != SYM_TYPELIB_TYPE)
    return false;
  const auto& library = symbol->data.libraryType;
  *info = LibraryTypeInfo{};
  info->cpType = library.flags & LT_CP_TYPE;
  info->obsolete = library.flags & LT_OBSOLETE;
  info->inheriting = library.flags & LT_INHERITS;
  info->refersToNvType = library.flags & LT_REFERENCE;
  info->scope = library.scope;
  info->index = library.index;
  info->refScope = library.refScope;
  info->refIndex = library.refIndex;
  info->defaultValue = library.defaultValue;
  return true;
}

bool FindProfileCpImplementation(const FbSpecNode* block, uint16_t nameId,
                                 ProfileCpImplementation* found) {
  auto* lookup = gState.decls.library.profileCpImplementation;
  return block && lookup && lookup(block, nameId, found);
}

bool LanguageFileStringCount(uint8_t scope, uint32_t* count, uint32_t* result) {
  auto* lookup = gState.decls.library.languageStringCount;
  return lookup && lookup(scope, count, result);
}

uint32_t GetLanguageString(uint8_t scope, uint32_t index, char* buffer, uint16_t* length) {
  auto* lookup = gState.decls.library.languageString;
  return lookup ? lookup(scope, index, buffer, length) : LANG_NO_STRING;
}
