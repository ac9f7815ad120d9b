Template 1017, FileDirMsg: where the file directory is defined.
Placeholders: $file$ = the device header's name, for example TarvoDev.h
2026-01-12
$$
 * See $file$ for the definition of the file directory 
 * structure and several related utilities.
$$
