// Pragmas: the pragma table, the argument readers, each pragma's checks and effects on the
// compile's switches and the node configuration, and the predefined macros.
#include "modcomp/lex/pragmas.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "modcomp/lex/tokens.h"
#include "modcomp/stages.h"
#include "modcomp/state.h"

/// Pragma numbers: the index of each pragma in kPragmaTable. Keep the two in the same order.
enum PragmaId {
  P_ENABLE_SD_NV_NAMES,
  P_SET_ID_STRING,
  P_SET_NODE_SD_STRING,
  P_SET_STD_PROG_ID,
  P_FYI_OFF,
  P_FYI_ON,
  P_WARNINGS_OFF,
  P_WARNINGS_ON,
  P_DISABLE_WARNING,
  P_ENABLE_WARNING,
  P_IGNORE_NOTUSED,
  P_HIDDEN,
  P_NO_HIDDEN,
  P_RELAXED_CASTING_OFF,
  P_RELAXED_CASTING_ON,
  P_CODEGEN,
  P_SET_GUIDELINES_VERSION,
  P_OPTIMIZATION,
  P_DISABLE_SNVT_SI,
  P_RECEIVE_TRANS_COUNT,
  P_APP_BUF_IN_COUNT,
  P_APP_BUF_OUT_COUNT,
  P_NET_BUF_IN_COUNT,
  P_NET_BUF_OUT_COUNT,
  P_APP_BUF_OUT_PRIORITY_COUNT,
  P_NET_BUF_OUT_PRIORITY_COUNT,
  P_APP_BUF_IN_SIZE,
  P_APP_BUF_OUT_SIZE,
  P_NET_BUF_IN_SIZE,
  P_NET_BUF_OUT_SIZE,
  P_EXPLICIT_ADDRESSING_OFF,
  P_EXPLICIT_ADDRESSING_ON,
  P_NETVAR_PROCESSING_OFF,
  P_NETVAR_PROCESSING_ON,
  P_ALL_BUFS_OFFCHIP,
  P_EEPROM_LOCKED,
  P_NUM_ALIAS_TABLE_ENTRIES,
  P_TRANSACTION_BY_ADDRESS_OFF,
  P_TRANSACTION_BY_ADDRESS_ON,
  P_IDEMPOTENT_DUPLICATE_OFF,
  P_IDEMPOTENT_DUPLICATE_ON,
  P_NAMES_COMPATIBLE,
  P_DISABLE_SERVPIN_PULLUP,
  P_ENABLE_IO_PULLUPS,
  P_ENABLE_MULTIPLE_BAUD,
  P_ONE_DOMAIN,
  P_RAM_TEST_OFF,
  P_READ_WRITE_PROTECT,
  P_SCHEDULER_RESET,
  P_NUM_ADDR_TABLE_ENTRIES,
  P_SET_NETVAR_COUNT,
  P_MICRO_INTERFACE,
  P_INCLUDE_ASSEMBLY_FILE,
  P_NUM_DOMAIN_ENTRIES,
  P_DISABLE_MULT_MODULE_INIT,
  P_SNVT_SI_EECODE,
  P_SNVT_SI_RAMCODE,
  P_MULTI_TASKING,
  P_BANK_INDEX,
  P_NSS_SPECIAL_EEDATA,
  P_ROUTER_RULES,
  P_DEBUG,
  P_RUN_UNCONFIGURED,
  P_SET_EEPROM_BASE,
  P_ALLOW_DUPLICATE_EVENTS,
  P_CUSTOM_MAC,
  P_SYSTEM_IMAGE_EXTENSIONS,
  P_SKIP_RAM_TEST_EXCEPT_ON_POWER_UP,
  P_NUM_PROXY_ROUTE_TABLE_ENTRIES,
  P_UNKNOWN_SYSTEM_IMAGE_EXTENSION_ISA_WARNING,
  P_SPECIFY_IO_CLOCK,
  P_ENABLE_DMF,
  P_LIBRARY,
  P_FEATURE,
  P_DEADLOCK_IS_INFINITE,
  P_DEADLOCK_IS_FINITE,
  P_COUNT
};
static_assert(P_COUNT == kPragmaCount, "one pragma number per table entry");

// Keep in the order of PragmaId.
const PragmaEntry kPragmaTable[kPragmaCount] = {
    {kModesAll, "enable_sd_nv_names"},
    {kModesAll, "set_id_string"},
    {kModesAll, "set_node_sd_string"},
    {kModesAll, "set_std_prog_id"},
    {kModesAll, "fyi_off"},
    {kModesAll, "fyi_on"},
    {kModesAll, "warnings_off"},
    {kModesAll, "warnings_on"},
    {kModesAll, "disable_warning"},
    {kModesAll, "enable_warning"},
    {kModesAll, "ignore_notused"},
    {kModesAll, "hidden"},
    {kModesAll, "no_hidden"},
    {kModesAll, "relaxed_casting_off"},
    {kModesAll, "relaxed_casting_on"},
    {kModesAll, "codegen"},
    {kModesAll, "set_guidelines_version"},
    {kModesAll, "optimization"},
    {kModesNE, "disable_snvt_si"},
    {kModesNE, "receive_trans_count"},
    {kModesNE, "app_buf_in_count"},
    {kModesNE, "app_buf_out_count"},
    {kModesNE, "net_buf_in_count"},
    {kModesNE, "net_buf_out_count"},
    {kModesNE, "app_buf_out_priority_count"},
    {kModesNE, "net_buf_out_priority_count"},
    {kModesNE, "app_buf_in_size"},
    {kModesNE, "app_buf_out_size"},
    {kModesNE, "net_buf_in_size"},
    {kModesNE, "net_buf_out_size"},
    {kModesNE, "explicit_addressing_off"},
    {kModesNE, "explicit_addressing_on"},
    {kModesN, "netvar_processing_off"},
    {kModesNE, "netvar_processing_on"},
    {kModesNE, "all_bufs_offchip"},
    {kModesNE, "eeprom_locked"},
    {kModesNE, "num_alias_table_entries"},
    {kModesNE, "transaction_by_address_off"},
    {kModesNE, "transaction_by_address_on"},
    {kModesNE, "idempotent_duplicate_off"},
    {kModesNE, "idempotent_duplicate_on"},
    {kModesNEL, "names_compatible"},
    {kModesNEL, "disable_servpin_pullup"},
    {kModesNEL, "enable_io_pullups"},
    {kModesNE, "enable_multiple_baud"},
    {kModesNE, "one_domain"},
    {kModesNEL, "ram_test_off"},
    {kModesNEL, "read_write_protect"},
    {kModesNE, "scheduler_reset"},
    {kModesNE, "num_addr_table_entries"},
    {kModesNE, "set_netvar_count"},
    {kModesNE, "micro_interface"},
    {kModesNEL, "include_assembly_file"},
    {kModesNE, "num_domain_entries"},
    {kModesNEL, "disable_mult_module_init"},
    {kModesNE, "snvt_si_eecode"},
    {kModesNE, "snvt_si_ramcode"},
    {kModesNEL, "multi_tasking"},
    {kModesN, "bank_index"},
    {kModesN, "nss_special_eedata"},
    {kModesN, "router_rules"},
    {kModesN, "debug"},
    {kModesNEL, "run_unconfigured"},
    {kModesN, "set_eeprom_base"},
    {kModesNE, "allow_duplicate_events"},
    {kModesNE, "custom_mac"},
    {kModesNE, "system_image_extensions"},
    {kModesNE, "skip_ram_test_except_on_power_up"},
    {kModesN, "num_proxy_route_table_entries"},
    {kModesNE, "unknown_system_image_extension_isa_warning"},
    {kModesNEL, "specify_io_clock"},
    {kModesNE, "enable_dmf"},
    {kModesNE, "library"},
    {kModesNE, "feature"},
    {kModesNE, "deadlock_is_infinite"},
    {kModesNE, "deadlock_is_finite"},
};

// Keep in the order of CodegenOption: the index is the switch word's.
const CodegenKeyword kCodegenKeywords[kCodegenKeywordCount] = {
    {kModesNEL, "nosiofar"},
    {kModesNEL, "noshiftopt"},
    {kModesNEL, "no16bitstkfn"},
    {kModesNEL, "nofastcompare"},
    {kModesNEL, "noptropt"},
    {kModesNEL, "optimization_off"},
    {kModesNEL, "expand_stmts_on"},
    {kModesNEL, "expand_stmts_3"},
    {kModesNEL, "experimental_compression"},
    {kModesNEL, "null_stmts_on"},
    {kModesNE, "put_read_only_cps_in_data_memory"},
    {kModesNE, "put_cp_template_file_in_data_memory"},
    {kModesNE, "create_cp_value_files_uninit"},
    {kModesNE, "create_external_cp_template_file"},
    {kModesNSEF, "cp_family_space_optimization"},
    {kModesNSEF, "no_cp_template_compression"},
    {kModesNE, "put_cp_template_file_offchip"},
    {kModesNE, "put_cp_value_files_offchip"},
    {kModesNEL, "use_i2c_version_1"},
};

const char* const kFeatureIdentifier = "nexora_feature_1";

namespace {

/// The kernel debug switches of pragma debug, in switch order.
const char* const kDebugKeywords[] = {"network_kernel", "no_reset_event",   "no_event_notify",
                                      "no_func_exec",   "no_node_recovery", "node_recovery_only"};
/// The system image extensions, in the order of their words.
const char* const kImageExtensions[kImageExtensionCount] = {"phase", "inverted_phase",
                                                            "nv_length_override", "future"};
// A clock is matched by its text through EqualIgnoringSpace, so "10MHz" finds the "10 MHz" row,
// while a difference in letter case does not match. The code of the row is what the code generator
// state receives.
struct IoClock {
  const char* text;
  uint8_t code;
};
const IoClock kIoClocks[] = {
    {"20 MHz", 5}, {"10 MHz", 4}, {"6.5536 MHz", 3}, {"5 MHz", 2}, {"2.5 MHz", 1}};
/// The optimization levels that pragma optimization takes by name.
struct NamedLevel {
  const char* name;
  int level;
};
// Levels 2 and 4 have no name here and can be given only as numbers.
const NamedLevel kOptimizationLevels[] = {{"none", 0}, {"debug", 1}, {"standard", 3}, {"all", 5}};

constexpr int kDone = 0;      // the pragma was applied
constexpr int kReported = -1; // the pragma reported its own error

/// The switch or flag word of a buffer kind, as the buffer pragmas see it.
struct BufferPragma {
  // Index into the size or count arrays of the code generator state, one of the BUF_ values.
  int kind;
  bool size;     // a size pragma, else a count pragma
  bool priority; // a priority count
};

/// An integer constant; false with error 18 in `error`.
bool PragmaNumber(uint32_t* value, int* error) {
  if (DirectiveToken() != TK_CONSTANT) {
    *error = 18;
    return false;
  }
  *value = gState.lexer.value;
  return true;
}

/// An integer constant, optionally followed by ',' and final or minimum (final by default).
bool PragmaNumberFinal(uint32_t* value, bool* final, int* error) {
  if (!PragmaNumber(value, error))
    return false;
  *final = true;
  // One token of lookahead is needed to see whether a qualifier follows. Any token other than a
  // comma is held back, so the reader of the rest of the line still gets it.
  if (DirectiveToken() != TK_COMMA) {
    HoldDirectiveToken();
    return true;
  }
  // After a comma the qualifier is required: a missing word is error 18, while a word other than
  // the two known ones is error 14 below.
  if (DirectiveToken() != TK_LOOKUP) {
    *error = 18;
    return false;
  }
  const char* word = gState.lexer.text;
  if (strcmp(word, "minimum") == 0) {
    *final = false;
  } else if (strcmp(word, "final") != 0) {
    *error = 14;
    return false;
  }
  return true;
}

/// Eight hexadecimal byte pairs separated by ':', read as raw characters.
bool PragmaProgramId(uint8_t id[8], int* error) {
  // The id is read with GetChar and not as tokens, because the scanner would break the digits,
  // letters and colons into separate constants and names.
  int c;
  int cls;
  do
    cls = GetChar(&c);
  while (cls == CC_SPACE);
  std::string text;
  // A line end has its own class, so the loop above does not run past it and an absent id leaves
  // the text empty. The limit of 64 characters keeps a long run of text from growing the string
  // without bound.
  while (cls != CC_SPACE && cls != CC_NEWLINE && cls != CC_EOF && text.size() < 64) {
    text += static_cast<char>(c);
    cls = GetChar(&c);
  }
  // The character that ended the id goes back to the input, so that a line end directly after the
  // id can still end the directive.
  UngetChar(cls, c);
  // Nothing at all is a missing argument, error 18; text that does not parse as an id is a bad
  // one, error 14.
  if (text.empty()) {
    *error = 18;
    return false;
  }
  if (!ParseProgramIdText(text.c_str(), id, true)) {
    *error = 14;
    return false;
  }
  return true;
}

/// A string argument into the lexer text; false with error 18.
bool PragmaString(int* error) {
  if (DirectiveToken() != TK_STRING) {
    *error = 18;
    return false;
  }
  return true;
}

/// A word argument into the lexer text; false with error 18.
bool PragmaWord(int* error) {
  if (DirectiveToken() != TK_LOOKUP) {
    *error = 18;
    return false;
  }
  return true;
}

/// Marks a "once" pragma given; error 15 the second time.
int Once(int pragma) {
  bool& given = gState.pragmas.given[pragma];
  if (given)
    return 15;
  given = true;
  return kDone;
}

// The top four bits of the first byte decide: 0x80 to 0x9F count as standard, 0x7F and 0xA0 do
// not.
bool IsStandardId(const uint8_t id[8]) {
  int nibble = id[0] >> 4;
  return nibble == 8 || nibble == 9;
}

void SetProgramId(const uint8_t id[8]) {
  CodegenState& cg = gState.codegen;
  memcpy(cg.programId, id, sizeof cg.programId);
  cg.programIdSet = true;
  cg.standardProgramId = IsStandardId(id);
}

/// The settings of earlier pragmas for a buffer kind combined with a new one.
int MergeBufferSetting(uint8_t code, bool final, uint8_t* stored, int32_t* fixed) {
  // The first setting of a kind is taken as it is, and only then does `fixed` get a meaning; later
  // calls rely on this test to avoid comparing with the "not given" value.
  if (*stored == kNotGiven8) {
    *stored = code;
    *fixed = final;
    return kDone;
  }
  // Two final values must agree, a minimum may not exceed an earlier final value, and a final
  // value may not fall below an earlier minimum. Each conflict has its own message and leaves the
  // stored setting unchanged.
  if (*fixed && final && code != *stored)
    return 591;
  if (*fixed && !final && code > *stored)
    return 592;
  if (!*fixed && final && code < *stored)
    return 593;
  // Compatible settings settle on the larger code. For example, minimum 5 then final 7 stores 7
  // and fixes it; a later minimum 6 changes nothing, a later minimum 8 gives 592 and a later final
  // 6 gives 591.
  if (code > *stored)
    *stored = code;
  if (final)
    *fixed = 1;
  return kDone;
}

int PragmaBuffer(const BufferPragma& b) {
  CodegenState& cg = gState.codegen;
  uint32_t value;
  bool final;
  int error = 0;
  if (!PragmaNumberFinal(&value, &final, &error))
    return error;
  // The encoders return true when the number has no exact code. A size above 210 is refused before
  // EncodeBufferSize is called.
  uint8_t code = 0;
  bool inexact;
  if (b.size)
    inexact = value > 210 || EncodeBufferSize(value, &code);
  else if (b.priority)
    inexact = EncodePriorityBufferCount(value, &code);
  else
    inexact = EncodeBufferCount(value, &code);
  // A number without an exact code is an error; it is not rounded to a neighbouring one.
  if (inexact)
    return 14;
  if (b.size) {
    // The merge returns 0 when the setting was accepted, so a nonzero result is the message number
    // to hand back.
    if (int merged = MergeBufferSetting(code, final, &cg.bufferSize[b.kind], &cg.sizeFixed[b.kind]))
      return merged;
    SourcePosition at = gState.lexer.position;
    // The warnings judge the merged code, not the one just given. For an incoming network buffer
    // with 10 stored, a new minimum of 9 leaves 10, which misses warning 233 but gives 234.
    uint8_t settled = cg.bufferSize[b.kind];
    bool application = b.kind == BUF_APP_IN || b.kind == BUF_APP_OUT;
    if ((application && settled < 4) || (b.kind == BUF_NET_IN && settled < 10) ||
        (b.kind == BUF_NET_OUT && settled < 9))
      ReportMessage(MSG_WARNING, 233, &at);
    else if (b.kind == BUF_NET_IN && settled < 11)
      ReportMessage(MSG_WARNING, 234, &at);
    return kDone;
  }
  if (int merged = MergeBufferSetting(code, final, &cg.bufferCount[b.kind], &cg.countFixed[b.kind]))
    return merged;
  cg.countGiven[b.kind] = 1;
  if (b.priority && !cg.routerRules) {
    int other = b.kind == BUF_APP_OUT_PRIORITY ? BUF_NET_OUT_PRIORITY : BUF_APP_OUT_PRIORITY;
    uint8_t mine = cg.bufferCount[b.kind], theirs = cg.bufferCount[other];
    if (theirs != kNotGiven8 && (mine == 0) != (theirs == 0))
      return 214;
  }
  return kDone;
}

/// A number from `low` to `high` for a "once" pragma.
int OnceNumber(int pragma, uint32_t low, uint32_t high, uint32_t* value) {
  // Callers may use `value` only when the result is 0, since it is written before the range is
  // checked.
  int error = 0;
  if (!PragmaNumber(value, &error))
    return error;
  if (*value < low || *value > high)
    return 14;
  return Once(pragma);
}

// A number switches that one message and a word switches the whole range from 1 to kLastMessage.
// Enabling a single message also turns the overall warning switch on, whereas disabling a single
// message leaves that switch as it was.
int PragmaWarningSwitch(bool enable) {
  DiagnosticsState& d = gState.diag;
  int t = DirectiveToken();
  if (t == TK_CONSTANT) {
    // A number outside the enable table names no message: it switches nothing.
    uint32_t n = gState.lexer.value;
    if (n < static_cast<uint32_t>(kEnableEntries))
      SetMessageEnable(static_cast<int>(n), static_cast<int>(n), enable);
    if (enable)
      d.warningsOn = 1;
    return kDone;
  }
  if (t != TK_LOOKUP)
    return 18;
  SetMessageEnable(1, kLastMessage, enable);
  d.warningsOn = enable;
  return kDone;
}

// Sets the referenced flag on the symbol with the given name, as if the program had used it. The
// symbol must already be declared, because the name is looked up at once.
int PragmaIgnoreNotUsed() {
  int error = 0;
  if (!PragmaWord(&error))
    return error;
  const char* text = gState.lexer.text;
  NameEntry* name = NameAt(FindName(text));
  if (!name || !name->newest) {
    ReportMessage(MSG_WARNING, 552, &gState.lexer.position);
    return kDone;
  }
  for (SymbolEntry* s = name->newest; s; s = s->older) {
    uint16_t c = SymbolClassOf(s);
    if (c == SYM_MACRO || c == SYM_TYPEDEF || c == SYM_TYPELIB_TYPE) {
      ReportMessageArgs(MSG_ERROR, 553, &gState.lexer.position, text);
      return kReported;
    }
    // This range test depends on the order of the SYM_ values: a class inserted between
    // SYM_IO_OBJECT and SYM_FUNCTION becomes markable too.
    if ((c >= SYM_IO_OBJECT && c <= SYM_FUNCTION) || c == SYM_CP_FAMILY) {
      s->classWord |= SYM_REFERENCED;
      return kDone;
    }
  }
  return kDone;
}

// Finds the keyword's index in the table and uses it to reach the matching switch word. The words
// that undo a switch are not in the table and are handled apart, before the index is used.
int PragmaCodegen() {
  CodegenState& cg = gState.codegen;
  int error = 0;
  if (!PragmaWord(&error))
    return error;
  const char* word = gState.lexer.text;
  SourcePosition at = gState.lexer.position;
  int index = -1;
  for (int i = 0; i < kCodegenKeywordCount; ++i)
    if (strcmp(word, kCodegenKeywords[i].keyword) == 0)
      index = i;
  if (index < 0) {
    // The undo words have no table row to carry their modes, so their mode test is written out
    // here. A word that is neither in the table nor one of these three gets error 14 in every
    // mode.
    if (!(gState.session.mode & kModesNEL) &&
        (!strcmp(word, "optimization_on") || !strcmp(word, "expand_stmts_off") ||
         !strcmp(word, "null_stmts_off")))
      return 454;
    if (strcmp(word, "optimization_on") == 0)
      cg.optimizerOff = 0;
    else if (strcmp(word, "expand_stmts_off") == 0)
      cg.expandStatements = cg.expandStatements3 = 0;
    else if (strcmp(word, "null_stmts_off") == 0)
      cg.nullStatementsOn = 0;
    else
      return 14;
    return kDone;
  }
  if (!(kCodegenKeywords[index].modes & gState.session.mode))
    return 454;
  // The index selects a member pointer, so kCodegenWords must follow the same order as
  // kCodegenKeywords.
  int32_t& value = cg.*kCodegenWords[index];
  // Warning 476 is given once in a compile, whichever of the two keywords comes first.
  if ((index == CG_OPTIMIZATION_OFF || index == CG_EXPAND_STMTS_ON) && !cg.codegenWarned476) {
    cg.codegenWarned476 = 1;
    ReportMessage(MSG_WARNING, 476, &at);
  }
  // The switches in this index range may be repeated freely. The others pass through the checks
  // below and can be turned on once.
  if (index >= CG_OPTIMIZATION_OFF && index <= CG_CP_VALUE_FILES_UNINIT) {
    value = 1;
  } else {
    if (value == 1)
      return 15;
    if (value != kNotGiven8)
      return 338;
    // The compression and family-space switches depend on the optimization level a pragma set.
    if (index == CG_NO_CP_TEMPLATE_COMPRESSION && cg.optimizationPragmaSet &&
        cg.optimizationLevel > 2)
      return 538;
    if (index == CG_CP_FAMILY_SPACE_OPT && cg.optimizationPragmaSet &&
        (cg.optimizationLevel == 0 || cg.optimizationLevel == 2))
      return 539;
    value = 1;
  }
  if (index == CG_OPTIMIZATION_OFF || index == CG_EXPERIMENTAL_COMPRESSION ||
      index == CG_CP_FAMILY_SPACE_OPT || index == CG_NO_CP_TEMPLATE_COMPRESSION) {
    cg.codegenOptimizationSet = 1;
    if (cg.optimizationPragmaSet && cg.optimizationLevel != 0)
      ReportMessage(MSG_WARNING, 588, &at);
    ReportMessage(MSG_WARNING, 589, &at);
  }
  return kDone;
}

// Takes a level as a number from 0 to 5 or by name and derives the optimizer switches from it.
int PragmaOptimization() {
  CodegenState& cg = gState.codegen;
  SourcePosition at = gState.lexer.position;
  int t = DirectiveToken();
  int level = -1;
  if (t == TK_CONSTANT && gState.lexer.value <= 5) {
    level = static_cast<int>(gState.lexer.value);
  } else if (t == TK_LOOKUP) {
    for (const NamedLevel& n : kOptimizationLevels)
      if (strcmp(gState.lexer.text, n.name) == 0)
        level = n.level;
  }
  if (level < 0)
    return 14;
  if (cg.optimizationByOption) {
    int option = gState.session.options[OPT_OPTIMIZATION];
    if ((option != 0 && level < 2) || (option == 0 && level >= 2)) {
      ReportMessage(MSG_WARNING, 590, &at);
      return kDone;
    }
  }
  cg.optimizationLevel = level;
  cg.optimizationPragmaSet = 1;
  // Levels 0 and 1 turn the optimizer off. Switch 0 is set for levels 0 and 2, switch 1 from level
  // 3 and switch 2 for level 5 alone; so level 2 gives an optimizer that is on with switch 0, and
  // level 4 one with switch 1.
  cg.optimizerOff = level < 2;
  cg.optimizerSwitches[0] = level == 0 || level == 2;
  cg.optimizerSwitches[1] = level > 2;
  cg.optimizerSwitches[2] = level > 4;
  if (cg.debugKernel && !cg.optimizerOff)
    ReportMessage(MSG_WARNING, 587, &at);
  if (cg.codegenOptimizationSet)
    ReportMessage(MSG_WARNING, 588, &at);
  return kDone;
}

int PragmaDebug() {
  CodegenState& cg = gState.codegen;
  int error = 0;
  if (!PragmaWord(&error))
    return error;
  SourcePosition at = gState.lexer.position;
  // The index serves three purposes: the row in kDebugKeywords, the number passed to
  // ApplyDebugSwitch and the bit in debugSwitchesOn. The bound of 6 must follow the length of the
  // keyword list.
  for (int i = 0; i < 6; ++i) {
    if (strcmp(gState.lexer.text, kDebugKeywords[i]) != 0)
      continue;
    uint32_t bit = 1u << i;
    // Repeating a switch is accepted silently and does not apply it a second time.
    if (gState.pragmas.debugSwitchesOn & bit)
      return kDone;
    // A nonzero result is the message number of a refusal. The bit is set afterwards, so a refused
    // switch is not recorded as on.
    if (int refusal = ApplyDebugSwitch(i, false))
      return refusal;
    gState.pragmas.debugSwitchesOn |= bit;
    if (cg.debugKernel && !cg.optimizerOff)
      ReportMessage(MSG_WARNING, 587, &at);
    return kDone;
  }
  return 14;
}

int PragmaImageExtension() {
  CodegenState& cg = gState.codegen;
  int error = 0;
  if (!PragmaWord(&error))
    return error;
  for (int i = 0; i < kImageExtensionCount; ++i) {
    if (strcmp(gState.lexer.text, kImageExtensions[i]) != 0)
      continue;
    // The two phase extensions exclude each other, and the one given second is refused. Repeating
    // the same one is accepted.
    if ((i == EXT_PHASE && cg.imageExtensions[EXT_INVERTED_PHASE]) ||
        (i == EXT_INVERTED_PHASE && cg.imageExtensions[EXT_PHASE]))
      return 524;
    // The override must be requested before a function of this name is known; afterwards it is
    // error 546.
    if (i == EXT_NV_LENGTH_OVERRIDE && LookupSymbol("get_nv_length_override", SYM_FUNCTION))
      return 546;
    cg.imageExtensions[i] = 1;
    return kDone;
  }
  return 14;
}

int PragmaIoClock() {
  int error = 0;
  if (!PragmaString(&error))
    return error;
  for (const IoClock& clock : kIoClocks) {
    if (!EqualIgnoringSpace(gState.lexer.text, clock.text))
      continue;
    if (gState.io.usage.objectDeclared)
      return 537; // the objects so far took their settings from the clock before
    if (int once = Once(P_SPECIFY_IO_CLOCK))
      return once;
    gState.codegen.ioClockCode = clock.code;
    gState.codegen.ioClockFlag = 0;
    return kDone;
  }
  return 14;
}

int PragmaFeature() {
  int error = 0;
  if (!PragmaWord(&error))
    return error;
  if (strcmp(gState.lexer.text, kFeatureIdentifier) != 0)
    return 14;
  gState.codegen.featureWord = 1;
  return kDone;
}

int PragmaIncludeAssemblyFile() {
  bool malformed = false;
  if (!ReadIncludeName(&malformed))
    return kReported; // message 18 at level 3 was given
  PreprocessorState& pp = gState.pp;
  // The copy keeps the parsed include name as written, since the slashes are changed in place. It
  // takes the full size of the local array, so includeName must be at least that long.
  char name[kMaxMacroText + 2];
  memcpy(name, pp.includeName, sizeof name);
  NormaliseSlashes(name);
  const char* found = OpenOnSearchPath(name, pp.includeSearchType, true, nullptr);
  if (!found) {
    ReportMessage(MSG_SEVERE, 33, &gState.lexer.position);
    return kReported;
  }
  PragmaState& p = gState.pragmas;
  // The zeroed record has a null `next`, which is what ends the list.
  AssemblyInclude* file = static_cast<AssemblyInclude*>(MemAllocZero(sizeof(AssemblyInclude)));
  file->path = PoolStrDup(found);
  (p.lastAssemblyFile ? p.lastAssemblyFile->next : p.assemblyFiles) = file;
  p.lastAssemblyFile = file;
  return kDone;
}

int PragmaLibrary() {
  LexerState& lx = gState.lexer;
  // Raw mode keeps the backslashes of a path: in "lib\new" the \n stays two characters and does
  // not become a line feed. It covers this one token and is cleared before any return, as it would
  // otherwise alter later literals.
  lx.rawString = true;
  int t = DirectiveToken();
  lx.rawString = false;
  if (t != TK_STRING || lx.length == 0)
    return 18;
  PragmaState& p = gState.pragmas;
  // The limit is checked before the name is copied, so a refused library leaves nothing to
  // release. Equal names are not merged; each takes its own place.
  if (p.libraryCount >= kMaxLibraries)
    return 571;
  p.libraries[p.libraryCount++] = PoolStrDup(lx.text);
  return kDone;
}

/// True when the system header is being read (before the model's file scope opens).
bool InSystemHeader() {
  // The header's record must be both the current file and the one of the top input entry. The null
  // tests allow a call when nothing is being read.
  const FileRecord* r = gState.input.current;
  return r && r->index == kSystemHeader && gState.input.top && gState.input.top->record == r;
}

/// Runs pragma `id`; 0, an error number for ProcessPragma to report, or kReported.
int RunPragma(int id) {
  CodegenState& cg = gState.codegen;
  DiagnosticsState& d = gState.diag;
  SessionState& s = gState.session;
  PragmaState& p = gState.pragmas;
  SourcePosition at = gState.lexer.position;
  int error = 0;
  uint32_t value = 0;
  switch (id) {
  case P_ENABLE_SD_NV_NAMES:
    cg.sdNvNames = 1;
    return kDone;
  case P_SET_ID_STRING: {
    if (!PragmaString(&error))
      return error;
    // The length must be checked before the copy below, whose target holds 8 bytes.
    if (gState.lexer.length > 8)
      return 14;
    if (s.programIdValid) {
      ReportMessage(MSG_WARNING, 343, &at);
      return kDone;
    }
    if (int once = Once(id))
      return once;
    // Short strings are padded with zero bytes: "AB" becomes 41 42 followed by six zeros, in
    // hexadecimal.
    uint8_t bytes[8] = {};
    memcpy(bytes, gState.lexer.text, static_cast<size_t>(gState.lexer.length));
    SetProgramId(bytes);
    return kDone;
  }
  case P_SET_NODE_SD_STRING:
    if (!PragmaString(&error))
      return error;
    if (int once = Once(id))
      return once;
    cg.nodeSdString = PoolStrDup(gState.lexer.text);
    return kDone;
  case P_SET_STD_PROG_ID: {
    uint8_t bytes[8];
    if (!PragmaProgramId(bytes, &error))
      return error;
    if (bytes[0] < 0x80)
      return 14;
    if (s.programIdValid)
      return memcmp(bytes, cg.programId, sizeof bytes) == 0 ? kDone : 343;
    if (int once = Once(id))
      return once;
    SetProgramId(bytes);
    return kDone;
  }
  case P_FYI_OFF:
  case P_FYI_ON:
    d.fyiOn = id == P_FYI_ON;
    return kDone;
  case P_WARNINGS_OFF:
  case P_WARNINGS_ON:
    d.warningsOn = id == P_WARNINGS_ON;
    SetMessageEnable(1, kLastMessage, d.warningsOn);
    return kDone;
  case P_DISABLE_WARNING:
  case P_ENABLE_WARNING:
    return PragmaWarningSwitch(id == P_ENABLE_WARNING);
  case P_IGNORE_NOTUSED:
    return PragmaIgnoreNotUsed();
  case P_HIDDEN:
  case P_NO_HIDDEN:
    if (!InSystemHeader()) {
      ReportMessage(MSG_WARNING, 219, &at);
      return kDone;
    }
    gState.symbols.hiddenInForce = id == P_HIDDEN;
    return kDone;
  case P_RELAXED_CASTING_OFF:
  case P_RELAXED_CASTING_ON:
    s.options[OPT_RELAXEDCASTING] = id == P_RELAXED_CASTING_ON;
    return kDone;
  case P_CODEGEN:
    return PragmaCodegen();
  case P_SET_GUIDELINES_VERSION: {
    if (!PragmaString(&error))
      return error;
    if (int once = Once(id))
      return once;
    cg.guidelineVersion = PoolStrDup(gState.lexer.text);
    int major, minor;
    // The text is stored before its form is checked, and a bad form is only a warning. "3.1"
    // yields two numbers and passes; "3" yields one and gives 604.
    if (sscanf(gState.lexer.text, "%d.%d", &major, &minor) != 2)
      ReportMessageArgs(MSG_WARNING, 604, &at, gState.lexer.text);
    return kDone;
  }
  case P_OPTIMIZATION:
    return PragmaOptimization();
  case P_DISABLE_SNVT_SI:
    cg.disableSnvtSi = 1;
    return kDone;
  case P_RECEIVE_TRANS_COUNT:
    if (int e = OnceNumber(id, 1, 16, &value))
      return e;
    cg.receiveTransCount = static_cast<uint8_t>(value);
    return kDone;
  case P_APP_BUF_IN_COUNT:
    return PragmaBuffer({BUF_APP_IN, false, false});
  case P_APP_BUF_OUT_COUNT:
    return PragmaBuffer({BUF_APP_OUT, false, false});
  case P_NET_BUF_IN_COUNT:
    return PragmaBuffer({BUF_NET_IN, false, false});
  case P_NET_BUF_OUT_COUNT:
    return PragmaBuffer({BUF_NET_OUT, false, false});
  case P_APP_BUF_OUT_PRIORITY_COUNT:
    return PragmaBuffer({BUF_APP_OUT_PRIORITY, false, true});
  case P_NET_BUF_OUT_PRIORITY_COUNT:
    return PragmaBuffer({BUF_NET_OUT_PRIORITY, false, true});
  case P_APP_BUF_IN_SIZE:
    return PragmaBuffer({BUF_APP_IN, true, false});
  case P_APP_BUF_OUT_SIZE:
    return PragmaBuffer({BUF_APP_OUT, true, false});
  case P_NET_BUF_IN_SIZE:
    return PragmaBuffer({BUF_NET_IN, true, false});
  case P_NET_BUF_OUT_SIZE:
    return PragmaBuffer({BUF_NET_OUT, true, false});
  case P_EXPLICIT_ADDRESSING_OFF:
  case P_EXPLICIT_ADDRESSING_ON:
    if (!cg.microInterface && !cg.routerRules)
      return 12;
    cg.explicitAddressingOff = id == P_EXPLICIT_ADDRESSING_OFF;
    if (cg.explicitAddressingOff)
      cg.nodeFlags &= static_cast<uint8_t>(~NODE_EXPLICIT_ADDRESSING);
    else
      cg.nodeFlags |= NODE_EXPLICIT_ADDRESSING;
    return kDone;
  case P_NETVAR_PROCESSING_OFF:
    if (cg.nvCountSet && !cg.microInterface)
      return 244;
    cg.nodeFlags |= NODE_NV_PROCESSING_OFF;
    if (cg.microInterface)
      cg.nvMaximum = cg.aliasMaximum = kMaxNvIndex;
    return kDone;
  case P_NETVAR_PROCESSING_ON:
    cg.nodeFlags &= static_cast<uint8_t>(~NODE_NV_PROCESSING_OFF);
    return kDone;
  case P_ALL_BUFS_OFFCHIP:
    cg.allBuffersOffchip = 1;
    return kDone;
  case P_EEPROM_LOCKED:
    cg.eepromLocked = 1;
    return kDone;
  case P_NUM_ALIAS_TABLE_ENTRIES: {
    bool limited = cg.microInterface && !(cg.nodeFlags & NODE_NV_PROCESSING_OFF);
    if (int e = OnceNumber(id, 0, limited ? 127u : cg.aliasMaximum, &value))
      return e;
    cg.aliasCount = static_cast<uint16_t>(value);
    return kDone;
  }
  case P_TRANSACTION_BY_ADDRESS_OFF:
  case P_TRANSACTION_BY_ADDRESS_ON:
    cg.transactionByAddress = id == P_TRANSACTION_BY_ADDRESS_ON;
    return kDone;
  case P_IDEMPOTENT_DUPLICATE_OFF:
  case P_IDEMPOTENT_DUPLICATE_ON:
    if (!cg.microInterface)
      return 12;
    cg.idempotentDuplicates = id == P_IDEMPOTENT_DUPLICATE_ON;
    return kDone;
  case P_NAMES_COMPATIBLE:
    cg.namesCompatible = 1;
    return kDone;
  case P_DISABLE_SERVPIN_PULLUP:
    p.servicePinPullupOff = true;
    DisableServicePinPullup();
    return kDone;
  case P_ENABLE_IO_PULLUPS:
    p.ioPullupsOn = true;
    EnableIoPullups();
    return kDone;
  case P_ENABLE_MULTIPLE_BAUD:
    if (gState.io.usage.baudCallMade)
      return 230; // calls already built without the baud set before each
    cg.multipleBaud = 1;
    return kDone;
  case P_ONE_DOMAIN:
    if (p.domainsGiven)
      return 15;
    p.domainsGiven = true;
    cg.domainCount = 1;
    return kDone;
  case P_RAM_TEST_OFF:
    // This and skip_ram_test_except_on_power_up exclude each other; the second one given is
    // refused, with 526 here and 525 there.
    if (cg.skipRamTestExceptPowerUp)
      return 526;
    cg.ramTestOff = 1;
    return kDone;
  case P_READ_WRITE_PROTECT:
    cg.readWriteProtect = 1;
    return kDone;
  case P_SCHEDULER_RESET:
    cg.nodeFlags &= static_cast<uint8_t>(~NODE_SCHEDULER_RESET);
    gState.parser.ignoredConstruct = true;
    return kDone;
  case P_NUM_ADDR_TABLE_ENTRIES:
    if (int e = OnceNumber(id, 0, 15, &value))
      return e;
    cg.addressTableCount = static_cast<uint8_t>(value);
    return kDone;
  case P_SET_NETVAR_COUNT: {
    if (!cg.microInterface)
      return 12;
    bool limited = !(cg.nodeFlags & NODE_NV_PROCESSING_OFF);
    if (int e = OnceNumber(id, 1, limited ? 254u : cg.nvMaximum, &value))
      return e;
    p.netvarCount = static_cast<uint16_t>(value);
    cg.nvCountSet = 1;
    return kDone;
  }
  case P_MICRO_INTERFACE:
    if (cg.nvCountSet || cg.nvCount > 0 || cg.bindableTags > 0 || cg.nonBindableTags > 0)
      return 13;
    cg.microInterface = 1;
    cg.runUnconfigured = 1;
    cg.nodeFlags |= NODE_DIRECT_MSG_RECEIVE;
    // Messages are marked as received and sent even if the program itself has no such code.
    cg.messagesReceived = cg.messagesSent = cg.networkMessagesSent = 1;
    if (cg.nodeFlags & NODE_NV_PROCESSING_OFF)
      cg.nvMaximum = cg.aliasMaximum = kMaxNvIndex;
    return kDone;
  case P_INCLUDE_ASSEMBLY_FILE:
    return PragmaIncludeAssemblyFile();
  case P_NUM_DOMAIN_ENTRIES:
    if (!PragmaNumber(&value, &error))
      return error;
    if (value < 1 || value > 2)
      return 14;
    if (p.domainsGiven)
      return 15;
    p.domainsGiven = true;
    cg.domainCount = static_cast<uint8_t>(value);
    return kDone;
  case P_DISABLE_MULT_MODULE_INIT:
    cg.multipleModuleInit = 0;
    return kDone;
  case P_SNVT_SI_EECODE:
  case P_SNVT_SI_RAMCODE:
    if (id == P_SNVT_SI_EECODE ? cg.selfIdInRam : cg.selfIdInEeprom)
      return 252;
    (id == P_SNVT_SI_EECODE ? cg.selfIdInEeprom : cg.selfIdInRam) = 1;
    gState.parser.ignoredConstruct = true;
    return kDone;
  case P_MULTI_TASKING:
    if (!s.options[OPT_MULTITASKING])
      return 12;
    cg.multiTasking = 1;
    return kDone;
  case P_BANK_INDEX:
    if (cg.bankIndexLock)
      return 18;
    if (int e = OnceNumber(id, 0, 99, &value))
      return e;
    cg.bankIndex = static_cast<int32_t>(value);
    cg.bankIndexSet = 1;
    return kDone;
  case P_NSS_SPECIAL_EEDATA:
    cg.specialEepromData = 1;
    return kDone;
  case P_ROUTER_RULES:
    cg.routerRules = 1;
    return kDone;
  case P_DEBUG:
    return PragmaDebug();
  case P_RUN_UNCONFIGURED:
    cg.runUnconfigured = 1;
    return kDone;
  case P_SET_EEPROM_BASE:
    // The upper bound of 65535 is what keeps the cast to 16 bits below from losing anything.
    if (int e = OnceNumber(id, 1, 65535, &value))
      return e;
    cg.eepromBase = static_cast<uint16_t>(value);
    return kDone;
  case P_ALLOW_DUPLICATE_EVENTS:
    cg.allowDuplicateEvents = 1;
    return kDone;
  case P_CUSTOM_MAC:
    cg.customMac = 1;
    return kDone;
  case P_SYSTEM_IMAGE_EXTENSIONS:
    return PragmaImageExtension();
  case P_SKIP_RAM_TEST_EXCEPT_ON_POWER_UP:
    if (cg.ramTestOff)
      return 525;
    cg.skipRamTestExceptPowerUp = 1;
    return kDone;
  case P_NUM_PROXY_ROUTE_TABLE_ENTRIES:
    if (int e = OnceNumber(id, 0, 7, &value))
      return e;
    cg.proxyRouteEntries = static_cast<uint8_t>(value);
    return kDone;
  case P_UNKNOWN_SYSTEM_IMAGE_EXTENSION_ISA_WARNING:
    cg.unknownExtensionWarning = 1;
    return kDone;
  case P_SPECIFY_IO_CLOCK:
    return PragmaIoClock();
  case P_ENABLE_DMF:
    cg.directMemoryFiles = 1;
    // The version is raised to 2 if it is lower, and a higher one is left alone.
    if (cg.readOnlyDataVersion < 2)
      cg.readOnlyDataVersion = 2;
    return kDone;
  case P_LIBRARY:
    return PragmaLibrary();
  case P_FEATURE:
    return PragmaFeature();
  case P_DEADLOCK_IS_INFINITE:
  case P_DEADLOCK_IS_FINITE:
    cg.deadlockInfinite = id == P_DEADLOCK_IS_INFINITE;
    return kDone;
  default:
    return 12;
  }
}

} // namespace

int ProcessPragma(bool* skipRest) {
  LexerState& lx = gState.lexer;
  *skipRest = false;
  int t = DirectiveToken();
  if (t == TK_END_DIRECTIVE || t == TK_EOF) {
    ReportMessage(MSG_WARNING, 18, &lx.position);
    return CC_NEWLINE;
  }
  // Saved for the messages below, since the arguments read by RunPragma move the lexer's position
  // on.
  SourcePosition nameAt = lx.position;
  if (t != TK_LOOKUP) {
    ReportMessage(MSG_ERROR, 18, &nameAt);
    *skipRest = true;
    return CC_NEWLINE;
  }
  int id = -1;
  for (int i = 0; i < kPragmaCount; ++i)
    if (strcmp(lx.text, kPragmaTable[i].name) == 0) {
      id = i;
      break;
    }
  int error = 12;
  if (id >= 0 && !(kPragmaTable[id].modes & gState.session.mode))
    error = 454;
  else if (id >= 0)
    error = RunPragma(id);
  if (error == 12) {
    // Unknown here: the rest of the line goes without further message.
    ReportMessage(MSG_WARNING, 12, &nameAt);
    *skipRest = true;
  } else if (error > 0) {
    ReportMessage(MSG_ERROR, error, &nameAt);
    *skipRest = true;
  } else if (error == kReported) {
    *skipRest = true;
  }
  return CC_NEWLINE;
}

void DefinePredefinedMacros() {
  // With the numbers below, the macros are named _MDC5 and _MDC_VERSION_50101.
  char name[64];
  snprintf(name, sizeof name, "_MDC%u", 5u);
  DefineOption(name);
  snprintf(name, sizeof name, "_MDC_VERSION_%u%u%u%u%u", 5u, 0u, 1u, 0u, 1u);
  DefineOption(name);
}

// Skips white space in both texts before each comparison, the end included, so "5 MHz" equals
// "5MHz " but not "5 mhz". The casts are needed because isspace is undefined for negative
// character values.
bool EqualIgnoringSpace(const char* a, const char* b) {
  for (;;) {
    while (*a && isspace(static_cast<unsigned char>(*a)))
      ++a;
    while (*b && isspace(static_cast<unsigned char>(*b)))
      ++b;
    if (*a != *b)
      return false;
    if (!*a)
      return true;
    ++a;
    ++b;
  }
}

// Releases the library names and also the list of assembly files. The count and the list pointers
// are reset, so a second call finds nothing to free.
void FreeLibraryNames() {
  PragmaState& p = gState.pragmas;
  for (int i = 0; i < p.libraryCount; ++i)
    MemFreeT(&p.libraries[i]);
  p.libraryCount = 0;
  for (AssemblyInclude* f = p.assemblyFiles; f;) {
    // The link is read first, because the record that holds it is freed before the loop moves on.
    AssemblyInclude* next = f->next;
    MemFreeT(&f->path);
    MemFreeT(&f);
    f = next;
  }
  p.assemblyFiles = p.lastAssemblyFile = nullptr;
}
