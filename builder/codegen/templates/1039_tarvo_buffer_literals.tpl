Template 1039, tarvoBufferLiterals. No placeholders.
2026-01-12
$$
/*
 * The following buffer literals should be changed with the wizard only: a wrong buffer
 * configuration can make the device malfunction.
 */
$$
