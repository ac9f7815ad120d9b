/* modnvlen.h: the network-variable length support that the Kestrix C compiler reads right
   after corvane.h, before the model file goes on. */

/* The length of a network variable whose type the application changes, as the application
   computes it: a model that enables system image extension nv_length_override defines this
   function, and the firmware calls it for the length. */
extern unsigned char get_nv_length_override(unsigned char index);
