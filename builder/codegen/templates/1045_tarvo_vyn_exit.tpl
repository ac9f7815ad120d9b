Template 1045, tarvoVynExit: the stop function of a Tarvo device.
Placeholders: $Name$ = VynExit, $Verbose$ = the expanded text of template 1044 or nothing
2026-01-12
$$
/*
 * Function: $Name$
 * Stops the device.
$Verbose$ */
void $Name$(void)
{
    /* Add the application's own termination code here. */
    VynDestroyStack();
}
$$
