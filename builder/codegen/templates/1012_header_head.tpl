Template 1012, HeaderHead: the opening of a file's include guard.
Placeholders: $HeaderMacro$ = the include-guard macro, for example DEFINED_VYNNVTYPES_H
2026-01-12
$$
#if !defined($HeaderMacro$)
#define $HeaderMacro$

$$
