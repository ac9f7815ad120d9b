// The parse tree: one record per node kind behind a common head, the list and chain operations,
// the statement constructors, node replacement, the deep copy of expressions and tree release.
#pragma once
#include <stdint.h>

#include "modcomp/diagnostics.h"
#include "modcomp/memory.h"

struct ScopeRecord;
struct SymbolEntry;

/// Node kinds. The numbers are fixed: the grammar's actions, the event keywords and the I/O
/// option tables use them. 3, 5, 42 and 53 are reserved and never built.
enum NodeKind : uint32_t {
  NK_LIST = 1,
  NK_INT_CONSTANT = 2,
  NK_STRING = 4,
  NK_STRING_RESERVED = 5,
  NK_STATIC_ADDRESS = 6,
  NK_BANK_INDEX = 7,
  NK_IDENTIFIER = 8,
  NK_PROPERTY_REF = 9,
  NK_MSG_FIELD = 10,
  NK_CONDITIONAL = 11,
  NK_BINARY = 12,
  NK_ASSIGN_DISCARDED = 13, // scalar assignment whose value is unused
  NK_ASSIGN = 14,           // scalar assignment, plain or compound
  NK_STRUCT_ASSIGN = 15,
  NK_STRUCT_ASSIGN_DISCARDED = 16,
  NK_COMMA = 17,
  NK_UNARY = 18,
  NK_MEMBER = 19,
  NK_CALL = 20,
  NK_INDEX = 21,
  NK_NV_INDEX = 22,
  NK_BIT_FIELD = 23,
  NK_INLINE = 24,
  NK_CP_UNRESOLVED = 25,
  NK_CP_RECORD = 26,
  NK_ARRAY_TYPE = 27, // first type kind
  NK_BIT_FIELD_TYPE = 28,
  NK_STORAGE_SPEC = 29,
  NK_MEMORY_SPEC = 30,
  NK_ENUM_TYPE = 31,
  NK_FUNCTION_TYPE = 32,
  NK_POINTER_TYPE = 33,
  NK_BASIC_TYPE = 34,
  NK_STRUCT_TYPE = 35,
  NK_UNION_TYPE = 36,
  NK_TYPEDEF_SPEC = 37,
  NK_MSG_TAG_TYPE = 38,
  NK_NV_SPEC = 39,
  NK_TIMER_TYPE = 40,
  NK_BIND_INFO = 41, // last type kind of the first run
  NK_MEMBER_LIST = 43,
  NK_ABSTRACT_DECLARATOR = 44,
  NK_RESOLVED_DECLARATOR = 45,
  NK_MEMBER_DECLARATION = 46,
  NK_DECLARATION_LIST = 47,
  NK_ENUMERATOR = 48,
  NK_FUNCTION_HEAD = 49,
  NK_ELLIPSIS = 50,
  NK_INIT_DATA = 51,
  NK_DECLARATOR = 52,
  NK_CP_SPEC = 54, // type kind
  NK_FB_SPEC = 55, // type kind
  NK_PROFILE_CP = 56,
  NK_PROFILE_NV = 57,
  NK_FB_MEMBER_BINDING = 58,
  NK_IO_OBJECT = 59,
  NK_IO_OPTION_FIRST = 60,
  NK_IO_OPTION_LAST = 82,
  NK_BLOCK = 83,
  NK_BREAK = 84,
  NK_CONTINUE = 85,
  NK_DO = 86,
  NK_EXPR_STATEMENT = 87,
  NK_FOR = 88,
  NK_GOTO = 89,
  NK_IF = 90,
  NK_EMPTY = 91,
  NK_RETURN = 92,
  NK_SWITCH = 93,
  NK_WHILE = 94,
  NK_LABEL = 95,
  NK_CASE = 96,
  NK_DEFAULT = 97,
  NK_WHEN_PRIORITY = 98,
  NK_WHEN = 99,
  NK_EVENT_FIRST = 100, // the event kinds are the values of the event keywords
  NK_EVENT_FLUSH_COMPLETES = 100,
  NK_EVENT_IO_CHANGES = 101,
  NK_EVENT_IO_CHANGES_BY = 102,
  NK_EVENT_IO_CHANGES_TO = 103,
  NK_EVENT_IO_UPDATE = 104,
  NK_EVENT_MSG_ARRIVES = 105,
  NK_EVENT_MSG_COMPLETES = 106,
  NK_EVENT_MSG_FAILS = 107,
  NK_EVENT_MSG_SUCCEEDS = 108,
  NK_EVENT_NV_COMPLETES = 109,
  NK_EVENT_NV_FAILS = 110,
  NK_EVENT_NV_OCCURS = 111,
  NK_EVENT_NV_SUCCEEDS = 112,
  NK_EVENT_OFFLINE = 113,
  NK_EVENT_ONLINE = 114,
  NK_EVENT_WINK = 115,
  NK_EVENT_RESET = 116,
  NK_EVENT_RESP_ARRIVES = 117,
  NK_EVENT_TIMER_EXPIRES = 118,
  NK_EVENT_LAST = 118,
  NK_BIND_OPTION_FIRST = 119,
  NK_BIND_OPTION_LAST = 131,
  NK_INTERRUPT_FIRST = 132,
  NK_INTERRUPT_LAST = 137,
  NK_FREQUENCY_OPTION = 138,
  NK_PARITY_OPTION = 139,
  NK_SPEED_OPTION = 140,
  NK_LAST = 140
};

/// Attribute word of an expression: the value class in bits 0-3, flags above.
enum ExprAttribute : uint16_t {
  ATTR_CLASS_MASK = 0x000F,
  ATTR_ADDRESS = 0x0010,         // the node stands for the object's address
  ATTR_READ_ONLY = 0x0020,       // constant or const-qualified
  ATTR_EEPROM = 0x0040,          // the object lies in EEPROM
  ATTR_LVALUE = 0x0080,          // designates storage
  ATTR_ASSIGNABLE = 0x0100,      // the storage may be assigned
  ATTR_NV = 0x0800,              // a network variable
  ATTR_NV_OUT_UNPOLLED = 0x1000, // an output NV that is not polled
  ATTR_BIT_FIELD_CONST = 0x4000, // bit-field store of a constant
  ATTR_NODE_EVENT = 0x8000,      // "offline", "online" or "wink"
  /// The flags that ReplaceNode carries from the old node to the new one.
  ATTR_REPLACE_CARRIED = 0x20 | 0x40 | 0x80 | 0x100 | 0x800 | 0x1000 | 0x8000
};

/// Value classes of expressions (bits 0-3 of the attribute word).
constexpr uint8_t VC_ZERO_ONE = 0; // the constant 0 or 1
constexpr uint8_t VC_TRUTH = 1;    // result of a test
constexpr uint8_t VC_S8 = 2;
constexpr uint8_t VC_U8 = 3;
constexpr uint8_t VC_S16 = 4;
constexpr uint8_t VC_U16 = 5;
constexpr uint8_t VC_ADDRESS = 6;  // pointer, array, function
constexpr uint8_t VC_UNTYPED = 7;  // a fresh expression node
constexpr uint8_t VC_NO_ARITH = 8; // void, structure, union, quad, floating
constexpr uint8_t VC_NONE = 9;     // no value at all

/// Storage flags of declarations (storage-class specifiers, declarators, symbols).
enum StorageFlag : uint16_t {
  STORAGE_CONST = 0x0001, // on copies made const
  STORAGE_AUTO = 0x0004,
  STORAGE_EXTERN = 0x0008,
  STORAGE_REGISTER = 0x0010,
  STORAGE_STATIC = 0x0020,
  STORAGE_EEPROM = 0x0040,
  STORAGE_CONFIG = 0x0080,
  STORAGE_PARAMETER = 0x0100,
  STORAGE_UNINIT = 0x0200,
  STORAGE_RAM = 0x0400,
  STORAGE_FAR = 0x0800,
  STORAGE_FASTACCESS = 0x1000,
  STORAGE_SYSTEM = 0x2000,
  STORAGE_FILE_DEFAULT = 0x4000,
  STORAGE_TYPEDEF = 0x8000
};

constexpr uint16_t kLabelNotNumbered = 1501; // a code label not yet assigned
constexpr uint16_t kOffsetNotKnown = 0xFD00; // an offset not yet known; static storage

/// The head of every node.
struct TreeNode {
  uint32_t kind;           // NodeKind
  SourcePosition position; // file 255 when none
  TreeNode* next;          // the following node of a sibling chain
};

struct TypeNode;

/// Expression head (kinds 2, 4, 6-24, 100-118).
struct ExprNode : TreeNode {
  TypeNode* type;     // one counted reference
  uint16_t attribute; // ExprAttribute
};

/// Type head (kinds 27-41, 54, 55); shared by many owners.
struct TypeNode : TreeNode {
  uint16_t refCount; // 1 at creation; a type node is never freed before the compile ends
};

/// A reference count that reached this stays there: the node is shared too widely to count.
constexpr uint16_t kSaturatedRefCount = 0xFFFF;

// ---- 1: list

struct ListNode : TreeNode {
  TreeNode* head; // first item; the items chain through their next fields
  TreeNode* tail; // last item
  uint16_t count;
};

// ---- 2-24: expressions

struct IntConstNode : ExprNode { // 2
  uint16_t value;
};

struct StringLiteralNode : ExprNode { // 4 (5 reserved, same layout)
  void* poolEntry;                    // the literal-pool entry
  char* text;                         // own copy, may hold zero bytes
  int16_t offset;                     // byte offset
  uint16_t length;                    // bytes of text
  StringLiteralNode* nextPart;        // the adjacent literals written before this one
};

struct StaticAddressNode : ExprNode { // 6
  uint16_t nameId;
  uint16_t storage;    // the symbol's storage flags
  int16_t offset;      // byte offset
  uint16_t classWord;  // static number, function name id or cpIndex
  SymbolEntry* symbol; // variables only
};

struct BankIndexNode : ExprNode { // 7
  uint16_t nameId;
};

struct IdentifierNode : ExprNode { // 8
  SymbolEntry* symbol;
};

struct PropertyRefNode : ExprNode { // 9
  TreeNode* property;               // the property record
};

struct MsgFieldNode : ExprNode { // 10
  const char* routine;           // routine name
  TreeNode* index;               // index expression
  uint16_t flags;                // 1 array field, 2 message-tag field
};

struct ConditionalNode : ExprNode { // 11
  TreeNode* test;
  TreeNode* thenValue;
  TreeNode* elseValue;
};

/// Kinds 12-17, 19-22 and the events share two leading operands; the copy relies on it.
struct TwoOperandNode : ExprNode {
  TreeNode* left;
  TreeNode* right;
};

struct BinaryNode : TwoOperandNode { // 12, 17 (comma: left's value discarded)
  uint32_t op;                       // operator code
};

struct AssignNode : TwoOperandNode { // 13-16: left the target, right the value
  uint32_t op;                       // 2 = plain
  uint8_t immediate;
  uint8_t mixedWidth;
};

struct MemberNode : TwoOperandNode { // 19: left the operand, right the address base
  uint16_t memberOffset;
  uint32_t directBase;
};

/// Bits of a call's flags word.
enum CallFlag : uint16_t {
  CALL_ARRAY_EVENT = 0x0001, // the call of an event on an NV array or range
  CALL_SCI_SPI = 0x0002      // the initialisation call of the SCI or SPI hardware
};

struct CallNode : TwoOperandNode { // 20: left the callee, right the argument chain
  uint16_t flags;                  // CallFlag
};

struct IndexNode : TwoOperandNode { // 21, 22: left the object, right the scaled index
  uint16_t elementSize;
  TreeNode* unscaledIndex; // 22 only: a copy of the unscaled index
};

struct UnaryNode : ExprNode { // 18, also conversions
  TreeNode* operand;
  uint32_t op;
  uint8_t immediate;
};

struct BitFieldNode : ExprNode { // 23
  TreeNode* member;              // the member access
  uint32_t isSigned;
  uint8_t storedConstant;
  uint8_t width;
  uint8_t bitOffset;
  uint8_t mask;
  uint8_t shift;
};

struct InlineNode : ExprNode { // 24
  TreeNode* operand;           // optional
  uint32_t instruction;        // instruction code
  uint32_t immediate;          // immediate operand
};

struct IoObjectDeclNode;

/// Bits of the event word of the events that are not I/O or NV events.
enum EventWordBit : uint16_t {
  EVENT_OPERAND = 0x0001,   // an operand was given
  EVENT_NUMBER_SHIFT = 1,   // bits 1-7: the message code, message-tag number or timer number
  EVENT_NONBIND_TAG = 0x40, // in the number: a non-bindable tag's number
  EVENT_NUMBER_MASK = 0x7F
};

constexpr uint16_t kNoEventNv = 255; // an NV event that names no network variable

/// Event nodes (100-118): converted to a call of the event-test routine.
struct EventNode : TwoOperandNode { // left the callee, right the argument chain
  union {
    struct {
      IoObjectDeclNode* object; // the object's declaration, which its symbol owns
      TreeNode* compared;       // 102, 103: the compared value
    } io;                       // 101-104
    struct {
      uint16_t firstNv; // kNoEventNv none
      uint32_t isArray; // the event names a whole NV array
      uint16_t lastNv;
      bool named; // an NV was named: in mode F index 255 is a network variable too
    } nv;         // 109-112
    struct {
      uint16_t word; // EventWordBit
      // The tag itself: the word's seven bits cannot tell the tags of mode F apart, whose
      // numbers reach 4095.
      SymbolEntry* tag;
    } simple; // the others
  };
};

// ---- 25, 26: configuration-property records (fields belong to the property pass)

struct NvSpecNode;
struct CpSpecNode;

struct CpRecordNode : TreeNode {
  CpSpecNode* cpSpec;       // the family's CpSpec, or the configuration NV's copy of it
  NvSpecNode* nvSpec;       // set when the named item is a configuration NV
  SymbolEntry* target;      // the family (class 15) or NV (class 6) named
  TreeNode* indexExpr;      // the bracketed index after the name (configuration-NV arrays)
  uint32_t appliesTo;       // 0-2 as parsed (plain, static, global), 3-9 after placement
  uint16_t memberNvIndex;   // the NV that implements a block's profile member
  uint16_t memberElement;   // that NV's element within its array
  uint32_t mergedFlag;      // shares the value of an earlier global record
  uint32_t profileInitFlag; // the value was filled from the profile's default
  uint16_t ownerIndex;      // NV or block index of the owner element
  uint16_t ownerCount;      // element count of the owner array (shared records)
  uint16_t cpIndex;         // family records: 0x8000 + running number
  uint32_t wholeArray;      // a whole configuration-NV array serves as one property
  uint16_t elementOffset;
  uint16_t valueSize;   // size of actualType
  TypeNode* actualType; // the value type when settled per record
  CpRecordNode* firstSharer;
  CpRecordNode* lastSharer;
  CpRecordNode* sharedWith;
  CpRecordNode* expandedFrom;
  CpRecordNode* nextInFamily;
  CpRecordNode* nextInList;
  char* rangeModString;
  TreeNode* initValue;   // the initial value given in the list, converted to the CP type
  void* ownedBlocks[6];  // freed with the record
  void** ownedArrays[4]; // element arrays; arrays 0 and 1 share count 0, 2 and 3 count 1
  uint16_t arrayCounts[2];
};

// ---- 27-41, 54, 55: types

struct ArrayTypeNode : TypeNode { // 27
  uint16_t count;                 // 0 for "[]"
  uint16_t qualifiers;            // 0x1000 const
  TypeNode* element;
};

struct BitFieldTypeNode : TypeNode { // 28
  TypeNode* base;
  uint8_t width;
  uint8_t bitOffset;
};

struct StorageSpecNode : TypeNode { // 29
  uint16_t storage;                 // StorageFlag
};

/// The memory words.
enum MemoryFlag : uint16_t { MEMORY_OFFCHIP = 1, MEMORY_ONCHIP = 2 };

struct MemorySpecNode : TypeNode { // 30
  uint16_t flags;                  // MemoryFlag
};

struct TagTypeNode : TypeNode { // 31 enumeration, 35 structure, 36 union
  TreeNode* body;               // member declarations, enumerators or the member list
  SymbolEntry* tag;             // class 11 or 12
  uint16_t tagNameId;           // 0x3FFF untagged
  uint16_t typedefNameId;       // 0x3FFF none
  uint16_t qualifiers;          // 0x1000 const, 0x2000 volatile
  uint32_t isCopy;
  void* typeLibRecord; // 24 bytes, owned
};

struct FunctionTypeNode : TypeNode { // 32
  TypeNode* returnType;
  TreeNode* parameters; // declarators 52 and 44, possibly ending in 50
  uint32_t prototype;   // 1 when the parameters are declared with types
  uint8_t stackComputed;
  int8_t stackEffect;
};

struct PointerTypeNode : TypeNode { // 33
  TypeNode* target;
  uint16_t qualifiers; // 0x1000 const, 0x2000 volatile
};

struct BasicTypeNode : TypeNode { // 34
  uint16_t flags;                 // basic-type flags
  void* typeLibRecord;            // 24 bytes, owned, or null
};

struct TypedefSpecNode : TypeNode { // 37
  SymbolEntry* symbol;              // class 3 or 14, or null
  uint16_t nameId;
};

struct MsgTagTypeNode : TypeNode { // 38
  TypeNode* bindInfo;
};

/// Direction flags of a network variable.
enum NvDirection : uint32_t { NV_SYNC = 1, NV_POLLED = 2, NV_INPUT = 4, NV_OUTPUT = 8 };

/// The fields that every reference of a network variable reads (the direction, in the head's
/// padding, and the value type) come first, in the node's first cache line.
struct NvSpecNode : TypeNode { // 39
  uint32_t directionFlags;     // NvDirection
  TypeNode* valueType;         // one element's type; never an array once declared
  TypeNode* bindInfo;          // the BindInfo; an empty one once declared
  TreeNode* sdString;          // the string literal given to sd_string
  CpRecordNode* cpType254;     // the property of standard CP type 254 attached to it
  CpRecordNode* cpType255;     // and of type 255
  uint32_t changeableType;     // changeable_type was given
  uint32_t inheritsType;       // a configuration NV whose CP type takes the owner's type
  uint8_t typeScope;           // resource scope of the type-library type naming the value type
  uint16_t typeIndex;          // its index; 0 no standard or user type
  uint16_t typeNameId;         // the first typedef or type-library name of the specifiers
  TypeNode* cpSpec;            // a configuration NV's own CpSpec
};

struct TimerTypeNode : TypeNode { // 40
  uint32_t timerKind;             // 1 mtimer, 2 stimer
  uint32_t repeating;
};

struct BindInfoNode : TypeNode { // 41
  uint16_t connFlags;            // BindConnFlag
  uint16_t prioFlags;            // BindPrioFlag
  uint8_t rateEst;
  uint8_t maxRateEst;
};

struct CpSpecNode : TypeNode { // 54
  uint16_t cpFlags;
  char* rangeModString;
  TypeNode* valueType;    // for a family array, an array type
  TreeNode* defaultValue; // constant or initialiser data
  uint16_t valueSize;     // at most 65500
  uint16_t cpTypeFlags;
  uint8_t typeScope;
  uint8_t refTypeScope;
  uint16_t typeIndex;
  uint16_t refTypeIndex;
  uint16_t typeNameId;
  uint16_t declFlags;        // storage word of the declaration
  CpRecordNode* firstRecord; // the records attached to it, through nextInFamily
  CpRecordNode* lastRecord;
  CpSpecNode* nextFamily; // the next family declared (families only)
};

/// Flags of a functional block.
enum FbFlag : uint16_t {
  FB_ARRAY = 0x01,                 // the block is an array
  FB_EXTERNAL_RESOURCE_NAME = 0x02 // its external name comes from a language file
};

struct FbSpecNode : TypeNode { // 55
  uint16_t fbNameId;
  uint16_t profileNameId;   // the profile named after "fblock"
  uint16_t profileKey;      // its key in its resource file
  uint16_t baseProfileKey;  // the key of the standard profile an inheriting one completes from
  uint8_t profileScope;     // the resource scope it was found in, 0-6
  uint8_t principalNumber;  // the principal NV member's position in the profile, 0 none
  uint16_t principalMember; // that member's member number
  uint16_t principalUser;   // 1: the principal member is of the profile's user-defined level
  uint16_t fbFlags;         // 0x01 an array, 0x02 an external resource name was given
  uint16_t resourceScope;   // scope and string index of the external resource name
  uint32_t resourceIndex;
  uint16_t arrayCount;
  char* externalName;         // text of external_name, or null
  uint32_t constCpSize;       // value sizes of its family CPs of const families
  uint32_t cpSize;            // and of the others
  TreeNode* propertyList;     // the fb_properties records
  TreeNode* memberBindings;   // chain of kind 58, released with the block's spec
  TreeNode* profileNvMembers; // chain of kind 57, released with the block's spec
  TreeNode* profileCpMembers; // chain of kind 56, released with the block's spec
  SymbolEntry* director;      // the director function, or null
};

// ---- 43-52: declarations

struct MemberEntry {
  uint16_t nameId;
  uint16_t offset;
  TypeNode* type; // one reference
};

struct MemberListNode : TreeNode { // 43
  uint16_t count;
  uint16_t totalSize;
  MemberEntry* members; // count entries, allocated with the node
};

struct AbstractDeclaratorNode : TreeNode { // 44
  TreeNode* chain;                         // derived-type chain
  uint16_t specifierFlags;
};

struct ResolvedDeclaratorNode : TreeNode { // 45
  TypeNode* type;
  uint16_t storage; // typedef bit removed
  uint16_t memory;
  uint32_t isTypedef;
};

struct DeclaratorChainNode : TreeNode { // 46 member declaration, 47 declaration list
  TreeNode* declarators;
};

struct EnumeratorNode : TreeNode { // 48
  SymbolEntry* symbol;
};

struct FunctionHeadNode : TreeNode { // 49
  uint16_t nameId;
  uint16_t storage;
  uint16_t memory;
  TypeNode* functionType;
  TreeNode* oldStyleDeclarations;
};

struct InitDataNode : TreeNode { // 51
  TreeNode* itemHead;            // the relocation items: address, bank-index and string constants
  TreeNode* itemTail;
  uint16_t itemCount;
  uint16_t dataLength;
  uint8_t* data;         // dataLength bytes, owned; 16-bit values high byte first
  uint16_t* itemOffsets; // the byte offset of each item, in chain order; owned
  uint16_t itemCapacity; // entries of itemOffsets
};

struct DeclaratorNode : TreeNode { // 52
  TreeNode* chain;                 // derived-type chain
  TreeNode* initialiser;
  TreeNode* nvProperties; // the "nv_properties" list
  uint16_t nameId;
  uint16_t storage;
};

// ---- 56-82, 119-140: records of the type libraries, functional blocks and I/O objects

/// Flags of a profile's NV member record.
enum ProfileNvFlag : uint16_t {
  PNV_MANDATORY = 0x01,
  PNV_USER_LEVEL = 0x02, // of the profile's user-defined level, or implementation-specific
  PNV_HIDDEN = 0x04,     // a member of the same name of the user-defined level stands for it
  PNV_IMPL_SPECIFIC = 0x08
};

/// Flags of a profile's CP member record.
enum ProfileCpFlag : uint16_t {
  PCP_MANDATORY = 0x001,
  PCP_HIDDEN = 0x004,
  PCP_CONST = 0x008,
  PCP_DEVICE_SPECIFIC = 0x010, // also turns a missing const into a warning
  PCP_MANUFACTURING_ONLY = 0x020,
  PCP_DISABLED_OR_OFFLINE = 0x040,
  PCP_OFFLINE = 0x080,
  PCP_RESET_REQUIRED = 0x100,
  PCP_USER_LEVEL = 0x200
};

/// The NV index of a profile NV member that no NV implements yet. NV indexes run past 255 in
/// mode F, so the record keeps 16 bits.
constexpr uint16_t kMemberNotImplemented = 0xFFFF;

struct ProfileCpNode : TreeNode { // 56
  TreeNode* subTree;              // the default value (kind 51) or null; released with the record
  uint16_t nameId;
  uint16_t memberNumber;
  uint16_t typeIndex; // the CP type's index in its scope
  uint8_t typeScope;
  uint16_t flags;     // ProfileCpFlag
  uint16_t appliesTo; // member number of the NV member it applies to, 0 the block
  uint16_t minArray;  // least and most array elements of its property, both 0: no array
  uint16_t maxArray;
};

struct ProfileNvNode : TreeNode { // 57
  uint16_t nameId;
  uint16_t memberNumber;
  uint16_t typeIndex; // the NV type it needs, 0 any
  uint8_t typeScope;
  uint16_t flags;     // ProfileNvFlag
  uint8_t attributes; // 0x80 input, requires 0x40 polled, 0x20 ackd, 0x10 unackd_rpt, 0x08 unackd
  uint16_t nvIndex;   // the NV that implements it, kMemberNotImplemented none
};

struct FbMemberBindingNode : TreeNode { // 58, at the reference's position
  uint16_t memberNameId;                // the member name or the implementation-specific name
  TreeNode* nvRef;                      // the reference of the NV named (kind 25 or 26)
  uint16_t implSpecificNumber;          // 0 for an "implements" line
};

struct IoCallRecord;

/// Directions of an I/O object.
enum IoDirection : uint32_t {
  IO_DIR_NONE = 0,
  IO_DIR_INPUT = 1,
  IO_DIR_OUTPUT = 2,
  IO_DIR_BOTH = 3 // a bidirectional model
};

/// The io-change slot of an I/O object before its events give it one.
constexpr uint16_t kNoIoChangeSlot = 255;
constexpr uint16_t kIoUpdateSlot = 254; // the object has an io_update_occurs event

struct IoObjectDeclNode : TreeNode { // 59
  uint16_t nameId;                   // kNoName until declared
  uint32_t pin;                      // 0-11
  uint32_t direction;                // IoDirection
  uint32_t model;                    // the model keyword's value; some options change it
  uint16_t ioChangeSlot;             // kNoIoChangeSlot, kIoUpdateSlot or the io_changes number
  uint16_t address;                  // 0xFD00
  uint16_t clock;                    // 255 none
  uint32_t muxDed;                   // 1 mux, 2 ded
  uint32_t invert;
  uint32_t twoStopBits;
  uint32_t kestrixwire;
  uint32_t longShort;
  uint32_t levelPulse;
  uint32_t singleTc;
  uint32_t stopCondition;
  uint32_t masterSlave; // 1 master, 2 slave, 3 slave_b
  uint32_t clockEdge;
  uint32_t pinOption;  // output_pin, select or sync pin; 255 none
  uint32_t timeoutPin; // 255 none
  int16_t bitCount;    // -1 none
  int16_t baudCode;    // -1 none
  void* resource;
  uint32_t timingGiven;
  uint16_t timing[3];
  uint32_t frequencyGiven;
  uint32_t divisor;
  uint32_t parityGiven;
  uint32_t parity;
  uint32_t speedFlags;      // 1 slow, 2 fast, 4 stop condition
  uint16_t initialValue;    // given after the name
  IoCallRecord* inputCall;  // own copies of the allocation's records, or null
  IoCallRecord* outputCall; //
  IoCallRecord* auxiliaryCall;
};

/// I/O options 60, 62, 65 and 71 carry an expression.
struct IoOptionNode : TreeNode {
  TreeNode* value;
};

/// Options of one 32-bit value: the bind options 119-131 (configurability, or the encoded rate
/// of 122 and 128), the clock edge 61, the pins of 72, 74, 79 and 80, the parity 139 and the
/// speed 140.
struct OptionNode : TreeNode {
  uint32_t value;
};

struct TimingOptionNode : TreeNode { // 81
  uint16_t values[3];                // 256 stored as 0
};

struct FrequencyOptionNode : TreeNode { // 138
  uint32_t frequency;
  uint32_t divisor;
};

/// Interrupt tasks, their sources and "__lock" (132-137): 132 owns both sub-trees, 133 and 137
/// the first.
struct InterruptNode : TreeNode {
  TreeNode* first;
  TreeNode* second;
};

// ---- 83-99: statements

struct BlockNode : TreeNode { // 83; position is the closing brace
  ScopeRecord* scope;
  TreeNode* statements;
  SourcePosition start; // first declaration, else first statement, else the closing brace
};

struct LoopNode : TreeNode { // 86 do, 94 while
  TreeNode* test;
  TreeNode* body;
  ScopeRecord* scope;
  uint16_t continueLabel;
  uint16_t breakLabel;
};

struct ExprStatementNode : TreeNode { // 87; 92 return with an expression or null
  TreeNode* expression;
};

struct ForNode : TreeNode { // 88
  TreeNode* init;
  TreeNode* test;
  TreeNode* step;
  TreeNode* body;
  ScopeRecord* scope;
  uint16_t labels[2];
};

struct GotoNode : TreeNode { // 89
  SymbolEntry* label;
};

struct IfNode : TreeNode { // 90
  TreeNode* test;
  TreeNode* thenStatement;
  TreeNode* elseStatement;
};

struct SwitchNode : TreeNode { // 93
  TreeNode* expression;
  TreeNode* body;
  ScopeRecord* scope;
  uint16_t breakLabel;
};

struct LabelNode : TreeNode { // 95 label, 96 case, 97 default
  uint16_t codeLabel;
  TreeNode* statement;
  ScopeRecord* scope;
  uint8_t caseValue; // 96 only
};

struct WhenNode : TreeNode { // 98 with priority, 99
  TreeNode* event;
  uint32_t word;        // 0
  uint16_t codeAddress; // 0xFD00 until code is generated
  uint32_t clauseFlag;  // preempt_safe, or 1 for an event on an NV array or range
};

// ---- allocation and position

/// What the kind tests ask of a node kind.
enum NodeKindFlag : uint8_t {
  KIND_BUILT = 0x01, // a kind that is built (not reserved, within range)
  KIND_TYPE = 0x02,  // 27-41, 54, 55
  KIND_EXPR = 0x04,  // an expression head: 2, 4-24, 100-118
  KIND_LEAF = 0x08   // owns nothing but an expression's type: a constant, a name, a jump, an
                     // empty statement
};
/// Flags of every kind, indexed by kind; the kind tests are lookups here.
struct NodeKindTable {
  uint8_t flags[NK_LAST + 1];
};
constexpr NodeKindTable MakeNodeKindTable() {
  NodeKindTable table{};
  for (uint32_t kind = NK_LIST; kind <= NK_LAST; ++kind) {
    bool type =
        (kind >= NK_ARRAY_TYPE && kind <= NK_BIND_INFO) || kind == NK_CP_SPEC || kind == NK_FB_SPEC;
    bool expr = kind == NK_INT_CONSTANT || kind == NK_STRING || kind == NK_STRING_RESERVED ||
                (kind >= NK_STATIC_ADDRESS && kind <= NK_INLINE) ||
                (kind >= NK_EVENT_FIRST && kind <= NK_EVENT_LAST);
    bool built = kind != 3 && kind != 42 && kind != 53;
    bool leaf = kind == NK_INT_CONSTANT || kind == NK_STATIC_ADDRESS || kind == NK_BANK_INDEX ||
                kind == NK_IDENTIFIER || kind == NK_BREAK || kind == NK_CONTINUE ||
                kind == NK_GOTO || kind == NK_EMPTY;
    table.flags[kind] = static_cast<uint8_t>((built ? KIND_BUILT : 0) | (type ? KIND_TYPE : 0) |
                                             (expr ? KIND_EXPR : 0) | (leaf ? KIND_LEAF : 0));
  }
  return table;
}
inline constexpr NodeKindTable kNodeKinds = MakeNodeKindTable();
/// The kind's NodeKindFlag bits; none for a kind out of range.
inline uint8_t NodeKindFlags(uint32_t kind) {
  return kind <= NK_LAST ? kNodeKinds.flags[kind] : 0;
}

/// A zeroed node of `size` bytes with the kind and file index 255. Inline, so that a node of a
/// size known where it is made is cleared and filled in a few stores.
template <bool kReady = false>
[[gnu::always_inline]] inline TreeNode* NewNode(uint32_t kind, uint32_t size) {
  TreeNode* node = static_cast<TreeNode*>(MemAllocZero<kReady>(size));
  node->kind = kind;
  node->position.file = 255;
  return node;
}
/// NewNode with reference count 1.
inline TypeNode* NewTypeNode(uint32_t kind, uint32_t size) {
  TypeNode* node = static_cast<TypeNode*>(NewNode(kind, size));
  node->refCount = 1;
  return node;
}
/// NewNode with value class 7.
template <bool kReady = false> inline ExprNode* NewExprNode(uint32_t kind, uint32_t size) {
  ExprNode* node = static_cast<ExprNode*>(NewNode<kReady>(kind, size));
  node->attribute = VC_UNTYPED;
  return node;
}
template <typename T, bool kReady = false> T* NewNodeT(uint32_t kind) {
  return static_cast<T*>(NewNode<kReady>(kind, sizeof(T)));
}
/// Copies the position into the node when both are present; returns the node.
inline TreeNode* SetPosition(TreeNode* node, const SourcePosition* position) {
  if (node && position)
    node->position = *position;
  return node;
}
/// Copies another node's position when that node is present.
inline void CopyPosition(TreeNode* node, const TreeNode* from) {
  if (node && from)
    node->position = from->position;
}
/// True for the type kinds 27-41, 54 and 55.
inline bool IsTypeKind(uint32_t kind) {
  return NodeKindFlags(kind) & KIND_TYPE;
}
/// True for the kinds with an expression head.
inline bool IsExprKind(uint32_t kind) {
  return NodeKindFlags(kind) & KIND_EXPR;
}
inline uint8_t ValueClassOf(const ExprNode* node) {
  return node->attribute & ATTR_CLASS_MASK;
}
/// True for an integer constant (kind 2).
inline bool IsIntConstant(const TreeNode* node) {
  return node && node->kind == NK_INT_CONSTANT;
}
/// The 16-bit value of an integer constant.
inline uint16_t ConstantValueOf(const TreeNode* node) {
  return static_cast<const IntConstNode*>(node)->value;
}
/// True when the node is an expression with any of the attribute flags.
inline bool HasAttribute(const TreeNode* node, uint16_t flags) {
  return node && IsExprKind(node->kind) && (static_cast<const ExprNode*>(node)->attribute & flags);
}

// ---- lists and chains

/// A list of the one item (count 0 for none), positioned at it.
ListNode* NewList(TreeNode* item);
/// Links the chain after the list's tail; with no list, a new list of the chain.
ListNode* AppendToList(ListNode* list, TreeNode* chain);
/// The list's item chain; the list node is freed. A node that is not a list is trap 103.
TreeNode* TakeListItems(TreeNode* list);
/// Removes and returns the first node of the chain, with its next field cleared.
TreeNode* DetachFirst(TreeNode** chain);
/// Nodes on the chain.
uint16_t ChainLength(const TreeNode* chain);
/// Builds a chain in order; null nodes are passed over.
class ChainBuilder {
public:
  void Add(TreeNode* node) {
    if (!node)
      return;
    *link_ = node;
    while (*link_)
      link_ = &(*link_)->next;
  }
  /// The chain built, which the caller owns from then on.
  TreeNode* Take() {
    TreeNode* head = head_;
    head_ = nullptr;
    link_ = &head_;
    return head;
  }

private:
  TreeNode* head_ = nullptr;
  TreeNode** link_ = &head_;
};

// ---- type references

/// One more reference; a count saturates at kSaturatedRefCount and never wraps.
inline TypeNode* AddTypeRef(TypeNode* type) {
  // The shared basic types take a reference from every constant and expression; a count that
  // wrapped would let a later release reach 0 while owners remain.
  if (type && type->refCount != kSaturatedRefCount)
    ++type->refCount;
  return type;
}
/// Drops a reference from a nonzero count that has not saturated; returns the new count, 1 for
/// null.
inline uint16_t ReleaseTypeRef(TypeNode* type) {
  if (!type)
    return 1;
  if (type->refCount && type->refCount != kSaturatedRefCount)
    --type->refCount;
  return type->refCount;
}
/// The member list of a structure or union type, through its tag when it has one.
MemberListNode* GetMemberList(TypeNode* type);
/// Initialiser data (kind 51) holding a copy of the bytes.
InitDataNode* MakeInitData(const SourcePosition* position, const uint8_t* bytes, uint16_t length);

// ---- statements

BlockNode* MakeBlock(const SourcePosition* closingBrace, ListNode* statements, ScopeRecord* scope,
                     const SourcePosition* firstDeclaration);
TreeNode* MakeJumpStatement(const SourcePosition* position, uint32_t kind); // 84 or 85
TreeNode* MakeEmptyStatement(const SourcePosition* position);
ExprStatementNode* MakeReturnStatement(const SourcePosition* position, TreeNode* expression);
/// Finds or declares the label in the function scope and marks it referenced.
GotoNode* MakeGotoStatement(const SourcePosition* position, uint16_t nameId);
IfNode* MakeIfStatement(const SourcePosition* position, TreeNode* test, TreeNode* thenStatement);
IfNode* AttachElse(IfNode* ifNode, TreeNode* elseStatement);
/// An "if" with neither branch becomes an expression statement of its test.
TreeNode* FinishIf(IfNode* ifNode);
LoopNode* MakeLoopStatement(const SourcePosition* position, uint32_t kind, TreeNode* test,
                            TreeNode* body); // 86 or 94
ForNode* MakeForStatement(const SourcePosition* position, TreeNode* init, TreeNode* test,
                          TreeNode* step);
ForNode* AttachForBody(ForNode* forNode, TreeNode* body);
SwitchNode* MakeSwitchStatement(const SourcePosition* position, TreeNode* expression,
                                TreeNode* body);
/// Declares the label and points its symbol at the node.
LabelNode* MakeLabelStatement(const SourcePosition* position, uint16_t nameId);
/// Error 217 for values from 256 to 0xFF80; keeps the low byte.
LabelNode* MakeCaseLabel(const SourcePosition* position, TreeNode* constant);
LabelNode* MakeDefaultLabel(const SourcePosition* position);
LabelNode* AttachLabelledStatement(LabelNode* label, TreeNode* statement);
/// A body that is an empty statement on the owner's file and line is freed: null results.
TreeNode* DropEmptyBody(TreeNode* body, const TreeNode* owner);
/// Kind 87 around the expression after its value is discarded; null when nothing is left.
TreeNode* MakeExprStatement(TreeNode* expression);

// ---- other services

/// Mode bit 1: free the old node; mode bit 2: move the old node's type and value class over.
constexpr uint32_t kReplaceFreeOld = 1;
constexpr uint32_t kReplaceTakeType = 2;
TreeNode* ReplaceNode(TreeNode* newNode, TreeNode* oldNode, uint32_t mode);
/// Error 218 in plain-C mode; true when the construct is allowed.
bool CheckExtensionAllowed(const SourcePosition* position);
/// A deep copy of an expression and its next chain; a kind it cannot copy is trap 132.
TreeNode* CopyExprTree(const TreeNode* node);
/// FreeTree's walk of a chain that is there.
void FreeTreeChain(TreeNode** node);
/// Releases the chain at *node and nulls the pointer.
inline void FreeTree(TreeNode** node) {
  // Most owned fields are null: they cost no call.
  if (node && *node)
    FreeTreeChain(node);
}
template <typename T> void FreeTreeT(T** node) {
  TreeNode* p = *node;
  FreeTree(&p);
  *node = nullptr;
}
/// FreeTree of a declarator once it is declared. One that owns nothing but a basic type standing
/// alone, or nothing at all, as most do, drops that reference and its own block here, which is
/// all the walk would do for it; any other declarator takes the walk.
inline void FreeDeclarator(TreeNode** declarator) {
  auto* d = static_cast<DeclaratorNode*>(*declarator);
  TreeNode* chain = d ? d->chain : nullptr;
  if (d && d->kind == NK_DECLARATOR && !d->next && !d->initialiser && !d->nvProperties &&
      (!chain || (!chain->next && chain->kind == NK_BASIC_TYPE))) {
    ReleaseTypeRef(static_cast<TypeNode*>(chain));
    *declarator = nullptr;
    MemFreeT(&d);
    return;
  }
  FreeTree(declarator);
}
/// FreeTree of a specifier list once its type is made. A list of one basic type word, as most
/// are, drops the word's reference and frees the list node here, which is all the walk would do
/// for it (a type node stays allocated); any other list takes the walk.
inline void FreeSpecifiers(ListNode** specifiers) {
  ListNode* list = *specifiers;
  TreeNode* word = list ? list->head : nullptr;
  if (word && list->kind == NK_LIST && !list->next && !word->next && word->kind == NK_BASIC_TYPE) {
    ReleaseTypeRef(static_cast<TypeNode*>(word));
    *specifiers = nullptr;
    MemFreeT(&list);
    return;
  }
  FreeTreeT(specifiers);
}
