// The file-dependency listing (.dep) and the recording of the dependency file (.kxdep).
#include "modcomp/stages.h"
#include "modcomp/state.h"

// No dependency-file object is opened yet, so every recording fails (warning 394 in chip modes).
void* OpenDependencyRecording() {
  return nullptr;
}
bool RecordSwitchNumber(int, int) {
  return gState.session.dependencyFile != nullptr;
}
bool RecordSwitchText(int, const char*) {
  return gState.session.dependencyFile != nullptr;
}
void OpenDependencyListing() {
  OpenCompileOutput(&gState.outputs.dep, ".dep");
}
void WriteDependencyFileList() {}
void FinishDependencyListing() {
  CloseOutputFile(0, &gState.outputs.dep);
}
void WriteDependencyFile() {}
