// Symbols and scopes.
#include "modcomp/symbols.h"

#include "modcomp/state.h"

void OpenFileScope() {}
void CloseFileScopePass() {}
void FreeAllScopes() {}
void FreeNameSymbols(unsigned) {}
