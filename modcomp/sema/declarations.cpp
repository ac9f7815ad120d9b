// The declarator step of a declaration: each declarator declared with its complete type.
#include "modcomp/sema/declarations.h"

#include "modcomp/sema/declarators.h"
#include "modcomp/sema/types.h"
#include "modcomp/state.h"

namespace {

/// The class a declarator of this type declares, by its innermost type.
uint16_t ClassOfDeclared(TypeNode* type) {
  if (type && type->kind == NK_FUNCTION_TYPE)
    return SYM_FUNCTION;
  TypeNode* inner = StripDerived(type);
  switch (inner ? inner->kind : 0) {
  case NK_NV_SPEC:
    return SYM_NV;
  case NK_CP_SPEC:
    return SYM_CP_FAMILY;
  case NK_MSG_TAG_TYPE:
    return SYM_MSG_TAG;
  case NK_TIMER_TYPE:
    return SYM_TIMER;
  default:
    return SYM_VARIABLE;
  }
}

/// The timer code: 1 mtimer, 2 stimer, 3 and 4 their repeating forms.
uintptr_t TimerCode(const TypeNode* type) {
  auto* timer = static_cast<const TimerTypeNode*>(type);
  return timer->timerKind + (timer->repeating ? 2u : 0u);
}

} // namespace

void DeclareDeclarator(ResolvedDeclaratorNode* declaration, TreeNode* declarator) {
  if (!declaration || !declarator || declarator->kind != NK_DECLARATOR) {
    FreeTree(&declarator);
    return;
  }
  auto* d = static_cast<DeclaratorNode*>(declarator);
  AttachType(AddTypeRef(declaration->type), d);
  TypeNode* type = DeclaratorType(d);
  uint16_t storage = declaration->storage;
  if (TypeIsConst(type))
    storage |= STORAGE_CONST;
  uint16_t symbolClass = declaration->isTypedef ? uint16_t{SYM_TYPEDEF} : ClassOfDeclared(type);
  SymbolEntry* e = DeclareSymbol(&d->position, d->nameId, symbolClass);
  if (!e || e->type) { // an error, or a function declared again: the first type stays
    FreeTree(&declarator);
    return;
  }
  switch (symbolClass) {
  case SYM_TYPEDEF:
    e->type = AddTypeRef(type);
    e->data.typedefName.storage = storage & STORAGE_CONST;
    break;
  case SYM_FUNCTION:
    e->type = AddTypeRef(type);
    e->data.function.storage = storage;
    e->data.function.memory = declaration->memory;
    e->data.function.state = FN_DECLARED;
    break;
  case SYM_NV:
    e->type = AddTypeRef(type);
    e->data.nv.storage = storage;
    e->data.nv.memory = declaration->memory;
    break;
  case SYM_TIMER:
    e->timerCode = TimerCode(StripDerived(type));
    break;
  case SYM_VARIABLE:
    e->type = AddTypeRef(type);
    e->data.variable.storage = storage;
    e->data.variable.size = TypeSizeQuiet(type);
    e->data.variable.frameOffset = kOffsetNotKnown;
    break;
  default: // property families and message tags keep their type node
    e->type = AddTypeRef(type);
    break;
  }
  FreeTree(&declarator);
}
