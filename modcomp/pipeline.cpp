// The compile pipeline: the names of a compile, its stages in order under the worst-level gate,
// and the release of the compile state afterwards.
#include "modcomp/pipeline.h"

#include <ctype.h>
#include <malloc.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "modcomp/stages.h"
#include "modcomp/state.h"

namespace {

constexpr size_t kLongBaseName = 52; // longer base names get warning 387

/// Stages run only while no error was reported.
bool Gate() {
  return gState.diag.worstLevel <= MSG_WARNING;
}

/// The kernel debug switches, in the order they are applied, with their switch numbers.
struct DebugSwitch {
  int option;
  int number;
};
const DebugSwitch kDebugSwitches[] = {{OPT_KERNELDBG, 0},    {OPT_NOEVENTNOTIFY, 2},
                                      {OPT_NORESETEVENT, 1}, {OPT_NOFUNCEXEC, 3},
                                      {OPT_NONODERECOV, 4},  {OPT_RECOVONLY, 5}};

char gOutputPath[kMaxPath]; // result of OutputPath

/// Takes the path apart into base name and extension; false when it is too long.
bool DeriveNames(const char* path) {
  SourceNames& n = gState.names;
  if (strlen(path) >= sizeof n.modelPath)
    return false;
  strcpy(n.modelPath, path);
  NormaliseSlashes(n.modelPath);
  strcpy(n.baseName, BaseNameOf(n.modelPath));
  n.extension[0] = 0;
  if (char* dot = strrchr(n.baseName, '.')) {
    strcpy(n.extension, dot);
    *dot = 0;
  }
  n.plainC = n.extension[0] == '.' && toupper(static_cast<unsigned char>(n.extension[1])) == 'C' &&
             n.extension[2] == 0;
  return true;
}

void ApplyKernelDebugSwitches() {
  for (const DebugSwitch& d : kDebugSwitches) {
    if (!gState.session.options[d.option])
      continue;
    if (int refusal = ApplyDebugSwitch(d.number, true)) {
      ReportMessage(MSG_ERROR3, refusal, nullptr);
      return;
    }
  }
}

void TakeProgramId() {
  const SessionState& s = gState.session;
  if (!s.programIdValid)
    return;
  CodegenState& cg = gState.codegen;
  memcpy(cg.programId, s.programId, sizeof cg.programId);
  cg.programIdSet = true;
  int nibble = cg.programId[0] >> 4;
  cg.standardProgramId = nibble == 8 || nibble == 9;
}

/// Marks every open output for renaming into place when it is closed.
void CommitOutputs() {
  OutputFiles& o = gState.outputs;
  for (OutputFile* slot : {&o.bif, &o.bf2, &o.kxt, &o.ns, &o.dbg, &o.dep})
    if (slot->fp)
      slot->commit = true;
}

void DeliverFinalText() {
  const SessionState& s = gState.session;
  if (!s.finalText)
    return;
  if (s.callback && !s.messageOutput)
    s.callback(CMX_MSG_INFO, s.finalText);
  else if (s.messageOutput)
    fputs(s.finalText, s.messageOutput);
}

void CloseMessageOutput() {
  SessionState& s = gState.session;
  if (!s.messageOutput)
    return;
  bool failed = ferror(s.messageOutput) != 0;
  failed = fclose(s.messageOutput) != 0 || failed;
  s.messageOutput = nullptr;
  if (failed)
    ReportMessage(MSG_SEVERE, 238, nullptr);
}

} // namespace

const char* OutputPath(const char* extension, bool intermediate) {
  const SessionState& s = gState.session;
  int n;
  if (intermediate && s.options[OPT_IMFOLDER])
    n = snprintf(gOutputPath, sizeof gOutputPath, "IM/%s%s", gState.names.baseName, extension);
  else
    n = snprintf(gOutputPath, sizeof gOutputPath, "%s%s", s.outputStem ? s.outputStem : "",
                 extension);
  if (n < 0 || static_cast<size_t>(n) >= sizeof gOutputPath)
    gOutputPath[0] = 0;
  return gOutputPath;
}

const char* PreparedOutputPath(const char* extension, bool intermediate) {
  if (intermediate && gState.session.options[OPT_IMFOLDER])
    mkdir("IM", 0777); // an existing folder is fine; a failure shows when the file is opened
  return OutputPath(extension, intermediate);
}

bool CreateCompileOutput(OutputFile* slot, const char* extension, bool intermediate) {
  const char* path = PreparedOutputPath(extension, intermediate);
  return path[0] && OpenOutputFile(slot, path, true);
}

void OpenCompileOutput(OutputFile* slot, const char* extension, bool intermediate) {
  if (!CreateCompileOutput(slot, extension, intermediate))
    ReportMessage(MSG_SEVERE, 238, nullptr);
}

void WriteOutputText(OutputFile* slot, std::string_view text) {
  if (!slot->fp || gState.diag.worstLevel >= MSG_SEVERE)
    return;
  // This is the stream's only write: unbuffered, the text goes out in one call, where a buffered
  // stream would pass its whole buffers on and keep the rest for a second.
  setvbuf(slot->fp, nullptr, _IONBF, 0);
  if (fwrite(text.data(), 1, text.size(), slot->fp) != text.size() || fflush(slot->fp) != 0)
    ReportMessage(MSG_FATAL, 238, nullptr);
}

bool Regression() {
  return gState.session.options[OPT_REGRESSION] != 0;
}

void CompileSource(const char* path) {
  SessionState& s = gState.session;
  if (s.options[OPT_REGRESSION])
    s.startTime = 0;
  if (!DeriveNames(path)) {
    ReportMessageArgs(MSG_SEVERE, 297, nullptr, "source", path);
    return;
  }
  if (s.outputStem) {
    s.options[OPT_IMFOLDER] = 0;
  } else {
    s.outputStem = strdup(gState.names.baseName);
    if (!s.outputStem)
      ReportFatal(341);
  }
  if (strlen(gState.names.baseName) > kLongBaseName)
    ReportWarning(387, nullptr);
  MakeAsmLabel();

  bool interface = InInterfaceMode();
  bool chip = !interface;
  bool plainC = gState.names.plainC;
  // 1-7: outputs and the built-in objects.
  if (Gate() && chip)
    OpenDepListing();
  if (Gate())
    ResetIoObjectState();
  PollCancel();
  if (Gate() && chip) {
    OpenDebugFile();
    ApplyKernelDebugSwitches();
  }
  PollCancel();
  if (Gate() && !plainC)
    OpenInterfaceFiles();
  PollCancel();
  if (Gate() && interface && !plainC)
    OpenKxtFile();
  PollCancel();
  if (Gate()) {
    if (chip)
      OpenAsmFile();
    TakeProgramId();
  }
  PollCancel();
  if (Gate()) {
    OpenFileScope();
    CreateBasicTypes();
    InitMsgFields();
    CreateInitStatementList();
  }
  PollCancel();
  // 8-11: the parse and the passes after it.
  if (Gate()) {
    Parse(gState.names.modelPath);
    PopAllInputs();
    CloseTypeLibraries();
  }
  PollCancel();
  if (Gate())
    NvEventPass();
  PollCancel();
  if (Gate()) {
    BuildCpList();
    if (chip)
      WriteCpValueFiles();
    BuildSelfDocStrings();
  }
  if (Gate()) {
    if (interface)
      ComputeNodeResources();
    else
      WriteDirectorsAndImageTables();
  }
  PollCancel();
  // 12-15: the output stage.
  if (interface && gState.parser.ignoredConstruct)
    ReportWarning(453, nullptr);
  if (Gate() && chip)
    WriteDepListing();
  if (Gate() && !plainC) {
    if (interface)
      WriteKxtBody();
    WriteInterfaceBodies();
  }
  if (Gate())
    CommitOutputs();
  PollCancel();
  if (Gate()) {
    CloseFileScopePass();
    if (chip)
      WriteDebugSymbols();
  }
  PollCancel();
  // 16-24: closing, whatever happened before.
  if (chip && gState.outputs.ns.fp) {
    FinishAsmFile();
    CloseOutputFile(0, &gState.outputs.ns);
  }
  PollCancel();
  const CodegenState& cg = gState.codegen;
  if (cg.codeSizeLimit != 0 && cg.codeSize >= cg.codeSizeLimit) {
    unlink(OutputPath(".ns", false));
    ReportMessage(MSG_ERROR3, 563, nullptr);
  }
  FreeInitStatementList();
  if (chip && gState.outputs.dep.fp)
    CloseDepListing();
  if (chip)
    WriteDepFile();
  CloseInputFiles();
  CloseOutputFile(0, &gState.outputs.bif);
  CloseOutputFile(0, &gState.outputs.bf2);
  if (interface)
    CloseOutputFile(0, &gState.outputs.kxt);
  else
    CloseOutputFile(0, &gState.outputs.dbg);
  PollCancel();
  if (Gate())
    DeliverFinalText();
  CloseMessageOutput();
  CloseMessageFile();
}

void FreeCompileState() {
  SessionState& s = gState.session;
  FreeSearchPaths();
  free(s.finalText);
  s.finalText = nullptr;
  free(s.outputStem);
  s.outputStem = nullptr;
  FreeTypeLibBuffer();
  // The scopes, the symbols, the names' texts, their tree and the table are all layer memory,
  // which the sweep after every compile frees at once: freeing them block by block first would
  // walk every name's chain for nothing. What refers to them is forgotten here.
  gState.symbols.current = nullptr;
  gState.pool = NamePoolState{};
  FreeLabelLists();
  FreeLibraryNames();
  malloc_trim(0);
}
