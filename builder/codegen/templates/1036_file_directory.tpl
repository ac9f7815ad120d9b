Template 1036, vynFileDir: the file directory of the configuration-property files.
Placeholders: $fdt$ = VynFileDirectory, $fd$ = vynFileDirectory,
$sizeType$ = VynWord or size_t, $ptrType$ = VynWord or void* const,
$fileDesc$ = VynDmfFileDescription or VynFtpFileDescription,
$registrar$ = VYN_REGISTER_DMF_FILE( or VYN_REGISTER_FTP_FILE(n,
2026-01-12
$$
#ifndef VYN_FILEDIR_USER_DEFINED
/*
 *  The file directory, through which network tools find the configuration property files.
 *  Define VYN_FILEDIR_USER_DEFINED to give the device a directory of its own instead.
 */
#define VYN_TEMPLATE_FILE_INDEX     0
#define VYN_RW_VALUE_FILE_INDEX     1
#define VYN_RO_VALUE_FILE_INDEX     2

#ifndef VYN_FILE_COUNT
#   ifdef NUM_FILES
#       define VYN_FILE_COUNT       NUM_FILES
#   else
#       define VYN_FILE_COUNT       3
#   endif
#endif  /* VYN_FILE_COUNT */

#define VYN_FILE_DIRECTORY_VERSION  0x20

typedef enum
{
    VynValueFileType = 1,
    VynTemplateFileType = 2
} VynFileType;

/* A file's size and data in the directory. */
typedef $sizeType$ VynFileSize;
typedef $ptrType$ VynFileData;

/* A file reached through direct memory files: every value two bytes, high byte first. */
typedef struct
{
    struct
    {
        VynWord Size;
        VynWord Type;
    } Descriptor;
    VynWord pData;              /* the file's address in the direct memory file window */
} VynDmfFileDescription;

#define VYN_WORD_INITIALIZER(v)   { (VynByte)((v) / 256u), (VynByte)((v) % 256u) }
#define VYN_REGISTER_DMF_FILE(s,t,d)    \
    { { VYN_WORD_INITIALIZER(s), VYN_WORD_INITIALIZER(t) }, VYN_WORD_INITIALIZER(d) }

/* A file reached through the file transfer protocol. */
typedef struct
{
    struct
    {
        const char* Info;       /* the file's name */
        size_t Size;
        VynWord Type;
    } Descriptor;
    void* const pData;          /* the file's data in host memory */
} VynFtpFileDescription;

#define VYN_REGISTER_FTP_FILE(n,s,t,d)  { { (n), (s), VYN_WORD_INITIALIZER(t) }, (d) }

#define VYN_REGISTER_FILE(n,s,t,d)      $registrar$s,t,d)

typedef struct
{
    VynByte Version;
    VynByte FileCount;
    $fileDesc$ File[VYN_FILE_COUNT];
} $fdt$;

extern const $fdt$ $fd$;
#endif  /* VYN_FILEDIR_USER_DEFINED */
$$
