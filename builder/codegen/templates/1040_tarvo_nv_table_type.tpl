Template 1040, tarvoNvTableType: the Tarvo network-variable table type.
Placeholders: $TableType$ = WzfNvDefinition, $Table$ = nvTable, $VynDevC$ = TarvoDev.c,
$VynNvDesc$ = VynNvDefinition
2026-01-12
$$
/*
 *  Type: $TableType$
 *  One row of $Table$[], defined in $VynDevC$: the stack's definition of a network
 *  variable, $VynNvDesc$, and the attributes that the stack does not keep itself.
 */
#define WZF_NVDESC_PERSISTENT_MASK    0x01u
#define WZF_NVDESC_PERSISTENT_SHIFT   0
#define WZF_NVDESC_PERSISTENT_FIELD   Attributes

typedef struct
{
    $VynNvDesc$ Definition;
    VynByte Attributes;             /* the WZF_NVDESC_..._MASK bits */
} $TableType$;
$$
