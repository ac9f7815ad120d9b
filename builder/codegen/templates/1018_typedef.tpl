Template 1018, Typedef: one type definition.
Placeholders: $Type$ = SNVT_count, $Definition$ = kxuLong SNVT_count;
2026-01-12
$$
/* 
 *  Type: $Type$
 */
typedef $Definition$
$$
