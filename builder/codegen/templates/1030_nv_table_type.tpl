Template 1030, NvTableType: the Brevik network-variable table type.
Placeholders: $TableType$ = VynNvDescription, $Table$ = nvTable, $VynDevC$ = BrevikDev.c
2026-01-12
$$
/*
 *  Type: $TableType$
 *  One row of $Table$[], defined in $VynDevC$: where a network variable's value lives, its
 *  declared size and its attributes. The macros give each attribute's bits.
 */
#define VYN_NVDESC_OUTPUT_MASK        0x80u
#define VYN_NVDESC_OUTPUT_SHIFT       7
#define VYN_NVDESC_OUTPUT_FIELD       Attributes
#define VYN_NVDESC_PERSISTENT_MASK    0x40u
#define VYN_NVDESC_PERSISTENT_SHIFT   6
#define VYN_NVDESC_PERSISTENT_FIELD   Attributes
#define VYN_NVDESC_POLLED_MASK        0x20u
#define VYN_NVDESC_POLLED_SHIFT       5
#define VYN_NVDESC_POLLED_FIELD       Attributes
#define VYN_NVDESC_SYNC_MASK          0x10u
#define VYN_NVDESC_SYNC_SHIFT         4
#define VYN_NVDESC_SYNC_FIELD         Attributes
#define VYN_NVDESC_CHANGEABLE_MASK    0x08u
#define VYN_NVDESC_CHANGEABLE_SHIFT   3
#define VYN_NVDESC_CHANGEABLE_FIELD   Attributes

typedef struct
{
    volatile void* const pData;     /* the variable's data */
    VynByte DeclaredSize;           /* declared, initial and maximum size */
    VynByte Attributes;             /* the VYN_NVDESC_..._MASK bits */
} $TableType$;
$$
