/*
 * TarvoStack.c: the host side of the TARVO stack for a Tarvo device: it keeps the device's
 * interface and configuration, the registered network variables, the direct memory file
 * window and the persistent application segment, and reaches the window's memory through
 * the translation that TarvoDev.c defines.
 */
#include <string.h>
#include "TarvoDev.h"

#ifndef VYN_STACK_MAX_NVS
#   define VYN_STACK_MAX_NVS    4096        /* the most network variables the stack keeps */
#endif
#ifndef VYN_NVD_SEGMENT_SIZE
#   define VYN_NVD_SEGMENT_SIZE 8192        /* bytes of non-volatile memory for the segment */
#endif

static const VynStackInterfaceData* pStackInterface = NULL;
static const VynControlData* pStackControl = NULL;
static const VynNvDefinition* nvDefinitions[VYN_STACK_MAX_NVS];
static unsigned nvCount = 0;
static unsigned windowAddress = 0;
static unsigned windowSize = 0;
static VynBool running = FALSE;
static VynByte nvdSegment[VYN_NVD_SEGMENT_SIZE];

VynApiError VynCreateStack(const VynStackInterfaceData* pInterface,
                           const VynControlData* pControl)
{
    if (pInterface == NULL || pControl == NULL)
        return VynApiInvalidParameter;
    if (pInterface->Version != VYN_STACK_INTERFACE_CURRENT_VERSION ||
        pControl->Version != VYN_CONTROL_DATA_CURRENT_VERSION)
        return VynApiVersionNotSupported;
    if (pInterface->StaticNvCount > pInterface->MaxNvCount ||
        pInterface->MaxNvCount > VYN_STACK_MAX_NVS)
        return VynApiTooManyNvs;
    pStackInterface = pInterface;
    pStackControl = pControl;
    nvCount = 0;
    windowAddress = windowSize = 0;
    running = FALSE;
    return VynApiNoError;
}

VynApiError VynRegisterStaticNv(const VynNvDefinition* pDefinition)
{
    if (pStackInterface == NULL)
        return VynApiNotInitialized;
    if (pDefinition == NULL || pDefinition->pData == NULL)
        return VynApiInvalidParameter;
    if (pDefinition->Version != VYN_NV_DEFINITION_CURRENT_VERSION)
        return VynApiVersionNotSupported;
    if (nvCount >= pStackInterface->StaticNvCount)
        return VynApiTooManyNvs;
    nvDefinitions[nvCount++] = pDefinition;
    return VynApiNoError;
}

VynApiError VynRegisterMemoryWindow(unsigned address, unsigned size)
{
    if (pStackInterface == NULL)
        return VynApiNotInitialized;
    if (address + (unsigned long)size > 0x10000ul)
        return VynApiInvalidParameter;
    windowAddress = address;
    windowSize = size;
    return VynApiNoError;
}

VynApiError VynStartStack(void)
{
    if (pStackInterface == NULL)
        return VynApiNotInitialized;
    running = TRUE;
    return VynApiNoError;
}

void VynDestroyStack(void)
{
    pStackInterface = NULL;
    pStackControl = NULL;
    nvCount = 0;
    windowAddress = windowSize = 0;
    running = FALSE;
}

unsigned VynGetNvCount(void)
{
    return nvCount;
}

volatile void* VynGetNvValue(unsigned index)
{
    return index < nvCount ? nvDefinitions[index]->pData : NULL;
}

VynApiError VynPropagateNv(unsigned index)
{
    if (!running)
        return VynApiNotInitialized;
    if (index >= nvCount)
        return VynApiIndexInvalid;
    if (!(nvDefinitions[index]->Flags & VYN_NV_IS_OUTPUT))
        return VynApiInvalidParameter;
    /* The link layer takes the value from here; this stand-in has no network to send to. */
    return VynApiNoError;
}

VynApiError VynNvdFlush(void)
{
    const unsigned size = VynNvdGetApplicationSegmentSize();

    if (size > sizeof(nvdSegment))
        return VynApiNvdFailure;
    return VynNvdSerializeSegment(nvdSegment, size);
}

VynApiError VynNvdRestore(void)
{
    const unsigned size = VynNvdGetApplicationSegmentSize();

    if (size > sizeof(nvdSegment))
        return VynApiNvdFailure;
    return VynNvdDeserializeSegment(nvdSegment, size);
}

/* The direct memory file window: network tools read and write the configuration property
 * files through it. */
#include "VynMemoryCallbacks.h"
