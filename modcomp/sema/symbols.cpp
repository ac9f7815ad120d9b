// Symbols and scopes: declaration with its redeclaration rules, lookup, the scope stack, the
// unused-name warnings and the release of symbols.
#include "modcomp/sema/symbols.h"

#include <string.h>

#include "modcomp/sema/tree.h"
#include "modcomp/state.h"

namespace {

constexpr char kOverrideName[] = "get_nv_length_override";
constexpr uint16_t kFileScopeId = 1;

bool IsOverrideName(uint16_t nameId) {
  return strcmp(NameText(nameId), kOverrideName) == 0;
}

/// Classes that share the namespace of ordinary identifiers for the same-scope test.
bool InOrdinaryNamespace(uint16_t symbolClass) {
  return symbolClass == SYM_TYPEDEF || symbolClass == SYM_VARIABLE || symbolClass == SYM_FUNCTION ||
         symbolClass == SYM_ENUM_CONSTANT || symbolClass == SYM_TYPELIB_TYPE;
}

bool IsTagClass(uint16_t symbolClass) {
  return symbolClass == SYM_ENUM_TAG || symbolClass == SYM_STRUCT_TAG;
}

/// The namespace kind a new entry of the class gives its name; NS_NONE for "unchanged".
uint32_t KindOfClass(uint16_t symbolClass) {
  switch (symbolClass) {
  case SYM_MACRO:
    return NS_MACRO;
  case SYM_TYPEDEF:
  case SYM_TYPELIB_TYPE:
    return NS_TYPE_NAME;
  case SYM_CP_FAMILY:
    return NS_CP_FAMILY;
  case SYM_LABEL:
  case SYM_ENUM_TAG:
  case SYM_STRUCT_TAG:
    return NS_NONE;
  default:
    return NS_IDENTIFIER;
  }
}

/// The first entry on the chain from `from` whose class is in the mask (bit per class).
SymbolEntry* FirstOfClasses(SymbolEntry* from, uint32_t classMask) {
  for (SymbolEntry* e = from; e; e = e->older)
    if (classMask & (1u << SymbolClassOf(e)))
      return e;
  return nullptr;
}

constexpr uint32_t Bit(uint16_t symbolClass) {
  return 1u << symbolClass;
}

/// Where a label goes: the outermost scope inside the file scope, the function's own.
ScopeRecord* FunctionScope() {
  ScopeRecord* s = gState.symbols.current;
  if (!s || s->id <= kFileScopeId)
    return s;
  while (s->parent && s->parent->id > kFileScopeId)
    s = s->parent;
  return s;
}

ScopeRecord* ScopeForClass(uint16_t symbolClass) {
  switch (symbolClass) {
  case SYM_MACRO:
  case SYM_FUNCTION:
  case SYM_TYPELIB_TYPE:
    return OuterScope();
  case SYM_LABEL:
    return FunctionScope();
  default:
    return gState.symbols.current;
  }
}

void AppendToScope(ScopeRecord* scope, SymbolEntry* symbol) {
  if (scope->last)
    scope->last->nextInScope = symbol;
  else
    scope->first = symbol;
  scope->last = symbol;
}

/// Takes the entry off its name's chain; false when it is not on it.
bool TakeOffChain(SymbolEntry* symbol) {
  NameEntry* name = NameAt(symbol->nameId);
  if (!name)
    return false;
  for (SymbolEntry** link = &name->newest; *link; link = &(*link)->older) {
    if (*link == symbol) {
      *link = symbol->older;
      symbol->older = nullptr;
      return true;
    }
  }
  return false;
}

void ReportConflict(const SourcePosition* position, SymbolEntry* concerned, uint16_t nameId) {
  int number = concerned && (concerned->classWord & SYM_HIDDEN) ? 307 : 314;
  ReportMessageArgs(MSG_ERROR, number, position, NameText(nameId));
}

/// The class-specific test: the found entry and whether it conflicts.
SymbolEntry* ClassTest(SymbolEntry* newest, uint16_t symbolClass, uint16_t scopeId,
                       bool* conflict) {
  *conflict = false;
  SymbolEntry* found;
  switch (symbolClass) {
  case SYM_LABEL:
    found = FirstOfClasses(newest, Bit(SYM_LABEL));
    *conflict = found && found->node;
    return found;
  case SYM_VARIABLE:
  case SYM_FUNCTION:
  case SYM_FBLOCK:
    found = FirstOfClasses(newest, Bit(SYM_VARIABLE) | Bit(SYM_FUNCTION) | Bit(SYM_FBLOCK));
    *conflict = found && (symbolClass == SYM_FBLOCK || SymbolClassOf(found) != symbolClass);
    return found;
  case SYM_CP_FAMILY:
    found = FirstOfClasses(newest, Bit(SYM_CP_FAMILY) | Bit(SYM_VARIABLE));
    *conflict = found && SymbolClassOf(found) == SYM_VARIABLE;
    return found;
  default:
    break;
  }
  bool ordinary = InOrdinaryNamespace(symbolClass) ||
                  (symbolClass >= SYM_IO_OBJECT && symbolClass <= SYM_TIMER);
  SymbolEntry* e = newest;
  for (; e && e->scopeId == scopeId; e = e->older) {
    uint16_t c = SymbolClassOf(e);
    if (c == symbolClass || (ordinary && InOrdinaryNamespace(c)) ||
        (IsTagClass(symbolClass) && IsTagClass(c))) {
      *conflict = true;
      return e;
    }
  }
  return e;
}

void WarnIfHiding(const SourcePosition* position, SymbolEntry* found, uint16_t nameId) {
  SymbolEntry* hidden =
      FirstOfClasses(found, Bit(SYM_FUNCTION) | Bit(SYM_ENUM_CONSTANT) | Bit(SYM_LABEL));
  if (!hidden)
    return;
  int number = SymbolClassOf(hidden) == SYM_FUNCTION        ? 311
               : SymbolClassOf(hidden) == SYM_ENUM_CONSTANT ? 312
                                                            : 313;
  ReportMessageArgs(MSG_WARNING, number, position, NameText(nameId));
}

ScopeRecord* FileScope() {
  ScopeRecord* s = gState.symbols.current;
  while (s && s->id > kFileScopeId)
    s = s->parent;
  return s && s->id == kFileScopeId ? s : nullptr;
}

/// The storage flags of variables and functions; other classes have none.
uint16_t StorageOf(const SymbolEntry* symbol) {
  switch (SymbolClassOf(symbol)) {
  case SYM_VARIABLE:
    return symbol->data.variable.storage;
  case SYM_FUNCTION:
    return symbol->data.function.storage;
  default:
    return 0;
  }
}

/// Empties the scope's list, releasing its entries when asked.
void ClearList(ScopeRecord* scope, bool releaseSymbols, bool force) {
  if (releaseSymbols) {
    for (SymbolEntry* symbol = scope->first; symbol;) {
      SymbolEntry* next = symbol->nextInScope;
      ReleaseSymbol(symbol, force);
      symbol = next;
    }
  }
  scope->first = scope->last = nullptr;
}

/// The new entry of the name, newest on its chain and last on its scope's list. `kReady`: the
/// caller has found MemSmallReady for it.
template <bool kReady>
[[gnu::always_inline]] inline SymbolEntry* NewEntry(NameEntry* name, uint16_t nameId,
                                                    uint16_t symbolClass, ScopeRecord* scope) {
  auto* symbol = static_cast<SymbolEntry*>(MemAllocZero<kReady>(sizeof(SymbolEntry)));
  symbol->older = name->newest;
  name->newest = symbol;
  symbol->nameId = nameId;
  symbol->classWord =
      static_cast<uint16_t>(symbolClass | (gState.symbols.hiddenInForce ? SYM_HIDDEN : 0));
  symbol->scopeId = scope ? scope->id : kFileScopeId;
  if (scope)
    AppendToScope(scope, symbol);
  if (uint32_t kind = KindOfClass(symbolClass))
    name->namespaceKind = kind;
  return symbol;
}

/// DeclareSymbol of a name that has entries already, or that the fast path does not take.
[[gnu::noinline]] SymbolEntry* DeclareOverEntries(const SourcePosition* position, NameEntry* name,
                                                  uint16_t nameId, uint16_t symbolClass) {
  ScopeRecord* scope = ScopeForClass(symbolClass);
  uint16_t scopeId = scope ? scope->id : kFileScopeId;

  // Macros, protected classes and predefined names end the declaration at once.
  SymbolEntry* newest = name->newest;
  SymbolEntry* concerned = newest;
  bool blocked = name->namespaceKind == NS_MACRO;
  if (!blocked && newest && !IsOverrideName(nameId)) {
    if (!IsTagClass(symbolClass)) {
      // Look past tags: a tag declared after a network variable must not lift its protection.
      SymbolEntry* e = FirstOfClasses(newest, ~(Bit(SYM_ENUM_TAG) | Bit(SYM_STRUCT_TAG)));
      if (e && SymbolClassOf(e) >= SYM_IO_OBJECT && SymbolClassOf(e) <= SYM_TIMER) {
        blocked = true;
        concerned = e;
      }
    }
    blocked = blocked || (newest->scopeId == 0 && scopeId != 0);
  }
  if (blocked) {
    ReportConflict(position, concerned, nameId);
    return nullptr;
  }

  bool conflict;
  SymbolEntry* found = ClassTest(newest, symbolClass, scopeId, &conflict);
  if (conflict) {
    ReportConflict(position, found, nameId);
    return nullptr;
  }
  if (found) {
    if (symbolClass == SYM_LABEL || symbolClass == SYM_FUNCTION || symbolClass == SYM_CP_FAMILY)
      return found;
    if (symbolClass == SYM_VARIABLE && found->scopeId == scopeId)
      return found;
    WarnIfHiding(position, found, nameId);
  }

  return NewEntry<false>(name, nameId, symbolClass, scope);
}

} // namespace

SymbolEntry* DeclareSymbol(const SourcePosition* position, uint16_t nameId, uint16_t symbolClass) {
  NameEntry* name = nameId == kNoName ? nullptr : NameAt(nameId);
  if (!name)
    return nullptr;
  // A name without entries, as most declarations find it, meets none of the redeclaration
  // rules: its entry is made here, without the frame of the general path, which would make the
  // same entry.
  if (!name->newest && name->namespaceKind != NS_MACRO && MemSmallReady(sizeof(SymbolEntry)))
      [[likely]]
    return NewEntry<true>(name, nameId, symbolClass, ScopeForClass(symbolClass));
  return DeclareOverEntries(position, name, nameId, symbolClass);
}

SymbolEntry* FindSymbolOfClass(uint16_t nameId, uint16_t symbolClass) {
  NameEntry* name = nameId == kNoName ? nullptr : NameAt(nameId);
  return name ? FirstOfClasses(name->newest, Bit(symbolClass)) : nullptr;
}

SymbolEntry* LookupSymbol(const char* name, uint16_t symbolClass) {
  return FindSymbolOfClass(FindName(name), symbolClass);
}

ScopeRecord* OuterScope() {
  ScopeRecord* s = gState.symbols.current;
  while (s && s->id > kFileScopeId)
    s = s->parent;
  return s;
}

ScopeRecord* PushScope(FunctionHeadNode* definition) {
  SymbolState& st = gState.symbols;
  if (!definition && st.current && st.current->bodyPending) {
    st.current->bodyPending = 0;
    return st.current;
  }
  ScopeRecord* scope = static_cast<ScopeRecord*>(MemAllocZero(sizeof(ScopeRecord)));
  scope->parent = st.current;
  scope->id = st.nextScopeId++;
  scope->resultClass = VC_UNTYPED;
  st.current = scope;
  if (definition && definition->kind == NK_FUNCTION_HEAD) {
    scope->bodyPending = 1;
    BeginFunctionDefinition(definition);
    const TypeNode* type = definition->functionType;
    if (type && type->kind == NK_FUNCTION_TYPE) {
      for (const TreeNode* p = static_cast<const FunctionTypeNode*>(type)->parameters; p;
           p = p->next)
        if (p->kind == NK_ELLIPSIS)
          scope->varArgs = 1;
    }
    if (IsOverrideName(definition->nameId))
      st.overrideScopeId = scope->id;
  }
  return scope;
}

ScopeRecord* PopScope() {
  SymbolState& st = gState.symbols;
  ScopeRecord* scope = st.current;
  if (!scope)
    return nullptr;
  st.current = scope->parent;
  for (SymbolEntry* symbol = scope->first; symbol; symbol = symbol->nextInScope) {
    WarnIfUnused(symbol);
    TakeOffChain(symbol);
    RecomputeNamespaceKind(symbol->nameId);
  }
  if (scope->id == st.overrideScopeId)
    st.overrideScopeId = kNoScope;
  if (!InInterfaceMode() && st.writeScopeDebug &&
      (scope->first || !scope->parent || scope->parent->id == kFileScopeId))
    st.writeScopeDebug(scope);
  return scope;
}

void WarnIfUnused(SymbolEntry* symbol) {
  if (!symbol || InInterfaceMode() || (symbol->classWord & SYM_REFERENCED))
    return;
  uint16_t c = SymbolClassOf(symbol);
  if (c != SYM_LABEL && !(c >= SYM_IO_OBJECT && c <= SYM_FUNCTION) && c != SYM_CP_FAMILY)
    return;
  if (gState.codegen.imageExtensions[EXT_NV_LENGTH_OVERRIDE] && IsOverrideName(symbol->nameId))
    return;
  ReportMessageArgs(MSG_WARNING, 310, nullptr, NameText(symbol->nameId));
}

void EndFileScope() {
  ScopeRecord* scope = FileScope();
  if (!scope)
    return;
  // The walk is for the warnings of unused objects, which the interface modes never give: it
  // would read every file-scope symbol again for nothing.
  if (InInterfaceMode())
    return;
  if (gState.symbols.writeScopeDebug)
    gState.symbols.writeScopeDebug(scope);
  unsigned walked = 0;
  for (SymbolEntry* symbol = scope->first; symbol && gState.diag.worstLevel < MSG_SEVERE;
       symbol = symbol->nextInScope) {
    uint16_t storage = StorageOf(symbol);
    bool check =
        gState.names.plainC ? (storage & STORAGE_STATIC) != 0 : (storage & STORAGE_EXTERN) == 0;
    if (check)
      WarnIfUnused(symbol);
    if (++walked % 10 == 0)
      PollCancel();
  }
}

void RecomputeNamespaceKind(uint16_t nameId) {
  NameEntry* name = nameId == kNoName ? nullptr : NameAt(nameId);
  if (!name)
    return;
  name->namespaceKind = NS_NONE;
  for (SymbolEntry* e = name->newest; e; e = e->older) {
    if (uint32_t kind = KindOfClass(SymbolClassOf(e))) {
      name->namespaceKind = kind;
      return;
    }
  }
}

bool UnlinkSymbol(SymbolEntry* symbol) {
  if (!symbol || !TakeOffChain(symbol))
    return false;
  for (ScopeRecord* s = gState.symbols.current; s; s = s->parent) {
    if (s->id != symbol->scopeId)
      continue;
    SymbolEntry* before = nullptr;
    for (SymbolEntry* e = s->first; e; before = e, e = e->nextInScope) {
      if (e != symbol)
        continue;
      (before ? before->nextInScope : s->first) = e->nextInScope;
      if (s->last == e)
        s->last = before;
      e->nextInScope = nullptr;
      break;
    }
    break;
  }
  RecomputeNamespaceKind(symbol->nameId);
  return true;
}

void ReleaseScope(ScopeRecord* scope, bool keepSymbols) {
  if (!scope)
    return;
  ClearList(scope, !keepSymbols, false);
  MemFreeT(&scope);
}

void FreeMacroSegments(MacroSegment* segment) {
  while (segment) {
    MacroSegment* next = segment->next;
    if (segment->text)
      MemFreeT(&segment->text);
    MemFreeT(&segment);
    segment = next;
  }
}

void ReleaseSymbol(SymbolEntry* symbol, bool force) {
  if (!symbol)
    return;
  uint16_t c = SymbolClassOf(symbol);
  if (c == SYM_MACRO) {
    FreeMacroSegments(symbol->macroBody);
    symbol->macroBody = nullptr;
  } else if (c == SYM_VARIABLE && (symbol->data.variable.storage & STORAGE_STATIC) && !force) {
    return; // the image tables still reach it
  }
  MemFreeT(&symbol);
}

void OpenFileScope() {
  SymbolState& st = gState.symbols;
  if (st.current)
    return;
  st.nextScopeId = 0;
  st.overrideScopeId = kNoScope;
  PushScope(nullptr);
}

void CloseFileScopePass() {
  EndFileScope();
}

void FreeAllScopes() {
  SymbolState& st = gState.symbols;
  while (ScopeRecord* scope = st.current) {
    st.current = scope->parent;
    for (SymbolEntry* symbol = scope->first; symbol; symbol = symbol->nextInScope) {
      TakeOffChain(symbol);
      RecomputeNamespaceKind(symbol->nameId);
    }
    ClearList(scope, true, true);
    MemFreeT(&scope);
  }
}

void FreeNameSymbols(unsigned nameId) {
  NameEntry* name = nameId < kNoName ? NameAt(static_cast<uint16_t>(nameId)) : nullptr;
  if (!name)
    return;
  while (SymbolEntry* symbol = name->newest) {
    name->newest = symbol->older;
    ReleaseSymbol(symbol, true);
  }
  name->namespaceKind = NS_NONE;
}
