// The instruction emitter: code entries, labels and statement tables.
#include "modcomp/stages.h"

void ResetLabelLists() {}
void FreeLabelLists() {}
