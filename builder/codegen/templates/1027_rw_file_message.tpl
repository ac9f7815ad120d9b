Template 1027, RwFileMsg: write-enabled configuration data.
Placeholders: $MainH$ = TarvoDev.h, $Type$ = VynWriteableValueFile
2026-01-12
$$
 *  Write-enabled configuration data can be written by the application and by network tools.
 *  Network tools need either a file transfer server on the host or direct memory files to
 *  reach it; direct memory files are limited to VYN_DMF_WINDOW_SIZE bytes, the file
 *  directory included. The data must be kept in non-volatile storage. Its type, $Type$,
 *  and its initial values are shown in $MainH$.
$$
