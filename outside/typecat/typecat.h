// The type-catalogue calls: the resource-file catalogue and the language, type and profile files
// of the installation's type libraries, reached by a caller that opens libtypecat.so by name.
#pragma once
#include <stdint.h>

#define TYPECAT_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/// Every call answers one of these. A caller tests for 0, 4, 7 and 22; every other value is a
/// failure whose number tells its cause.
typedef uint32_t TcatResult;
enum {
  TCAT_OK = 0,
  TCAT_INVALID_HANDLE = 1,   ///< no open object of that kind has this handle
  TCAT_INVALID_ARGUMENT = 2, ///< a kind, scope, access or index out of its range, a missing out
  TCAT_CANNOT_READ = 3,      ///< the file cannot be found or read
  TCAT_NOT_FOUND = 4,        ///< no such entry, type, profile, member or string
  TCAT_MALFORMED_FILE = 5,   ///< the file breaks the format; nothing of it is used
  TCAT_WRONG_NODE = 6,       ///< no node was read, or the node read last is of another kind
  TCAT_BUFFER_TOO_SMALL = 7, ///< nothing written; the length tells the size needed
  TCAT_WRONG_FILE_KIND = 8,  ///< the file is of another kind than the one asked for
  TCAT_OUT_OF_MEMORY = 9,
  TCAT_INTERNAL_ERROR = 10, ///< an unforeseen failure inside the library
  TCAT_NODE_READ = 22,      ///< TcatReadTypeTreeNode: a node was read
};

/// An open catalogue or resource file, or a type tree; 0 is none. Owned by the library until
/// given back with TcatCloseFile or TcatFreeTypeTree.
typedef uint32_t TcatHandle;
typedef uint32_t TcatTree;
/// Bytes owned by the library until given back with TcatFreeByteArray; null is none.
typedef const uint8_t* TcatByteArray;

/// Resource kinds.
enum { TCAT_KIND_LANGUAGE = 2, TCAT_KIND_TYPES = 3, TCAT_KIND_PROFILES = 4 };
/// Resource scopes run from 0 (standard) to TCAT_SCOPE_COUNT - 1.
enum { TCAT_SCOPE_COUNT = 7 };
/// The only access the open calls take.
enum { TCAT_ACCESS_READ = 1 };
/// A language code holds three letters in its high bytes; English is "enu".
#define TCAT_LANGUAGE_ENGLISH 0x656E7500u

/// Node kinds of a type tree, read in pre-order: a structure or union node is followed by its
/// members, an array node by its element. The root is named after the type, members after
/// themselves; other nodes have an empty name.
enum {
  TCAT_NODE_SIGNED_CHAR = 1,
  TCAT_NODE_UNSIGNED_CHAR = 2,
  TCAT_NODE_SIGNED_SHORT = 3,
  TCAT_NODE_UNSIGNED_SHORT = 4,
  TCAT_NODE_SIGNED_LONG = 5,
  TCAT_NODE_UNSIGNED_LONG = 6,
  TCAT_NODE_ENUM = 7,
  TCAT_NODE_ARRAY = 8,
  TCAT_NODE_STRUCT = 9,
  TCAT_NODE_UNION = 10,
  TCAT_NODE_BITFIELD = 11,
  TCAT_NODE_FLOAT = 12,
  TCAT_NODE_S32 = 13,
  TCAT_NODE_REFERENCE = 14,
};

/// TcatGetStructUnionDetails fills this; the offset starts at 0 and is the caller's to keep.
typedef struct TcatStructUnionDetails {
  uint16_t memberCount;
  uint16_t memberOffset;
} TcatStructUnionDetails;

// Conventions of the calls below:
// - A text goes out into the caller's buffer with an in/out length: the buffer's size on entry,
//   the text's length with its terminator on return. A text that does not fit is not written
//   (7, the length set to the size needed). A null buffer asks for the length only.
// - Out pointers may be null where the caller does not want the value; arguments named
//   `reserved` are ignored (pass 0).
// - Detail calls on a tree describe the node that TcatReadTypeTreeNode read last.
// - Profile members are numbered from 1 in the order of the profile; the principal NV member
//   index is 0 when the profile has none.
// - CP member type index: bit 15 set marks a member of the standard level of its profile.
// - CP type flags: bit 0 set marks a type-inheriting CP type (its value type is its owner's).

// The catalogue.
TYPECAT_API TcatResult TcatOpenCatalog(const char* folder, uint32_t access, TcatHandle* catalog);
TYPECAT_API TcatResult TcatSearchCatalog(TcatHandle catalog, const uint8_t programId[8],
                                         uint32_t scope, uint32_t kind, uint32_t language,
                                         char* path, uint16_t* length, void* reserved1,
                                         void* reserved2);
TYPECAT_API TcatResult TcatOpenFile(const char* path, uint32_t kind, uint32_t reserved,
                                    uint32_t access, TcatHandle* file);
/// Closes a catalogue or a resource file; trees taken from a file stay readable.
TYPECAT_API TcatResult TcatCloseFile(TcatHandle handle);

// Types.
TYPECAT_API TcatResult TcatGetNVTByName(TcatHandle typeFile, const char* name, uint16_t* index,
                                        TcatTree* tree);
TYPECAT_API TcatResult TcatGetCPTByName(TcatHandle typeFile, const char* name, uint16_t* index,
                                        TcatTree* tree, uint16_t* flags, TcatByteArray* array1,
                                        TcatByteArray* array2, TcatByteArray* defaultValue,
                                        uint16_t* defaultLength);
TYPECAT_API TcatResult TcatGetNVTObsolete(TcatHandle typeFile, uint32_t index, uint8_t* flag);
TYPECAT_API TcatResult TcatGetCPTObsolete(TcatHandle typeFile, uint32_t index, uint8_t* flag);
TYPECAT_API TcatResult TcatGetNVT(TcatHandle typeFile, uint32_t index, TcatTree* tree);
TYPECAT_API TcatResult TcatSelectEnumSet(TcatHandle typeFile, uint32_t enumIndex, char* name,
                                         uint16_t* length, void* reserved1, void* reserved2);

// Type trees.
/// Puts the tree's reading position before its root.
TYPECAT_API TcatResult TcatScanTypeTree(TcatTree tree, void* reserved1, void* reserved2);
/// Reads the next node: 22 with its kind and name, 0 when the tree has no more nodes.
TYPECAT_API TcatResult TcatReadTypeTreeNode(TcatTree tree, uint16_t* kind, void* reserved1,
                                            void* reserved2, char* name, uint16_t* length,
                                            void* reserved3, void* reserved4, void* reserved5,
                                            void* reserved6, void* reserved7, void* reserved8);
/// Scalars (kinds 1-6) and s32 (13).
TYPECAT_API TcatResult TcatGetScalarInvalidValue(TcatTree tree, uint8_t* hasInvalid,
                                                 int32_t* invalid);
TYPECAT_API TcatResult TcatGetScalarDetails(TcatTree tree, int32_t* minimum, int32_t* maximum,
                                            int16_t* scaleA, int16_t* scaleB, int16_t* scaleC);
TYPECAT_API TcatResult TcatGetEnumDetails(TcatTree tree, uint8_t* scope, uint16_t* enumIndex,
                                          int32_t* minimum, int32_t* maximum);
TYPECAT_API TcatResult TcatGetArrayDetails(TcatTree tree, void* reserved, uint16_t* count);
TYPECAT_API TcatResult TcatGetStructUnionDetails(TcatTree tree, TcatStructUnionDetails* details);
/// The bit offset counts from the most significant bit of the byte.
TYPECAT_API TcatResult TcatGetBitfieldDetails(TcatTree tree, uint8_t* width, uint8_t* bitOffset,
                                              uint8_t* isSigned, int32_t* minimum, int32_t* maximum,
                                              int16_t* scaleA, int16_t* scaleB, int16_t* scaleC);
/// The limits are the bit patterns of IEEE single-precision numbers.
TYPECAT_API TcatResult TcatGetFloatDetails(TcatTree tree, int32_t* minimum, int32_t* maximum);
/// The NV type that a CP type's tree names.
TYPECAT_API TcatResult TcatGetReferenceDetails(TcatTree tree, uint8_t* scope, uint16_t* index);

// Functional profiles.
TYPECAT_API TcatResult TcatGetFPTByName(TcatHandle profileFile, const char* name, uint16_t* index,
                                        uint16_t* key, void* reserved1, void* reserved2,
                                        void* reserved3, void* reserved4, uint8_t* mandatoryNvs,
                                        uint8_t* optionalNvs, uint8_t* mandatoryCps,
                                        uint8_t* optionalCps, uint8_t* principalNv);
TYPECAT_API TcatResult TcatGetFPTByKey(TcatHandle profileFile, uint32_t key, uint16_t* index,
                                       void* reserved1, void* reserved2, void* reserved3,
                                       void* reserved4, void* reserved5, void* reserved6,
                                       uint8_t* mandatoryNvs, uint8_t* optionalNvs,
                                       uint8_t* mandatoryCps, uint8_t* optionalCps,
                                       uint8_t* principalNv);
TYPECAT_API TcatResult TcatGetFPTObsolete(TcatHandle profileFile, uint32_t index, uint8_t* flag);
/// Non-zero: the profile completes itself with the standard profile of the same key.
TYPECAT_API TcatResult TcatGetFPTInherit(TcatHandle profileFile, uint32_t index, uint8_t* flag);
/// NV member i: flags bit 0 mandatory; then its type scope, type index (0 any type) and
/// attribute byte (0x80 input, 0x40 polled, 0x20 ackd, 0x10 unackd_rpt, 0x08 unackd required).
TYPECAT_API TcatResult TcatGetFPTNV(TcatHandle profileFile, uint32_t index, uint32_t member,
                                    char* name, uint16_t* length, uint16_t* flags, void* reserved1,
                                    void* reserved2, void* reserved3, void* reserved4,
                                    uint8_t* typeScope, uint16_t* typeIndex, uint8_t* attributes,
                                    void* reserved5, void* reserved6, void* reserved7);
TYPECAT_API TcatResult TcatGetFPTNVMemberNumber(TcatHandle profileFile, uint32_t index,
                                                uint32_t member, uint16_t* number);
/// CP member j: flags bit 0 mandatory; then its type scope, the member number of the NV member
/// it applies to (0 the block), its attribute byte (0x04 const, 0x20 device-specific, 0x10
/// manufacturing-only, 0x01 object-disabled-or-offline, 0x02 offline, 0x08 reset-required) and
/// its default value.
TYPECAT_API TcatResult TcatGetFPTCP(TcatHandle profileFile, uint32_t index, uint32_t member,
                                    uint16_t* typeIndex, char* name, uint16_t* length,
                                    uint16_t* flags, void* reserved1, void* reserved2,
                                    void* reserved3, void* reserved4, uint8_t* typeScope,
                                    uint16_t* appliesTo, uint8_t* attributes,
                                    uint16_t* defaultLength, TcatByteArray* defaultValue,
                                    void* reserved5, void* reserved6);
/// The least and the most array elements a CP member's property may have (both 0: not an
/// array).
TYPECAT_API TcatResult TcatGetFPTCPArrayDetails(TcatHandle profileFile, uint32_t index,
                                                uint32_t member, uint16_t* minimum,
                                                uint16_t* maximum, void* reserved);
TYPECAT_API TcatResult TcatGetFPTCPMemberNumber(TcatHandle profileFile, uint32_t index,
                                                uint32_t member, uint16_t* number);

// Language strings, numbered from 1.
TYPECAT_API TcatResult TcatGetLangFileInfo(TcatHandle languageFile, void* reserved,
                                           uint32_t* count);
TYPECAT_API TcatResult TcatGetResourceString(TcatHandle languageFile, uint32_t index, char* text,
                                             uint16_t* length);

// Giving back.
TYPECAT_API TcatResult TcatFreeTypeTree(TcatTree tree);
/// A null array is accepted and does nothing.
TYPECAT_API TcatResult TcatFreeByteArray(TcatByteArray array);

#ifdef __cplusplus
}
#endif

/// The 33 calls by name, for a caller that looks each up in the library it opened.
#define TCAT_CALLS(X)                                                                              \
  X(TcatOpenCatalog)                                                                               \
  X(TcatSearchCatalog)                                                                             \
  X(TcatOpenFile)                                                                                  \
  X(TcatCloseFile)                                                                                 \
  X(TcatGetNVTByName)                                                                              \
  X(TcatGetCPTByName)                                                                              \
  X(TcatGetNVTObsolete)                                                                            \
  X(TcatGetCPTObsolete)                                                                            \
  X(TcatGetNVT)                                                                                    \
  X(TcatScanTypeTree)                                                                              \
  X(TcatReadTypeTreeNode)                                                                          \
  X(TcatGetScalarInvalidValue)                                                                     \
  X(TcatGetScalarDetails)                                                                          \
  X(TcatGetEnumDetails)                                                                            \
  X(TcatSelectEnumSet)                                                                             \
  X(TcatGetArrayDetails)                                                                           \
  X(TcatGetStructUnionDetails)                                                                     \
  X(TcatGetBitfieldDetails)                                                                        \
  X(TcatGetFloatDetails)                                                                           \
  X(TcatGetReferenceDetails)                                                                       \
  X(TcatGetFPTByName)                                                                              \
  X(TcatGetFPTByKey)                                                                               \
  X(TcatGetFPTObsolete)                                                                            \
  X(TcatGetFPTInherit)                                                                             \
  X(TcatGetFPTNV)                                                                                  \
  X(TcatGetFPTNVMemberNumber)                                                                      \
  X(TcatGetFPTCP)                                                                                  \
  X(TcatGetFPTCPArrayDetails)                                                                      \
  X(TcatGetFPTCPMemberNumber)                                                                      \
  X(TcatGetLangFileInfo)                                                                           \
  X(TcatGetResourceString)                                                                         \
  X(TcatFreeTypeTree)                                                                              \
  X(TcatFreeByteArray)
