Template 1020, MtTableMsg: the message-tag table.
Placeholders: $MtTable$ = mtTable
2026-01-12
$$
 *  Each element of $MtTable$[] tells whether its message tag can be used for implicit
 *  addressing (bound by a network tool), which is not the case for the tags declared with
 *  the non-bindable modifier: such a tag only allows for explicit addressing.
$$
