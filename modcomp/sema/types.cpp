// Types, declarators and type compatibility.
#include "modcomp/sema/types.h"

#include "modcomp/state.h"

void CreateBasicTypes() {}
