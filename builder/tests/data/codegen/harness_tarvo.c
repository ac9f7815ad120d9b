/*
 * A Tarvo device application that runs its generated device files with the framework: it
 * starts the device, checks what the stack learnt, stores and restores the persistent data,
 * and reads the configuration property files through the direct memory file window.
 */
#include "TarvoDev.h"
#include "harness_window.h"

static const unsigned nvCount = VynNvCount;
static VynByte segment[8192];
static VynByte again[8192];

int main(void)
{
    const WzfNvDefinition* pTable = VynGetNvTable();
    unsigned i, size, persistent = 0;

    CHECK(VynInit() == VynApiNoError);
    CHECK(VynGetNvCount() == VYN_STATIC_NV_COUNT);
    CHECK(VynGetNvCount() == nvCount);
    CHECK((pTable == NULL) == (nvCount == 0));
    for (i = 0; i < VynGetNvCount(); ++i) {
        CHECK(VynGetNvValue(i) == pTable[i].Definition.pData);
        CHECK(pTable[i].Definition.DeclaredSize > 0);
        CHECK(((pTable[i].Definition.Flags & VYN_NV_IS_OUTPUT) != 0) ==
              (VynPropagateNv(i) == VynApiNoError));
        if (pTable[i].Attributes & WZF_NVDESC_PERSISTENT_MASK)
            persistent += pTable[i].Definition.DeclaredSize;
    }

    /* The persistent data comes back as it was stored, and a segment too small is refused. */
    size = VynNvdGetApplicationSegmentSize();
    CHECK(size >= persistent && size <= sizeof(segment));
    CHECK(VynNvdFlush() == VynApiNoError);
    CHECK(VynNvdSerializeSegment(segment, size) == VynApiNoError);
    for (i = 0; i < VynGetNvCount(); ++i)
        if (pTable[i].Attributes & WZF_NVDESC_PERSISTENT_MASK)
            memset((void*)pTable[i].Definition.pData, 0xA5, pTable[i].Definition.DeclaredSize);
    CHECK(VynNvdRestore() == VynApiNoError);
    CHECK(VynNvdSerializeSegment(again, size) == VynApiNoError);
    CHECK(memcmp(segment, again, size) == 0);
    if (size > 0)
        CHECK(VynNvdSerializeSegment(again, size - 1) == VynApiNvdFailure);

    CHECK(CheckWindow() == 0);
    VynExit();
    CHECK(VynGetNvCount() == 0);
    printf("ok\n");
    return 0;
}
