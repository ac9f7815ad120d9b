// Pragmas and the predefined macros.
#include "modcomp/pragmas.h"

#include "modcomp/state.h"

void DefinePredefinedMacros() {}

void FreeLibraryNames() {
  PragmaState& p = gState.pragmas;
  for (int i = 0; i < p.libraryCount; ++i)
    MemFreeT(&p.libraries[i]);
  p.libraryCount = 0;
}
