Template 1023, NvTableMsg: the network-variable table.
Placeholders: $NvTable$ = nvTable
2026-01-12
$$
 *  The network variable table $NvTable$[] is defined here, where each element
 *  of that array has the structure detailed in the following definition.
$$
