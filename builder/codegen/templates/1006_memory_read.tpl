Template 1006, memory read callback: reads an area of the direct memory file window.
No placeholders. Emitted by no writer; kept as the model of the framework's own callback.
2026-01-12
$$
/*
 * Callback: VynMemoryRead
 * A network tool reads an area of the direct memory file window.
 */
VynApiError VynMemoryRead(unsigned address, unsigned size, void* pData)
{
    void* pHostAddress = NULL;
    VynMemoryDriver driver = VynMemoryDriverUnknown;
    VynApiError result = VynTranslateWindowArea((VynBool)FALSE, address, size, &pHostAddress, &driver);

    if (result == VynApiNoError) {
        if (driver == VynMemoryDriverStandard)
            memcpy(pData, pHostAddress, size);
        else
            result = VynApiDmfNoDriver;
    }
    return result;
}
$$
