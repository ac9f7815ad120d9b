/* Declares a and defines the macro that Body.h expands. */
int a;
#define TWICE(x) x x
