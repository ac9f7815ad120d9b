Template 1009, window segment type. No placeholders.
2026-01-12
$$
/*
 * Type: VynDmfWindowSegment
 * One segment of the direct memory file window. The sizes of all segments together may not
 * exceed VYN_DMF_WINDOW_SIZE.
 */
typedef struct
{
    VynBool Writeable;          /* network tools may write the segment */
    VynMemoryDriver Driver;     /* how the segment's memory is reached */
    void* Start;                /* the segment's block in host memory */
    size_t Size;                /* the segment's size in bytes */
} VynDmfWindowSegment;
$$
