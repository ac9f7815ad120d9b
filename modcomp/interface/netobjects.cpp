// The network-object tables after the parse: the when-task records, the event pass over the
// NVs, message tags and when-clause events, the address-table size, and the CP list with the
// checks of the properties that several NVs share.
#include <string.h>

#include <algorithm>
#include <array>
#include <memory>

#include <string>
#include <vector>

#include "modcomp/interface/netobjects.h"
#include "modcomp/interface/selfdoc.h"
#include "modcomp/name_pool.h"
#include "modcomp/sema/attributes.h"
#include "modcomp/sema/fblocks.h"
#include "modcomp/sema/message_tags.h"
#include "modcomp/sema/network_variables.h"
#include "modcomp/sema/properties.h"
#include "modcomp/sema/property_lists.h"
#include "modcomp/sema/types.h"
#include "modcomp/session.h"
#include "modcomp/stages.h"
#include "modcomp/state.h"

namespace {

// Bounds the codes array of EventAnalysis; MarkItems leaves a code of 128 or more out of the
// duplicate test.
constexpr uint16_t kMaxMsgCode = 128; // message codes a msg_arrives event can name

// A range test, so it holds only while the special event kinds are numbered without a gap from
// NK_EVENT_OFFLINE to NK_EVENT_RESET. GenerateWhenTask uses a true result to index the special
// event slots through SpecialCodeOf, so the two functions must accept the same kinds.
bool IsSpecialEvent(uint32_t kind) {
  return kind >= NK_EVENT_OFFLINE && kind <= NK_EVENT_RESET;
}

uint8_t SpecialCodeOf(uint32_t kind) {
  switch (kind) {
  case NK_EVENT_WINK:
    return SPECIAL_WINK;
  case NK_EVENT_RESET:
    return SPECIAL_RESET;
  case NK_EVENT_OFFLINE:
    return SPECIAL_OFFLINE;
  case NK_EVENT_ONLINE:
    return SPECIAL_ONLINE;
  default:
    return SPECIAL_NONE;
  }
}

// Appends in constant time through the tail pointer. The clause's old next link is cut first, so a
// caller that walks the chain the clause came from must save that link beforehand, as
// GenerateWhenTask does.
void AppendClause(WhenTaskList* list, WhenNode* clause) {
  clause->next = nullptr;
  if (list->tail)
    list->tail->next = clause;
  else
    list->head = clause;
  list->tail = clause;
  ++list->count;
}

// A file number of 255 counts as no position, so the message is then reported with a null
// position, just as for a symbol without an NV spec.
const SourcePosition* NvPosition(const SymbolEntry* nv) {
  const NvSpecNode* spec = NvSpecOf(nv);
  return spec && spec->position.file != 255 ? &spec->position : nullptr;
}

// Gives an empty string instead of null, because the result goes straight into message arguments
// and into the std::string built by PairText.
const char* NameOfSymbol(const SymbolEntry* symbol) {
  const char* text = symbol ? NameText(symbol->nameId) : nullptr;
  return text ? text : "";
}

// ---- part 1: network variables

bool ArrayHasMember(const SymbolEntry* nv) {
  // The member table is indexed by NV index, one entry per array element. An array at index 10
  // with 3 elements is looked up at 10, 11 and 12, and the loop also stops at kMaxNvIndex.
  const FbMembership* members = gState.codegen.fbMembers;
  uint16_t first = nv->data.nv.firstIndex, count = NvElementCount(nv);
  for (uint16_t e = 0; e < count && first + e < kMaxNvIndex; ++e)
    if (members[first + e].memberNumber)
      return true;
  return false;
}

// Walks NV indexes, not symbols, so an array comes up once per element while all its elements
// share one spec. Clearing the mark in that spec therefore settles the whole array at once. The
// device-wide changeableTypeNv can only be decided afterwards, when every mark has its final
// value.
void CheckChangeableTypes() {
  CodegenState& cg = gState.codegen;
  for (uint16_t i = 0; i < cg.nvCount; ++i) {
    SymbolEntry* nv = cg.nvTable[i];
    NvSpecNode* spec = NvSpecOf(nv);
    if (!spec || !spec->changeableType || spec->cpSpec)
      continue;
    uint16_t element = static_cast<uint16_t>(i - nv->data.nv.firstIndex);
    const FbMembership& m = cg.fbMembers[i];
    if (!m.memberNumber) {
      // An element outside every block is only a warning when a sibling element is a member; the
      // mark then stays, since the array as a whole still needs it.
      if (ArrayHasMember(nv)) {
        ReportMessageArgs(MSG_WARNING, 519, NvPosition(nv), NameOfSymbol(nv), element);
      } else {
        // With the mark gone, the later elements of the same array fail the test at the top of the
        // loop, so warning 488 appears once per NV and not once per element.
        spec->changeableType = 0;
        ReportMessageArgs(MSG_WARNING, 488, NvPosition(nv), NameOfSymbol(nv));
        continue;
      }
    } else if (!spec->cpType254) {
      ReportMessageArgs(MSG_ERROR, 489, NvPosition(nv), NameOfSymbol(nv));
    }
    // The bind info belongs to the whole array, so it is looked at for element 0 only; otherwise
    // each element would repeat warning 490. Either of the two connection flags is enough to avoid
    // it.
    if (!InInterfaceMode() && element == 0 && nv->type && nv->type->kind == NK_ARRAY_TYPE) {
      const auto* bind = static_cast<const BindInfoNode*>(spec->bindInfo);
      if (!bind || !(bind->connFlags & (BIND_EXPAND_ARRAY_INFO | BIND_ELEMENTS_BOUND)))
        ReportMessageArgs(MSG_WARNING, 490, NvPosition(nv), NameOfSymbol(nv));
    }
  }
  // An NV that lost its mark no longer makes the device one with changeable types.
  bool anyChangeable = false;
  for (uint16_t i = 0; i < cg.nvCount && !anyChangeable; ++i) {
    const NvSpecNode* spec = NvSpecOf(cg.nvTable[i]);
    anyChangeable = spec && spec->changeableType;
  }
  if (!anyChangeable)
    cg.changeableTypeNv = 0;
}

/// Errors 319-322: an NV whose completion is watched through only one of its fails and succeeds
/// events.
void CheckNvCompletionEvents() {
  CodegenState& cg = gState.codegen;
  // A general completes event covers the outcome of every NV, so no single NV can be left half
  // watched and the whole check is skipped.
  if (cg.microInterface || (cg.nodeFlags & NODE_NV_PROCESSING_OFF) || !cg.nvCompletionEventsUsed ||
      (cg.anyNvUpdateEvents & NV_EVENT_COMPLETES))
    return;
  // Each NV keeps its element events in the low bits and its whole-array events in the same bits
  // shifted up by kArrayEventShift. The masks join both places, so an event on the array counts
  // for each of its elements.
  constexpr uint8_t kFails = NV_EVENT_FAILS | NV_EVENT_FAILS << kArrayEventShift;
  constexpr uint8_t kSucceeds = NV_EVENT_SUCCEEDS | NV_EVENT_SUCCEEDS << kArrayEventShift;
  constexpr uint8_t kCompletes = NV_EVENT_COMPLETES | NV_EVENT_COMPLETES << kArrayEventShift;
  for (uint16_t i = 0; i < cg.nvCount; ++i) {
    const SymbolEntry* nv = cg.nvTable[i];
    const NvSpecNode* spec = NvSpecOf(nv);
    if (!spec)
      continue;
    uint32_t direction = spec->directionFlags;
    // Masking both bits and comparing with NV_OUTPUT alone demands that the output bit is set and
    // the polled bit is clear. An input qualifies only if the program polls it by name or polls
    // without an argument.
    bool unpolledOutput = (direction & (NV_OUTPUT | NV_POLLED)) == NV_OUTPUT;
    bool polledInput =
        (direction & NV_INPUT) && (cg.polledByProgram[i] || cg.tables.pollWithoutArgument);
    if ((!unpolledOutput && !polledInput) || (cg.nvUpdateEvents[i] & kCompletes))
      continue;
    // General events are merged with the NV's own. A specific fails event on one NV together with
    // a general succeeds event sets both flags and passes, while the fails event alone leads to
    // error 319, or 320 for an array element.
    uint8_t e = cg.nvUpdateEvents[i] | cg.anyNvUpdateEvents;
    bool fails = e & kFails, succeeds = e & kSucceeds;
    if (fails == succeeds)
      continue;
    bool array = nv->type && nv->type->kind == NK_ARRAY_TYPE;
    if (array)
      ReportMessageArgs(MSG_ERROR, fails ? 320 : 322, NvPosition(nv), NameOfSymbol(nv),
                        i - nv->data.nv.firstIndex);
    else
      ReportMessageArgs(MSG_ERROR, fails ? 319 : 321, NvPosition(nv), NameOfSymbol(nv));
  }
}

// ---- part 2: message tags

void CheckTagCompletionEvents() {
  // Applies the rule of CheckNvCompletionEvents to message tags. A completes event without a tag
  // covers every tag, so it ends the check at once. The flags of untagged events are merged into
  // each tag's own: a tag with only fails passes if an untagged succeeds event exists, and
  // otherwise gets error 323.
  CodegenState& cg = gState.codegen;
  if (cg.untaggedMsgEvents & MSG_EVENT_COMPLETES)
    return;
  auto check = [&](const SymbolEntry* tag) {
    if (!tag)
      return;
    uint8_t bits =
        tag->data.numbered.flags & (MSG_EVENT_FAILS | MSG_EVENT_SUCCEEDS | MSG_EVENT_COMPLETES);
    if (bits & MSG_EVENT_COMPLETES)
      return;
    uint8_t f = bits | cg.untaggedMsgEvents;
    bool fails = f & MSG_EVENT_FAILS, succeeds = f & MSG_EVENT_SUCCEEDS;
    if (fails != succeeds)
      ReportMessageArgs(MSG_ERROR, fails ? 323 : 324, nullptr, NameOfSymbol(tag));
  };
  for (uint16_t slot = 0; slot < cg.bindableTags; ++slot)
    check(cg.msgTagTable[slot]);
  // The tag table is filled from both ends: bindable tags upward from slot 0, non-bindable ones
  // downward from the last slot. With a capacity of 16 and two non-bindable tags, slots 15 and 14
  // are read.
  for (uint16_t n = 0; n < cg.nonBindableTags && n < cg.msgTagCapacity; ++n)
    check(cg.msgTagTable[cg.msgTagCapacity - 1 - n]);
}

// ---- part 3: when-clause events

/// Event classes of the duplicate and overlap analysis.
enum EventClass {
  EC_TIMER = 0,
  EC_MSG_ARRIVES = 1,
  EC_MSG_COMPLETION = 2, // msg_completes and msg_fails
  // Must stay directly after EC_MSG_COMPLETION, as EC_NV_SUCCEEDS must after EC_NV_COMPLETION:
  // AnalyseClause adds 1 to a completes event's class to reach its succeeds class.
  EC_MSG_SUCCEEDS = 3,
  // The three NV classes must stay adjacent, because Analyse recognises an NV event by the range
  // from EC_NV_OCCURS to EC_NV_SUCCEEDS.
  EC_NV_OCCURS = 4,
  EC_NV_COMPLETION = 5, // nv_update_completes and nv_update_fails
  EC_NV_SUCCEEDS = 6,
  EC_RESP_ARRIVES = 7,
  EC_COUNT = 8,
  EC_NONE = -1
};

/// What a clause's event is, for the analysis.
struct AnalysedEvent {
  int eventClass = EC_NONE;
  uint32_t kind = 0;        // the event keyword's kind (100-118)
  bool specific = false;    // it names a timer, message code, tag or NVs
  bool arrayWide = false;   // it names a whole NV array
  uint16_t number = 0;      // the timer, message code or tag number
  bool nonBindable = false; // the tag's kind
  // An inclusive range of NV indexes, meaningful only for a specific NV event.
  uint16_t firstNv = 0, lastNv = 0;
};

int ClassOfKind(uint32_t kind) {
  switch (kind) {
  case NK_EVENT_TIMER_EXPIRES:
    return EC_TIMER;
  case NK_EVENT_MSG_ARRIVES:
    return EC_MSG_ARRIVES;
  case NK_EVENT_MSG_COMPLETES:
  case NK_EVENT_MSG_FAILS:
    return EC_MSG_COMPLETION;
  case NK_EVENT_MSG_SUCCEEDS:
    return EC_MSG_SUCCEEDS;
  case NK_EVENT_NV_OCCURS:
    return EC_NV_OCCURS;
  case NK_EVENT_NV_COMPLETES:
  case NK_EVENT_NV_FAILS:
    return EC_NV_COMPLETION;
  case NK_EVENT_NV_SUCCEEDS:
    return EC_NV_SUCCEEDS;
  case NK_EVENT_RESP_ARRIVES:
    return EC_RESP_ARRIVES;
  default:
    return EC_NONE;
  }
}

/// The NV update event a call of an array test routine with two constants stands for.
uint32_t ArrayRoutineKind(const char* name) {
  // Matched by exact name. The result 0 means no match and is distinct from every event kind, so
  // Analyse can use it as a plain failure test.
  static const struct {
    const char* routine;
    uint32_t kind;
  } kRoutines[] = {{"_nv_array_update_completes", NK_EVENT_NV_COMPLETES},
                   {"_nv_array_update_fails", NK_EVENT_NV_FAILS},
                   {"_nv_array_update_occurs", NK_EVENT_NV_OCCURS},
                   {"_nv_array_update_succeeds", NK_EVENT_NV_SUCCEEDS}};
  for (const auto& r : kRoutines)
    if (name && strcmp(name, r.routine) == 0)
      return r.kind;
  return 0;
}

// The callee may be a static address or an identifier, depending on the form the call node has;
// anything else, such as a computed callee, gives null, which ArrayRoutineKind accepts.
const char* CalleeName(const CallNode* call) {
  const TreeNode* callee = call->left;
  if (!callee)
    return nullptr;
  if (callee->kind == NK_STATIC_ADDRESS)
    return NameText(static_cast<const StaticAddressNode*>(callee)->nameId);
  if (callee->kind == NK_IDENTIFIER) {
    const SymbolEntry* s = static_cast<const IdentifierNode*>(callee)->symbol;
    return s ? NameText(s->nameId) : nullptr;
  }
  return nullptr;
}

// Reduces a clause's event to one record for MarkItems and MarkClass. A clause with no event, or
// with an expression that is neither a recognised event nor an array routine call, keeps EC_NONE,
// and AnalyseClause then ignores it.
AnalysedEvent Analyse(const WhenNode* clause) {
  AnalysedEvent a;
  const TreeNode* event = clause->event;
  if (!event)
    return a;
  if (event->kind == NK_CALL) {
    const auto* call = static_cast<const CallNode*>(event);
    uint32_t kind = ArrayRoutineKind(CalleeName(call));
    // The arguments are chained through next, with the count operand first and the starting index
    // second. Both must be integer constants, since otherwise the NVs concerned are unknown at
    // compile time and the clause is left out of the analysis.
    const TreeNode* count = call->right;
    const TreeNode* first = count ? count->next : nullptr;
    if (!kind || !IsIntConstant(count) || !IsIntConstant(first))
      return a;
    a.kind = kind;
    a.eventClass = ClassOfKind(kind);
    a.specific = true;
    a.arrayWide = (call->flags & CALL_ARRAY_EVENT) != 0;
    a.firstNv = ConstantValueOf(first);
    // The sum is formed as unsigned and clamped before it is narrowed to 16 bits, so a large
    // operand cannot wrap round to a small index.
    unsigned last = a.firstNv + ConstantValueOf(count);
    a.lastNv = static_cast<uint16_t>(last < kMaxNvIndex ? last : kMaxNvIndex - 1);
    return a;
  }
  if (event->kind < NK_EVENT_FIRST || event->kind > NK_EVENT_LAST)
    return a;
  const auto* e = static_cast<const EventNode*>(event);
  a.kind = e->kind;
  a.eventClass = ClassOfKind(e->kind);
  if (a.eventClass == EC_NONE)
    return a;
  if (a.eventClass >= EC_NV_OCCURS && a.eventClass <= EC_NV_SUCCEEDS) {
    // An NV event is specific when it names an NV or carries a first index; without either it
    // stands for the general event on all NVs.
    a.specific = e->nv.named || e->nv.firstNv != kNoEventNv;
    a.arrayWide = e->nv.isArray != 0;
    // Both ends are forced below kMaxNvIndex because MarkItems indexes its vectors with them
    // unchecked. A last index below the first is raised to it, so the range has at least one
    // entry.
    a.firstNv = e->nv.firstNv < kMaxNvIndex ? e->nv.firstNv : kMaxNvIndex - 1;
    a.lastNv = e->nv.lastNv < kMaxNvIndex ? e->nv.lastNv : kMaxNvIndex - 1;
    if (a.lastNv < a.firstNv)
      a.lastNv = a.firstNv;
    return a;
  }
  a.specific = (e->simple.word & EVENT_OPERAND) != 0;
  // A tag node takes precedence. Without one, the number is cut out of the event word by shift and
  // mask.
  if (e->simple.tag) {
    a.number = TagNumber(e->simple.tag);
    a.nonBindable = IsNonBindableTag(e->simple.tag);
  } else {
    a.number = (e->simple.word >> EVENT_NUMBER_SHIFT) & EVENT_NUMBER_MASK;
  }
  return a;
}

/// Completion flags of one item (a message tag, or an NV index's element or array events).
struct CompletionRecord {
  bool completes, fails, succeeds, other; // other: the response, or the occurs flag
};

/// The duplicate test of the Part's message-tag rule for the event kind.
bool TestCompletion(const CompletionRecord& r, uint32_t kind) {
  // A completes event stands for fails and succeeds together. After fails and succeeds have both
  // been seen, completes adds nothing and is a duplicate; after fails alone it is not. Conversely,
  // a completes event makes a later fails or succeeds a duplicate.
  switch (kind) {
  case NK_EVENT_MSG_COMPLETES:
  case NK_EVENT_NV_COMPLETES:
    return r.completes || (r.fails && r.succeeds);
  case NK_EVENT_MSG_FAILS:
  case NK_EVENT_NV_FAILS:
    return r.completes || r.fails;
  case NK_EVENT_MSG_SUCCEEDS:
  case NK_EVENT_NV_SUCCEEDS:
    return r.completes || r.succeeds;
  default:
    return r.other;
  }
}

// Stricter than TestCompletion: only the very same kind counts, without treating completes as the
// other two. MarkItems uses it to find an element event that an array-wide event of the same kind
// follows.
bool SameSortSet(const CompletionRecord& r, uint32_t kind) {
  switch (kind) {
  case NK_EVENT_MSG_COMPLETES:
  case NK_EVENT_NV_COMPLETES:
    return r.completes;
  case NK_EVENT_MSG_FAILS:
  case NK_EVENT_NV_FAILS:
    return r.fails;
  case NK_EVENT_MSG_SUCCEEDS:
  case NK_EVENT_NV_SUCCEEDS:
    return r.succeeds;
  default:
    return r.other;
  }
}

// Records the kind exactly as written. Completes does not also set fails and succeeds, because
// AnalyseWhenClauses later looks for items where completes stands beside one of the others.
void SetCompletion(CompletionRecord* r, uint32_t kind) {
  switch (kind) {
  case NK_EVENT_MSG_COMPLETES:
  case NK_EVENT_NV_COMPLETES:
    r->completes = true;
    break;
  case NK_EVENT_MSG_FAILS:
  case NK_EVENT_NV_FAILS:
    r->fails = true;
    break;
  case NK_EVENT_MSG_SUCCEEDS:
  case NK_EVENT_NV_SUCCEEDS:
    r->succeeds = true;
    break;
  default:
    r->other = true;
    break;
  }
}

/// The tables of the when-clause analysis, for one compile.
struct EventAnalysis {
  bool timers[kMaxTimers] = {};
  bool codes[kMaxMsgCode] = {};
  std::vector<CompletionRecord> tags[2]; // bindable, non-bindable
  std::vector<CompletionRecord> nvElement, nvArray;
  // First index is the event class; the second separates general from specific and plain from
  // priority, and MarkClass is the one place that sets it.
  bool classFlags[EC_COUNT][4] = {}; // G0 general plain, G1 general priority, G2, G3 specific
  bool specificArrival = false, generalArrival = false;
  const SourcePosition* specificArrivalAt = nullptr;
  bool conflict = false;

  EventAnalysis()
      : tags{std::vector<CompletionRecord>(kMaxMsgTags),
             std::vector<CompletionRecord>(kMaxMsgTags)},
        nvElement(kMaxNvIndex), nvArray(kMaxNvIndex) {}
};

// AnalyseClause reports only the gravest mark of a clause: duplicate before overlap before half
// overlap.
struct ClauseMarks {
  bool duplicate = false, overlap = false, halfOverlap = false;
};

// Compares a specific event with the items named by earlier clauses, then records it. The test
// must come before the recording, or each clause would find itself and count as a duplicate.
void MarkItems(EventAnalysis& t, const AnalysedEvent& a, const WhenNode* clause, ClauseMarks* m) {
  switch (a.eventClass) {
  case EC_TIMER:
    if (a.number < kMaxTimers) {
      m->duplicate = t.timers[a.number];
      t.timers[a.number] = true;
    }
    return;
  case EC_MSG_ARRIVES:
    if (a.number < kMaxMsgCode) {
      m->duplicate = t.codes[a.number];
      t.codes[a.number] = true;
    }
    // Keeps the position of the first specific arrival only, which is where error 268 is reported
    // if no general msg_arrives clause turns up.
    if (!t.specificArrival)
      t.specificArrivalAt = &clause->position;
    t.specificArrival = true;
    return;
  case EC_MSG_COMPLETION:
  case EC_MSG_SUCCEEDS:
  case EC_RESP_ARRIVES: {
    if (a.number >= kMaxMsgTags)
      return;
    CompletionRecord& r = t.tags[a.nonBindable ? 1 : 0][a.number];
    m->duplicate = TestCompletion(r, a.kind);
    SetCompletion(&r, a.kind);
    return;
  }
  default:
    break;
  }
  // NV update events on the range first..last.
  if (a.arrayWide) {
    // Array-wide and element events have separate records. An array event that follows an element
    // event of the same kind is noted as a conflict, whereas an element event that follows an
    // array event marks its clause as overlapping.
    m->duplicate = TestCompletion(t.nvArray[a.firstNv], a.kind);
    for (unsigned i = a.firstNv; i <= a.lastNv; ++i) {
      if (SameSortSet(t.nvElement[i], a.kind))
        t.conflict = true;
      SetCompletion(&t.nvArray[i], a.kind);
    }
    return;
  }
  for (unsigned i = a.firstNv; i <= a.lastNv; ++i) {
    if (TestCompletion(t.nvElement[i], a.kind))
      m->duplicate = true;
    if (TestCompletion(t.nvArray[i], a.kind))
      m->overlap = true;
    SetCompletion(&t.nvElement[i], a.kind);
  }
}

// Compares an event with the general and specific ones seen so far in its class. The result
// depends on clause order: a specific event is marked only when a general one came before it and
// so could take the event first. A second general event in the same class is a duplicate, whether
// plain or priority.
void MarkClass(EventAnalysis& t, int k, const AnalysedEvent& a, bool priority, bool completes,
               int* completesSeen, ClauseMarks* m) {
  bool* g = t.classFlags[k];
  // True when NODE_SCHEDULER_RESET is clear. Only then does an earlier general priority clause
  // count against a specific one here; with the flag set, that pairing is collected as a conflict
  // in AnalyseWhenClauses.
  bool schedulerReset = !(gState.codegen.nodeFlags & NODE_SCHEDULER_RESET);
  if (a.specific) {
    g[priority ? 3 : 2] = true;
    if (k != EC_TIMER && (g[0] || (g[1] && schedulerReset))) {
      // A completes event passes through here for two classes with one shared counter. After a
      // general fails clause, a specific completes clause meets one class and gets warning 275;
      // after a general completes clause it meets both, the second hit sets overlap, and warning
      // 175 is given instead.
      if (completes && (*completesSeen)++ == 0)
        m->halfOverlap = true;
      else
        m->overlap = true;
    }
    return;
  }
  if (g[0] || g[1])
    m->duplicate = true;
  g[priority ? 1 : 0] = true;
}

void AnalyseClause(EventAnalysis& t, const WhenNode* clause) {
  AnalysedEvent a = Analyse(clause);
  if (a.eventClass == EC_NONE)
    return;
  ClauseMarks m;
  bool priority = clause->kind == NK_WHEN_PRIORITY;
  if (a.specific)
    MarkItems(t, a, clause, &m);
  else if (a.eventClass == EC_MSG_ARRIVES)
    t.generalArrival = true;
  bool completes = a.kind == NK_EVENT_MSG_COMPLETES || a.kind == NK_EVENT_NV_COMPLETES;
  int completesSeen = 0;
  MarkClass(t, a.eventClass, a, priority, completes, &completesSeen, &m);
  // Completes belongs to the succeeds class as well, so it is tested and recorded there too. This
  // is how a general succeeds clause that follows a general completes clause is found to be a
  // duplicate.
  if (completes)
    MarkClass(t, a.eventClass + 1, a, priority, completes, &completesSeen, &m);
  if (m.duplicate)
    ReportMessage(gState.codegen.allowDuplicateEvents ? MSG_WARNING : MSG_ERROR, 176,
                  &clause->position);
  else if (m.overlap)
    ReportWarning(175, &clause->position);
  else if (m.halfOverlap)
    ReportWarning(275, &clause->position);
}

// Feeds all clauses through one EventAnalysis, plain ones first and priority ones after them, so a
// plain clause is never measured against a priority one. Findings that need the whole set, such as
// a missing general arrival or a conflict, are judged after both loops.
void AnalyseWhenClauses() {
  const NetObjectTables& tables = gState.codegen.tables;
  if (!tables.plainTasks.head && !tables.priorityTasks.head)
    return;
  EventAnalysis t;
  for (const WhenNode* c = tables.plainTasks.head; c; c = static_cast<const WhenNode*>(c->next))
    AnalyseClause(t, c);
  for (const WhenNode* c = tables.priorityTasks.head; c; c = static_cast<const WhenNode*>(c->next))
    AnalyseClause(t, c);
  if (t.specificArrival && !t.generalArrival)
    ReportError(268, t.specificArrivalAt);
  // Conflicts matter only with NODE_SCHEDULER_RESET set; without the flag, those collected in the
  // loops are dropped here. Warning 177 comes at most once and without a position.
  if (!(gState.codegen.nodeFlags & NODE_SCHEDULER_RESET))
    return;
  for (int k = 0; k < EC_COUNT; ++k)
    if (t.classFlags[k][1] && t.classFlags[k][3])
      t.conflict = true;
  for (const auto& kind : t.tags)
    for (const CompletionRecord& r : kind)
      if (r.completes && (r.fails || r.succeeds))
        t.conflict = true;
  uint16_t nvLimit =
      gState.codegen.nvMaximum < kMaxNvIndex ? gState.codegen.nvMaximum : kMaxNvIndex;
  for (uint16_t i = 0; i < nvLimit; ++i) {
    const CompletionRecord& r = t.nvElement[i];
    if (r.completes && (r.fails || r.succeeds))
      t.conflict = true;
  }
  if (t.conflict)
    ReportWarning(177, nullptr);
}

} // namespace

// ---- when tasks

uint8_t GenerateWhenTask(TreeNode* clauses, TreeNode* task) {
  NetObjectTables& tables = gState.codegen.tables;
  uint8_t code = SPECIAL_NONE;
  for (TreeNode* c = clauses; c; c = c->next) {
    const TreeNode* event = static_cast<WhenNode*>(c)->event;
    uint8_t special = event ? SpecialCodeOf(event->kind) : static_cast<uint8_t>(SPECIAL_NONE);
    // Reset beats any other special event, wherever it stands; among the others the first one
    // wins. Clauses for offline and then reset give the reset code, as do the same clauses in the
    // reverse order.
    if (special == SPECIAL_RESET) {
      if (code != SPECIAL_NONE && tables.specialEvents[code].task == task)
        tables.specialEvents[code].task = nullptr;
      code = SPECIAL_RESET;
    } else if (special != SPECIAL_NONE && code == SPECIAL_NONE) {
      code = special;
    }
  }
  if (code != SPECIAL_NONE)
    tables.specialEvents[code].task = task;
  uint16_t taskNumber = 0;
  // Only a task with no special event takes a number, and only while no error has been reported.
  // Numbering starts at 1, so 0 means that the task has none.
  if (code == SPECIAL_NONE && gState.diag.worstLevel < MSG_ERROR)
    taskNumber = ++gState.codegen.whenTaskCount;
  TreeNode* next = nullptr;
  for (TreeNode* c = clauses; c; c = next) {
    // Saved before the clause is moved, because both the special slot branch and AppendClause
    // overwrite its next link.
    next = c->next;
    auto* clause = static_cast<WhenNode*>(c);
    // The special code sits in the low byte and the task number starts at bit 8, so task 3
    // contributes 0x300. Every clause of the task gets the same word, even one whose own event is
    // of another kind.
    clause->word = code | static_cast<uint32_t>(taskNumber) << 8;
    const TreeNode* event = clause->event;
    uint32_t kind = event ? event->kind : 0;
    bool priority = clause->kind == NK_WHEN_PRIORITY;
    if (priority && IsSpecialEvent(kind))
      ReportWarning(155, &clause->position);
    if (clause->clauseFlag == 1 && kind >= NK_EVENT_FIRST && kind <= NK_EVENT_LAST &&
        !(event && event->kind == NK_CALL))
      ReportWarning(276, &clause->position);
    if (IsSpecialEvent(kind)) {
      // The slot is chosen by the clause's own event, not by the task's code. The first clause for
      // a special event keeps the slot; a later one gets error 154 and ends up in no list.
      SpecialEventSlot& slot = tables.specialEvents[SpecialCodeOf(kind)];
      clause->next = nullptr;
      if (slot.clause)
        ReportError(154, &clause->position);
      else
        slot.clause = clause;
      continue;
    }
    AppendClause(priority ? &tables.priorityTasks : &tables.plainTasks, clause);
  }
  return code;
}

// ---- the event pass

void SizeAddressTable() {
  CodegenState& cg = gState.codegen;
  unsigned need = cg.bindableTags;
  for (uint16_t i = 0; i < cg.nvCount; ++i) {
    const NvSpecNode* spec = NvSpecOf(cg.nvTable[i]);
    if (spec && (spec->directionFlags & (NV_OUTPUT | NV_POLLED)) == NV_OUTPUT) {
      ++need;
      break;
    }
  }
  if (need > cg.msgTagCapacity) {
    ReportMessage(MSG_SEVERE, 178, nullptr);
    need = cg.msgTagCapacity;
  }
  // The count is an 8-bit word: a need past 255 (mode F's bindable tags) cannot be stored.
  if (need > 255)
    need = 255;
  if (cg.addressTableCount == kNotGiven8) {
    // A need above the default takes the need: a table too small for the bindable tags would
    // leave tags that no address can reach.
    cg.addressTableCount =
        need > cg.addressTableSize ? static_cast<uint8_t>(need) : cg.addressTableSize;
  } else if (cg.addressTableCount < need) {
    ReportMessageArgs(MSG_WARNING, 325, nullptr, need);
    cg.addressTableCount = static_cast<uint8_t>(need);
  }
  if (MDC_TARGET_LETTER == 'S' && cg.addressTableCount < need) {
    ReportMessage(MSG_SEVERE, 23, nullptr);
    return;
  }
  unsigned nonConfigInputs = cg.nvCount - cg.inputConfigNvElements;
  // Both conditions are needed: a table at or above the default size gets no warning, however many
  // NVs there are.
  if (cg.addressTableCount < nonConfigInputs && cg.addressTableCount < cg.addressTableSize)
    ReportWarning(24, nullptr);
}

// Runs the checks after the parse, when the NV, tag and clause tables are complete. Most steps
// only report, but CheckChangeableTypes may clear marks and SizeAddressTable settles the final
// table size, so code that reads either must run after this.
void BuildEventTable() {
  CheckChangeableTypes();
  CheckNvCompletionEvents();
  CheckTagCompletionEvents();
  AnalyseWhenClauses();
  SizeAddressTable();
  const CodegenState& cg = gState.codegen;
  if (!cg.ioClockFlag && !cg.tables.ioClockUsed)
    ReportWarning(600, nullptr);
}

void NvEventPass() {
  BuildEventTable();
}

// ---- the tables' readers

uint16_t InterfaceTagNumber(const SymbolEntry* tag) {
  uint16_t number = TagNumber(tag);
  return IsNonBindableTag(tag) ? static_cast<uint16_t>(gState.codegen.bindableTags + number)
                               : number;
}

uint16_t FbFirstIndex(const SymbolEntry* block) {
  return block ? block->data.fblock.firstIndex : 0;
}

// ---- the CP list

namespace {

/// The CP families in declaration order.
std::vector<CpSpecNode*> Families() {
  std::vector<CpSpecNode*> families;
  for (CpSpecNode* f = gState.decls.properties.firstFamily; f; f = f->nextFamily)
    families.push_back(f);
  return families;
}

// The last record has a null nextInList like an unlisted one, so it must be recognised by
// comparing it with the tail.
bool IsListed(const CpRecordNode* record) {
  const NetObjectTables& t = gState.codegen.tables;
  return record->nextInList || t.cpListTail == record;
}

// Appends a record to both the linked list and the array, in the same order. Null, merged and
// already listed records are passed over, which lets BuildCpList offer a record by several routes
// while its first place stands.
void ListRecord(CpRecordNode* record) {
  if (!record || record->mergedFlag || IsListed(record))
    return;
  NetObjectTables& t = gState.codegen.tables;
  if (t.cpListCount == t.cpListCapacity) {
    // Capacity goes 64, 128, 256 and so on. The old array is freed only after its entries are
    // copied, and any pointer into it is invalid from then on.
    uint16_t capacity = static_cast<uint16_t>(t.cpListCapacity ? t.cpListCapacity * 2 : 64);
    auto* grown = static_cast<CpListEntry*>(MemAllocZero(capacity * sizeof(CpListEntry)));
    if (t.cpList)
      memcpy(grown, t.cpList, t.cpListCount * sizeof(CpListEntry));
    MemFreeT(&t.cpList);
    t.cpList = grown;
    t.cpListCapacity = capacity;
  }
  CpListEntry& entry = t.cpList[t.cpListCount++];
  entry.record = record;
  if (t.cpListTail)
    t.cpListTail->nextInList = record;
  else
    t.cpListHead = record;
  t.cpListTail = record;
  entry.reference = BuildCpReference(record);
}

/// Records gathered for listing kind after kind, each kind's in the order they were added. The
/// chains are walked once for all the kinds: their records lie scattered in memory, and a walk
/// for each kind read every one of them again. Nothing the listing changes decides which
/// records a walk finds, so the records are listed in the order the walks for each kind gave.
template <size_t N> struct RecordsByKind {
  std::array<uint32_t, N> kinds; // the kinds in listing order
  std::array<std::vector<CpRecordNode*>, N> records{};

  // A record whose appliesTo is not among the kinds is dropped silently, so the kinds given must
  // cover everything the caller wants listed.
  void Add(CpRecordNode* record) {
    for (size_t k = 0; k < N; ++k)
      if (record->appliesTo == kinds[k]) {
        records[k].push_back(record);
        return;
      }
  }
  void AddChain(TreeNode* chain) {
    for (TreeNode* n = chain; n; n = n->next)
      if (n->kind == NK_CP_RECORD)
        Add(static_cast<CpRecordNode*>(n));
  }
  // Family links are separate from the owner's property chain that AddChain walks, so the same
  // record can be reached both ways.
  void AddFamily(const CpSpecNode* spec) {
    for (CpRecordNode* r = spec->firstRecord; r; r = r->nextInFamily)
      Add(r);
  }
  void List() const {
    for (const std::vector<CpRecordNode*>& kind : records)
      for (size_t i = 0; i < kind.size(); ++i) {
        // The records lie scattered: the next ones are asked for while this one is listed, as
        // the writers' loops ask for their entries.
        if (i + 2 < kind.size()) {
          // Prefetching is only a hint and changes no result. It looks two records ahead because
          // the next record's cpSpec pointer is itself read below, and that read profits from the
          // record having been fetched one round earlier.
          __builtin_prefetch(reinterpret_cast<const char*>(kind[i + 2]) + 64);
          __builtin_prefetch(reinterpret_cast<const char*>(kind[i + 2]) + 128);
        }
        if (i + 1 < kind.size())
          __builtin_prefetch(kind[i + 1]->cpSpec);
        ListRecord(kind[i]);
      }
  }
};

/// Where marks go: a flag for each NV index below the size, or the marked indexes in the
/// order marked; and the count of marks.
struct MarkSink {
  int32_t* flags;
  unsigned size;
  uint16_t* count;
  std::vector<uint16_t>* indexes;
};

void MarkIndexes(const MarkSink& marks, unsigned first, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    unsigned index = first + i;
    if (index < marks.size) {
      if (marks.flags)
        marks.flags[index] = 1;
      else
        marks.indexes->push_back(static_cast<uint16_t>(index));
    }
    // Counts every mark, including repeats and indexes outside the size, so the count can exceed
    // the number of distinct indexes stored.
    ++*marks.count;
  }
}

/// The NV index of the principal NV member of the block's profile, or kMaxNvIndex.
unsigned PrincipalNvIndex(const FbSpecNode* block) {
  for (const TreeNode* n = block ? block->profileNvMembers : nullptr; n; n = n->next) {
    const auto* member = static_cast<const ProfileNvNode*>(n);
    bool user = (member->flags & PNV_USER_LEVEL) != 0;
    if (member->memberNumber == block->principalMember && user == (block->principalUser != 0))
      return member->nvIndex == kMemberNotImplemented ? kMaxNvIndex : member->nvIndex;
  }
  return kMaxNvIndex;
}

void MarkRecordNvs(const CpRecordNode* r, const MarkSink& marks) {
  switch (r->appliesTo) {
  case CP_APPLIES_NV_STATIC:
  case CP_APPLIES_NV_GLOBAL:
    // An owner count of 0 stands for a single NV and is taken as 1.
    MarkIndexes(marks, r->ownerIndex, r->ownerCount ? r->ownerCount : 1);
    return;
  case CP_APPLIES_DEVICE:
  case CP_APPLIES_NV:
    MarkIndexes(marks, r->ownerIndex, 1);
    return;
  case CP_APPLIES_FB:
  case CP_APPLIES_FB_STATIC:
  case CP_APPLIES_FB_GLOBAL: {
    const SymbolEntry* block =
        r->ownerIndex < kMaxFbIndex ? gState.codegen.fbTable[r->ownerIndex] : nullptr;
    unsigned principal = PrincipalNvIndex(FbSpecOf(block));
    if (principal >= kMaxNvIndex)
      return;
    // A property shared across a block array covers the principal NVs of that many blocks, counted
    // from the first. With the principal NV at index 10 and a count of 3, indexes 10, 11 and 12
    // are marked.
    if (r->appliesTo != CP_APPLIES_FB && r->ownerCount) {
      MarkIndexes(marks, principal, r->ownerCount);
      return;
    }
    // A property of a single block shifts the principal index by the block's place in its array.
    // With a first block index of 4, an owner index of 6 and the principal NV at 10, index 12 is
    // marked.
    MarkIndexes(marks, principal + (r->ownerIndex - FbFirstIndex(block)), 1);
    return;
  }
  default:
    return;
  }
}

bool TypeInheriting(const CpRecordNode* r) {
  return r->cpSpec && (r->cpSpec->cpTypeFlags & CPT_INHERITING);
}

bool StandardType254(const CpRecordNode* r) {
  return r->cpSpec && (r->cpSpec->cpTypeFlags & CPT_LIBRARY) && r->cpSpec->typeScope == 0 &&
         r->cpSpec->typeIndex == 254;
}

/// The record a property of an NV stands for after merging.
const CpRecordNode* MergedInto(const CpRecordNode* r) {
  // Follows the links to the end, since a record may be merged into one that was itself merged.
  // The chain must not form a loop.
  while (r && r->sharedWith)
    r = r->sharedWith;
  return r;
}

// Two missing properties count as the same, one missing and one present as different. Separate
// records are equal if merging led them to a common one.
bool SameProperty(const CpRecordNode* a, const CpRecordNode* b) {
  return (!a && !b) || a == b || (a && b && MergedInto(a) == MergedInto(b));
}

std::string PairText(uint16_t a, uint16_t b) {
  return "'" + std::string(NameOfSymbol(gState.codegen.nvTable[a])) + "' and '" +
         NameOfSymbol(gState.codegen.nvTable[b]) + "'";
}

} // namespace

// Clears the marks first, so one buffer can serve many records, as in CheckInheritingCps. The
// records reached through firstSharer are marked together with the given one.
void MarkCpNvs(const CpRecordNode* record, CpNvMarks* marks) {
  memset(marks, 0, sizeof *marks);
  const MarkSink sink{marks->flags, kMaxNvIndex, &marks->count, nullptr};
  for (const CpRecordNode* r = record; r; r = r->firstSharer)
    MarkRecordNvs(r, sink);
}

// Yields the marked indexes in ascending order without repeats. The count is taken before repeats
// are removed and also includes indexes at or above the limit, so it may be larger than the vector
// and must not be used as its length.
void CollectCpNvs(const CpRecordNode* record, uint16_t* count, uint16_t limit,
                  std::vector<uint16_t>* indexes) {
  *count = 0;
  indexes->clear();
  if (limit > kMaxNvIndex)
    limit = kMaxNvIndex;
  // A device property applies to no network variable.
  if (!record || record->appliesTo == CP_APPLIES_DEVICE)
    return;
  // A record marks a few indexes: a flag for each NV index, cleared and scanned for every
  // record, made the writer's pass quadratic.
  const MarkSink sink{nullptr, limit, count, indexes};
  for (const CpRecordNode* r = record; r; r = r->firstSharer)
    MarkRecordNvs(r, sink);
  std::sort(indexes->begin(), indexes->end());
  indexes->erase(std::unique(indexes->begin(), indexes->end()), indexes->end());
}

// Requires compatible value types and also the same scope and index, so two NVs of equal layout
// but different named types are not the same. Two NVs without a spec count as equal.
bool SameNvType(uint16_t a, uint16_t b) {
  const NvSpecNode* x = NvSpecOf(gState.codegen.nvTable[a]);
  const NvSpecNode* y = NvSpecOf(gState.codegen.nvTable[b]);
  if (!x || !y)
    return x == y;
  return TypesCompatible(x->valueType, y->valueType, true) && x->typeScope == y->typeScope &&
         x->typeIndex == y->typeIndex;
}

bool SameTypeCp254(uint16_t a, uint16_t b) {
  const NvSpecNode* x = NvSpecOf(gState.codegen.nvTable[a]);
  const NvSpecNode* y = NvSpecOf(gState.codegen.nvTable[b]);
  return SameProperty(x ? x->cpType254 : nullptr, y ? y->cpType254 : nullptr);
}

bool SameTypeCp255(uint16_t a, uint16_t b) {
  const NvSpecNode* x = NvSpecOf(gState.codegen.nvTable[a]);
  const NvSpecNode* y = NvSpecOf(gState.codegen.nvTable[b]);
  return SameProperty(x ? x->cpType255 : nullptr, y ? y->cpType255 : nullptr);
}

// Compares the lowest marked NV with each other marked one, not every pair: marks on 3, 5 and 7
// compare 3 with 5 and 3 with 7. That is enough to find a difference. Each pair yields at most one
// error, and the property comparison is made only when the types agree.
void ReportInheritingCpConflict(const CpRecordNode* record, const CpNvMarks* marks,
                                bool typeInheriting, bool nvType) {
  const CodegenState& cg = gState.codegen;
  unsigned first = 0;
  while (first < cg.nvCount && !marks->flags[first])
    ++first;
  // Marks on one index alone (a record shared with itself) leave no pair to compare.
  if (first + 1 >= cg.nvCount)
    return;
  const char* name = NameOfSymbol(record->target);
  for (unsigned other = first + 1; other < cg.nvCount; ++other) {
    if (!marks->flags[other])
      continue;
    uint16_t a = static_cast<uint16_t>(first), b = static_cast<uint16_t>(other);
    std::string pair = PairText(a, b);
    if (typeInheriting) {
      if (!SameNvType(a, b))
        ReportMessageArgs(MSG_ERROR, 550, &record->position, name, pair.c_str());
      else if (!SameTypeCp254(a, b))
        ReportMessageArgs(MSG_ERROR, 551, &record->position, name, pair.c_str());
    } else if (nvType) {
      if (!SameNvType(a, b))
        ReportMessageArgs(MSG_ERROR, 548, &record->position, name, pair.c_str());
      else if (!SameTypeCp255(a, b))
        ReportMessageArgs(MSG_ERROR, 549, &record->position, name, pair.c_str());
    }
  }
}

// Checks listed records that several NVs share. A record shared by blocks matters only if its type
// is inheriting; one shared by NVs also matters if it is the standard type 254. Needs the finished
// list, so BuildCpList calls it last.
void CheckInheritingCps() {
  const NetObjectTables& t = gState.codegen.tables;
  // The marks hold a flag for every possible NV index, so they are allocated once on the heap and
  // reused for each record.
  auto marks = std::make_unique<CpNvMarks>();
  for (uint16_t i = 0; i < t.cpListCount; ++i) {
    const CpRecordNode* r = t.cpList[i].record;
    if (r->mergedFlag)
      continue;
    bool inheriting = TypeInheriting(r);
    bool blockShared = r->appliesTo == CP_APPLIES_FB_STATIC || r->appliesTo == CP_APPLIES_FB_GLOBAL;
    bool nvShared = r->appliesTo == CP_APPLIES_NV_STATIC || r->appliesTo == CP_APPLIES_NV_GLOBAL;
    bool type254 = !inheriting && nvShared && StandardType254(r);
    if (!((blockShared && inheriting) || (nvShared && (inheriting || type254))))
      continue;
    MarkCpNvs(r, marks.get());
    if (marks->count > 1)
      ReportInheritingCpConflict(r, marks.get(), inheriting, type254);
  }
}

// Searches only behind the given position and returns the number of families when nothing is left.
// The caller passes each hit back in as the new start, which works because a hit has the same type
// as the family before it.
size_t FindFamilyWithSameType(const std::vector<CpSpecNode*>& families, size_t after,
                              const std::vector<bool>& done) {
  const CpSpecNode* spec = families[after];
  for (size_t i = after + 1; i < families.size(); ++i) {
    const CpSpecNode* other = families[i];
    if (!done[i] && other->typeScope == spec->typeScope && other->typeIndex == spec->typeIndex)
      return i;
  }
  return families.size();
}

// Fixes the listing order: device properties, then the grouped families if space optimization is
// on, then NV properties and block properties. ListRecord skips what is already listed, so the
// family pass moves records forward and the later passes add only the rest.
void BuildCpList() {
  CodegenState& cg = gState.codegen;
  NetObjectTables& t = cg.tables;
  // Only the count and the links are reset; the array and its capacity are kept and filled again
  // from the start.
  t.cpListCount = 0;
  t.cpListHead = t.cpListTail = nullptr;
  for (TreeNode* n = gState.decls.properties.firstDeviceProperty; n; n = n->next)
    if (n->kind == NK_CP_RECORD)
      ListRecord(static_cast<CpRecordNode*>(n));
  if (cg.cpFamilySpaceOptimization != 0) {
    // Each family not yet taken, followed by the later families of its type.
    std::vector<CpSpecNode*> families = Families();
    std::vector<bool> done(families.size());
    RecordsByKind<2> grouped{{CP_APPLIES_NV, CP_APPLIES_FB}};
    // Families of types A, B, A are gathered as first, third, second, which puts records of one
    // type next to each other. List then emits all the NV records before the block records.
    for (size_t i = 0; i < families.size(); ++i) {
      if (done[i])
        continue;
      done[i] = true;
      grouped.AddFamily(families[i]);
      size_t j = i;
      while ((j = FindFamilyWithSameType(families, j, done)) < families.size()) {
        done[j] = true;
        grouped.AddFamily(families[j]);
      }
    }
    grouped.List();
  }
  RecordsByKind<3> nvRecords{{CP_APPLIES_NV_GLOBAL, CP_APPLIES_NV_STATIC, CP_APPLIES_NV}};
  for (uint16_t i = 0; i < cg.nvCount; ++i) {
    // All elements of an array share one symbol and one property chain, so the chain is added only
    // at the array's first index. The block loop below does the same.
    SymbolEntry* nv = cg.nvTable[i];
    if (nv && nv->data.nv.firstIndex == i)
      nvRecords.AddChain(nv->data.nv.properties);
  }
  nvRecords.List();
  RecordsByKind<3> fbRecords{{CP_APPLIES_FB_GLOBAL, CP_APPLIES_FB_STATIC, CP_APPLIES_FB}};
  for (uint16_t i = 0; i < cg.fbCount && i < kMaxFbIndex; ++i) {
    SymbolEntry* block = cg.fbTable[i];
    FbSpecNode* spec = FbSpecOf(block);
    if (spec && FbFirstIndex(block) == i)
      fbRecords.AddChain(spec->propertyList);
  }
  fbRecords.List();
  // Merging works on the complete list, so it must follow all listing; a value of exactly 1 turns
  // it off.
  if (cg.noCpTemplateCompression != 1)
    MergeCpReferences();
  CheckInheritingCps();
}

// A linear search over the list, so a call for each record costs quadratic time. A record that was
// never listed gives null, which the caller must expect.
const char* CpReferenceOf(const CpRecordNode* record) {
  const NetObjectTables& t = gState.codegen.tables;
  for (uint16_t i = 0; i < t.cpListCount; ++i)
    if (t.cpList[i].record == record)
      return t.cpList[i].reference;
  return nullptr;
}
