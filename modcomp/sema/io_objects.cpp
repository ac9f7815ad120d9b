// I/O objects: their declarations, checks and the list of initialisation statements.
#include "modcomp/stages.h"

void ResetIoObjectState() {}
void CreateInitStatementList() {}
void FreeInitStatementList() {}
