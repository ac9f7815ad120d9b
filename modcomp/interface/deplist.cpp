// The file-dependency listing (.dep) and the dependency file (.kxdep) of the chip modes: what a
// compile read, with its statistics and result, and the record of it for a build tool.
#include <errno.h>
#include <time.h>

#include "buildtrack/dependency_functions.h"
#include "modcomp/product.h"
#include "modcomp/stages.h"
#include "modcomp/state.h"
#include "platform/strings.h"

namespace {

constexpr const char* kProvider = "KESTRIX C Compiler";

/// The dependency file's type of an input file's kind letter.
int DepFileTypeOf(char kind) {
  switch (kind) {
  case 'A':
    return 0; // the model file
  case 'S':
    return 1; // a file of the system include folder
  default:
    return 2; // any other include file
  }
}

/// The listing's last line by the worst level; a FATAL compile never writes one. Keep the order.
const char* const kResultLines[] = {
    "Program complete.\n",
    "Warning(s).\n",
    "Error(s) - no object produced.\n",
    "Error(s) - no object produced.\n",
    "Severe error(s) - compilation halted.\n",
};

} // namespace

void* OpenDependencyRecording() {
  return OpenDependencyFile(kProvider);
}

bool RecordSwitchNumber(int id, int value) {
  return AddSwitchI(gState.session.dependencyFile, id, value) == 0;
}

bool RecordSwitchText(int id, const char* text) {
  return AddSwitchS(gState.session.dependencyFile, id, text) == 0;
}

void CloseDependencyRecording() {
  if (!gState.session.dependencyFile)
    return;
  CloseDependencyFile(gState.session.dependencyFile);
  gState.session.dependencyFile = nullptr;
}

void OpenDepListing() {
  // The list of input files is empty here: every compile starts with a session of its own.
  if (InInterfaceMode())
    return;
  OutputFile& dep = gState.outputs.dep;
  errno = 0;
  if (!CreateCompileOutput(&dep, ".dep")) {
    ReportMessage(MSG_SEVERE, errno == EMFILE || errno == ENFILE ? 45 : 43, nullptr);
    return;
  }
  bool regression = Regression();
  fprintf(dep.fp, "%s - %s %s\n", kLibraryName, kMakerName, kProductTitle);
  fprintf(dep.fp, "Version %s\n", regression ? kRegressionVersionText : kVersionText);
  fprintf(dep.fp, "%s\n", regression ? kRegressionNoticeText : kNoticeText);
  char text[64];
  time_t start = gState.session.startTime;
  fprintf(dep.fp, "Run on %s\n", ctime_r(&start, text) ? text : "*\n");
}

void WriteDepListing() {
  FILE* fp = gState.outputs.dep.fp;
  if (!fp)
    return;
  fputs("File dependency information:\n", fp);
  for (const FileRecord* r = gState.input.files; r; r = r->next) {
    fprintf(fp, "%c?%s?%s?%lu ", r->kind, r->nameAsWritten, plat::ToUpper(r->fullPath).c_str(),
            static_cast<unsigned long>(r->size));
    fputs(r->modifiedText && r->modifiedText[0] ? r->modifiedText : "*\n", fp);
    // The record needs the path as it is: on this file system the upper-case one names no file.
    if (AddInFile(gState.session.dependencyFile, r->fullPath, DepFileTypeOf(r->kind)) != 0)
      ReportWarning(393, nullptr);
  }
  if (fputs("End of file dependency list.\n", fp) < 0)
    ReportMessage(MSG_FATAL, 238, nullptr);
}

void CloseDepListing() {
  OutputFile& dep = gState.outputs.dep;
  if (!dep.fp)
    return;
  bool regression = Regression();
  time_t now = time(nullptr);
  time_t start = gState.session.startTime;
  unsigned long seconds = regression || now < start ? 0 : static_cast<unsigned long>(now - start);
  // The most memory the compiler held at once: its blocks lie in the heap and in mappings far
  // apart, so the span of their addresses would say nothing.
  long bytes = regression ? 0 : static_cast<long>(gState.memory.peakHeldBytes);
  fprintf(dep.fp, "\nPost-mortem compiler statistics:\n");
  fprintf(dep.fp, "Total run time = %lu seconds.\n", seconds);
  fprintf(dep.fp, "Compiler memory usage = %ld bytes.\n", bytes);
  int worst = gState.diag.worstLevel;
  fputs(kResultLines[worst < MSG_FATAL ? worst : MSG_SEVERE], dep.fp);
  // The listing tells how the compile ended, so it replaces the last one whatever the result.
  dep.commit = true;
  CloseOutputFile(0, &dep);
}

void WriteDepFile() {
  // A compile that failed leaves the dependency file of the last sound compile as it was: a
  // record of this one would list no inputs (their listing is skipped after an error) and so
  // let a build tool take the model for compiled.
  if (gState.diag.worstLevel <= MSG_WARNING) {
    const char* path = PreparedOutputPath(".kxdep");
    if (!path[0] || WriteDependencyFile(gState.session.dependencyFile, path) != 0)
      ReportWarning(396, nullptr);
  }
  CloseDependencyRecording();
}
