/*
 * A Brevik device application that runs its generated device files with the framework: it
 * initializes the micro server over a serial driver that keeps what it is given, and checks
 * the messages, the tables and the direct memory file window.
 */
#include "BrevikDev.h"
#include "BrevikApi.h"
#include "harness_window.h"

#define MAX_MESSAGES 64

static VynByte sent[MAX_MESSAGES][VYN_LINK_MAX_MESSAGE];
static unsigned lengths[MAX_MESSAGES];
static unsigned messages = 0;
/* Apart from the enumeration, so that a device without variables compares no constants. */
static const unsigned nvCount = VynNvCount;

VynBool VynLinkSend(const VynByte* pMessage, unsigned length)
{
    if (messages == MAX_MESSAGES || length > VYN_LINK_MAX_MESSAGE)
        return FALSE;
    memcpy(sent[messages], pMessage, length);
    lengths[messages++] = length;
    return TRUE;
}

int main(void)
{
    const VynByte* pInit = VynGetAppInitData();
    const VynNvDescription* pTable = VynGetNvTable();
    const VynByte* pSi;
    unsigned siLength = 0, i, message;

    CHECK(VynPropagateNv(0) == VynApiNotInitialized);
    CHECK(VynInit() == VynApiNoError);
    /* The application initialization data, then the variables' configuration bytes. */
    CHECK(messages >= 1 && sent[0][0] == VYN_LINK_APP_INIT);
    CHECK(lengths[0] == 1 + VYN_APP_INIT_MSG_SIZE);
    CHECK(memcmp(sent[0] + 1, pInit, VYN_APP_INIT_MSG_SIZE) == 0);
    CHECK(pInit[VYN_APP_INIT_MSG_SIZE - 1] == (VynByte)nvCount);
    CHECK(pInit[VYN_APP_INIT_MSG_SIZE - 2] == (VynByte)(VYN_EXPLICIT_ADDRESSING | VYN_SERVICE_PIN_TIMER));
    message = 1;
    if (nvCount > 0) {
        CHECK(sent[1][0] == VYN_LINK_NV_INIT && sent[1][1] == 0);
        CHECK(memcmp(sent[1] + 2, pInit + VYN_APP_INIT_MSG_SIZE, nvCount) == 0);
        message = 2;
    }
    /* The self-identification data, which begins with its own length. */
    pSi = VynGetSiData(&siLength);
    CHECK(siLength >= 2 && VYN_GET_WORD(pSi) == siLength);
    CHECK(sent[message][0] == VYN_LINK_SI_DATA && lengths[message] == 1 + siLength);
    CHECK(memcmp(sent[message] + 1, pSi, siLength) == 0);

    CHECK((pTable == NULL) == (nvCount == 0));
    for (i = 0; i < nvCount; ++i) {
        CHECK(pTable[i].pData != NULL && pTable[i].DeclaredSize > 0);
        CHECK(((pTable[i].Attributes & VYN_NVDESC_OUTPUT_MASK) != 0) ==
              (VynPropagateNv(i) == VynApiNoError));
    }
    CHECK((VynGetMtTable() == NULL) == (VynMtCount == 0));

    CHECK(CheckWindow() == 0);
    printf("ok\n");
    return 0;
}
