/* Declares inner_other, a name that shows which inner.h was read. */
int inner_other;
