Template 1025, RoFileMsg: the read-only value file.
Placeholders: $MainH$ = TarvoDev.h, $Type$ = VynReadOnlyValueFile
2026-01-12
$$
 *  Read-only configuration data cannot be modified, neither by the application nor by
 *  network tools: its properties are declared const in the model file. The type of the
 *  file, $Type$, and its initializer are shown in $MainH$.
$$
