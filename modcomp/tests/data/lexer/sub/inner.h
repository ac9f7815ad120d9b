/* Declares inner_sub, then includes the inner.h of another folder. */
int inner_sub;
#include "other/inner.h"
