// Built-in functions, system variables and the built-in message objects.
#include "modcomp/stages.h"

void DeclareMessageObjectMembers() {}
