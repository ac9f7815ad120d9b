Template 1051, memory callbacks of a device without direct memory files: both refuse.
No placeholders. Emitted by no writer; kept as the model of the framework's own callbacks.
2026-01-12
$$
/*
 * Callbacks: VynMemoryRead, VynMemoryWrite
 * The device has no direct memory files: every access is refused.
 */
VynApiError VynMemoryRead(unsigned address, unsigned size, void* pData)
{
    (void)address;
    (void)size;
    (void)pData;
    return VynApiDmfNoDriver;
}

VynApiError VynMemoryWrite(unsigned address, unsigned size, const void* pData)
{
    (void)address;
    (void)size;
    (void)pData;
    return VynApiDmfNoDriver;
}
$$
