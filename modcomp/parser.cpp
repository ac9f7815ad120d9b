// The LR parser: the table-driven driver and the semantic actions.
#include "modcomp/parser.h"

#include "modcomp/state.h"

void Parse(const char*) {}
