// Application-image tables of the chip modes.
#include "modcomp/stages.h"

void WriteCpValueFiles() {}
void WriteDirectorsAndImageTables() {}
