/*
 * BrevikApi.h: the API through which a Brevik device's host application works with its
 * micro server. BrevikDev.c includes it after BrevikDev.h, whose tables and data the API
 * sends to the micro server; the application includes both in the same order.
 */
#if !defined(BREVIK_API_H)
#define BREVIK_API_H

#include <stddef.h>
#include "VynPlatform.h"

/* The results of the API's functions. */
typedef enum
{
    VynApiNoError = 0,
    VynApiNotInitialized = 1,       /* VynInit has not run */
    VynApiIndexInvalid = 3,         /* no network variable of that index */
    VynApiInvalidParameter = 5,
    VynApiLinkFailure = 10,         /* the serial link to the micro server failed */
    VynApiDmfOutOfRange = 40,       /* an area that no direct memory file holds */
    VynApiDmfReadOnly = 41,         /* a write to a read-only direct memory file */
    VynApiDmfNoDriver = 42          /* no driver reaches the memory of that area */
} VynApiError;

/* The commands of the serial link's messages to the micro server. */
#define VYN_LINK_APP_INIT           0x01    /* the application initialization data */
#define VYN_LINK_NV_INIT            0x02    /* configuration bytes of network variables */
#define VYN_LINK_SI_DATA            0x03    /* a part of the self-identification data */
#define VYN_LINK_NV_UPDATE          0x10    /* a network variable's new value */

/* The largest message the link carries, its command byte included. */
#define VYN_LINK_MAX_MESSAGE        256

/*
 * The serial driver, which the application provides: sends one message of `length` bytes
 * to the micro server; TRUE when it was sent.
 */
extern VynBool VynLinkSend(const VynByte* pMessage, unsigned length);

/* Initializes the micro server with the device's interface. */
extern VynApiError VynInit(void);
/* Sends the current value of an output network variable. */
extern VynApiError VynPropagateNv(unsigned index);

/* The direct memory file window, for the micro server's forwarded memory accesses. */
#if VYN_DMF_ENABLED
extern VynApiError VynTranslateWindowArea(VynBool write, unsigned start, unsigned size,
                                          void** ppHostAddress, VynMemoryDriver* pDriver);
#endif
extern VynApiError VynMemoryRead(unsigned address, unsigned size, void* pData);
extern VynApiError VynMemoryWrite(unsigned address, unsigned size, const void* pData);

#endif  /* defined(BREVIK_API_H) */
