Template 1021, NvIndexMsg: the network-variable index enumeration. No placeholders.
2026-01-12
$$
 *  The index of each network variable within the device, in the order in which the compiler
 *  compiled the items. The application names a network variable by this index when it asks
 *  the framework to propagate or poll it.
$$
