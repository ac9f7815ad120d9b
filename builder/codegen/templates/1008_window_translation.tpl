Template 1008, window translation: finds the host memory behind an area of the window.
No placeholders.
2026-01-12
$$
#if VYN_DMF_ENABLED
/*
 * Function: VynTranslateWindowArea
 * Finds the host memory behind an area of the direct memory file window. The first segment
 * that holds the whole area answers with its host address and driver; a write to a segment
 * that is not writeable is refused, and so is an area that no segment holds.
 */
VynApiError VynTranslateWindowArea(VynBool write, unsigned start, unsigned size,
                                   void** ppHostAddress, VynMemoryDriver* pDriver)
{
    const unsigned segments = (unsigned)(sizeof(windowLayoutTable) / sizeof(windowLayoutTable[0]));
    /* An address below the window wraps round to an offset beyond it. */
    const unsigned long offset = (unsigned long)start - (unsigned long)VYN_DMF_WINDOW_START;
    unsigned long base = 0;
    unsigned segment;

    *ppHostAddress = NULL;
    *pDriver = VynMemoryDriverUnknown;
    for (segment = 0; segment < segments; ++segment) {
        const VynDmfWindowSegment* pSegment = &windowLayoutTable[segment];
        if (offset >= base && size <= pSegment->Size && offset - base <= pSegment->Size - size) {
            if (write && !pSegment->Writeable)
                return VynApiDmfReadOnly;
            *ppHostAddress = (char*)pSegment->Start + (offset - base);
            *pDriver = pSegment->Driver;
            return VynApiNoError;
        }
        base += pSegment->Size;
    }
    return VynApiDmfOutOfRange;
}
#endif  /* VYN_DMF_ENABLED */
$$
