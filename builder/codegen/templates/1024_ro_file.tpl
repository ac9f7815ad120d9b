Template 1024, RoFile: the head of the read-only value file. No placeholders.
2026-01-12
$$
 *
 *  Read-only configuration parameter value file
 */
$$
