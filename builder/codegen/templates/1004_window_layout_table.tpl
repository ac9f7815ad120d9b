Template 1004, window layout table: the segments of the direct memory file window.
Placeholders: $Body$ = the table rows, for example
    {(VynBool)FALSE, VynMemoryDriverStandard, (void*)&vynFileDirectory, sizeof(VynFileDirectory)}
2026-01-12
$$
/*
 * Constant: windowLayoutTable
 * The segments of the direct memory file window, in the order in which they follow each
 * other from VYN_DMF_WINDOW_START. A network tool reaches each segment at the window start
 * plus the sizes of the segments before it.
 */
static const VynDmfWindowSegment windowLayoutTable[] = {
$Body$
    /* Append rows for the application's own files here, after a comma. */
};
$$
