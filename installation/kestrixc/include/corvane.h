/* corvane.h: the system header that the Kestrix C compiler reads before every model file.
   It declares, with prototypes, the firmware routines and types that the compiler looks up by
   name; it includes nothing, so that the header read after it is always modnvlen.h. */
#pragma hidden

#pragma no_hidden
