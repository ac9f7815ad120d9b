// Self-documentation and self-identification data.
#include "modcomp/stages.h"

void BuildSelfDocStrings() {}
