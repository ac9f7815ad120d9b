// The compiler's plain exports, the session and its options, the abort guard and cancel.
#include "modcomp/session.h"

#include <stdlib.h>
#include <string.h>

#include "modcomp/api.h"
#include "modcomp/stages.h"
#include "modcomp/state.h"
#include "platform/module.h"

CompileState gState;
std::atomic<int32_t> gCancelRequested{0};

namespace {

/// True while the state is as ResetCompilerState leaves it, as it also is when the library has
/// just been loaded: a session's start then has nothing to clear. Clearing its 200 KiB anyway
/// would write, and so fault in, every page of a state that a compile touches only in part.
bool gStateCleared = true;

/// The one exception-like path of the compiler: a FATAL diagnostic leaves through it.
struct MdcAbortSignal {};

/// The message file of each build letter.
const char* MessageFileNameOf(char letter) {
  switch (letter) {
  case 'F':
    return "dorozedf.str";
  case 'S':
    return "dorozeds.str";
  default:
    return "dorozed.str";
  }
}

uint32_t BuildMode() {
  switch (MDC_TARGET_LETTER) {
  case 'F':
    return MODE_F;
  case 'S':
    return MODE_S;
  case 'E':
    return MODE_E;
  case 'L':
    return MODE_L;
  default:
    return MODE_N;
  }
}

/// The mode letters of option mode, set (upper case) or clear (lower case); keep in bit order.
const char kModeLetters[] = "NSELF";

/// Lowers one of the Brevik build's limits; a value above the current one is a warning.
void LowerLimit(uint16_t* limit, int value, int warning) {
  if (value >= 0 && value <= *limit)
    *limit = static_cast<uint16_t>(value);
  else
    ReportMessage(MSG_WARNING, warning, nullptr);
}

void SessionInit(void* context) {
  const char* root = static_cast<const char*>(context);
  MemInit();
  InitSearchPaths(root);
  OpenMessageFile();
  if (gState.diag.worstLevel <= MSG_WARNING) {
    tzset();
    gState.session.startTime = time(nullptr);
  }
  PollCancel();
  if (gState.diag.worstLevel <= MSG_WARNING)
    AllocNameTable();
  SetCodegenDefaults(); // MdcInit has just cleared the whole state
  if (gState.diag.worstLevel <= MSG_WARNING)
    ResetLabelLists();
}

struct OptionCall {
  int id;
  int value;
  const char* text;
  bool accepted;
};

void FlagOptionBody(void* context) {
  OptionCall* call = static_cast<OptionCall*>(context);
  ApplyFlagOption(call->id, call->value);
  if (!(gState.session.mode & MODE_INTERFACE) && !RecordSwitchNumber(call->id, call->value))
    ReportMessage(MSG_WARNING, 394, nullptr);
}

void StringOptionBody(void* context) {
  OptionCall* call = static_cast<OptionCall*>(context);
  call->accepted = ApplyStringOption(call->id, call->text);
  if (call->accepted && !(gState.session.mode & MODE_INTERFACE) &&
      !RecordSwitchText(call->id, call->text))
    ReportMessage(MSG_WARNING, 394, nullptr);
}

/// A session left open (Unlock without a compile) is released when the library is unloaded,
/// and so is the library it loaded.
__attribute__((destructor)) void ReleaseOnUnload() {
  // Only what the process holds: the state itself goes with the library, and clearing its
  // 200 KiB at every exit would be work for nothing.
  ReleaseCompilerResources();
  UnloadTypeCatalog();
}

void CompileBody(void* context) {
  CompileSource(static_cast<const char*>(context));
}
void FreeBody(void*) {
  FreeCompileState();
}
void MacrosBody(void*) {
  DefinePredefinedMacros();
}

/// Closes every file the compiler holds open and forgets the handles; no message.
void CloseAllFiles() {
  CloseMessageFile();
  if (gState.session.messageOutput)
    fclose(gState.session.messageOutput);
  gState.session.messageOutput = nullptr;
  OutputFiles& o = gState.outputs;
  for (OutputFile* slot : {&o.bif, &o.bf2, &o.kxt, &o.ns, &o.dbg, &o.dep})
    DiscardOutputFile(slot);
  CloseInputFiles();
  DiscardTypeLibraries();
}

} // namespace

bool ParseProgramIdText(const char* text, uint8_t out[8], bool separated) {
  const char* p = text;
  for (int i = 0; i < 8; ++i) {
    int high = HexDigitValue(p[0]);
    int low = high < 0 ? -1 : HexDigitValue(p[1]);
    if (low < 0)
      return false;
    out[i] = static_cast<uint8_t>(high << 4 | low);
    p += 2;
    if (i < 7 && *p == ':')
      ++p;
    else if (i < 7 && separated)
      return false;
  }
  return *p == 0;
}

bool InInterfaceMode() {
  return (gState.session.mode & MODE_INTERFACE) != 0;
}

void ApplyFlagOption(int id, int value) {
  SessionState& s = gState.session;
  CodegenState& cg = gState.codegen;
  switch (id) {
  case OPT_BREVIK:
    s.options[id] = value;
    s.mode = value ? s.mode | MODE_S : s.mode & ~MODE_S;
    return;
  case OPT_EXPANDSTATEMENTS:
    s.options[id] = value;
    cg.expandStatements = value;
    return;
  case OPT_OPTIMIZATION:
    s.options[id] = value;
    cg.optimizerOff = value == 0;
    cg.optimizationByOption = 1;
    return;
  case OPT_NVMAX:
  case OPT_ALIASMAX:
  case OPT_FBMAX:
    if (MDC_TARGET_LETTER != 'S')
      return;
    if (id == OPT_NVMAX)
      LowerLimit(&cg.nvMaximum, value, 567);
    else if (id == OPT_ALIASMAX)
      LowerLimit(&cg.aliasMaximum, value, 568);
    else
      LowerLimit(&cg.fbMaximum, value, 569);
    return;
  default:
    if ((id >= OPT_IGNORECWD && id <= OPT_RELAXEDCASTING) ||
        (id >= OPT_WINMSG && id <= OPT_RECOVONLY) || id == OPT_DEBUGFILE14 || id == OPT_DEBUGFILE15)
      s.options[id] = value;
    return;
  }
}

bool ApplyStringOption(int id, const char* text) {
  SessionState& s = gState.session;
  if (!text)
    return false;
  switch (id) {
  case OPT_INCLUDE:
    return AddIncludeDir(text);
  case OPT_DEFINE:
    return DefineOption(text);
  case OPT_STDOUT:
    if (s.messageOutput)
      fclose(s.messageOutput);
    s.messageOutput = fopen(text, "w");
    return s.messageOutput != nullptr;
  case OPT_BINARYPROGID: {
    if (s.programIdGiven)
      return false;
    s.programIdGiven = true;
    if (strnlen(text, 8) < 8) // eight raw bytes, and never read past the text
      return false;
    memcpy(s.programId, text, 8);
    s.programIdValid = true;
    return true;
  }
  case OPT_BASENAME: {
    if (s.outputStem)
      return false;
    s.outputStem = strdup(text);
    if (!s.outputStem)
      ReportFatal(341);
    NormaliseSlashes(s.outputStem);
    char* dot = strrchr(s.outputStem, '.');
    if (dot && dot > strrchr(s.outputStem, '/'))
      *dot = 0;
    return true;
  }
  case OPT_TABSTOPS: {
    if (s.tabWidthSet)
      return false;
    int value = 0;
    for (const char* p = text; *p; ++p)
      if (*p >= '0' && *p <= '9' && value < 100) // at 100 the value is refused anyway
        value = value * 10 + (*p - '0');
    if (value == 0 || value >= 100)
      return false;
    s.tabWidth = value;
    s.tabWidthSet = true;
    return true;
  }
  case OPT_FINAL:
    if (s.finalText)
      return false;
    s.finalText = strdup(text);
    if (!s.finalText)
      ReportFatal(341);
    return true;
  case OPT_PROGRAMID: {
    if (s.programIdGiven)
      return false;
    s.programIdGiven = true;
    s.programIdValid = ParseProgramIdText(text, s.programId);
    return s.programIdValid;
  }
  case OPT_MODE: {
    bool valid = true;
    for (const char* p = text; *p; ++p) {
      const char* upper = strchr(kModeLetters, *p);
      const char* lower = strchr(kModeLetters, *p - 'a' + 'A');
      if (*p >= 'A' && *p <= 'Z' && upper)
        s.mode |= 1u << (upper - kModeLetters);
      else if (*p >= 'a' && *p <= 'z' && lower)
        s.mode &= ~(1u << (lower - kModeLetters));
      else
        valid = false;
    }
    return valid;
  }
  default:
    return false;
  }
}

bool SetFlagOptionGuarded(int id, int value) {
  if (!gState.session.sessionOpen) // outside a session there is no state to change
    return false;
  OptionCall call{id, value, nullptr, false};
  return AbortGuard(FlagOptionBody, &call);
}

void ThrowAbort() {
  throw MdcAbortSignal{};
}

bool AbortGuard(void (*body)(void* context), void* context) {
  try {
    body(context);
    return true;
  } catch (MdcAbortSignal&) {
    HandleAbort(false);
  } catch (...) {
    HandleAbort(true);
  }
  return false;
}

void HandleAbort(bool foreign) {
  if (foreign) {
    try {
      ReportMessage(MSG_ERROR3, 399, nullptr);
    } catch (...) { // the error limit may make 399 FATAL in its turn
    }
  }
  CloseAllFiles();
  if (gState.diag.worstLevel < MSG_ERROR3)
    gState.diag.worstLevel = MSG_ERROR3;
}

void PollCancel() {
  if (gCancelRequested.load() && gState.diag.worstLevel < MSG_SEVERE)
    gState.diag.worstLevel = MSG_SEVERE;
}

void ReleaseCompilerResources() {
  CloseAllFiles();
  CloseDependencyRecording(); // a session that ended without its compile still holds it
  free(gState.session.outputStem);
  gState.session.outputStem = nullptr;
  free(gState.session.finalText);
  gState.session.finalText = nullptr;
  MemFreeAll();
}

void ResetCompilerState() {
  ReleaseCompilerResources();
  gState.session = SessionState{};
  gState.names = SourceNames{};
  gState.diag = DiagnosticsState{};
  gState.memory = MemoryState{};
  gState.search = SearchPathState{};
  gState.input = InputState{};
  gState.lexer = LexerState{};
  gState.pp = PreprocessorState{};
  gState.pool = NamePoolState{};
  gState.symbols = SymbolState{};
  gState.types = TypeState{};
  gState.expr = ExprState{};
  gState.io = IoState{};
  gState.decls = DeclarationState{};
  gState.typelib = TypeLibState{};
  gState.pragmas = PragmaState{};
  gState.codegen = CodegenState{};
  gState.parser = ParserState{};
  gState.outputs = OutputFiles{};
  gStateCleared = true;
}

extern "C" {

MODCOMP_API int MdcInit(const char* installRoot, CmxMessageCallback callback) {
  plat::ModuleScope guard(nxThisModule());
  SessionState& s = gState.session;
  // A session is open, also after a failed start: only the compile ends it.
  if (s.sessionOpen)
    return 0;
  if (!gStateCleared)
    ResetCompilerState();
  gStateCleared = false;
  gCancelRequested = 0;
  s.sessionOpen = true;
  s.options[OPT_IGNORECWD] = 1;
  s.options[OPT_ERRORNUMBERS] = 1;
  s.options[OPT_WINMSG] = 1;
  s.mode = BuildMode();
  s.messageFileName = MessageFileNameOf(MDC_TARGET_LETTER);
  s.callback = callback;
  s.tabWidth = 8;
  gState.diag.warningsOn = 1;
  if (!(s.mode & MODE_INTERFACE))
    s.dependencyFile = OpenDependencyRecording();
  bool ok = AbortGuard(SessionInit, const_cast<char*>(installRoot));
  ok = AbortGuard(MacrosBody, nullptr) && ok;
  return ok && gState.diag.worstLevel == 0 ? 1 : 0;
}

MODCOMP_API void MdcSetOptionFlag(int id, int value) {
  plat::ModuleScope guard(nxThisModule());
  SetFlagOptionGuarded(id, value);
}

MODCOMP_API int MdcSetOptionString(int id, const char* text) {
  plat::ModuleScope guard(nxThisModule());
  if (!gState.session.sessionOpen)
    return 1;
  OptionCall call{id, 0, text, false};
  if (!AbortGuard(StringOptionBody, &call))
    return 1;
  return call.accepted ? 0 : 1;
}

MODCOMP_API int KestrixCCompiler(const char* path) {
  plat::ModuleScope guard(nxThisModule());
  SessionState& s = gState.session;
  if (!s.sessionOpen || (!s.callback && !s.messageOutput) || !path)
    return 2;
  AbortGuard(CompileBody, const_cast<char*>(path));
  AbortGuard(FreeBody, nullptr);
  PollCancel();
  MemFreeAll();
  PollCancel();
  int worst = gState.diag.worstLevel;
  gState.diag.worstLevel = MSG_FATAL;
  s.sessionOpen = false;
  return worst > MSG_WARNING ? 1 : 0;
}

MODCOMP_API void MdcCancel(void) {
  gCancelRequested = 1;
}
}
