// Symbols and scopes.
#include "modcomp/symbols.h"

#include "modcomp/state.h"

// Defines the scope and symbol functions with bodies that touch no state: those that return a
// symbol or scope pointer give null whatever the arguments, and the others return at once, so
// gState.symbols is left as it was.
SymbolEntry* DeclareSymbol(const SourcePosition*, uint16_t, uint16_t) {
  return nullptr;
}
SymbolEntry* LookupSymbol(const char*, uint16_t) {
  return nullptr;
}
SymbolEntry* FindSymbolOfClass(uint16_t, uint16_t) {
  return nullptr;
}
ScopeRecord* PushScope(FunctionHeadNode*) {
  return nullptr;
}
ScopeRecord* PopScope() {
  return nullptr;
}
void EndFileScope() {}
void RecomputeNamespaceKind(uint16_t) {}
void ReleaseScope(ScopeRecord*, bool) {}
void ReleaseSymbol(SymbolEntry*, bool) {}
void WarnIfUnused(SymbolEntry*) {}
ScopeRecord* OuterScope() {
  return nullptr;
}
void BeginFunctionDefinition(FunctionHeadNode*) {}
void OpenFileScope() {}
void CloseFileScopePass() {}
void FreeAllScopes() {}
void FreeNameSymbols(unsigned) {}
