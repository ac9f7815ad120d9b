/*
 * VynMemoryCallbacks.h: the callbacks through which the framework reaches the direct memory
 * file window for network tools, shared by the Brevik and Tarvo frameworks. The framework's
 * source includes it once, after the device header and the framework's API.
 */
#if !defined(VYN_MEMORY_CALLBACKS_H)
#define VYN_MEMORY_CALLBACKS_H

#include <string.h>

#if VYN_DMF_ENABLED
/* Defined in the device source with the window's layout. */
extern VynApiError VynTranslateWindowArea(VynBool write, unsigned start, unsigned size,
                                          void** ppHostAddress, VynMemoryDriver* pDriver);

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
#else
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
#endif  /* VYN_DMF_ENABLED */

#endif  /* defined(VYN_MEMORY_CALLBACKS_H) */
