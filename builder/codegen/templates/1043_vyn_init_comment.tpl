Template 1043, VynInit comment. No placeholders.
2026-01-12
$$
 *
 * The application calls this function once to start the device, before it uses any other
 * function of the framework. While it registers the network variables, the function counts
 * the bytes of the persistent ones, which the non-volatile data callbacks store.
$$
