/*
 * What both frameworks' test applications share: the check that ends the program with a
 * message, and the check of the direct memory file window. Include it after the device
 * header and the framework's API; the test names the value files the device has with
 * -DHAS_RW_FILE and -DHAS_RO_FILE.
 */
#include <stdio.h>
#include <string.h>

#define CHECK(c)                                                          \
    do {                                                                  \
        if (!(c)) {                                                       \
            printf("%s:%d: failed: %s\n", __FILE__, __LINE__, #c);        \
            return 1;                                                     \
        }                                                                 \
    } while (0)

#if VYN_DMF_ENABLED
extern const char vynTemplateFile[];

static const void* FileOfIndex(unsigned index)
{
    if (index == VYN_TEMPLATE_FILE_INDEX)
        return vynTemplateFile;
#if HAS_RW_FILE
    if (index == VYN_RW_VALUE_FILE_INDEX)
        return (const void*)&vynWriteableValueFile;
#endif
#if HAS_RO_FILE
    if (index == VYN_RO_VALUE_FILE_INDEX)
        return (const void*)&vynReadOnlyValueFile;
#endif
    return NULL;
}

/*
 * Each file lies in the window where the directory says and holds the file's bytes, only the
 * writeable file may be written, and an area outside every file is refused.
 */
static int CheckWindow(void)
{
    static VynByte file[4096];
    VynByte byte = 0;
    unsigned i;

    CHECK(VynMemoryRead(VYN_DMF_WINDOW_START, 1, &byte) == VynApiNoError);
    CHECK(byte == VYN_FILE_DIRECTORY_VERSION);
    CHECK(VynMemoryWrite(VYN_DMF_WINDOW_START, 1, &byte) == VynApiDmfReadOnly);
    CHECK(VynMemoryRead(0xFFFFu, 1, &byte) == VynApiDmfOutOfRange);
    for (i = 0; i < vynFileDirectory.FileCount; ++i) {
        const unsigned length = VYN_GET_WORD(vynFileDirectory.File[i].Descriptor.Size);
        const unsigned address = VYN_GET_WORD(vynFileDirectory.File[i].pData);
        const void* expected = FileOfIndex(i);
        if (length == 0)
            continue;
        CHECK(expected != NULL);
        CHECK(length <= sizeof(file));
        CHECK(VynMemoryRead(address, length, file) == VynApiNoError);
        CHECK(memcmp(file, expected, length) == 0);
        CHECK((VynMemoryWrite(address, length, file) == VynApiNoError) ==
              (i == VYN_RW_VALUE_FILE_INDEX));
    }
    return 0;
}
#else
/* Without direct memory files every access is refused. */
static int CheckWindow(void)
{
    VynByte byte = 0;
    CHECK(VynMemoryRead(1, 1, &byte) == VynApiDmfNoDriver);
    CHECK(VynMemoryWrite(1, 1, &byte) == VynApiDmfNoDriver);
    return 0;
}
#endif
