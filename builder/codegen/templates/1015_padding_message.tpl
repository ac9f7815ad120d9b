Template 1015, PaddingMessage: how to compile the type definitions. No placeholders.
2026-01-12
$$

/*
 * The type definitions below describe data as it travels on the network. Compile them with
 * a packing of 1 and a padding of 0, so that no member gains alignment bytes.
 */
$$
