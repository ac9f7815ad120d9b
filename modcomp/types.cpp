// Types, declarators and type compatibility.
#include "modcomp/types.h"

#include "modcomp/state.h"

void CreateBasicTypes() {}
