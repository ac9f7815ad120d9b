// The declarator step of a declaration: typedefs, functions, variables and the network objects
// declared by the class their type selects; function definitions with their parameters; the
// stack effect of a call.
#include "modcomp/sema/declarations.h"

#include <vector>

#include "modcomp/sema/declarators.h"
#include "modcomp/sema/initializers.h"
#include "modcomp/sema/message_tags.h"
#include "modcomp/sema/network_variables.h"
#include "modcomp/sema/property_lists.h"
#include "modcomp/sema/specifiers.h"
#include "modcomp/sema/symbols.h"
#include "modcomp/sema/types.h"
#include "modcomp/state.h"

namespace {

// Turns parsed declarators into symbol table entries and checks them on the way. DeclareDeclarator
// joins the specifier type to the declarator's chain, then lets the innermost type choose the
// route. BeginFunctionDefinition enters the parameters of a function body first and its name after
// them. Both rely on DeclareSymbol, which may hand back an entry the scope already holds, so the
// type or storage of an entry is tested before it is filled in. Storage and import lines go
// through hooks in gState that may be absent.
constexpr uint16_t kFileScopeId = 1;
/// A parameter's storage: automatic, and a parameter.
constexpr uint16_t kParameterStorage = STORAGE_AUTO | STORAGE_PARAMETER;
/// What a function cannot be declared with.
constexpr uint16_t kRefusedFunctionStorage =
    STORAGE_UNINIT | STORAGE_CONFIG | STORAGE_AUTO | STORAGE_CONST;
/// Storage words two declarations of one function may differ in.
constexpr uint16_t kFunctionStorageFree = STORAGE_EXTERN | STORAGE_FILE_DEFAULT;

// Having no current scope counts as file scope, as do ids 0 and 1; any higher id is inside a
// function.
bool AtFileScope() {
  return !gState.symbols.current || gState.symbols.current->id <= kFileScopeId;
}

void AllocateStorage(const SourcePosition* position, SymbolEntry* symbol, TreeNode** initialiser,
                     uint16_t memory) {
  // Without the hook nothing is placed and the initialiser stays with its owner.
  if (auto* allocate = gState.decls.hooks.allocateStorage)
    allocate(position, symbol, initialiser, memory);
}

/// Error 132 for a return type that is an array, a function or a network-object type.
bool CheckReturnTypeOf(TypeNode* type, const SourcePosition* at) {
  // The cast needs a function type; both paths that lead here test the kind first.
  TypeNode* returned = static_cast<FunctionTypeNode*>(type)->returnType;
  // Every kind numbered above NK_BASIC_TYPE is refused as a group, so the order of the kind
  // constants matters here. A null return type passes.
  if (returned && (returned->kind == NK_ARRAY_TYPE || returned->kind == NK_FUNCTION_TYPE ||
                   returned->kind > NK_BASIC_TYPE)) {
    ReportError(132, at);
    return false;
  }
  return true;
}

/// A declaration's storage, memory and return type (errors 142, 359, 132); false after the
/// first.
bool CheckFunctionWords(uint16_t storage, uint16_t memory, TypeNode* type,
                        const SourcePosition* at) {
  // Far storage is accepted only together with system storage; the other refused words fail on
  // their own.
  if ((storage & kRefusedFunctionStorage) ||
      ((storage & STORAGE_FAR) && !(storage & STORAGE_SYSTEM))) {
    ReportError(142, at);
    return false;
  }
  if ((memory & MEMORY_OFFCHIP) && (memory & MEMORY_ONCHIP)) {
    ReportError(359, at);
    return false;
  }
  return CheckReturnTypeOf(type, at);
}

void DeclareFunction(DeclaratorNode* d, TypeNode* type, uint16_t storage, uint16_t memory) {
  const SourcePosition* at = &d->position;
  SymbolEntry* e = DeclareSymbol(at, d->nameId, SYM_FUNCTION);
  if (!e)
    return;
  auto& fn = e->data.function;
  // A type already in the entry means the function was declared before; a new entry has none.
  if (e->type) {
    // Declared before: the declarations must agree.
    if (!TypesCompatible(e->type, type, false) ||
        (fn.storage & ~kFunctionStorageFree) != (storage & ~kFunctionStorageFree) ||
        fn.memory != memory) {
      ReportError(161, at);
      return;
    }
    // One declaration without extern is enough to drop it for good: "extern f" followed by plain
    // "f" clears the bit, and a later "extern f" does not set it again.
    if (!(storage & STORAGE_EXTERN))
      fn.storage &= static_cast<uint16_t>(~STORAGE_EXTERN);
  } else {
    // The entry takes its own reference because DeclareDeclarator frees the declarator when the
    // route returns.
    e->type = AddTypeRef(type);
    fn.storage = storage;
    fn.memory = memory;
    // Only the first declaration asks for the import line, so repeating the extern declaration
    // does not ask again.
    if ((storage & STORAGE_EXTERN) && !InInterfaceMode() && gState.decls.hooks.importSymbol)
      gState.decls.hooks.importSymbol(at, e);
  }
  // A refused declaration leaves before the state changes, but its type stays in the entry and
  // later declarations are compared with it.
  if (!CheckFunctionWords(storage, memory, type, at))
    return;
  // A declaration that follows the body must not turn a defined function back into a merely
  // declared one. The other bits of the state word are kept.
  if ((fn.state & FN_STATE_MASK) != FN_DEFINED)
    fn.state = static_cast<uint16_t>((fn.state & ~FN_STATE_MASK) | FN_DECLARED);
  if (d->initialiser)
    ReportError(159, at);
}

/// Declarations of the same variable in one scope must agree, the earlier one extern.
bool RedeclarationAgrees(const SymbolEntry* e, TypeNode* type, uint16_t storage) {
  uint16_t earlier = e->data.variable.storage;
  constexpr uint16_t kFree = STORAGE_EXTERN | STORAGE_FILE_DEFAULT;
  // "extern int x; int x;" agrees because the extern and file default bits are masked out. "int x;
  // int x;" does not, since the earlier one must be extern. DeclareVariable then stores the newer
  // storage word, so a third declaration is measured against the second.
  return (earlier & STORAGE_EXTERN) && TypesCompatible(e->type, type, false) &&
         (earlier & ~kFree) == (storage & ~kFree);
}

void DeclareVariable(DeclaratorNode* d, TypeNode* type, uint16_t storage, uint16_t memory) {
  const SourcePosition* at = &d->position;
  SymbolEntry* e = DeclareSymbol(at, d->nameId, SYM_VARIABLE);
  if (!e)
    return;
  auto& var = e->data.variable;
  // A non-zero storage word is what tells an earlier declaration from a new entry.
  if (var.storage) {
    // DeclareSymbol gave the entry of this scope back.
    if (!RedeclarationAgrees(e, type, storage)) {
      ReportMessageArgs(MSG_ERROR, 314, at, NameText(d->nameId));
      return;
    }
    // The old reference is released here because the next assignment overwrites the pointer.
    FreeTreeT(&e->type);
  }
  e->type = AddTypeRef(type);
  var.frameOffset = kOffsetNotKnown;
  // The first matching test wins, so at most one of these errors is reported. Far storage with
  // both memory flags set, for example, passes the 358 test and ends as 359.
  int error =
      ((storage & STORAGE_CONFIG) || ((storage & STORAGE_CONST) && (storage & STORAGE_UNINIT)))
          ? 142
      : (storage & STORAGE_UNINIT) && !(storage & (STORAGE_EEPROM | STORAGE_CONFIG)) ? 357
      : (memory & MEMORY_OFFCHIP) && !(storage & STORAGE_FAR)                        ? 358
      : (memory & MEMORY_OFFCHIP) && (memory & MEMORY_ONCHIP)                        ? 359
                                                                                     : 0;
  // Stored even when an error follows, so that a later declaration in this scope finds a non-zero
  // word and is compared with this one.
  var.storage = storage;
  if (error) {
    ReportError(error, at);
    return;
  }
  CheckInitializer(e, at, &d->initialiser);
  // A count of 0 is what MakeArrayDeclarator leaves for a missing or refused size. Only an extern
  // array may stay that way, and its size is recorded as 0.
  if (type && type->kind == NK_ARRAY_TYPE && static_cast<ArrayTypeNode*>(type)->count == 0) {
    if (!(storage & STORAGE_EXTERN)) {
      ReportError(162, at);
      return;
    }
    var.size = 0;
  } else if (type) {
    var.size = TypeSize(at, type);
  }
  // With a null type the name is still declared, but no storage is requested.
  if (type)
    AllocateStorage(at, e, &d->initialiser, memory);
}

/// A message tag or timer: the name, then the object's own pass.
void DeclareObject(DeclaratorNode* d, TypeNode* type, uint16_t symbolClass) {
  SymbolEntry* e = DeclareSymbol(&d->position, d->nameId, symbolClass);
  if (!e)
    return;
  // DeclareDeclarator has already written the final storage word, const included, into the
  // declarator, and both passes receive it from there.
  if (symbolClass == SYM_MSG_TAG)
    DeclareMessageTag(e, d, type, d->storage);
  else
    DeclareTimer(e, d, type, d->storage);
}

/// A parameter of a definition, declared into the parameter scope.
void DeclareParameter(TreeNode* p, bool* failed) {
  // The flag is shared by all parameters of the definition, so only the first fault is reported
  // and later ones just keep it set.
  auto report = [failed](int number, const SourcePosition* at) {
    if (!*failed)
      ReportError(number, at);
    *failed = true;
  };
  // A parameter of a function body needs a name, so an abstract declarator such as the one in
  // "f(int)" is refused.
  if (p->kind != NK_DECLARATOR) {
    report(185, &p->position);
    return;
  }
  auto* d = static_cast<DeclaratorNode*>(p);
  SymbolEntry* symbol = DeclareSymbol(&d->position, d->nameId, SYM_VARIABLE);
  if (!symbol) {
    *failed = true; // the redeclaration was reported
    return;
  }
  // Each declared parameter gets a non-zero storage word below, so a non-zero word here means a
  // repeated name, as in "f(int a, int a)".
  if (symbol->data.variable.storage) {
    // DeclareSymbol gave the scope's parameter of that name back.
    if (!*failed)
      ReportMessageArgs(MSG_ERROR, 314, &d->position, NameText(d->nameId));
    *failed = true;
    return;
  }
  TypeNode* type = DeclaratorType(d);
  if (type && (type->kind == NK_ARRAY_TYPE || type->kind == NK_FUNCTION_TYPE)) {
    // The adjusted type is written back to the chain because the function type owns this parameter
    // node. The comparison with an earlier declaration and the stack effect then both see the
    // adjusted form.
    type = AdjustParameterType(type);
    d->chain = type;
  }
  // The errors for a struct, a union or an initialiser do not stop the declaration: the symbol is
  // still completed, so the body can refer to the name.
  if (type && (type->kind == NK_STRUCT_TYPE || type->kind == NK_UNION_TYPE))
    report(180, &d->position);
  if (d->initialiser)
    report(159, &d->position);
  symbol->type = AddTypeRef(type);
  symbol->data.variable.storage = kParameterStorage;
  symbol->data.variable.size = TypeSizeQuiet(type);
  symbol->data.variable.frameOffset = kOffsetNotKnown;
  AllocateStorage(&d->position, symbol, nullptr, 0);
}

/// The declarator of an old-style definition's parameter declarations that names the
/// parameter, or null; `used` marks each declarator taken.
DeclaratorNode* OldStyleDeclarator(FunctionHeadNode* head, uint16_t nameId,
                                   std::vector<const TreeNode*>* used) {
  for (TreeNode* list = head->oldStyleDeclarations; list; list = list->next) {
    if (list->kind != NK_DECLARATION_LIST)
      continue;
    for (TreeNode* d = static_cast<DeclaratorChainNode*>(list)->declarators; d; d = d->next) {
      if (d->kind != NK_DECLARATOR || static_cast<DeclaratorNode*>(d)->nameId != nameId)
        continue;
      // A matching declarator that is already taken ends the search with null. For "f(a, a) int
      // a;" the second "a" therefore finds no declaration and gets the default type, and
      // DeclareParameter later reports the repeated name.
      for (const TreeNode* u : *used)
        if (u == d)
          return nullptr;
      used->push_back(d);
      return static_cast<DeclaratorNode*>(d);
    }
  }
  return nullptr;
}

/// An old-style definition: each name of the identifier list takes its declaration.
void CompleteOldStyleParameters(FunctionHeadNode* head, FunctionTypeNode* fn, bool* failed) {
  std::vector<const TreeNode*> used;
  for (TreeNode* p = fn->parameters; p; p = p->next) {
    auto* name = static_cast<DeclaratorNode*>(p);
    // An identifier list holds bare names, so a parameter that already has a type chain does not
    // belong in it.
    if (p->kind != NK_DECLARATOR || name->chain) {
      if (!*failed)
        ReportError(183, &p->position);
      *failed = true;
      continue;
    }
    DeclaratorNode* declared = OldStyleDeclarator(head, name->nameId, &used);
    if (declared && declared->chain) {
      // The declaration list keeps its own type, so the parameter takes a further reference to it.
      name->chain = AddTypeRef(static_cast<TypeNode*>(declared->chain));
    } else {
      ReportWarning(182, &p->position);
      // A name without a declaration defaults to this type with only a warning; the failed flag is
      // left alone, so checking goes on.
      name->chain = BasicType(PT_SSHORT);
    }
  }
  // The second pass looks for declarations that no name took, as in "f(a) int a; int b;", where
  // "b" is refused with error 184.
  for (const TreeNode* list = head->oldStyleDeclarations; list; list = list->next) {
    if (list->kind != NK_DECLARATION_LIST)
      continue;
    for (const TreeNode* d = static_cast<const DeclaratorChainNode*>(list)->declarators; d;
         d = d->next) {
      bool taken = false;
      for (const TreeNode* u : used)
        taken = taken || u == d;
      if (!taken && !*failed) {
        ReportError(184, &d->position);
        *failed = true;
      }
    }
  }
}

bool IsVoidList(const TreeNode* parameters) {
  // "(void)" is stored as one parameter node, so it has to be recognised here or it would be
  // declared as a variable. A list with a second entry never qualifies.
  return parameters && !parameters->next && IsBasicType(DeclaratorType(parameters), BT_VOID);
}

} // namespace

void DeclareDeclarator(ResolvedDeclaratorNode* declaration, TreeNode* declarator) {
  // The declarator is released on this path too, as the caller has given it up; the declaration
  // remains the caller's.
  if (!declaration || !declarator || declarator->kind != NK_DECLARATOR) {
    FreeTree(&declarator);
    return;
  }
  auto* d = static_cast<DeclaratorNode*>(declarator);
  const SourcePosition* at = &d->position;
  // One declaration serves several declarators, as in "int a, *b;", so each takes its own
  // reference. The type must be read after this step, when the chain is complete.
  AttachType(AddTypeRef(declaration->type), d);
  TypeNode* type = DeclaratorType(d);
  uint16_t storage = declaration->storage;
  uint16_t memory = declaration->memory;
  // The later checks look at storage bits, so const found in the type is copied into the storage
  // word.
  if (TypeIsConst(type))
    storage |= STORAGE_CONST;
  d->storage = storage;
  if ((storage & STORAGE_FASTACCESS) && !(type && type->kind == NK_ARRAY_TYPE))
    ReportError(264, at);

  if (declaration->isTypedef) {
    if (SymbolEntry* e = DeclareSymbol(at, d->nameId, SYM_TYPEDEF)) {
      e->type = AddTypeRef(type);
      // Only the const bit is kept in the typedef's entry; the other storage words are dropped.
      e->data.typedefName.storage = storage & STORAGE_CONST;
    }
    if (d->initialiser)
      ReportError(159, at);
  } else {
    // StripDerived looks through arrays, pointers and functions, so an array of network variables
    // still takes the network variable route. A null result is treated as a basic type, which lets
    // the name be declared anyway.
    TypeNode* inner = StripDerived(type);
    switch (inner ? inner->kind : NK_BASIC_TYPE) {
    case NK_TIMER_TYPE:
    case NK_MSG_TAG_TYPE:
      // Any derived level around a timer or message tag, such as an array of timers, makes the
      // outer and inner types differ.
      if (type != inner) {
        ReportError(145, at);
      } else if (!AtFileScope()) {
        ReportError(160, at);
      } else if (inner->kind == NK_MSG_TAG_TYPE && d->initialiser) {
        ReportError(159, at);
      } else {
        DeclareObject(d, type, inner->kind == NK_TIMER_TYPE ? SYM_TIMER : SYM_MSG_TAG);
      }
      break;
    case NK_NV_SPEC:
      if (!AtFileScope()) {
        ReportError(160, at);
      } else if (SymbolEntry* e = DeclareSymbol(at, d->nameId, SYM_NV)) {
        DeclareNetworkVariable(e, d, memory);
      }
      break;
    case NK_CP_SPEC:
      if (!AtFileScope())
        ReportError(160, at);
      else if (SymbolEntry* e = DeclareSymbol(at, d->nameId, SYM_CP_FAMILY))
        DeclareCpFamily(e, d, memory);
      break;
    case NK_ENUM_TYPE:
    case NK_STRUCT_TYPE:
    case NK_UNION_TYPE:
    case NK_BASIC_TYPE:
      // The outermost level decides. "int *f()" starts with a function and is declared as one,
      // while "int (*p)()" starts with a pointer and becomes a variable.
      if (type && type->kind == NK_FUNCTION_TYPE)
        DeclareFunction(d, type, storage, memory);
      else
        DeclareVariable(d, type, storage, memory);
      break;
    default:
      ReportTrap(110);
      break;
    }
  }
  // Network variable properties still attached here were not used by the route taken above, so
  // they are reported and freed.
  if (d->nvProperties) {
    ReportError(417, at);
    FreeTree(&d->nvProperties);
  }
  FreeDeclarator(&declarator);
  // Cancellation is polled only after the declarator has been released.
  PollCancel();
}

// The parameter scope must be current before the call, because nothing here opens one. A null head
// or a type that is no function returns without a report.
void BeginFunctionDefinition(FunctionHeadNode* head) {
  TypeNode* type = head ? head->functionType : nullptr;
  if (!type || type->kind != NK_FUNCTION_TYPE)
    return;
  auto* fn = static_cast<FunctionTypeNode*>(type);
  bool failed = false;
  // Old-style names must receive their types before the loop below declares them as parameters.
  if (!fn->prototype && fn->parameters)
    CompleteOldStyleParameters(head, fn, &failed);
  bool none = !fn->parameters;
  if (none) {
    // "f() { }" takes no arguments: its calls are checked against "(void)".
    auto* voidParameter = MakeAbstractDeclarator(&head->position);
    voidParameter->chain = BasicType(PT_VOID);
    fn->parameters = voidParameter;
    fn->prototype = 1;
  }
  bool varArgs = false;
  if (!none && !IsVoidList(fn->parameters)) {
    for (TreeNode* p = fn->parameters; p; p = p->next) {
      // The ellipsis ends the list and declares nothing; it only sets the flag stored at the end.
      if (p->kind == NK_ELLIPSIS) {
        varArgs = true;
        break;
      }
      DeclareParameter(p, &failed);
    }
  }

  const SourcePosition* at = &head->position;
  SymbolEntry* e = DeclareSymbol(at, head->nameId, SYM_FUNCTION);
  if (!e)
    return;
  auto& function = e->data.function;
  // A second body leaves the first definition's entry unchanged. The message is held back if the
  // parameters have already failed.
  if ((function.state & FN_STATE_MASK) == FN_DEFINED) {
    if (!failed)
      ReportMessageArgs(MSG_ERROR, 314, at, NameText(head->nameId));
    return;
  }
  // Extern is cleared before comparing, so an earlier "extern int f();" does not count as a
  // difference from the definition.
  if (e->type) {
    function.storage &= static_cast<uint16_t>(~STORAGE_EXTERN);
    bool agree =
        TypesCompatible(e->type, type, false) &&
        (function.storage & ~STORAGE_FILE_DEFAULT) == (head->storage & ~STORAGE_FILE_DEFAULT) &&
        function.memory == head->memory;
    if (!agree && !failed) {
      ReportError(161, at);
      failed = true;
    }
  } else {
    e->type = AddTypeRef(type);
    function.storage = head->storage;
    function.memory = head->memory;
    // Far is refused outright for a definition, whereas CheckFunctionWords accepts it along with
    // system storage.
    constexpr uint16_t kRefusedDefinition =
        STORAGE_FAR | STORAGE_CONFIG | STORAGE_AUTO | STORAGE_CONST;
    if (!failed && (head->storage & kRefusedDefinition)) {
      ReportError(142, at);
      failed = true;
    }
    if (!failed)
      failed = !CheckReturnTypeOf(type, at);
  }
  // The function counts as defined even after an error, so another body for it is recognised as a
  // duplicate. The varargs bit is rebuilt from this parameter list.
  function.state = static_cast<uint16_t>((function.state & ~(FN_STATE_MASK | FN_VARARGS)) |
                                         FN_DEFINED | (varArgs ? FN_VARARGS : 0));
  if (varArgs && gState.symbols.current)
    gState.symbols.current->varArgs = 1;
}

uint8_t GetCallStackEffect(TypeNode* functionType) {
  if (!functionType || functionType->kind != NK_FUNCTION_TYPE)
    return 0;
  auto* fn = static_cast<FunctionTypeNode*>(functionType);
  // The result is cached in the type node, so the parameter list must be final before the first
  // call.
  if (!fn->stackComputed) {
    // For a 2-byte result with parameters of 1 and 2 bytes, the effect is 2 - 1 - 2 = -1, returned
    // as 0xFF. Arguments behind an ellipsis are not counted, and a void parameter is skipped.
    int effect = TypeSizeQuiet(fn->returnType);
    for (const TreeNode* p = fn->parameters; p && p->kind != NK_ELLIPSIS; p = p->next) {
      TypeNode* parameter = DeclaratorType(p);
      if (!IsBasicType(parameter, BT_VOID))
        effect -= TypeSizeQuiet(parameter);
    }
    // Only the low eight bits are kept, so the net change has to lie in -128 to 127 to read back
    // unchanged.
    fn->stackEffect = static_cast<int8_t>(effect);
    fn->stackComputed = 1;
  }
  return static_cast<uint8_t>(fn->stackEffect);
}
