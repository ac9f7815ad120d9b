// The attribute nodes of declarations: option nodes with their value checks, the rate-estimate
// and sci baud tables, and the BindInfo built from a bind_info list.
#include "modcomp/sema/attributes.h"

#include <string.h>

#include "modcomp/sema/typing.h"
#include "modcomp/state.h"

// Codes 0 and 13-39 stand for the rates 0-9; from code 40 on the rate is 10 x 2^((c - 40) / 8),
// rounded. Keep the order: ascending rates.
const RateEstimate kRateEstimates[kRateEstimateCount] = {
    {0, 0},       {13, 1},      {21, 2},      {26, 3},      {29, 4},      {32, 5},
    {34, 6},      {36, 7},      {37, 8},      {39, 9},      {40, 10},     {41, 11},
    {42, 12},     {43, 13},     {44, 14},     {45, 15},     {46, 17},     {47, 18},
    {48, 20},     {49, 22},     {50, 24},     {51, 26},     {52, 28},     {53, 31},
    {54, 34},     {55, 37},     {56, 40},     {57, 44},     {58, 48},     {59, 52},
    {60, 57},     {61, 62},     {62, 67},     {63, 73},     {64, 80},     {65, 87},
    {66, 95},     {67, 104},    {68, 113},    {69, 123},    {70, 135},    {71, 147},
    {72, 160},    {73, 174},    {74, 190},    {75, 207},    {76, 226},    {77, 247},
    {78, 269},    {79, 293},    {80, 320},    {81, 349},    {82, 381},    {83, 415},
    {84, 453},    {85, 494},    {86, 538},    {87, 587},    {88, 640},    {89, 698},
    {90, 761},    {91, 830},    {92, 905},    {93, 987},    {94, 1076},   {95, 1174},
    {96, 1280},   {97, 1396},   {98, 1522},   {99, 1660},   {100, 1810},  {101, 1974},
    {102, 2153},  {103, 2348},  {104, 2560},  {105, 2792},  {106, 3044},  {107, 3320},
    {108, 3620},  {109, 3948},  {110, 4305},  {111, 4695},  {112, 5120},  {113, 5583},
    {114, 6089},  {115, 6640},  {116, 7241},  {117, 7896},  {118, 8611},  {119, 9390},
    {120, 10240}, {121, 11167}, {122, 12177}, {123, 13280}, {124, 14482}, {125, 15792},
    {126, 17222}, {127, 18780}};

// Rows: the I/O clock setting 0-4; columns: the baud code 0-9.
const uint16_t kSciBaudSettings[5][10] = {
    {0x280c, 0x1404, 0x0a00, 0x05e9, 0x027c, 0x013c, 0x009c, 0x004c, 0x003d, 0x001d},
    {0x1404, 0x0a00, 0x05e9, 0x027c, 0x013c, 0x009c, 0x004c, 0x0024, 0x001d, 0x000d},
    {0x0f81, 0x068c, 0x0344, 0x01a0, 0x00f5, 0x0079, 0x0030, 0x001d, 0x0011, 0x0004},
    {0x0a00, 0x05e9, 0x027c, 0x013c, 0x009c, 0x004c, 0x0024, 0x0010, 0x000d, 0x0005},
    {0x05e9, 0x027c, 0x013c, 0x009c, 0x004c, 0x0024, 0x0010, 0x0009, 0x0005, 0x0001}};

namespace {

constexpr uint32_t kFrequencyModel = 6; // the model keyword "frequency"

// T must be the struct that later readers of this kind cast to: ApplyBindOption, for one, reads
// the value of its service, authentication, priority and rate kinds through OptionNode.
template <typename T> T* NewOption(uint32_t kind, const SourcePosition* position) {
  T* node = NewNodeT<T>(kind);
  SetPosition(node, position);
  return node;
}

/// The value of an integer constant read by its class: a signed class is sign-extended.
int32_t ConstantInteger(const TreeNode* constant) {
  uint16_t value = ConstantValueOf(constant);
  // The class decides how the same bits read: 0x00FF is -1 as VC_S8 but 255 as VC_U8. A class not
  // listed here is taken as unsigned 16-bit, 0 to 65535.
  switch (ClassOf(constant)) {
  case VC_ZERO_ONE:
  case VC_S8:
    return static_cast<int8_t>(value & 0xFF);
  case VC_U8:
    return value & 0xFF;
  case VC_S16:
    return static_cast<int16_t>(value);
  default:
    return value;
  }
}

/// The rate-estimate code of a rate: the first rate not below it, or from the third entry on
/// the one before when that is nearer (a tie takes the higher rate); -1 above the table.
int RateCode(int32_t rate) {
  for (int i = 0; i < kRateEstimateCount; ++i) {
    if (kRateEstimates[i].rate < rate)
      continue;
    // Rate 29 stops at entry 31 (code 53); 28 is 1 away and 31 is 2 away, so code 52 is returned.
    // Rate 21 lies midway between 20 and 22 and takes 22, code 49. An exact match has distance 0
    // on the right and so never steps back.
    if (i >= 2 && rate - kRateEstimates[i - 1].rate < kRateEstimates[i].rate - rate)
      return kRateEstimates[i - 1].code;
    return kRateEstimates[i].code;
  }
  // A rate above the last entry is not rounded down to it: 18781 already ends here, and
  // MakeRateEstimate turns the negative result into error 220.
  return -1;
}

/// The groups of bind options: a second option of a group is error 54.
enum BindGroup {
  // The enumerators index the given array in MakeBindInfo, and kBindGroups gives its size, so it
  // must stay last.
  GROUP_BIND,
  GROUP_EXPAND,
  GROUP_OFFLINE,
  GROUP_SERVICE,
  GROUP_AUTH,
  GROUP_PRIORITY,
  GROUP_RATE,
  GROUP_MAX_RATE,
  kBindGroups
};

/// Applies one option to the BindInfo; false for a kind that is no bind option.
bool ApplyBindOption(BindInfoNode* info, const TreeNode* option, BindGroup* group) {
  // Only the options that carry a value are option nodes of one; the rest are bare flags.
  auto value = [option] { return static_cast<const OptionNode*>(option)->value; };
  // The keyword values do not follow the order of the service numbers, hence the mapping by hand.
  // Only the three service cases call it, so the last branch can stand for OPT_KIND_UNACKD_RPT.
  auto serviceOf = [](uint32_t kind) {
    return kind == OPT_KIND_ACKD     ? SERVICE_ACKD
           : kind == OPT_KIND_UNACKD ? SERVICE_UNACKD
                                     : SERVICE_UNACKD_RPT;
  };
  switch (option->kind) {
  case OPT_KIND_BIND:
  case OPT_KIND_NONBIND:
    *group = GROUP_BIND;
    // An explicit "bind" leaves BIND_NONBIND clear, just as no choice at all does; this flag tells
    // the two apart.
    info->connFlags |= BIND_CHOICE_GIVEN;
    if (option->kind == OPT_KIND_NONBIND)
      info->connFlags |= BIND_NONBIND;
    else
      info->connFlags &= static_cast<uint16_t>(~BIND_NONBIND);
    return true;
  case OPT_KIND_EXPAND_ARRAY_INFO:
    *group = GROUP_EXPAND;
    info->connFlags |= BIND_EXPAND_ARRAY_INFO;
    return true;
  case OPT_KIND_OFFLINE:
    *group = GROUP_OFFLINE;
    info->connFlags |= BIND_OFFLINE;
    return true;
  case OPT_KIND_ACKD:
  case OPT_KIND_UNACKD:
  case OPT_KIND_UNACKD_RPT:
    *group = GROUP_SERVICE;
    // Service and configurability are two-bit numbers, not single flags, so the old bits must go
    // before new ones are or-ed in. OPT_KIND_UNACKD with CFG_NONCONFIG adds 0x0080, 2 << 8 and 1
    // << 10, together 0x0680.
    info->connFlags &= static_cast<uint16_t>(~(BIND_SERVICE_MASK | BIND_SERVICE_CFG_MASK));
    info->connFlags |=
        static_cast<uint16_t>(BIND_SERVICE_GIVEN | serviceOf(option->kind) << kServiceShift |
                              (value() & 3) << kServiceCfgShift);
    return true;
  case OPT_KIND_AUTHENTICATED:
  case OPT_KIND_NONAUTH:
    *group = GROUP_AUTH;
    // The configurability fills the top two bits of the word: OPT_KIND_AUTHENTICATED with
    // CFG_NONCONFIG sets 0x1000, 0x4000 and 0x2000, together 0x7000.
    info->connFlags &= static_cast<uint16_t>(~(BIND_AUTHENTICATED | BIND_AUTH_CFG_MASK));
    info->connFlags |= static_cast<uint16_t>(BIND_AUTH_GIVEN | (value() & 3) << kAuthCfgShift);
    if (option->kind == OPT_KIND_AUTHENTICATED)
      info->connFlags |= BIND_AUTHENTICATED;
    return true;
  case OPT_KIND_PRIORITY:
  case OPT_KIND_NONPRIORITY:
    *group = GROUP_PRIORITY;
    // These bits live in prioFlags, apart from the connection flags. OPT_KIND_PRIORITY with
    // CFG_CONFIG gives 0x0001, 2 << 2 and 0x0002, together 0x000B.
    info->prioFlags &= static_cast<uint16_t>(~(PRIO_PRIORITY | PRIO_CFG_MASK));
    info->prioFlags |= static_cast<uint16_t>(PRIO_GIVEN | (value() & 3) << kPriorityCfgShift);
    if (option->kind == OPT_KIND_PRIORITY)
      info->prioFlags |= PRIO_PRIORITY;
    return true;
  case OPT_KIND_RATE_EST:
    *group = GROUP_RATE;
    // The flag is needed beside the value because code 0 is a real estimate, rate 0. The codes end
    // at 127, so the cast to a byte loses nothing.
    info->prioFlags |= PRIO_RATE_EST;
    info->rateEst = static_cast<uint8_t>(value());
    return true;
  case OPT_KIND_MAX_RATE_EST:
    *group = GROUP_MAX_RATE;
    info->prioFlags |= PRIO_MAX_RATE_EST;
    info->maxRateEst = static_cast<uint8_t>(value());
    return true;
  default:
    // Neither the BindInfo nor the group has been written at this point, so the caller must not
    // read the group after false.
    return false;
  }
}

} // namespace

TreeNode* MakeFlagNode(uint32_t kind, const SourcePosition* position) {
  return NewOption<TreeNode>(kind, position);
}

// The configurability is stored as given; ApplyBindOption later keeps its low two bits.
TreeNode* MakeBindOption(uint32_t kind, const SourcePosition* position, uint32_t configurability) {
  auto* node = NewOption<OptionNode>(kind, position);
  node->value = configurability;
  return node;
}

TreeNode* MakeRateEstimate(uint32_t kind, const SourcePosition* position, TreeNode* expression) {
  auto* node = NewOption<OptionNode>(kind, position);
  // A missing or rejected expression still yields a node, only without a code stored in it, so
  // callers get a non-null result on errors too.
  if (expression && RequireConstant(expression)) {
    int code = RateCode(ConstantInteger(expression));
    if (code < 0)
      ReportError(220, &expression->position);
    else
      node->value = static_cast<uint32_t>(code);
  }
  // The release has to wait until here, since error 220 reads the position out of the expression.
  FreeTree(&expression);
  return node;
}

TreeNode* MakeClockEdgeOption(const SourcePosition* position, uint32_t edge) {
  auto* node = NewOption<OptionNode>(OPT_KIND_CLOCKEDGE, position);
  node->value = edge;
  // Edge 3 is 1 and 2 together. The fact is also kept in the global code generation state, beyond
  // this one node.
  if (edge == 3)
    gState.codegen.bothClockEdges = 1;
  return node;
}

TreeNode* MakePinOption(uint32_t kind, const SourcePosition* position, uint32_t pin) {
  auto* node = NewOption<OptionNode>(kind, position);
  node->value = pin;
  return node;
}

TreeNode* MakeValueOption(uint32_t kind, const SourcePosition* position, TreeNode* expression) {
  auto* node = NewOption<IoOptionNode>(kind, position);
  // The node keeps the expression itself, so it must not be freed here; its value is not checked
  // at this point either.
  node->value = expression;
  return node;
}

TreeNode* MakeTimingOption(const SourcePosition* position, TreeNode* first, TreeNode* second,
                           TreeNode* third) {
  auto* node = NewOption<TimingOptionNode>(OPT_KIND_TIMING, position);
  TreeNode* values[3] = {first, second, third};
  for (int i = 0; i < 3; ++i) {
    TreeNode* value = values[i];
    if (!value)
      continue;
    // Anything but an integer constant counts as 0, which falls outside the range and so shares
    // error 542 with bad numbers.
    int32_t v = IsIntConstant(value) ? ConstantInteger(value) : 0;
    // A written 0 is refused, so storing 256 as 0 cannot clash with another accepted value. An
    // error skips only its own value; the remaining ones are still checked and released.
    if (v < 1 || v > 256)
      ReportError(542, &value->position);
    else
      node->values[i] = static_cast<uint16_t>(v == 256 ? 0 : v);
    FreeTree(&value);
  }
  return node;
}

TreeNode* MakeFrequencyOption(const SourcePosition* position, uint32_t model,
                              TreeNode* expression) {
  auto* node = NewOption<FrequencyOptionNode>(OPT_KIND_FREQUENCY, position);
  // With another model keyword the expression is not examined, only released below, so one mistake
  // gives one message.
  if (model != kFrequencyModel) {
    ReportError(126, position);
  } else if (expression) {
    int32_t v = IsIntConstant(expression) ? ConstantInteger(expression) : 0;
    // The bounds also keep the divisor calculation away from zero, and a non-constant, read as 0,
    // ends in error 596.
    if (v < 40 || v > 70) {
      ReportError(596, &expression->position);
    } else {
      // The division drops the remainder: 45 gives 213. For 50 it would give 192, where 193 is
      // wanted.
      node->frequency = static_cast<uint32_t>(v);
      // 50 and 60 Hz have divisors of their own; the rest divide 9600.
      node->divisor = v == 50 ? 193 : v == 60 ? 160 : static_cast<uint32_t>(9600 / v);
    }
  }
  FreeTree(&expression);
  return node;
}

TreeNode* MakeParityOption(const SourcePosition* position, uint16_t nameId) {
  struct Parity {
    const char* name;
    uint32_t value;
  };
  static const Parity kParities[] = {{"none", 0}, {"even", 16}, {"odd", 48}};
  NameEntry* name = NameAt(nameId);
  // A name without an entry or text becomes "", which matches no parity and can still be passed to
  // the message.
  const char* text = name && name->text ? name->text : "";
  for (const Parity& p : kParities) {
    if (strcmp(p.name, text) == 0) {
      auto* node = NewOption<OptionNode>(OPT_KIND_PARITY, position);
      node->value = p.value;
      return node;
    }
  }
  ReportMessageArgs(MSG_ERROR3, 302, position, text);
  // Unlike the rate, timing and frequency options, a bad parity name gives no node, so callers
  // must cope with null.
  return nullptr;
}

TreeNode* MakeSpeedOption(const SourcePosition* position, uint32_t speed) {
  auto* node = NewOption<OptionNode>(OPT_KIND_SPEED, position);
  node->value = speed;
  return node;
}

TypeNode* MakeEmptyBindInfo() {
  // The full size of BindInfoNode is requested although the result is a TypeNode pointer; the
  // downcast in MakeBindInfo relies on it.
  return NewTypeNode(NK_BIND_INFO, sizeof(BindInfoNode));
}

TypeNode* MakeBindInfo(const SourcePosition* position, TreeNode* options) {
  auto* info = static_cast<BindInfoNode*>(MakeEmptyBindInfo());
  SetPosition(info, position);
  bool given[kBindGroups] = {};
  for (TreeNode* option = options; option; option = option->next) {
    BindGroup group;
    // ApplyBindOption changes the BindInfo before the group is known, so a copy is taken to undo a
    // repeat. After "bind" then "nonbind", connFlags goes from 0x0010 to 0x0030 and back to
    // 0x0010: the first option of a group wins.
    BindInfoNode before = *info;
    if (!ApplyBindOption(info, option, &group))
      continue;
    if (given[group]) {
      ReportError(54, &option->position);
      *info = before;
      continue;
    }
    given[group] = true;
  }
  // The BindInfo holds only flags and codes copied from the options, so the chain can go once no
  // error needs its positions. An empty chain leaves an empty BindInfo with a position.
  FreeTree(&options);
  return info;
}
