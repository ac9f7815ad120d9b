// When clauses and their events: operands checked, the usage records of the node's tables, and
// each event turned into a call of the firmware routine that tests it.
#include "modcomp/sema/events.h"

#include "modcomp/sema/expressions.h"
#include "modcomp/sema/io_objects.h"
#include "modcomp/sema/message_tags.h"
#include "modcomp/sema/network_variables.h"
#include "modcomp/sema/typing.h"
#include "modcomp/state.h"

namespace {

/// The test routines by event kind from 100: the plain form, and the form with an operand
/// (message code, timer) or on an NV array or range. Keep the kinds in order.
struct EventRoutines {
  // Null only in the row of reset, an event ConvertEvent hands back before it looks for a routine.
  const char* plain;
  const char* other;
};
// Indexed by the kind less NK_EVENT_FIRST, so a row's place is its meaning: kind 105 reads row 5,
// the message arrival pair.
constexpr EventRoutines kRoutines[] = {
    {"_flush_completes", nullptr},                          // 100
    {"_io_changes", nullptr},                               // 101
    {"_io_changes_by", nullptr},                            // 102
    {"_io_changes_to", nullptr},                            // 103
    {"_io_update_occurs", nullptr},                         // 104
    {"_msg_arrives", "_msg_code_arrives"},                  // 105
    {"_msg_completes", nullptr},                            // 106
    {"_msg_fails", nullptr},                                // 107
    {"_msg_succeeds", nullptr},                             // 108
    {"_nv_update_completes", "_nv_array_update_completes"}, // 109
    {"_nv_update_fails", "_nv_array_update_fails"},         // 110
    {"_nv_update_occurs", "_nv_array_update_occurs"},       // 111
    {"_nv_update_succeeds", "_nv_array_update_succeeds"},   // 112
    {"_offline", nullptr},                                  // 113
    {"_online", nullptr},                                   // 114
    {"_wink", nullptr},                                     // 115
    {nullptr, nullptr},                                     // 116 reset stays an event
    {"_resp_arrives", nullptr},                             // 117
    {"_timer_expires_any", "_timer_expires"},               // 118
};
// Catches a row added or dropped, but not two rows exchanged: the order has to be kept by hand.
static_assert(sizeof kRoutines / sizeof kRoutines[0] == NK_EVENT_LAST - NK_EVENT_FIRST + 1);

constexpr uint16_t kAnyTag = 15; // the argument of a message event that names no tag
// The first code refused: MakeMsgEvent accepts 0 to 127 and gives error 68 from 128 on.
constexpr uint16_t kMaxMsgCode = 128;
// MakeIoEvent hands out slot numbers while the count is below this, so the highest slot is 14.
constexpr uint16_t kMaxIoChangeSlots = 15;

// An NV event starts with both indices at kNoEventNv and keeps them when it names no variable or
// its name cannot be resolved; MakeNvEvent overwrites them otherwise.
EventNode* NewEvent(uint32_t kind, const SourcePosition* position) {
  auto* event = static_cast<EventNode*>(NewExprNode(kind, sizeof(EventNode)));
  SetPosition(event, position);
  if (kind >= NK_EVENT_NV_COMPLETES && kind <= NK_EVENT_NV_SUCCEEDS)
    event->nv.firstNv = event->nv.lastNv = kNoEventNv;
  return event;
}

// The NV_EVENT bit of an NV update event, found by its distance from the first such kind: 110 is
// at index 1 and gives NV_EVENT_FAILS. Kinds outside 109 to 112 give 0, which leaves a record
// unchanged when it is ORed in.
uint8_t NvEventBits(uint32_t kind) {
  constexpr uint8_t kBits[] = {NV_EVENT_COMPLETES, NV_EVENT_FAILS, NV_EVENT_OCCURS,
                               NV_EVENT_SUCCEEDS}; // kinds 109 to 112
  bool nv = kind >= NK_EVENT_NV_COMPLETES && kind <= NK_EVENT_NV_SUCCEEDS;
  return nv ? kBits[kind - NK_EVENT_NV_COMPLETES] : 0;
}

/// The bits of msg_completes, msg_fails and msg_succeeds; 0 for the other message events.
uint8_t MsgEventBits(uint32_t kind) {
  constexpr uint8_t kBits[] = {MSG_EVENT_COMPLETES, MSG_EVENT_FAILS,
                               MSG_EVENT_SUCCEEDS}; // kinds 106 to 108
  bool tagged = kind >= NK_EVENT_MSG_COMPLETES && kind <= NK_EVENT_MSG_SUCCEEDS;
  return tagged ? kBits[kind - NK_EVENT_MSG_COMPLETES] : 0;
}

/// The entry the name stands for among the ordinary identifiers (classes 4-10), when it is of
/// the class.
SymbolEntry* VisibleAs(uint16_t nameId, uint16_t symbolClass) {
  // The chain runs from the newest entry to older ones and the first ordinary identifier decides.
  // A local variable declared over a timer's name therefore yields null for SYM_TIMER, even though
  // the timer is further down the chain.
  NameEntry* name = nameId == kNoName ? nullptr : NameAt(nameId);
  for (SymbolEntry* e = name ? name->newest : nullptr; e; e = e->older) {
    uint16_t c = SymbolClassOf(e);
    if (c >= SYM_IO_OBJECT && c <= SYM_ENUM_CONSTANT)
      return c == symbolClass ? e : nullptr;
  }
  return nullptr;
}

// Marks the entry as used and passes null through, so that it can be wrapped directly around a
// lookup that may fail.
SymbolEntry* Referenced(SymbolEntry* symbol) {
  if (symbol)
    symbol->classWord |= SYM_REFERENCED;
  return symbol;
}

// Records that the program receives messages itself. MakeMsgEvent calls this for msg_arrives and
// resp_arrives before it looks at the operand, so the record stands even when the operand is in
// error.
void NoteMessageArrival() {
  CodegenState& cg = gState.codegen;
  cg.messagesReceived = 1;
  cg.nodeFlags |= NODE_DIRECT_MSG_RECEIVE;
}

// ---- what the events read of a network variable

uint16_t NvFirstIndex(const SymbolEntry* nv) {
  return nv->data.nv.firstIndex;
}

// An entry without a type counts as no array.
bool NvIsArray(const SymbolEntry* nv) {
  return nv->type && nv->type->kind == NK_ARRAY_TYPE;
}

bool NvIsOutput(const SymbolEntry* nv) {
  const NvSpecNode* spec = NvSpecOf(nv);
  return spec && (spec->directionFlags & NV_OUTPUT);
}

// ---- conversion

TreeNode* Constant(const SourcePosition* position, uint16_t value) {
  return MakeIntConstant(position, CS_SMALLEST, value);
}

/// The argument chain of the event and its routine; `replace` when the call takes the event's
/// place.
TreeNode* EventArguments(EventNode* e, const char** routine, bool* replace, bool* arrayEvent) {
  // The arguments are built from what the Make functions stored in the event. After a reported
  // operand error the stored fields still give a usable chain, so conversion can go on without a
  // second message.
  const SourcePosition* at = &e->position;
  const EventRoutines& r = kRoutines[e->kind - NK_EVENT_FIRST];
  *routine = r.plain;
  switch (e->kind) {
  case NK_EVENT_IO_CHANGES:
  case NK_EVENT_IO_CHANGES_BY:
  case NK_EVENT_IO_CHANGES_TO:
  case NK_EVENT_IO_UPDATE: {
    IoObjectDeclNode* object = e->io.object;
    // MakeIoEvent leaves the object null after errors 70, 71, 28 and 74.
    if (!object)
      return nullptr;
    TreeNode* chain = nullptr;
    // `link` is the place the next argument goes to. For io_changes_to the chain becomes the
    // change slot, the input call on the object and the compared value; io_update_occurs passes
    // the input call alone.
    TreeNode** link = &chain;
    if (e->kind != NK_EVENT_IO_UPDATE) {
      *link = Constant(at, object->ioChangeSlot);
      link = &(*link)->next;
    }
    *link = MakeIoCall(IO_OP_IN, at, MakeIdentifierExpr(at, object->nameId, true));
    // When no input call could be made the link stays where it is, so that a following argument
    // fills the gap instead of being hung on a null node.
    if (*link)
      link = &(*link)->next;
    // The call gets a copy because the event goes on owning io.compared. A compared value that is
    // no integer constant makes the call take the event's place.
    if (e->kind == NK_EVENT_IO_CHANGES_BY || e->kind == NK_EVENT_IO_CHANGES_TO) {
      *link = CopyExprTree(e->io.compared);
      *replace = !IsIntConstant(e->io.compared);
    }
    return chain;
  }
  case NK_EVENT_MSG_ARRIVES:
    if (!(e->simple.word & EVENT_OPERAND))
      return nullptr;
    *routine = r.other;
    // The code comes back out of the word as MakeMsgEvent packed it. After a refused code only the
    // operand flag was set there, so the number reads as 0.
    return Constant(at, (e->simple.word >> EVENT_NUMBER_SHIFT) & EVENT_NUMBER_MASK);
  case NK_EVENT_MSG_COMPLETES:
  case NK_EVENT_MSG_FAILS:
  case NK_EVENT_MSG_SUCCEEDS:
  case NK_EVENT_RESP_ARRIVES: {
    if (!(e->simple.word & EVENT_OPERAND))
      return Constant(at, kAnyTag);
    const SymbolEntry* tag = e->simple.tag;
    // No tag is stored when the operand was undeclared or no message tag; the number then reads as
    // 0.
    if (!tag)
      return Constant(at, (e->simple.word >> EVENT_NUMBER_SHIFT) & EVENT_NUMBER_MASK);
    // A non-bindable tag's number follows the bindable tags, whose count the link settles.
    if (IsNonBindableTag(tag))
      return MakeInlineInstruction(OP_PUSH_NONBIND_TAG, at, TagNumber(tag), VC_S8);
    return Constant(at, TagNumber(tag));
  }
  case NK_EVENT_NV_COMPLETES:
  case NK_EVENT_NV_FAILS:
  case NK_EVENT_NV_OCCURS:
  case NK_EVENT_NV_SUCCEEDS: {
    // Both indices are inclusive. A range whose ends are the same single variable has first equal
    // to last and is tested like one variable, by the plain routine.
    uint16_t first = e->nv.firstNv, last = e->nv.lastNv;
    if (e->nv.isArray || (e->nv.named && first < last)) {
      *routine = r.other;
      *replace = *arrayEvent = true;
      // The first argument is the distance between the indices, not the number of elements:
      // variables 4 to 7 pass 3 and then 4, and a whole array of one element passes 0.
      TreeNode* count = Constant(at, static_cast<uint16_t>(last - first));
      count->next = Constant(at, first);
      return count;
    }
    // Also reached when the name was not found or its variable has no index, since MakeNvEvent
    // leaves `named` unset there.
    if (!e->nv.named)
      return MakeInlineInstruction(OP_PUSH_ALL_NVS, at, 0, VC_U8);
    return Constant(at, first);
  }
  case NK_EVENT_TIMER_EXPIRES:
    // Without an operand the plain routine tests for any timer and takes no argument.
    if (!(e->simple.word & EVENT_OPERAND))
      return nullptr;
    *routine = r.other;
    return Constant(at, (e->simple.word >> EVENT_NUMBER_SHIFT) & EVENT_NUMBER_MASK);
  default:
    return nullptr;
  }
}

/// The name id of the event's routine (kNoName for none), for the test and for the call. The
/// routines are names of the system header, which every compile reads first: an id found is
/// kept for the compile's later events of the form; one not found is looked up again.
uint16_t RoutineNameId(uint32_t kind, const char* routine) {
  if (!routine)
    return kNoName;
  // Comparing the pointers is enough, because EventArguments takes the routine from this same
  // table row.
  bool other = routine == kRoutines[kind - NK_EVENT_FIRST].other;
  uint16_t& known = gState.expr.eventRoutines[kind - NK_EVENT_FIRST][other];
  // Ids are kept plus one so that 0 can mean "not found yet": id 41 is stored as 42.
  if (known)
    return static_cast<uint16_t>(known - 1);
  uint16_t id = FindName(routine);
  if (id != kNoName)
    known = static_cast<uint16_t>(id + 1);
  return id;
}

} // namespace

TreeNode* ConvertEvent(TreeNode* node) {
  // Ordinary expressions pass unchanged, and so does a call that has already taken an event's
  // place, its kind being outside the event range.
  if (!node || node->kind < NK_EVENT_FIRST || node->kind > NK_EVENT_LAST ||
      node->kind == NK_EVENT_RESET)
    return node;
  auto* e = static_cast<EventNode*>(node);
  const char* routine = nullptr;
  bool replace = false, arrayEvent = false;
  TreeNode* arguments = EventArguments(e, &routine, &replace, &arrayEvent);
  uint16_t routineId = RoutineNameId(e->kind, routine);
  // The routine must be declared as a function before a call is built. On failure the arguments
  // are still separate from the event, so each tree is freed on its own.
  if (!FindSymbolOfClass(routineId, SYM_FUNCTION)) {
    ReportTrap(127);
    FreeTree(&arguments);
    FreeTree(&node);
    return nullptr;
  }
  TreeNode* call = MakeCallOfName(&e->position, routineId, arguments);
  // MakeCallOfName has taken over the arguments by now, whatever it returns, so only its result
  // and the event remain to be freed.
  if (!call || call->kind != NK_CALL) {
    ReportTrap(134);
    FreeTree(&call);
    FreeTree(&node);
    return nullptr;
  }
  auto* c = static_cast<CallNode*>(call);
  // Here the call itself stands in the tree and the event node is freed. CALL_ARRAY_EVENT is what
  // lets MakeWhenClause still recognise an NV array or range afterwards.
  if (replace) {
    if (arrayEvent)
      c->flags |= CALL_ARRAY_EVENT;
    return ReplaceNode(call, node, kReplaceFreeOld);
  }
  // The event keeps its kind, position and flags and takes over the call.
  ReleaseTypeRef(e->type);
  // The type reference moves from the call to the event. The call's pointer is cleared so that
  // freeing the call does not release a reference the event now holds.
  e->type = c->type;
  c->type = nullptr;
  // Only the value class bits are exchanged; flags such as ATTR_NODE_EVENT, which CheckEventUse
  // looks for, survive.
  e->attribute = static_cast<uint16_t>((e->attribute & ~ATTR_CLASS_MASK) | ValueClassOf(c));
  e->left = c->left;
  e->right = c->right;
  // The callee and the arguments belong to the event now; left in place they would be freed along
  // with the empty call.
  c->left = c->right = nullptr;
  FreeTree(&call);
  return e;
}

// Expects the event already converted, since the array flag exists only on the call ConvertEvent
// makes. A null event, left by an earlier error, still gives a clause.
WhenNode* MakeWhenClause(uint32_t kind, uint32_t preempt, const SourcePosition* position,
                         TreeNode* event) {
  WhenNode* clause = NewNodeT<WhenNode>(kind);
  SetPosition(clause, position);
  clause->event = event;
  clause->codeAddress = kOffsetNotKnown;
  // A kind below the event range is an ordinary expression, so an event within it is part of
  // something larger. An event that is the whole condition has an event kind and is not checked.
  if (event && event->kind < NK_EVENT_FIRST)
    CheckEventUse(event);
  bool arrayEvent = event && event->kind == NK_CALL &&
                    (static_cast<const CallNode*>(event)->flags & CALL_ARRAY_EVENT);
  // An array event overrides the preempt value the caller passed.
  clause->clauseFlag = arrayEvent ? 1 : preempt;
  return clause;
}

TreeNode* MakeSimpleEvent(uint32_t kind, const SourcePosition* position) {
  EventNode* e = NewEvent(kind, position);
  // Offline, online and wink may only be a whole when condition. The mark has to be set before
  // conversion, which keeps it, so that CheckEventUse can find it inside an expression later.
  if (kind >= NK_EVENT_OFFLINE && kind <= NK_EVENT_WINK)
    e->attribute |= ATTR_NODE_EVENT;
  return ConvertEvent(e);
}

TreeNode* MakeMsgEvent(uint32_t kind, const SourcePosition* position, TreeNode* operand) {
  EventNode* e = NewEvent(kind, position);
  bool arrival = kind == NK_EVENT_MSG_ARRIVES || kind == NK_EVENT_RESP_ARRIVES;
  if (arrival)
    NoteMessageArrival();
  if (!operand) {
    // Without a tag the event covers every message, so its bit goes into the node-wide record
    // instead of a tag's flags. Arrival events contribute 0.
    gState.codegen.untaggedMsgEvents |= MsgEventBits(kind);
    return ConvertEvent(e);
  }
  // Set before the operand is checked, so that a faulty operand still selects the form with an
  // operand and not the test for any message.
  e->simple.word = EVENT_OPERAND;
  if (kind == NK_EVENT_MSG_ARRIVES) {
    if (RequireConstant(operand)) {
      uint16_t code = ConstantValueOf(operand);
      if (code >= kMaxMsgCode)
        ReportError(68, &operand->position);
      else
        e->simple.word |= static_cast<uint16_t>(code << EVENT_NUMBER_SHIFT);
    }
  } else {
    // Only a bare identifier can name a tag; for other operands `tag` is null and error 69
    // follows.
    SymbolEntry* tag =
        operand->kind == NK_IDENTIFIER ? static_cast<IdentifierNode*>(operand)->symbol : nullptr;
    bool undeclared = operand->kind == NK_IDENTIFIER && !tag; // its own error was given
    if (!tag || SymbolClassOf(tag) != SYM_MSG_TAG) {
      if (!undeclared)
        ReportError(69, &operand->position);
    } else {
      // Flags are ORed in, so several when clauses on one tag add up.
      tag->data.numbered.flags |= MsgEventBits(kind);
      e->simple.tag = tag;
      uint16_t number = TagNumber(tag);
      if (IsNonBindableTag(tag))
        number = static_cast<uint16_t>(number + EVENT_NONBIND_TAG);
      // With the tag itself stored, EventArguments asks the tag for its number; this packed copy
      // marks a non-bindable tag by the added EVENT_NONBIND_TAG.
      e->simple.word |= static_cast<uint16_t>((number & EVENT_NUMBER_MASK) << EVENT_NUMBER_SHIFT);
    }
  }
  // The event keeps the symbol and the packed number, not the operand node, so the operand can go.
  FreeTree(&operand);
  return ConvertEvent(e);
}

// First settles the inclusive index span the event covers, then the errors, then the usage bits,
// and last what EventArguments will read. The index expression is freed on every path.
TreeNode* MakeNvEvent(uint32_t kind, const SourcePosition* position, uint16_t first,
                      TreeNode* index, uint16_t second) {
  EventNode* e = NewEvent(kind, position);
  CodegenState& cg = gState.codegen;
  uint8_t bits = NvEventBits(kind);
  if (kind == NK_EVENT_NV_COMPLETES || kind == NK_EVENT_NV_SUCCEEDS)
    cg.nvCompletionEventsUsed = true;
  // An event on any variable is recorded once for the node, not in each variable's entry.
  if (first == kNoName) {
    cg.anyNvUpdateEvents |= bits;
    FreeTree(&index);
    return ConvertEvent(e);
  }
  bool range = second != kNoName;
  SymbolEntry* a = Referenced(VisibleAs(first, SYM_NV));
  SymbolEntry* b = range ? Referenced(VisibleAs(second, SYM_NV)) : nullptr;
  int error = 0;
  uint32_t firstIndex = 0, lastIndex = 0;
  bool isArray = false;
  if (!a || (range && !b)) {
    error = 77;
  } else if (NvFirstIndex(a) == kNoNvIndex || (range && NvFirstIndex(b) == kNoNvIndex)) {
    // A network variable whose declaration failed has no index; its error was given.
    FreeTree(&index);
    // The event stays unnamed and so converts to the form for any variable; no usage bits are
    // recorded.
    return ConvertEvent(e);
  } else if (range) {
    // A range runs to the last element of its second name: a variable at index 3 and a
    // four-element array at index 6 give 3 to 9.
    firstIndex = NvFirstIndex(a);
    lastIndex = NvFirstIndex(b) + NvElementCount(b) - 1u;
    if (kind == NK_EVENT_NV_OCCURS)
      for (uint32_t i = firstIndex; !error && i <= lastIndex && i < kMaxNvIndex; ++i)
        if (const SymbolEntry* nv = cg.nvTable[i]; nv && NvIsOutput(nv))
          error = 76;
  } else {
    firstIndex = NvFirstIndex(a);
    // The index must be a constant below the element count, because the element is resolved here:
    // index 2 of an array at 5 is variable 7. Without an index an array name stands for the whole
    // array.
    if (index) {
      if (!NvIsArray(a) || !IsIntConstant(index) || ConstantValueOf(index) >= NvElementCount(a))
        error = 86;
      else
        firstIndex += ConstantValueOf(index);
    } else {
      isArray = NvIsArray(a);
    }
  }
  // A range has had its variables checked one by one above, so only the single variable or array
  // is left.
  if (!error && !range && kind == NK_EVENT_NV_OCCURS && NvIsOutput(a))
    error = 76;
  if (!error) {
    if (!range) {
      lastIndex = firstIndex;
      if (isArray) {
        // Events on a whole array have their own, shifted set of bits, which keeps them apart from
        // events on single elements in the same table entry.
        bits = static_cast<uint8_t>(bits << kArrayEventShift);
        lastIndex = firstIndex + NvElementCount(a) - 1u;
      }
    }
    // Each variable in the span collects the bits of all its events. The second bound keeps the
    // loop inside the table.
    for (uint32_t i = firstIndex; i <= lastIndex && i < kMaxNvIndex; ++i)
      cg.nvUpdateEvents[i] |= bits;
  }
  if (error)
    ReportError(error, position);
  // After error 76 or 86 the variable is known, so the event is narrowed to its first index and
  // converts as a plain single variable event.
  if (a && error != 77) {
    e->nv.named = true;
    e->nv.firstNv = static_cast<uint16_t>(firstIndex);
    e->nv.lastNv = static_cast<uint16_t>(error ? firstIndex : lastIndex);
    e->nv.isArray = isArray && !error;
  }
  FreeTree(&index);
  return ConvertEvent(e);
}

TreeNode* MakeTimerEvent(const SourcePosition* position, uint16_t timerNameId) {
  EventNode* e = NewEvent(NK_EVENT_TIMER_EXPIRES, position);
  if (timerNameId != kNoName) {
    // As with messages, the operand flag comes first: after error 78 the event converts as one on
    // timer number 0, not on any timer.
    e->simple.word = EVENT_OPERAND;
    if (const SymbolEntry* timer = Referenced(VisibleAs(timerNameId, SYM_TIMER)))
      e->simple.word |= static_cast<uint16_t>(TimerNumber(timer) << EVENT_NUMBER_SHIFT);
    else
      ReportError(78, position);
  }
  return ConvertEvent(e);
}

TreeNode* MakeIoEvent(uint32_t kind, const SourcePosition* position, uint16_t objectNameId) {
  EventNode* e = NewEvent(kind, position);
  SymbolEntry* symbol = Referenced(VisibleAs(objectNameId, SYM_IO_OBJECT));
  auto* object = symbol && symbol->node && symbol->node->kind == NK_IO_OBJECT
                     ? static_cast<IoObjectDeclNode*>(symbol->node)
                     : nullptr;
  int error = 0;
  // Without an object the words are 0, but error 70 is chosen before they are tested.
  uint16_t words = object ? IoModelWordsOf(object->model).a : 0;
  bool update = kind == NK_EVENT_IO_UPDATE;
  if (!object)
    error = 70;
  else if (!(object->direction & IO_DIR_INPUT))
    error = 71;
  else if (!update && !(words & IO_A_CHANGES_EVENT))
    error = 28;
  else if (update && !(words & IO_A_UPDATE_EVENT))
    error = 74;
  if (error) {
    ReportError(error, position);
  } else {
    e->io.object = object;
    CodegenState& cg = gState.codegen;
    // The slot belongs to the object, not to the event, so a second io_changes on the same object
    // reuses it and takes no further number.
    uint16_t& slot = object->ioChangeSlot;
    if (slot == kNoIoChangeSlot) {
      if (update) {
        // io_update_occurs needs no numbered slot; the special value also records which of the two
        // event forms the object is used with.
        slot = kIoUpdateSlot;
      } else if (cg.ioChangesCount >= kMaxIoChangeSlots) {
        // The count goes on past the limit, stopping at 255, while the object keeps no slot. With
        // 15 slots given out, the next object gets the error and raises the count to 16.
        ReportError(75, position);
        if (cg.ioChangesCount < UINT8_MAX)
          ++cg.ioChangesCount;
      } else {
        slot = cg.ioChangesCount++;
      }
    } else if (update != (slot == kIoUpdateSlot)) {
      // One object cannot serve both io_changes and io_update_occurs; the slot given by the first
      // event decides.
      ReportMessageArgs(MSG_ERROR, 308, position, NameText(object->nameId));
    }
  }
  // MakeIoChangesCompare depends on getting io_changes unconverted: it refuses an event whose call
  // has been filled in.
  return update ? ConvertEvent(e) : e;
}

TreeNode* MakeIoChangesCompare(TreeNode* event, uint32_t kind, TreeNode* value) {
  auto* e = event && event->kind == NK_EVENT_IO_CHANGES ? static_cast<EventNode*>(event) : nullptr;
  if (e && (!e->io.object || !value)) {
    // An object or value an earlier error left out: that error was reported.
    FreeTree(&value);
    return event;
  }
  // What is left is misuse by the caller: another kind of node, an event that is already
  // converted, or a second comparison.
  if (!e || e->left || e->io.compared || !value) {
    ReportTrap(102);
    FreeTree(&value);
    return event;
  }
  // The kind has to change before the conversion, since it selects both the routine and the
  // argument list.
  e->kind = kind;
  e->io.compared = value;
  // A model without the wanted comparison gets error 72 or 73, but the event is converted all the
  // same.
  uint16_t words = IoModelWordsOf(e->io.object->model).a;
  if (kind == NK_EVENT_IO_CHANGES_BY && !(words & IO_A_CHANGES_BY))
    ReportError(72, &e->position);
  else if (kind == NK_EVENT_IO_CHANGES_TO && !(words & IO_A_CHANGES_TO))
    ReportError(73, &e->position);
  return ConvertEvent(e);
}

const char* EventRoutineName(uint32_t kind, bool other) {
  if (kind < NK_EVENT_FIRST || kind > NK_EVENT_LAST)
    return nullptr;
  const EventRoutines& r = kRoutines[kind - NK_EVENT_FIRST];
  return other ? r.other : r.plain;
}

void CheckEventUse(TreeNode* x) {
  if (!x || !IsExprKind(x->kind))
    return;
  // Tested before descending, so a marked event is reported once at its own position and its inner
  // call is not searched.
  if (HasAttribute(x, ATTR_NODE_EVENT)) {
    ReportError(240, &x->position);
    return;
  }
  switch (x->kind) {
  case NK_CONDITIONAL:
    CheckEventUse(static_cast<ConditionalNode*>(x)->thenValue);
    CheckEventUse(static_cast<ConditionalNode*>(x)->elseValue);
    break;
  case NK_BINARY:
  case NK_ASSIGN_DISCARDED:
  case NK_ASSIGN:
  case NK_STRUCT_ASSIGN:
  case NK_STRUCT_ASSIGN_DISCARDED:
  case NK_COMMA:
    CheckEventUse(static_cast<TwoOperandNode*>(x)->left);
    CheckEventUse(static_cast<TwoOperandNode*>(x)->right);
    break;
  case NK_UNARY:
    CheckEventUse(static_cast<UnaryNode*>(x)->operand);
    break;
  case NK_MEMBER:
    CheckEventUse(static_cast<MemberNode*>(x)->left);
    break;
  default:
    break;
  }
}
