/*
 * TarvoApi.h: the API of the TARVO host stack, through which a Tarvo device's generated files
 * (TarvoDev.h, TarvoDev.c) configure the stack and register the device's network variables.
 * TarvoDev.h includes this file; the application includes TarvoDev.h.
 */
#if !defined(TARVO_API_H)
#define TARVO_API_H

#include <stddef.h>
#include "VynPlatform.h"

/* The results of the API's functions. */
typedef enum
{
    VynApiNoError = 0,
    VynApiNotInitialized = 1,       /* the stack has not been created */
    VynApiVersionNotSupported = 2,  /* a data record of a version this stack does not know */
    VynApiIndexInvalid = 3,         /* no network variable of that index */
    VynApiTooManyNvs = 4,           /* more network variables than the interface data allows */
    VynApiInvalidParameter = 5,
    VynApiNvdFailure = 20,          /* non-volatile data cannot be stored or restored */
    VynApiDmfOutOfRange = 40,       /* an area that no direct memory file holds */
    VynApiDmfReadOnly = 41,         /* a write to a read-only direct memory file */
    VynApiDmfNoDriver = 42          /* no driver reaches the memory of that area */
} VynApiError;

/*
 * Network-variable definitions, one for each static network variable of the device.
 */
#define VYN_NV_DEFINITION_CURRENT_VERSION   1

/* Flags of a definition; the service type takes the two lowest bits. */
#define VYN_NV_NONE                 0x0000u
#define VYN_NV_ACKD                 0x0000u     /* acknowledged service, the default */
#define VYN_NV_UNACKD_RPT           0x0001u     /* unacknowledged-repeated service */
#define VYN_NV_UNACKD               0x0002u     /* unacknowledged service */
#define VYN_NV_IS_OUTPUT            0x0004u
#define VYN_NV_SERVICE_CONFIG       0x0008u     /* the service type may be configured */
#define VYN_NV_PRIORITY_CONFIG      0x0010u     /* priority may be configured */
#define VYN_NV_AUTH_CONFIG          0x0020u     /* authentication may be configured */
#define VYN_NV_AUTHENTICATED        0x0040u
#define VYN_NV_PRIORITY             0x0080u
#define VYN_NV_CHANGEABLE           0x0100u     /* the type may be changed */
#define VYN_NV_SYNC                 0x0200u
#define VYN_NV_POLLED               0x0400u
#define VYN_NV_CONFIG_CLASS         0x0800u     /* a configuration network variable */

#define VYN_NV_RATE_UNKNOWN         0

typedef struct
{
    unsigned Version;               /* VYN_NV_DEFINITION_CURRENT_VERSION */
    volatile void* pData;           /* the variable's value */
    VynByte DeclaredSize;           /* declared, initial and maximum size in bytes */
    unsigned SnvtIndex;             /* the standard type's index, 0 for none */
    unsigned ArrayCount;            /* 0: a single variable */
    unsigned Flags;                 /* VYN_NV_... */
    const char* Name;
    const char* SelfDoc;            /* NULL when the variable has none */
    unsigned MaxRate;               /* VYN_NV_RATE_UNKNOWN when not known */
    unsigned MeanRate;
} VynNvDefinition;

/*
 * The device's interface as the stack needs it.
 */
#define VYN_STACK_INTERFACE_CURRENT_VERSION 1

typedef struct
{
    unsigned Version;               /* VYN_STACK_INTERFACE_CURRENT_VERSION */
    unsigned long Signature;        /* the application's signature */
    VynByte ProgramId[8];
    unsigned StaticNvCount;
    unsigned MaxNvCount;            /* static and dynamic network variables */
    unsigned DomainCount;
    unsigned AddressCount;
    unsigned AliasCount;
    unsigned BindableMtCount;
    const char* NodeSdString;
    unsigned AvgDynNvSdLength;
} VynStackInterfaceData;

/*
 * The stack's configuration: transceiver, buffers and transactions.
 */
#define VYN_CONTROL_DATA_CURRENT_VERSION    1

typedef enum
{
    TarvoTransceiverTypeDefault = 0,
    TarvoTransceiverType5MHz = 1,
    TarvoTransceiverType10MHz = 2,
    TarvoTransceiverType20MHz = 3,
    TarvoTransceiverType40MHz = 4,
    TarvoTransceiverTypeCustom = 5  /* the communication parameters are given */
} TarvoTransceiverType;

typedef struct
{
    unsigned Version;               /* VYN_CONTROL_DATA_CURRENT_VERSION */
    unsigned ServicePinTimer;       /* seconds */
    unsigned NvdFlushTimeout;       /* seconds */
    struct
    {
        TarvoTransceiverType Transceiver;
        VynByte Parameters[16];     /* all 0: the transceiver's own */
    } CommParameters;
    struct
    {
        struct
        {
            unsigned PriorityOutCount;
            unsigned OutCount;
            unsigned InCount;
        } Application;
        struct
        {
            unsigned Count;
        } LinkLayer;
        struct
        {
            unsigned InSize;
            unsigned OutSize;
            unsigned PriorityOutCount;
            unsigned OutCount;
            unsigned InCount;
        } Transceiver;
    } Buffers;
    unsigned ReceiveTransactions;
    unsigned TransmitTransactions;
    unsigned TransmitTtl;           /* milliseconds */
} VynControlData;

/*
 * The stack's functions.
 */
extern VynApiError VynCreateStack(const VynStackInterfaceData* pInterface,
                                  const VynControlData* pControl);
extern VynApiError VynRegisterStaticNv(const VynNvDefinition* pDefinition);
extern VynApiError VynRegisterMemoryWindow(unsigned windowAddress, unsigned windowSize);
extern VynApiError VynStartStack(void);
extern void VynDestroyStack(void);
/* The number of network variables registered so far. */
extern unsigned VynGetNvCount(void);
/* The value of a registered network variable; NULL for an index not registered. */
extern volatile void* VynGetNvValue(unsigned index);
/* Sends the current value of an output network variable to the network. */
extern VynApiError VynPropagateNv(unsigned index);
/* Stores the persistent application data in non-volatile memory, and reads it back. */
extern VynApiError VynNvdFlush(void);
extern VynApiError VynNvdRestore(void);

/*
 * Callbacks of the device, defined in TarvoDev.c: the persistent application segment.
 */
extern unsigned VynNvdGetApplicationSegmentSize(void);
extern VynApiError VynNvdSerializeSegment(void* pData, size_t size);
extern VynApiError VynNvdDeserializeSegment(const void* pData, size_t size);

/*
 * Callbacks through which the stack reaches the direct memory file window for network tools.
 */
extern VynApiError VynMemoryRead(unsigned address, unsigned size, void* pData);
extern VynApiError VynMemoryWrite(unsigned address, unsigned size, const void* pData);

/* The device's start and stop, defined in TarvoDev.c. */
extern VynApiError VynInit(void);
extern void VynExit(void);

#endif  /* defined(TARVO_API_H) */
