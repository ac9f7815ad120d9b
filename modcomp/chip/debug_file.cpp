// The debug file (.dbg) of the chip modes.
#include "modcomp/stages.h"
#include "modcomp/state.h"

void OpenDebugFile() {
  OpenCompileOutput(&gState.outputs.dbg, ".dbg");
}
int ApplyDebugSwitch(int, bool) {
  return 0;
}
void WriteDebugSymbols() {}
