// Network-object tables and the event table.
#include "modcomp/stages.h"

void NvEventPass() {}
void BuildCpList() {}
