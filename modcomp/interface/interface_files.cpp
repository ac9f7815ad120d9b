// The interface files (.bif, .bf2).
#include "modcomp/stages.h"
#include "modcomp/state.h"

void OpenInterfaceFiles() {
  OpenCompileOutput(&gState.outputs.bif, ".bif");
  OpenCompileOutput(&gState.outputs.bf2, ".bf2");
}
void WriteInterfaceBodies() {}
