Template 1013, HeaderTail: the end of a file's include guard.
Placeholders: $HeaderMacro$ = the include-guard macro, for example DEFINED_VYNNVTYPES_H
2026-01-12
$$

#endif  /* defined($HeaderMacro$) */
/* end of file. */
$$
