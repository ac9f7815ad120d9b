/* modnvlen.h: the network-variable length support that the Kestrix C compiler reads right
   after corvane.h, before the model file goes on. */
