/* Expands to "b b c;" once head.h has defined TWICE, then reads tail.h. */
TWICE(b) c;
#include "tail.h"
