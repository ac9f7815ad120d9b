// Symbols and scopes: the entries of every declared name and the scope stack.
#pragma once

struct ScopeRecord;

/// Scopes and symbols; the symbol table fills it in.
struct SymbolState {
  ScopeRecord* current; // the innermost open scope
};

/// Opens the file scope of the compile.
void OpenFileScope();
/// The closing pass over the file scope's symbols.
void CloseFileScopePass();
/// Pops and frees every scope still open.
void FreeAllScopes();
/// Frees the symbol entries chained to a name.
void FreeNameSymbols(unsigned nameId);
