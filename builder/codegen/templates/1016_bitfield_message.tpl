Template 1016, BitfieldMsg: the caution about C bit fields. No placeholders.
Emitted by no writer.
2026-01-12
$$
/*
 * Should you turn the bit-field access macros into C bit fields, verify that your compiler
 * lays bit fields out on single-byte boundaries, beginning with the most significant bit.
 */
$$
