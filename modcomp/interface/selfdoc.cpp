// Self-documentation and self-identification data: the CP documentation references and their
// merging, the node and NV strings, the element expansion and the self-identification bytes.
#include "modcomp/interface/selfdoc.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "modcomp/interface/netobjects.h"
#include "modcomp/interface/outputs.h"
#include "modcomp/name_pool.h"
#include "modcomp/sema/attributes.h"
#include "modcomp/sema/fblocks.h"
#include "modcomp/sema/network_variables.h"
#include "modcomp/sema/properties.h"
#include "modcomp/session.h"
#include "modcomp/stages.h"
#include "modcomp/state.h"

namespace {

constexpr size_t kMaxText = kSdTextSize - 1; // characters of a text before its terminator
// The limit is tested before an index is put, so the last one written may carry the list past this
// length by its dot and digits.
constexpr size_t kIndexTextLimit = 1014;     // an index list stops growing here
// Stands in when no guideline version was set; it must keep the "major.minor" form that
// ParseVersion reads.
constexpr const char* kDefaultGuidelines = "3.4";

/// A copy in layer memory of the text, and of a second text after it.
char* LayerCopy(std::string_view text, std::string_view more = {}) {
  auto* copy = static_cast<char*>(MemAlloc(static_cast<uint32_t>(text.size() + more.size() + 1)));
  memcpy(copy, text.data(), text.size());
  // An absent second text is an empty view whose data may be null, which memcpy must not be given
  // even for zero bytes.
  if (!more.empty())
    memcpy(copy + text.size(), more.data(), more.size());
  copy[text.size() + more.size()] = 0;
  return copy;
}

bool IsConfigNvRecord(const CpRecordNode* r) {
  return r->cpSpec && (r->cpSpec->cpFlags & CP_CONFIG_PROP);
}

/// Appends the owner indexes of every record of the family with the same placement (and, for a
/// configuration NV, the same element offset), as runs.
void PutGlobalIndexField(OutputText& out, const CpRecordNode* record) {
  // Both ends are inclusive, so a single owner has first equal to last.
  struct Run {
    unsigned first, last;
  };
  std::vector<Run> runs;
  bool configNv = IsConfigNvRecord(record);
  // A record extends the last run only when it begins right after that run's end: owners 3-4
  // followed by 5 become 3-5. Nothing is sorted, so the order of the family's chain decides which
  // runs form.
  auto add = [&](const CpRecordNode* r) {
    if (r->appliesTo != record->appliesTo ||
        (configNv && r->elementOffset != record->elementOffset))
      return;
    // An owner count of 0 is taken as one owner, so last never falls below first.
    unsigned first = r->ownerIndex, last = first + (r->ownerCount ? r->ownerCount - 1u : 0u);
    if (!runs.empty() && runs.back().last + 1 == first)
      runs.back().last = last;
    else
      runs.push_back({first, last});
  };
  // A record merged into another is reached through the one it shares, not the family's chain.
  for (const CpRecordNode* r = record->cpSpec->firstRecord; r; r = r->nextInFamily) {
    if (r->mergedFlag)
      continue;
    add(r);
    for (const CpRecordNode* s = r->firstSharer; s; s = s->firstSharer)
      add(s);
  }
  // Only a single run of two or more indexes takes the dash form. Any other set is spelled out
  // with dots: the runs 1-2 and 5 give "1.2.5", and a lone index 4 gives just "4".
  if (runs.size() == 1 && runs[0].last > runs[0].first) {
    out.Number(runs[0].first);
    out.Put('-');
    out.Number(runs[0].last);
    return;
  }
  // The limit applies to the index list alone, so the length is measured from here and not from
  // the start of the reference.
  size_t start = out.size();
  for (const Run& run : runs)
    for (unsigned i = run.first; i <= run.last; ++i) {
      if (out.size() - start >= kIndexTextLimit)
        return;
      if (out.size() != start)
        out.Put('.');
      out.Number(i);
    }
}

// The storage bits that BuildCpReference hands to CpFlagsChar for its constant flag: those of the
// NV the record names, else the flags of the property's own declaration.
uint16_t NamedStorage(const CpRecordNode* r) {
  if (r->target && SymbolClassOf(r->target) == SYM_NV)
    return r->target->data.nv.storage;
  return r->cpSpec ? r->cpSpec->declFlags : 0;
}

/// The value type and size of a record: its own when settled per record, else its family's.
void RecordValue(const CpRecordNode* r, const TypeNode** type, unsigned* size) {
  // Type and size are taken as a pair from the same source; mixing them would upset the division
  // by the element count in BuildCpReference.
  if (r->actualType) {
    *type = r->actualType;
    *size = r->valueSize;
    return;
  }
  *type = r->cpSpec->valueType;
  *size = r->cpSpec->valueSize;
}

/// Puts a configuration NV's reference in front of its own string.
void PlaceConfigNvReference(const CpRecordNode* record, std::string_view reference) {
  CodegenState& cg = gState.codegen;
  const SymbolEntry* nv = record->target;
  // Without a target NV, or with one that was given no index, there is no string to put the
  // reference in, and it is dropped.
  if (!nv || nv->data.nv.firstIndex == kNoNvIndex)
    return;
  uint16_t first = nv->data.nv.firstIndex, count = NvElementCount(nv);
  // With a first index of 10 and four elements, a whole-array record covers 10 to 13, while one
  // with element offset 2 covers 12 alone.
  uint16_t from = record->wholeArray ? first : static_cast<uint16_t>(first + record->elementOffset);
  uint16_t to = record->wholeArray ? static_cast<uint16_t>(first + count) : from + 1;
  for (uint16_t i = from; i < to && i < kMaxNvIndex; ++i) {
    const char* own = cg.nvSdStrings[i];
    std::string_view head = reference;
    if (own) {
      // The warning does not stop the work: the reference still goes in front of the string.
      if (own[0] == '@' || own[0] == '&')
        ReportWarning(411, &record->position);
    } else if (!head.empty() && head.back() == ';') {
      // The final ';' separates the reference from the NV's own text, so it is left off when no
      // text follows.
      head.remove_suffix(1);
    }
    cg.nvSdStrings[i] = LayerCopy(head, own ? std::string_view(own) : std::string_view());
  }
}

/// The owner NV of an NV-level record.
const NvSpecNode* OwnerNvSpec(const CpRecordNode* r) {
  // This takes the NV-level placements as one unbroken range of codes, so the order of the
  // CP_APPLIES values matters. For other placements ownerIndex is not used as an NV index.
  if (r->appliesTo < CP_APPLIES_NV || r->appliesTo > CP_APPLIES_NV_GLOBAL ||
      r->ownerIndex >= kMaxNvIndex)
    return nullptr;
  return NvSpecOf(gState.codegen.nvTable[r->ownerIndex]);
}

// ---- merging

/// The comma-separated fields of a reference, up to its final ';'. Merging looks at the first
/// six fields only, so only the starts of the first seven are kept (a field ends before the
/// next one's start).
struct Fields {
  static constexpr size_t kKept = 7;
  size_t starts[kKept]; // the start of each of the first fields
  // Counts all the fields, also those past the kept starts, so it may exceed kKept and must not be
  // used unchecked as an index into starts.
  size_t count;         // the number of fields
  size_t end;           // the position of the final ';'
};

// For "1,3,0x,12,2;" the starts are 0, 2, 4, 7 and 10, the count is 5 and the end is 11. An empty
// text still counts as one empty field.
Fields Split(std::string_view text) {
  Fields f;
  f.end = text.size() && text.back() == ';' ? text.size() - 1 : text.size();
  f.starts[0] = 0;
  f.count = 1;
  for (size_t i = 0; i < f.end; ++i)
    if (text[i] == ',') {
      if (f.count < Fields::kKept)
        f.starts[f.count] = i + 1;
      ++f.count;
    }
  return f;
}

/// Field n (below Fields::kKept - 1) of the text.
std::string_view Field(std::string_view text, const Fields& f, size_t n) {
  size_t start = f.starts[n];
  // The next field's start less one is the position of the comma, which is left out. The last
  // field runs to the end found by Split, before the ';'.
  size_t stop = n + 1 < f.count ? f.starts[n + 1] - 1 : f.end;
  return text.substr(start, stop - start);
}

bool PlainNumber(std::string_view s, unsigned* value) {
  // Nine digits at most keep the value below 2^32, so the sum cannot overflow. Index fields such
  // as "3-5" or "1.2" fail on their separator, which keeps references that already name several
  // owners out of merging.
  if (s.empty() || s.size() > 9)
    return false;
  unsigned n = 0;
  for (char c : s) {
    if (c < '0' || c > '9')
      return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  *value = n;
  return true;
}

/// What of a reference decides whether it merges: its selector, its index and the text after
/// the index field. The texts are views of the reference.
struct MergeKey {
  bool mergeable = false;
  unsigned index = 0;
  std::string_view selector, rest;
};

MergeKey KeyOf(std::string_view text) {
  MergeKey key;
  Fields f = Split(text);
  // A device-level reference has an empty index field, so it fails here and stays unmerged.
  if (f.count < 5 || !PlainNumber(Field(text, f, 1), &key.index))
    return key;
  // Field 5 must be empty or absent: the count goes there.
  if (f.count > 5 && !Field(text, f, 5).empty())
    return key;
  key.mergeable = true;
  key.selector = Field(text, f, 0);
  // The rest begins at the comma before field 2 and runs through the final ';', so two references
  // with equal rests differ only in the fields before it.
  key.rest = text.substr(f.starts[2] - 1);
  return key;
}

// The run of references being gathered. The key's views point into the head's reference, so that
// text must stay allocated for as long as the group is open.
struct Group {
  CpListEntry* head = nullptr;
  MergeKey key;
  std::vector<unsigned> indexes;
  // Settled when the second index joins: true when it followed the first by one. It selects the
  // '~' form over the '/' form.
  bool run = false;
};

// Rewrites the head's reference to stand for the whole group, then empties the group. With
// "1,3,0x,12,2;" as head, the indexes 3, 4, 5 give "1,3~5,0x,12,2,3;", while 3 and 7 give
// "1,3/7,0x,12,2,2;". A group of one leaves its reference as it was.
void CloseGroup(Group* g) {
  if (g->head && g->indexes.size() > 1) {
    // The head's reference with the group's indexes in its index field and their count in
    // field 5, or after the last field when it has only five. The index text holds no comma,
    // so the head's fields stand where they stood, after it.
    std::string_view head = g->head->reference;
    Fields f = Split(head);
    // When there are more than five fields, KeyOf has made sure that field 5 is empty, so the
    // count drops into its place and the range text after it stays: ",2,,range;" becomes
    // ",2,3,range;".
    size_t countAt = f.count > 5 ? f.starts[5] : f.end;
    size_t restAt = f.starts[2] - 1;
    OutputText merged;
    merged.Put(head.substr(0, f.starts[1]));
    if (g->run) {
      merged.Number(g->indexes.front());
      merged.Put('~');
      merged.Number(g->indexes.back());
    } else {
      for (size_t i = 0; i < g->indexes.size(); ++i) {
        if (i)
          merged.Put('/');
        merged.Number(g->indexes[i]);
      }
    }
    merged.Put(head.substr(restAt, countAt - restAt));
    if (f.count <= 5)
      merged.Put(',');
    merged.Number(static_cast<long long>(g->indexes.size()));
    merged.Put(head.substr(countAt));
    // The old text is freed only now, because head is a view of it and was still being copied from
    // above.
    MemFreeT(&g->head->reference);
    g->head->reference = LayerCopy(merged.view());
  }
  g->head = nullptr;
  // The key's views may point into the text just freed, so they are reset along with the head.
  g->key = MergeKey{};
  g->indexes.clear(); // its room is kept for the next group
  g->run = false;
}

bool CanJoin(const Group& g, const MergeKey& key) {
  if (!g.head || !g.key.mergeable || !key.mergeable || key.selector != g.key.selector ||
      key.rest != g.key.rest)
    return false;
  // The second member may have any index, as it is the one that settles the form. After that a run
  // takes only the next index, while a list takes any: 3, 4, 6 closes the run at 4, but 3, 7, 8
  // becomes "3/7/8".
  if (g.indexes.size() == 1)
    return true;
  return !g.run || key.index == g.indexes.back() + 1;
}

// ---- self-documentation strings

void PutExternalName(OutputText& out, const SymbolEntry* block, const FbSpecNode* spec) {
  // A resource name is written as byte 0x80, the scope, a colon and the index; the leading byte
  // sets it apart from a plain ASCII name.
  if (spec->fbFlags & FB_EXTERNAL_RESOURCE_NAME) {
    out.Put('\x80');
    out.Number(spec->resourceScope);
    out.Put(':');
    out.Number(spec->resourceIndex);
    return;
  }
  // A block without an external name goes by its own name, as the interface table writes it.
  out.Put(std::string_view(spec->externalName ? spec->externalName : NameText(block->nameId)));
}

/// The blocks seen so far by the external name they give: a resource name by its numbers, a
/// written one by its text. A block with neither shares its name with none.
struct ExternalNames {
  // The key holds the scope above bit 32 and the index below: scope 3 with index 5 is 0x300000005.
  std::unordered_map<uint64_t, std::vector<const SymbolEntry*>> resources;
  // The keys are views of the specifications' own name texts, which must therefore outlive this
  // map.
  std::unordered_map<std::string_view, std::vector<const SymbolEntry*>> texts;

  /// The earlier blocks of the same name, to which the block is then added; null for none.
  std::vector<const SymbolEntry*>* Enter(const FbSpecNode* spec) {
    if (spec->fbFlags & FB_EXTERNAL_RESOURCE_NAME)
      return &resources[uint64_t{spec->resourceScope} << 32 | spec->resourceIndex];
    // A block that goes by its own name is not entered, although PutExternalName writes that name
    // out.
    return spec->externalName ? &texts[spec->externalName] : nullptr;
  }
};

void ParseVersion(const char* text, int* major, int* minor) {
  *major = *minor = 0;
  // sscanf may have stored the major number before it failed on the minor, so both are cleared
  // again: "4" reads as 0.0.
  if (sscanf(text, "%d.%d", major, minor) != 2)
    *major = *minor = 0;
}

// Builds "&version@", one entry per block declaration, then ';' and the program's own node text. A
// block of profile 1 and an array of four of profile 3 give, for example,
// "&3.4@1Pump,3[4]Fan;text". The result replaces nodeSdString, which is also an input, so a second
// call would wrap the text twice.
void BuildNodeString() {
  CodegenState& cg = gState.codegen;
  const char* version = cg.guidelineVersion ? cg.guidelineVersion : kDefaultGuidelines;
  OutputText text;
  text.Put('&');
  text.Put(std::string_view(version));
  text.Put('@');
  int major, minor;
  ParseVersion(version, &major, &minor);
  if (gState.decls.implSpecificMembers && (major > 4 || (major == 3 && minor >= 4)))
    ReportMessageArgs(MSG_WARNING, 605, nullptr, version);
  ExternalNames names;
  bool first = true;
  for (uint16_t i = 0; i < cg.fbCount && i < kMaxFbIndex; ++i) {
    const SymbolEntry* block = cg.fbTable[i];
    const FbSpecNode* spec = FbSpecOf(block);
    // An array of blocks has a table entry for each element; only the first is described, and its
    // entry carries the element count in brackets.
    if (!spec || FbFirstIndex(block) != i)
      continue;
    if (!first && spec->profileKey == 0)
      ReportWarning(459, &spec->position);
    // The earlier blocks are reported before this one is added, so a block is not matched against
    // itself. A third block of the same name gets one error for each of the two before it.
    if (std::vector<const SymbolEntry*>* same = names.Enter(spec)) {
      for (const SymbolEntry* earlier : *same)
        ReportMessageArgs(MSG_ERROR, 482, &spec->position, NameText(earlier->nameId),
                          NameText(block->nameId));
      same->push_back(block);
    }
    // Taken before the comma, so that a block that does not fit is removed together with its
    // separator.
    size_t before = text.size();
    if (!first)
      text.Put(',');
    first = false;
    text.Number(spec->profileKey);
    if (spec->fbFlags & FB_ARRAY) {
      text.Put('[');
      text.Number(spec->arrayCount);
    }
    PutExternalName(text, block, spec);
    // The text must stay one byte short of kSdTextSize to leave room for the terminator. The loop
    // stops at the first block that does not fit, even if a later, shorter one would.
    if (text.size() >= kSdTextSize) {
      text.Truncate(before);
      ReportMessage(MSG_ERROR3, 562, &spec->position);
      break;
    }
  }
  if (cg.nodeSdString) {
    if (!InInterfaceMode() && cg.nodeSdString[0] == '&')
      ReportWarning(442, nullptr);
    text.Put(';');
    text.Put(std::string_view(cg.nodeSdString));
    // The own text stands last, so the cut falls on it and the block list before it stays whole.
    if (text.size() > kMaxText) {
      text.Truncate(kMaxText);
      ReportWarning(443, nullptr);
    }
  }
  cg.nodeSdString = LayerCopy(text.view());
}

// Puts the block membership in front of each member NV's string. Member 5 of block 2, user-level
// and of changeable type, with the text "Temp", becomes "@2#5?;Temp"; without a text of its own it
// ends after the "?".
void PrefixMemberStrings() {
  CodegenState& cg = gState.codegen;
  for (uint16_t i = 0; i < cg.nvCount; ++i) {
    const FbMembership& m = cg.fbMembers[i];
    // Member number 0 marks an NV that belongs to no block, and its string is left alone.
    if (!m.memberNumber)
      continue;
    std::string text = "@" + std::to_string(m.fbIndex) + (m.userLevel ? "#" : "|") +
                       std::to_string(m.memberNumber);
    const NvSpecNode* spec = NvSpecOf(cg.nvTable[i]);
    if (spec && spec->changeableType)
      text += "?";
    if (const char* own = cg.nvSdStrings[i]) {
      // A position whose file is 255 is not passed on, so the warning then goes out without a
      // place. The other reports on NV strings do the same.
      if (own[0] == '@' || own[0] == '&')
        ReportWarning(411, spec && spec->position.file != 255 ? &spec->position : nullptr);
      text += ";";
      text += own;
    }
    cg.nvSdStrings[i] = LayerCopy(text);
  }
}

// ---- self-identification data

struct SiBuilder {
  // The two vectors run in parallel: starts holds one mark per byte, not zero where an output line
  // begins, so whatever adds to one must add to the other.
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> starts;

  void LineByte(uint8_t b) {
    bytes.push_back(b);
    starts.push_back(1);
  }
  void Byte(uint8_t b) {
    bytes.push_back(b);
    starts.push_back(0);
  }
  /// A text with its terminator; a new record every 16 bytes of it, every 8 in the assembly
  /// style.
  size_t String(const char* text) {
    size_t n = strlen(text) + 1;
    size_t at = bytes.size();
    bytes.insert(bytes.end(), text, text + n);
    starts.resize(at + n, 0);
    // Marks fall on multiples of 8 counted from the text's start, not from the line's. A text of
    // 20 characters gets an assembly mark at 8 and a full record mark at 16; its first byte is
    // unmarked and continues the current line.
    for (size_t i = 8; i < n; i += 8)
      starts[at + i] = i % 16 == 0 ? kSiRecordStart : kSiAsmRecordStart;
    return n;
  }
};

// Tells whether an array shares one descriptor instead of having one per element. That needs the
// long form outside interface mode, and bind information, if there is any, that asks neither for
// expansion nor for bound elements. The passes of BuildSiData and CountSiArrayEntries must all use
// this same test.
bool OneDescriptorForArray(const SymbolEntry* nv, bool longForm) {
  if (!longForm || InInterfaceMode() || !nv->type || nv->type->kind != NK_ARRAY_TYPE)
    return false;
  const NvSpecNode* spec = NvSpecOf(nv);
  const auto* bind = spec ? static_cast<const BindInfoNode*>(spec->bindInfo) : nullptr;
  return !bind || !(bind->connFlags & (BIND_EXPAND_ARRAY_INFO | BIND_ELEMENTS_BOUND));
}

const BindInfoNode* BindOf(const NvSpecNode* spec) {
  return spec ? static_cast<const BindInfoNode*>(spec->bindInfo) : nullptr;
}

bool MaxRateGiven(const BindInfoNode* b) {
  // A flagged estimate of 0 counts as not given, so no rate byte is written for it.
  return b && (b->prioFlags & PRIO_MAX_RATE_EST) && b->maxRateEst;
}

bool RateGiven(const BindInfoNode* b) {
  return b && (b->prioFlags & PRIO_RATE_EST) && b->rateEst;
}

uint8_t DescriptorFlags(uint16_t index, const SymbolEntry* nv, bool wholeArray) {
  const CodegenState& cg = gState.codegen;
  const NvSpecNode* spec = NvSpecOf(nv);
  const BindInfoNode* b = BindOf(spec);
  // The three configurable bits 0x08, 0x04 and 0x02 start set and are cleared below when the bind
  // information says nonconfig. An NV without bind information therefore keeps them, apart from
  // the priority bit.
  uint8_t flags = 0x0E;
  // Bit 0x80 announces an extension record. The conditions here and the rate test below must match
  // those that make up the record's bits in BuildSiData, or descriptors and records fall out of
  // step.
  if (cg.sdNvNames || cg.nvSdStrings[index] || wholeArray)
    flags |= 0x80;
  if (spec && (spec->directionFlags & NV_SYNC))
    flags |= 0x40;
  if (IsPolledForInterface(index))
    flags |= 0x20;
  if (b) {
    if (MaxRateGiven(b) || RateGiven(b))
      flags |= 0x80;
    if (b->connFlags & BIND_OFFLINE)
      flags |= 0x10;
    if (((b->connFlags & BIND_SERVICE_CFG_MASK) >> kServiceCfgShift) == CFG_NONCONFIG)
      flags &= ~0x08;
    if (((b->prioFlags & PRIO_CFG_MASK) >> kPriorityCfgShift) == CFG_NONCONFIG)
      flags &= ~0x04;
    if (((b->connFlags & BIND_AUTH_CFG_MASK) >> kAuthCfgShift) == CFG_NONCONFIG)
      flags &= ~0x02;
  }
  if ((nv->data.nv.storage & STORAGE_CONFIG) || (spec && spec->cpSpec))
    flags |= 0x01;
  // With no priority output buffers the priority bit goes off, whatever the bind information says:
  // a plain 0x0E becomes 0x0A.
  if (cg.bufferCount[BUF_NET_OUT_PRIORITY] == 0)
    flags &= ~0x04;
  return flags;
}

bool BeginsReserved(const char* text) {
  return text && (text[0] == '&' || text[0] == '@');
}

void CheckStandardProgramIdStrings() {
  const CodegenState& cg = gState.codegen;
  // The upper four bits of the first program ID byte give its format; the checks apply to formats
  // 8 and 9 in interface mode.
  uint8_t format = cg.programId[0] >> 4;
  if (!InInterfaceMode() || (format != 8 && format != 9))
    return;
  // Looks behind the first ';', where the string builders put the program's own text after their
  // prefix. A string without a ';' is not examined.
  const char* node = cg.nodeSdString ? strchr(cg.nodeSdString, ';') : nullptr;
  if (node && BeginsReserved(node + 1))
    ReportError(466, nullptr);
  for (uint16_t i = 0; i < cg.nvCount; ++i) {
    const char* own = cg.nvSdStrings[i] ? strchr(cg.nvSdStrings[i], ';') : nullptr;
    if (own && BeginsReserved(own + 1)) {
      const NvSpecNode* spec = NvSpecOf(cg.nvTable[i]);
      ReportError(465, spec && spec->position.file != 255 ? &spec->position : nullptr);
    }
  }
}

/// The NV string an extension record carries for the index, element expansion applied.
std::string SiNvString(uint16_t index, const SymbolEntry* nv, bool longForm) {
  // The index must have a string: BuildSiData calls this only when bit 0x10 says so.
  const char* own = gState.codegen.nvSdStrings[index];
  const NvSpecNode* spec = NvSpecOf(nv);
  // An overlong string is reported and sent as an empty one, so the record still holds the
  // terminated text its bit announces. The test also guarantees that the copy into the buffer
  // below fits.
  if (strlen(own) >= kSdTextSize) {
    ReportError(35, spec && spec->position.file != 255 ? &spec->position : nullptr);
    return "";
  }
  bool array = nv->type && nv->type->kind == NK_ARRAY_TYPE;
  const BindInfoNode* b = BindOf(spec);
  uint16_t conn = b ? b->connFlags : 0;
  // Expansion gives each element its own numbers in the text. It is withheld for block-member
  // arrays and configuration NV arrays even when elements are described one by one.
  bool expand = array &&
                ((longForm && (conn & (BIND_EXPAND_ARRAY_INFO | BIND_ELEMENTS_BOUND))) ||
                 InInterfaceMode()) &&
                !(conn & (BIND_FB_MEMBER_ARRAY | BIND_CONFIG_NV_ARRAY));
  if (!expand)
    return own;
  char buffer[kSdTextSize];
  memcpy(buffer, own, strlen(own) + 1);
  // A failed expansion leaves the buffer untouched, so the unexpanded text is returned after the
  // error.
  if (ExpandElementRefs(buffer, index - nv->data.nv.firstIndex))
    ReportError(522, spec && spec->position.file != 255 ? &spec->position : nullptr);
  return buffer;
}

} // namespace

// ---- CP references

uint8_t CpFlagsChar(const CpSpecNode* spec, uint16_t storage) {
  // Bit 0x80 is set whatever the flags, so the character lies outside ASCII and cannot be taken
  // for a comma or a semicolon. A device-specific constant property gives 0x80 + 0x20 + 0x04 =
  // 0xA4.
  uint8_t c = 0x80;
  if (!spec)
    return c;
  if (spec->cpFlags & CP_DEVICE_SPECIFIC)
    c |= 0x20;
  if (spec->cpFlags & CP_MANUFACTURING_ONLY)
    c |= 0x10;
  if (spec->cpFlags & CP_OBJECT_DISABLED)
    c |= 0x01;
  if (spec->cpFlags & CP_OFFLINE)
    c |= 0x02;
  if (spec->cpFlags & CP_RESET_REQUIRED)
    c |= 0x08;
  if (storage & STORAGE_CONST)
    c |= 0x04;
  return c;
}

// Writes a record's reference field by field: level, owner index, scope with flags, type index,
// then value size, count and range. A block-level record of owner 3, scope 0, type 12 and size 2
// gives "1,3,0" with the flags byte, then ",12,2;". For a configuration NV the text goes into the
// NV's own string and null is returned; otherwise the result is a new copy in layer memory.
char* BuildCpReference(CpRecordNode* record) {
  if (!record->cpSpec)
    return nullptr;
  const CpSpecNode* spec = record->cpSpec;
  bool configNv = IsConfigNvRecord(record);
  // One buffer's room serves every reference; each is copied out when it is complete.
  static OutputText text;
  text.Clear();
  if (configNv)
    text.Put('&');
  uint32_t appliesTo = record->appliesTo;
  // Relies on the block-level codes being the highest of the placements; whatever is neither the
  // device nor at or above CP_APPLIES_FB counts as NV level.
  text.Put(appliesTo == CP_APPLIES_DEVICE ? '0' : appliesTo >= CP_APPLIES_FB ? '1' : '2');
  text.Put(',');
  unsigned owner = record->ownerIndex;
  unsigned last = owner + (record->ownerCount ? record->ownerCount - 1u : 0u);
  switch (appliesTo) {
  case CP_APPLIES_NV:
  case CP_APPLIES_FB:
    text.Number(owner);
    break;
  case CP_APPLIES_NV_STATIC:
  case CP_APPLIES_FB_STATIC:
    text.Number(owner);
    text.Put('-');
    text.Number(last);
    break;
  case CP_APPLIES_NV_GLOBAL:
  case CP_APPLIES_FB_GLOBAL:
    PutGlobalIndexField(text, record);
    break;
  // A device-level property has no owner index; its field stays empty, but the comma after it is
  // still written to hold the place.
  default:
    break;
  }
  text.Put(",");
  text.Put(static_cast<char>('0' + spec->typeScope));
  text.Put(static_cast<char>(CpFlagsChar(spec, NamedStorage(record))));
  text.Put(',');
  text.Number(spec->typeIndex);
  bool array = false;
  // A configuration NV's reference carries no size or count, so its range follows the type index
  // directly.
  if (!configNv) {
    const TypeNode* type;
    unsigned size;
    RecordValue(record, &type, &size);
    unsigned count = 1;
    // An array of one element is written as a single value, without a count. An 8-byte array of
    // four gives ",2,4".
    if (type && type->kind == NK_ARRAY_TYPE && static_cast<const ArrayTypeNode*>(type)->count > 1)
      count = static_cast<const ArrayTypeNode*>(type)->count;
    // The size must divide evenly, or the element size written below would be wrong.
    if (size % count)
      ReportTrap(143);
    text.Put(',');
    text.Number(size / count);
    if (count > 1) {
      text.Put(',');
      text.Number(count);
      array = true;
    }
  }
  const char* range = record->rangeModString ? record->rangeModString : spec->rangeModString;
  bool wroteRange = false;
  if (range) {
    // The second comma stands for the missing count, so the range lands in field 6 for single
    // values and arrays alike, and field 5 stays free for the count that merging adds.
    text.Put(configNv || array ? "," : ",,");
    // Leaves one character for the closing ';' and yields 0 when the text is already full, as the
    // unsigned subtraction would otherwise wrap.
    size_t room = kMaxText > text.size() + 1 ? kMaxText - text.size() - 1 : 0;
    text.Put(range, strnlen(range, room));
    wroteRange = true;
  }
  const NvSpecNode* owner254 = configNv ? OwnerNvSpec(record) : nullptr;
  // The "?" has its own field after the range; with no range an empty field holds that place.
  if (owner254 && owner254->changeableType)
    text.Put(wroteRange ? ",?" : ",,?");
  text.Put(";");
  if (configNv) {
    PlaceConfigNvReference(record, text.view());
    return nullptr;
  }
  return LayerCopy(text.view());
}

// Joins references that differ only in their owner index into the first of them, in one pass over
// the list. Entries without a reference and configuration NV entries are stepped over without
// closing the group, so members may stand on either side of them.
void MergeCpReferences() {
  NetObjectTables& t = gState.codegen.tables;
  Group group;
  for (uint16_t i = 0; i < t.cpListCount; ++i) {
    CpListEntry& entry = t.cpList[i];
    if (!entry.reference || IsConfigNvRecord(entry.record))
      continue;
    MergeKey key = KeyOf(entry.reference);
    if (CanJoin(group, key)) {
      // Must be settled before the index is added, while the group still has only its first
      // member.
      if (group.indexes.size() == 1)
        group.run = key.index == group.indexes[0] + 1;
      group.indexes.push_back(key.index);
      MemFreeT(&entry.reference);
      continue;
    }
    // The reference starts a new group even when it cannot be merged; CanJoin then lets nothing
    // join it, and it stays as it is.
    CloseGroup(&group);
    group.head = &entry;
    group.key = key;
    group.indexes.push_back(key.index);
  }
  // The last group has no following entry to close it.
  CloseGroup(&group);
}

// ---- node and NV strings

void BuildSelfDocStrings() {
  CodegenState& cg = gState.codegen;
  // Set before the early return, so the flag is passed on even when the program has no blocks.
  cg.tables.implSpecificMembers = gState.decls.implSpecificMembers != 0;
  if (cg.fbCount == 0)
    return;
  BuildNodeString();
  PrefixMemberStrings();
}

// Moves the references in an element's text on by its position. For element 2, "@4-7" becomes "@6"
// and "@1|3" becomes "@1|5", while "@1|3-5" stays as it is. Returns 1 with the text untouched when
// the result would not fit. The text must be a buffer of kSdTextSize bytes, as the result can be
// longer than the input.
int ExpandElementRefs(char* text, unsigned element) {
  std::string out;
  bool replaced = false;
  auto number = [&](size_t at, size_t* end, unsigned long* value) {
    size_t i = at;
    while (text[i] >= '0' && text[i] <= '9')
      ++i;
    // More than nine digits is no number here, so strtoul stays in range and the characters are
    // copied as plain text.
    if (i == at || i - at > 9)
      return false;
    *value = strtoul(std::string(text + at, i - at).c_str(), nullptr, 10);
    *end = i;
    return true;
  };
  size_t i = 0;
  while (text[i]) {
    char c = text[i++];
    // The '@' is copied before the look ahead; when no reference follows, the loop simply goes on
    // with the next character.
    out += c;
    if (c != '@')
      continue;
    size_t afterF, afterM;
    unsigned long f, m;
    if (!number(i, &afterF, &f))
      continue;
    char sep = text[afterF];
    if (sep == '-' && number(afterF + 1, &afterM, &m)) {
      out += std::to_string(f + element);
      i = afterM;
      replaced = true;
    } else if ((sep == '|' || sep == '#') && number(afterF + 1, &afterM, &m) &&
               !(text[afterM] >= '0' && text[afterM] <= '9') && text[afterM] != '-' &&
               text[afterM] != '[') {
      out += std::string(text + i, afterF + 1 - i) + std::to_string(m + element);
      i = afterM;
      replaced = true;
    }
  }
  if (!replaced)
    return 0;
  if (out.size() >= kSdTextSize)
    return 1;
  memcpy(text, out.c_str(), out.size() + 1);
  return 0;
}

// ---- self-identification data

bool IsPolledForInterface(uint16_t index) {
  const CodegenState& cg = gState.codegen;
  const NvSpecNode* spec = index < kMaxNvIndex ? NvSpecOf(cg.nvTable[index]) : nullptr;
  if (!spec)
    return false;
  bool declaredPolled = spec->directionFlags & NV_POLLED;
  // A propagate call without an argument counts for all NVs, so it cancels the declared polling of
  // each.
  bool propagated = cg.propagatedByProgram[index] || cg.tables.propagateWithoutArgument;
  // A poll without an argument reaches input NVs only, while a poll naming the NV counts whatever
  // its direction.
  return (declaredPolled && !propagated) || cg.polledByProgram[index] ||
         ((spec->directionFlags & NV_INPUT) && cg.tables.pollWithoutArgument);
}

// Element 0 becomes "_1" in the long form and "[0]" in the short one: the long form counts from 1.
void AppendElementSuffix(std::string* name, unsigned element, bool longForm) {
  *name += longForm ? "_" + std::to_string(element + 1) : "[" + std::to_string(element) + "]";
}

// Counts the array elements after the first that have a descriptor of their own. The form test and
// the skip must stay the same as in BuildSiData, whose long count is the declarations plus these
// entries.
uint16_t CountSiArrayEntries() {
  const CodegenState& cg = gState.codegen;
  bool longForm = cg.nvCount >= 256 || cg.nvCount != cg.nvDeclarationCount;
  uint16_t entries = 0;
  for (uint16_t i = 0; i < cg.nvCount; ++i) {
    const SymbolEntry* nv = cg.nvTable[i];
    if (nv && i != nv->data.nv.firstIndex && !OneDescriptorForArray(nv, longForm))
      ++entries;
  }
  return entries;
}

// Lays out a head, one descriptor per NV, the node string, the extension records and the alias
// byte. The result is built once and then reused, so the self-documentation strings must be final
// before the first call.
const SiData* BuildSiData() {
  CodegenState& cg = gState.codegen;
  SiData& si = cg.tables.si;
  if (si.built)
    return &si;
  CheckStandardProgramIdStrings();
  uint16_t n = cg.nvCount;
  bool longForm = n >= 256 || n != cg.nvDeclarationCount;
  SiBuilder b;
  // Two descriptor bytes an NV and the head, then the texts: room for the usual data.
  b.bytes.reserve(2u * n + 1024);
  b.starts.reserve(2u * n + 1024);
  // The first two bytes hold the total length, which is known only at the end and filled in there.
  b.LineByte(0xFF);
  b.Byte(0xFF);
  // In the long form this is the low byte of the count and the extra byte after the form mark is
  // the high one; both are filled in at the end. A count of 300 (0x012C) gives 0x2C here and 0x01
  // there.
  b.Byte(longForm ? 0 : static_cast<uint8_t>(n));
  b.Byte(longForm ? 1 : 0);
  if (longForm)
    b.Byte(0);
  b.Byte(cg.bindableTags);
  // Starts from one per declaration and grows by each further element with its own descriptor. A
  // scalar and an array of four have two declarations: the count ends at 5 when the array is
  // expanded and at 2 when it shares one descriptor.
  unsigned longCount = cg.nvDeclarationCount;
  for (uint16_t i = 0; i < n; ++i) {
    const SymbolEntry* nv = cg.nvTable[i];
    if (!nv)
      continue;
    PrefetchNvRecords(i);
    bool whole = OneDescriptorForArray(nv, longForm);
    if (whole && i != nv->data.nv.firstIndex)
      continue;
    if (longForm && !whole && i != nv->data.nv.firstIndex)
      ++longCount;
    const NvSpecNode* spec = NvSpecOf(nv);
    b.Byte(DescriptorFlags(i, nv, whole));
    // The type index is given only for types of scope 0; for the others the byte is 0.
    b.Byte(spec && spec->typeScope == 0 ? static_cast<uint8_t>(spec->typeIndex) : 0);
  }
  // Without a node string the terminator alone is still written, so the extension records have a
  // fixed place to begin.
  b.String(cg.nodeSdString ? cg.nodeSdString : "");
  // Runs in the same order and with the same skips as the descriptor pass, because an extension
  // record carries no index and is matched to its descriptor by position.
  for (uint16_t i = 0; i < n; ++i) {
    const SymbolEntry* nv = cg.nvTable[i];
    if (!nv)
      continue;
    PrefetchNvRecords(i);
    bool whole = OneDescriptorForArray(nv, longForm);
    if (whole && i != nv->data.nv.firstIndex)
      continue;
    const BindInfoNode* bind = BindOf(NvSpecOf(nv));
    // The parts of the record follow in the order of these bits, from 0x80 down to 0x08.
    uint8_t bits = (MaxRateGiven(bind) ? 0x80 : 0) | (RateGiven(bind) ? 0x40 : 0) |
                   (cg.sdNvNames ? 0x20 : 0) | (cg.nvSdStrings[i] ? 0x10 : 0) | (whole ? 0x08 : 0);
    if (!bits)
      continue;
    b.Byte(bits);
    if (bits & 0x80)
      b.Byte(bind->maxRateEst);
    if (bits & 0x40)
      b.Byte(bind->rateEst);
    if (bits & 0x20) {
      std::string name = NameText(nv->nameId);
      // An array with one descriptor keeps its plain name; a separately described element gets its
      // number added.
      if (!whole && nv->type && nv->type->kind == NK_ARRAY_TYPE)
        AppendElementSuffix(&name, i - nv->data.nv.firstIndex, longForm);
      b.String(name.c_str());
    }
    if (bits & 0x10)
      b.String(SiNvString(i, nv, longForm).c_str());
    if (bits & 0x08) {
      uint16_t count = NvElementCount(nv);
      b.LineByte(static_cast<uint8_t>(count >> 8));
      b.Byte(static_cast<uint8_t>(count));
    }
  }
  // The alias byte must stay last, as FormatSiAssembly leaves off the final byte and writes its
  // own lines for it.
  b.LineByte(cg.aliasCount == kNotGiven16 ? 0 : static_cast<uint8_t>(cg.aliasCount));
  size_t length = b.bytes.size();
  b.bytes[0] = static_cast<uint8_t>(length >> 8);
  b.bytes[1] = static_cast<uint8_t>(length);
  if (longForm) {
    b.bytes[2] = static_cast<uint8_t>(longCount);
    b.bytes[4] = static_cast<uint8_t>(longCount >> 8);
  }
  si.built = true;
  si.longForm = longForm;
  // In the long form this is the number of descriptors and not the size of the NV table.
  si.nvCount = static_cast<uint16_t>(longForm ? longCount : n);
  si.length = static_cast<uint32_t>(length);
  si.bytes = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(length)));
  si.recordStarts = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(length)));
  memcpy(si.bytes, b.bytes.data(), length);
  memcpy(si.recordStarts, b.starts.data(), length);
  return &si;
}

void AppendSiRecords(OutputText& out, const SiData* data) {
  static const char kHex[] = "0123456789ABCDEF";
  // Each byte takes its two digits and a blank, or a record's line end and head.
  char* at = out.Room(data->length * 8);
  for (uint32_t i = 0; i < data->length; ++i) {
    // Only full record marks break the line here; the assembly marks in between are passed over.
    // No line end is written after the last record.
    if (i == 0 || data->recordStarts[i] == kSiRecordStart) {
      if (i)
        *at++ = '\n';
      memcpy(at, "SISD ", 5);
      at += 5;
    } else {
      *at++ = ' ';
    }
    *at++ = kHex[data->bytes[i] >> 4];
    *at++ = kHex[data->bytes[i] & 15];
  }
  out.Commit(at);
}

std::string FormatSiRecords(const SiData* data) {
  OutputText text;
  AppendSiRecords(text, data);
  return std::string(text.view());
}

std::string FormatSiAssembly(const SiData* data) {
  CodegenState& cg = gState.codegen;
  bool interfaceStyle = cg.interfaceHexStyle;
  // The style is switched off while the bytes are formatted and put back before the return; a new
  // exit in between would have to restore it too.
  cg.interfaceHexStyle = false;
  // The alias byte becomes its data lines: one byte, or three for an alias count above 62.
  bool wideAlias = cg.aliasCount > 62;
  // The alias byte is already part of the length, so three bytes in its place add two.
  uint32_t length = data->length + (wideAlias ? 2 : 0);
  char hex[8];
  std::string text;
  // Stops before the last byte, the alias byte, whose lines are added after the loop.
  for (uint32_t i = 0; i + 1 < data->length; ++i) {
    uint8_t b = data->bytes[i];
    // The first two bytes are rewritten with the adjusted length: 300 bytes with a wide alias
    // count become 302, written as 0x01 and 0x2E.
    if (i == 0)
      b = static_cast<uint8_t>(length >> 8);
    else if (i == 1)
      b = static_cast<uint8_t>(length);
    // Any mark starts a line here, so long texts break every 8 bytes instead of every 16.
    text += i == 0 || data->recordStarts[i] ? "\n\tDATA.B\t" : ",";
    text += FormatHex(b, hex);
  }
  text += wideAlias ? "\n\tDATA.B\t_new_binding_constraints|_query_stats|03F"
                      "\n\tDATA.B\t@HB(NALIAS),@LB(NALIAS)\n"
                    : "\n\tDATA.B\t_new_binding_constraints|_query_stats|NALIAS\n";
  cg.interfaceHexStyle = interfaceStyle;
  return text;
}
