/*
 * BrevikApi.c: the Brevik API: initializes the micro server with the device's application
 * initialization data, the network variables' configuration and the self-identification
 * data, sends network-variable updates, and answers the memory accesses that the micro
 * server forwards from the direct memory file window.
 */
#include <string.h>
#include "BrevikDev.h"
#include "BrevikApi.h"

static VynBool initialized = FALSE;
/* Kept apart from the enumeration, so that a device without variables compares no constants. */
static const unsigned nvCount = VynNvCount;

/* Sends a message of a command and up to VYN_LINK_MAX_MESSAGE - 1 bytes of data. */
static VynApiError Send(VynByte command, const VynByte* pData, unsigned length)
{
    VynByte message[VYN_LINK_MAX_MESSAGE];

    if (length >= sizeof(message))
        return VynApiInvalidParameter;
    message[0] = command;
    if (length)
        memcpy(message + 1, pData, length);
    return VynLinkSend(message, length + 1) ? VynApiNoError : VynApiLinkFailure;
}

VynApiError VynInit(void)
{
    const VynByte* pInit = VynGetAppInitData();
    const VynByte* pSi;
    unsigned siLength = 0;
    unsigned nvs, first;
    VynApiError result;

    initialized = FALSE;
    result = Send(VYN_LINK_APP_INIT, pInit, VYN_APP_INIT_MSG_SIZE);

    /*
     * The configuration bytes follow the application initialization data, at most
     * VYN_MAX_NVS_IN_NV_INIT of them in one message, each message led by the index of its
     * first variable (an index above 62 is sent as the escape code and two bytes).
     */
    nvs = pInit[VYN_APP_INIT_MSG_SIZE - 1];
    for (first = 0; result == VynApiNoError && first < nvs; first += VYN_MAX_NVS_IN_NV_INIT) {
        VynByte message[3 + VYN_MAX_NVS_IN_NV_INIT];
        unsigned count = nvs - first < VYN_MAX_NVS_IN_NV_INIT ? nvs - first : VYN_MAX_NVS_IN_NV_INIT;
        unsigned length = 0;
        if (first < VYN_NV_ESCAPE_SEQUENCE) {
            message[length++] = (VynByte)first;
        } else {
            message[length++] = VYN_NV_ESCAPE_SEQUENCE;
            message[length++] = (VynByte)(first >> 8);
            message[length++] = (VynByte)(first & 0xFFu);
        }
        memcpy(message + length, pInit + VYN_APP_INIT_MSG_SIZE + first, count);
        result = Send(VYN_LINK_NV_INIT, message, length + count);
    }

    pSi = VynGetSiData(&siLength);
    for (first = 0; result == VynApiNoError && first < siLength; first += VYN_LINK_MAX_MESSAGE - 1) {
        unsigned count = siLength - first;
        if (count > VYN_LINK_MAX_MESSAGE - 1)
            count = VYN_LINK_MAX_MESSAGE - 1;
        result = Send(VYN_LINK_SI_DATA, pSi + first, count);
    }
    initialized = result == VynApiNoError;
    return result;
}

VynApiError VynPropagateNv(unsigned index)
{
    const VynNvDescription* pTable = VynGetNvTable();
    VynByte message[VYN_LINK_MAX_MESSAGE];
    unsigned size;

    if (!initialized)
        return VynApiNotInitialized;
    if (pTable == NULL || index >= nvCount)
        return VynApiIndexInvalid;
    if (!(pTable[index].Attributes & VYN_NVDESC_OUTPUT_MASK))
        return VynApiInvalidParameter;
    size = pTable[index].DeclaredSize;
    if (size + 1 >= sizeof(message))
        return VynApiInvalidParameter;
    message[0] = (VynByte)index;
    memcpy(message + 1, (const void*)pTable[index].pData, size);
    return Send(VYN_LINK_NV_UPDATE, message, size + 1);
}

/* The memory accesses that the micro server forwards from the direct memory file window. */
#include "VynMemoryCallbacks.h"
