Template 1026, RwFile: the head of the writeable value file. No placeholders.
2026-01-12
$$
 *
 *  Writable configuration parameter value file
 */
$$
