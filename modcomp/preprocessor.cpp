// The preprocessor: directives, macros and conditional compilation.
#include "modcomp/preprocessor.h"

#include "modcomp/state.h"

bool DefineOption(const char* name) {
  return InternName(name) != kNoName;
}
