// Type libraries and the resource-file catalogue.
#include "modcomp/stages.h"

void CloseTypeLibraries() {}
void FreeTypeLibBuffer() {}
