// Message tags and timers: bind information, numbers and slots of the tags, codes, numbers and
// the start statements of the timers.
#include "modcomp/sema/message_tags.h"

#include "modcomp/sema/attributes.h"
#include "modcomp/sema/expressions.h"
#include "modcomp/sema/io_objects.h"
#include "modcomp/sema/network_variables.h"
#include "modcomp/sema/typing.h"
#include "modcomp/state.h"

namespace {

/// In a tag's symbol flags beside its MsgEventBit: the tag is non-bindable.
constexpr uint8_t kTagNonBindable = 0x80;
constexpr uint8_t kNumberMask = 0x7F; // the number kept in the first byte of the symbol data

/// The first error of a tag's declaration; the steps after it still give the index.
struct TagCheck {
  int error = 0;
  void Fail(int number) {
    if (!error)
      error = number;
  }
};

/// The slot the tag takes, or -1 with the error noted.
int TakeTagSlot(TagCheck& check, bool nonBindable) {
  CodegenState& cg = gState.codegen;
  if (cg.bindableTags + cg.nonBindableTags >= cg.msgTagCapacity) {
    check.Fail(87);
    return -1;
  }
  if (cg.microInterface) {
    check.Fail(239);
    return -1;
  }
  if (nonBindable)
    return cg.msgTagCapacity - 1 - cg.nonBindableTags;
  // The limit is the number of bindable tags a mode holds, so that the address table, which
  // needs one entry per bindable tag besides one for the outputs, still counts them in a byte.
  if (cg.bindableTags >= cg.bindableTagLimit) {
    check.Fail(87);
    return -1;
  }
  return cg.bindableTags;
}

/// The timer's start: the assignment name = value; null when the value cannot be one.
TreeNode* TimerStart(const DeclaratorNode* declarator, TreeNode* value) {
  // A braced value holds one plain item, as for any scalar.
  if (value && value->kind == NK_LIST) {
    auto* list = static_cast<ListNode*>(value);
    if (list->count != 1 || !list->head || !IsExprKind(list->head->kind)) {
      ReportError(224, &value->position);
      FreeTree(&value);
      return nullptr;
    }
    value = TakeListItems(value);
  }
  if (!value || !IsExprKind(value->kind)) {
    FreeTree(&value);
    return nullptr;
  }
  // A use the compiler makes itself does not count as a reference.
  SymbolEntry* timer = FindSymbolOfClass(declarator->nameId, SYM_TIMER);
  uint16_t referenced = timer ? timer->classWord & SYM_REFERENCED : 0;
  TreeNode* target = MakeIdentifierExpr(&declarator->position, declarator->nameId, true);
  if (timer)
    timer->classWord = static_cast<uint16_t>((timer->classWord & ~SYM_REFERENCED) | referenced);
  return MakeExprStatement(MakeAssignment(OP_ASSIGN, target, value));
}

} // namespace

void DeclareMessageTag(SymbolEntry* tag, const DeclaratorNode* declarator, TypeNode* type,
                       uint16_t storage) {
  if (!tag || !declarator)
    return;
  CodegenState& cg = gState.codegen;
  TagCheck check;
  if (storage != STORAGE_FILE_DEFAULT)
    check.Fail(142);
  // A tag without bind information gets an empty one of its own, leaving the type as it was.
  TypeNode* bindInfo = type && type->kind == NK_MSG_TAG_TYPE
                           ? static_cast<MsgTagTypeNode*>(type)->bindInfo
                           : nullptr;
  if (!bindInfo)
    bindInfo = MakeEmptyBindInfo();
  else
    AddTypeRef(bindInfo);
  tag->type = bindInfo;

  bool nonBindable = false;
  if (!check.error) {
    const auto* b = static_cast<const BindInfoNode*>(bindInfo);
    if (b->connFlags & BIND_OFFLINE)
      check.Fail(84);
    else if (b->connFlags & BIND_EXPAND_ARRAY_INFO)
      check.Fail(5);
    else if ((b->connFlags & (BIND_SERVICE_GIVEN | BIND_AUTH_GIVEN)) || (b->prioFlags & PRIO_GIVEN))
      check.Fail(85);
    else
      nonBindable =
          (b->connFlags & (BIND_CHOICE_GIVEN | BIND_NONBIND)) == (BIND_CHOICE_GIVEN | BIND_NONBIND);
  }

  int slot = TakeTagSlot(check, nonBindable);
  if (slot >= 0 && slot < kMaxMsgTags) {
    uint16_t number = nonBindable ? cg.nonBindableTags++ : cg.bindableTags++;
    cg.msgTagTable[slot] = tag;
    tag->data.numbered.number = number & kNumberMask;
    tag->data.numbered.index = number;
    if (nonBindable)
      tag->data.numbered.flags |= kTagNonBindable;
  }
  if (check.error)
    ReportMessage(MSG_ERROR3, check.error, &declarator->position);
  else
    CheckNameLength(tag, &declarator->position);
}

void DeclareTimer(SymbolEntry* timer, DeclaratorNode* declarator, TypeNode* type,
                  uint16_t storage) {
  if (!timer || !declarator)
    return;
  if (storage != STORAGE_FILE_DEFAULT)
    ReportError(142, &declarator->position);
  if (type && type->kind == NK_TIMER_TYPE) {
    auto* t = static_cast<TimerTypeNode*>(type);
    timer->timerCode = t->timerKind + (t->repeating ? 2u : 0u);
  }
  CodegenState& cg = gState.codegen;
  TreeNode* value = declarator->initialiser;
  declarator->initialiser = nullptr;
  if (cg.timerCount >= kMaxTimers) {
    ReportError(97, &declarator->position);
    FreeTree(&value);
    return;
  }
  uint8_t number = cg.timerCount++;
  timer->data.numbered.number = number;
  timer->data.numbered.index = number;
  // The timer starts with its value when the application initialises.
  if (value)
    AddInitStatement(TimerStart(declarator, value), false);
}

const BindInfoNode* TagBindInfo(const SymbolEntry* tag) {
  if (!tag || SymbolClassOf(tag) != SYM_MSG_TAG || !tag->type || tag->type->kind != NK_BIND_INFO)
    return nullptr;
  return static_cast<const BindInfoNode*>(tag->type);
}

bool IsNonBindableTag(const SymbolEntry* tag) {
  return tag && (tag->data.numbered.flags & kTagNonBindable);
}

uint16_t TagNumber(const SymbolEntry* tag) {
  return tag ? tag->data.numbered.index : 0;
}

uint16_t TimerNumber(const SymbolEntry* timer) {
  return timer ? timer->data.numbered.index : 0;
}
