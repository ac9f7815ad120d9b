Template 1038, tarvoInformativeLiterals. No placeholders.
2026-01-12
$$
/*
 * The following literals are informative only: changing them changes nothing.
 */
$$
