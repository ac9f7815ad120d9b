Template 1041, tarvoVynInit: the start function of a Tarvo device.
Placeholders: $TableType$ = WzfNvDefinition, $Table$ = nvTable, $VynInit$ = VynInit,
$Verbose$ = the text of template 1043 or nothing, $interfaceData$ = interfaceData,
$controlData$ = controlData, $DmfEnabled$ = VYN_DMF_ENABLED
2026-01-12
$$
/*
 * Bytes of persistent network-variable data, counted while the variables are registered.
 */
static size_t nonVolatileNvData = 0;

/*
 * Function: $VynInit$
 * Creates and starts the TARVO stack for this device.
$Verbose$ */
VynApiError $VynInit$(void)
{
    VynApiError result = VynCreateStack(&$interfaceData$, &$controlData$);

    nonVolatileNvData = 0;
#if VYN_STATIC_NV_COUNT
    {
        unsigned index;
        for (index = 0; result == VynApiNoError && index < VYN_STATIC_NV_COUNT; ++index) {
            const $TableType$* pNv = &$Table$[index];
            result = VynRegisterStaticNv(&pNv->Definition);
            if (pNv->Attributes & WZF_NVDESC_PERSISTENT_MASK)
                nonVolatileNvData += pNv->Definition.DeclaredSize;
        }
    }
#endif  /* VYN_STATIC_NV_COUNT */
#if $DmfEnabled$
    if (result == VynApiNoError)
        result = VynRegisterMemoryWindow(VYN_DMF_WINDOW_START, VYN_DMF_WINDOW_USAGE);
#endif  /* $DmfEnabled$ */
    if (result == VynApiNoError)
        result = VynStartStack();
    else
        VynDestroyStack();
    return result;
}
$$
