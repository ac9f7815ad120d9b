// The interface table file (.kxt).
#include "modcomp/stages.h"
#include "modcomp/state.h"

void OpenKxtFile() {
  OpenCompileOutput(&gState.outputs.kxt, ".kxt");
}
void WriteKxtBody() {}
