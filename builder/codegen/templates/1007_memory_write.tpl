Template 1007, memory write callback: writes an area of the direct memory file window.
No placeholders. Emitted by no writer; kept as the model of the framework's own callback.
2026-01-12
$$
/*
 * Callback: VynMemoryWrite
 * A network tool writes an area of the direct memory file window.
 */
VynApiError VynMemoryWrite(unsigned address, unsigned size, const void* pData)
{
    void* pHostAddress = NULL;
    VynMemoryDriver driver = VynMemoryDriverUnknown;
    VynApiError result = VynTranslateWindowArea((VynBool)TRUE, address, size, &pHostAddress, &driver);

    if (result == VynApiNoError) {
        if (driver == VynMemoryDriverStandard)
            memcpy(pHostAddress, pData, size);
        else
            result = VynApiDmfNoDriver;
    }
    return result;
}
$$
