/* Declares d, read at the end of Body.h. */
int d;
