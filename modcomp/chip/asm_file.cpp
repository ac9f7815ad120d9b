// The assembly output file (.ns) of the chip modes.
#include "modcomp/stages.h"
#include "modcomp/state.h"

void MakeAsmLabel() {}
void OpenAsmFile() {
  OpenCompileOutput(&gState.outputs.ns, ".ns", false);
}
void FinishAsmFile() {}
