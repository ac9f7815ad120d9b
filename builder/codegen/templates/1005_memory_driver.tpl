Template 1005, memory driver enumeration. No placeholders.
2026-01-12
$$
/*
 * Enumeration: VynMemoryDriver
 * Tells how the memory behind a segment of the direct memory file window is reached.
 */
typedef enum
{
    VynMemoryDriverUnknown = 0,     /* no driver; also the answer for an area outside the window */
    VynMemoryDriverStandard = 1,    /* memory that memcpy reaches */
    VynMemoryDriverUser = 10        /* the first driver of the application's own */
    /* Add literals for further drivers of the application here. */
} VynMemoryDriver;
$$
