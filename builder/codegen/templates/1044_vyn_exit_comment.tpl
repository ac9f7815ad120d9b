Template 1044, VynExit comment.
Placeholders: $VynInit$ = VynInit
2026-01-12
$$
 * 
 * Call this function to stop the TARVO stack and cease all Nexora-related
 * activity of this TARVO device. To re-start, call $VynInit$.
$$
