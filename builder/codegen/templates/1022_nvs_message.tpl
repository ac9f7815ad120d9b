Template 1022, NvsMsg: how the application uses its network variables. No placeholders.
2026-01-12
$$
 *  The application reads an input network variable directly; the framework updates it when
 *  a new value arrives from the network. The application writes an output network variable
 *  directly as well, then asks the framework to propagate the new value to the network.
$$
