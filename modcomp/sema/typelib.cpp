// Type libraries and the resource-file catalogue, read through the type-catalogue library that
// is loaded by name: library types turned into symbols and type nodes, profiles, strings.
#include "modcomp/sema/typelib.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "modcomp/lex/tokens.h"
#include "modcomp/sema/declarators.h"
#include "modcomp/sema/types.h"
#include "modcomp/stages.h"
#include "modcomp/state.h"
#include "outside/typecat/typecat.h"
#include "platform/dynamic_library.h"

namespace {

constexpr char kCatalogLibrary[] = "typecat";  // found by name, so another may stand in
constexpr uint32_t kLanguageCode = 0x656E7500; // "enu" in the three high bytes
constexpr uint32_t kReadAccess = 1;
constexpr uint16_t kPathBuffer = 256;       // catalogue paths and enumeration names
constexpr uint16_t kMemberNameBuffer = 256; // structure and union members
constexpr uint16_t kShortNameBuffer = 128;  // referenced NV types, profile members
constexpr uint32_t kStringBufferSize = 65001;
constexpr uint16_t kStringLength = 64999;      // the length the buffer is offered with
constexpr int kMaxProfileMembers = 510;        // NV members, and CP members, of one profile
constexpr int kMaxTreeDepth = 32;              // nested nodes and references of one conversion
constexpr uint16_t kStandardLevelBit = 0x8000; // of a profile CP member's type index
constexpr uint8_t kNoReference = 0xFF;

enum { KIND_LANGUAGE = 0, KIND_TYPES = 1, KIND_PROFILES = 2 }; // rows of the file table

/// The calls of the loaded catalogue library, each looked up by its name.
struct TcatCalls {
#define TCAT_MEMBER(name) decltype(&::name) name;
  TCAT_CALLS(TCAT_MEMBER)
#undef TCAT_MEMBER
};

/// The loaded library: from the first compile's start to the compiler's own unloading, which
/// may still close files through it, so no object with a destructor. It stays between compiles:
/// unloading it after each would pull the code from under a fuzzer that counts its coverage.
plat::DynamicLibrary* gLibrary = nullptr;
TcatCalls gTcat;

/// The basic type of each scalar node kind, 1 to 6.
constexpr uint16_t kScalarTypes[] = {BT_SIGNED | BT_CHAR,           BT_UNSIGNED | BT_CHAR,
                                     BT_SIGNED | BT_SHORT | BT_INT, BT_UNSIGNED | BT_SHORT | BT_INT,
                                     BT_SIGNED | BT_LONG | BT_INT,  BT_UNSIGNED | BT_LONG | BT_INT};
constexpr uint16_t kSignedChar = kScalarTypes[0];
constexpr uint16_t kSignedShort = kScalarTypes[2];
constexpr uint16_t kUnsignedShort = kScalarTypes[3];

/// A profile CP member's attribute bits and the record flags they become.
struct AttributeMap {
  uint8_t attribute;
  uint16_t flag;
};
const AttributeMap kCpAttributes[] = {{0x04, PCP_CONST},
                                      {0x20, PCP_DEVICE_SPECIFIC},
                                      {0x10, PCP_MANUFACTURING_ONLY},
                                      {0x01, PCP_DISABLED_OR_OFFLINE},
                                      {0x02, PCP_OFFLINE},
                                      {0x08, PCP_RESET_REQUIRED}};

TypeLibState& Lib() {
  return gState.typelib;
}

const char* TypeLibFolder() {
  return gState.search.typeLibDir ? gState.search.typeLibDir : "";
}

/// The path of an open file, for the messages; the type-library folder when it has none.
const char* PathOf(int row, int scope) {
  const char* path = Lib().paths[row][scope];
  return path ? path : TypeLibFolder();
}

/// Message 388 at level 3: the type-catalogue library gave an answer that was not expected.
void ReportFailure(const char* path, TcatResult result, const SourcePosition* position) {
  ReportMessageArgs(MSG_ERROR3, 388, position, path, static_cast<unsigned>(result));
  if (result == TCAT_MALFORMED_FILE)
    ReportDetail(407);
}

/// Message 390 with the reason the library could not be used.
void ReportNoLibrary(int detail, const char* insert1, const char* insert2) {
  ReportMessageArgs(MSG_ERROR3, 390, nullptr, TypeLibFolder());
  ReportDetail(detail, insert1, insert2);
}

void UnloadCatalogLibrary() {
  gTcat = TcatCalls{};
  delete gLibrary;
  gLibrary = nullptr;
}

bool LoadCatalogLibrary() {
  if (gLibrary)
    return true;
  gLibrary = new plat::DynamicLibrary;
  if (!gLibrary->Open(kCatalogLibrary, &gTcat)) {
    ReportNoLibrary(395, kCatalogLibrary, gLibrary->Error().c_str());
    UnloadCatalogLibrary();
    return false;
  }
  const char* missing = nullptr;
#define TCAT_FIND(name)                                                                            \
  gTcat.name = reinterpret_cast<decltype(gTcat.name)>(gLibrary->FindOwnSymbol(#name));             \
  if (!gTcat.name && !missing)                                                                     \
    missing = #name;
  TCAT_CALLS(TCAT_FIND)
#undef TCAT_FIND
  if (missing) {
    ReportNoLibrary(398, gLibrary->Path().c_str(), missing);
    UnloadCatalogLibrary();
    return false;
  }
  return true;
}

const char* NameOf(uint16_t nameId) {
  NameEntry* entry = NameAt(nameId);
  return entry && entry->text ? entry->text : "";
}

/// The slot of a type node that holds its type-library record, or null for kinds without one.
void** RecordSlot(TypeNode* type) {
  if (!type)
    return nullptr;
  if (type->kind == NK_BASIC_TYPE)
    return &static_cast<BasicTypeNode*>(type)->typeLibRecord;
  if (type->kind == NK_ENUM_TYPE || type->kind == NK_STRUCT_TYPE || type->kind == NK_UNION_TYPE)
    return &static_cast<TagTypeNode*>(type)->typeLibRecord;
  return nullptr;
}

/// A zeroed value-information record in the slot; an older one there is freed.
ValueInfo* NewValueInfo(void** slot) {
  if (*slot)
    MemFree(slot);
  *slot = MemAllocZero(sizeof(ValueInfo));
  return static_cast<ValueInfo*>(*slot);
}

/// A new record with the limits, and the scaling unless it is the plain one (1, 0, 0).
ValueInfo* NewLimits(void** slot, int32_t minimum, int32_t maximum, int16_t a, int16_t b,
                     int16_t c) {
  ValueInfo* info = NewValueInfo(slot);
  info->minimum = minimum;
  info->maximum = maximum;
  if (a != 1 || b != 0 || c != 0) {
    info->scaleA = a;
    info->scaleB = b;
    info->scaleC = c;
    info->flags |= VI_SCALED;
  }
  return info;
}

/// A type node of the converted type's own, so that its record is no other type's: the shared
/// predefined and declared types are copied.
TypeNode* OwnCopy(TypeNode* type) {
  if (!RecordSlot(type))
    return AddTypeRef(type);
  return CopyType(type);
}

TypeNode* OwnBasicType(uint16_t flags) {
  TypeNode* shared = BasicTypeOfFlags(flags);
  TypeNode* own = CopyType(shared);
  ReleaseTypeRef(shared);
  return own;
}

/// The type of the typedef (class 3) of that name, as a node of its own; null when none.
TypeNode* TypedefType(const char* name) {
  SymbolEntry* typedefName = FindSymbolOfClass(FindName(name), SYM_TYPEDEF);
  return typedefName && typedefName->type ? OwnCopy(typedefName->type) : nullptr;
}

/// Where a tree being converted came from.
struct TreeSource {
  TcatTree tree;
  uint8_t scope;                  // of the type file it came from
  const SourcePosition* position; // of the name that asked for it
  int depth;                      // nodes and references above the one being read
};

bool Answered(const TreeSource& s, TcatResult result) {
  if (result == TCAT_OK)
    return true;
  ReportFailure(PathOf(KIND_TYPES, s.scope), result, s.position);
  return false;
}

/// The invalid value, limits and scaling of a scalar node kept in the type's record.
bool TakeScalarDetails(const TreeSource& s, TypeNode* type) {
  uint8_t hasInvalid = 0;
  int32_t invalid = 0, minimum = 0, maximum = 0;
  int16_t a = 1, b = 0, c = 0;
  if (!Answered(s, gTcat.TcatGetScalarInvalidValue(s.tree, &hasInvalid, &invalid)) ||
      !Answered(s, gTcat.TcatGetScalarDetails(s.tree, &minimum, &maximum, &a, &b, &c)))
    return false;
  ValueInfo* info = NewLimits(RecordSlot(type), minimum, maximum, a, b, c);
  if (hasInvalid) {
    info->invalid = invalid;
    info->flags |= VI_INVALID;
  }
  return true;
}

SymbolEntry* MakeLibraryTypeSymbol(const char* name, TcatTree tree, const SourcePosition* position,
                                   uint8_t scope, uint16_t index, bool cpType, int depth);
TypeNode* ConvertTypeTree(TreeSource& s, char* name, uint16_t* nameLength, uint8_t* refScope,
                          uint16_t* refIndex);

TypeNode* ConvertEnumeration(TreeSource& s) {
  uint8_t scope = 0;
  uint16_t enumIndex = 0;
  int32_t minimum = 0, maximum = 0;
  if (!Answered(s, gTcat.TcatGetEnumDetails(s.tree, &scope, &enumIndex, &minimum, &maximum)))
    return nullptr;
  TypeNode* type = nullptr;
  uint32_t file = scope < kResourceScopes ? Lib().files[KIND_TYPES][scope] : 0;
  if (file) {
    char name[kPathBuffer];
    uint16_t length = sizeof name;
    TcatResult result = gTcat.TcatSelectEnumSet(file, enumIndex, name, &length, nullptr, nullptr);
    if (result != TCAT_OK) {
      ReportFailure(PathOf(KIND_TYPES, scope), result, s.position);
      return nullptr;
    }
    name[sizeof name - 1] = 0;
    type = TypedefType(name);
  }
  if (!type) // the set's typedef is not declared: a signed byte stands for it
    type = OwnBasicType(kSignedChar);
  if (void** slot = RecordSlot(type)) {
    ValueInfo* info = NewValueInfo(slot);
    info->flags = VI_INVALID;
    info->invalid = -1;
    info->minimum = minimum;
    info->maximum = maximum;
  }
  return type;
}

/// A structure (35) or union (36) with its members laid out.
TypeNode* ConvertStructUnion(TreeSource& s, uint32_t kind) {
  TcatStructUnionDetails details{};
  TcatResult result = gTcat.TcatGetStructUnionDetails(s.tree, &details);
  if (result == TCAT_NODE_READ)
    result = TCAT_OK;
  if (!Answered(s, result))
    return nullptr;
  bool isUnion = kind == NK_UNION_TYPE;
  uint16_t count = details.memberCount;
  uint32_t bytes = sizeof(MemberListNode) + static_cast<uint32_t>(count) * sizeof(MemberEntry);
  auto* list = static_cast<MemberListNode*>(NewNode(NK_MEMBER_LIST, bytes));
  SetPosition(list, s.position);
  list->members = reinterpret_cast<MemberEntry*>(list + 1);
  uint32_t size = 0, largest = 0;
  const BitFieldTypeNode* previousField = nullptr; // the member before, when a bit field
  for (uint16_t i = 0; i < count; ++i) {
    char name[kMemberNameBuffer];
    uint16_t length = sizeof name;
    name[0] = 0;
    TypeNode* member = ConvertTypeTree(s, name, &length, nullptr, nullptr);
    if (!member)
      break;
    name[sizeof name - 1] = 0;
    uint32_t offset = isUnion ? 0 : size;
    const BitFieldTypeNode* field =
        member->kind == NK_BIT_FIELD_TYPE ? static_cast<const BitFieldTypeNode*>(member) : nullptr;
    uint32_t memberSize = field ? 1 : TypeSizeQuiet(member);
    if (isUnion) {
      largest = memberSize > largest ? memberSize : largest;
    } else {
      size += memberSize;
      // A bit field at or past the end of the one just before it shares that one's byte.
      if (field && previousField &&
          field->bitOffset >= previousField->bitOffset + previousField->width) {
        --offset;
        --size;
      }
    }
    previousField = field;
    list->members[list->count++] = {name[0] ? InternName(name) : kNoName,
                                    static_cast<uint16_t>(offset), member};
  }
  if (list->count < count) {
    TreeNode* unfinished = list;
    FreeTree(&unfinished);
    ReportTrap(41, MSG_ERROR3);
    return nullptr;
  }
  uint32_t total = isUnion ? largest : size;
  list->totalSize = static_cast<uint16_t>(total > 0xFFFF ? 0xFFFF : total);
  auto* type = static_cast<TagTypeNode*>(MakeTagType(kind, s.position, kNoName, nullptr));
  type->body = list;
  return type;
}

TypeNode* ConvertBitField(TreeSource& s) {
  uint8_t width = 0, bitOffset = 0, isSigned = 0;
  int32_t minimum = 0, maximum = 0;
  int16_t a = 1, b = 0, c = 0;
  if (!Answered(s, gTcat.TcatGetBitfieldDetails(s.tree, &width, &bitOffset, &isSigned, &minimum,
                                                &maximum, &a, &b, &c)))
    return nullptr;
  TypeNode* base = OwnBasicType(isSigned ? kSignedShort : kUnsignedShort);
  NewLimits(RecordSlot(base), minimum, maximum, a, b, c);
  BitFieldTypeNode* field = MakeBitFieldType(base, width);
  field->bitOffset = bitOffset;
  return field;
}

/// Float and s32 values have the types the system header names for them.
TypeNode* ConvertByTypedef(TreeSource& s, uint16_t kind) {
  bool isFloat = kind == TCAT_NODE_FLOAT;
  TypeNode* type = TypedefType(isFloat ? "float_type" : "s32_type");
  if (!type) {
    ReportMessage(MSG_ERROR3, isFloat ? 391 : 392, s.position);
    return nullptr;
  }
  bool taken = true;
  if (!isFloat) {
    taken = TakeScalarDetails(s, type);
  } else {
    int32_t minimum = 0, maximum = 0;
    taken = Answered(s, gTcat.TcatGetFloatDetails(s.tree, &minimum, &maximum));
    if (taken) {
      ValueInfo* info = NewValueInfo(RecordSlot(type));
      info->flags = VI_FLOAT;
      info->minimum = minimum;
      info->maximum = maximum;
    }
  }
  if (!taken) {
    ReleaseTypeRef(type);
    return nullptr;
  }
  return type;
}

/// A CP type that is an NV type: the type of that NV type's symbol, made when it is new.
TypeNode* ConvertReference(TreeSource& s, uint8_t* refScope, uint16_t* refIndex) {
  uint8_t scope = 0;
  uint16_t index = 0;
  if (!Answered(s, gTcat.TcatGetReferenceDetails(s.tree, &scope, &index)))
    return nullptr;
  if (refScope)
    *refScope = scope;
  if (refIndex)
    *refIndex = index;
  uint32_t file = scope < kResourceScopes ? Lib().files[KIND_TYPES][scope] : 0;
  TcatTree tree = 0;
  TcatResult result = file ? gTcat.TcatGetNVT(file, index, &tree) : TcatResult(TCAT_NOT_FOUND);
  if (result == TCAT_NOT_FOUND) {
    ReportMessageArgs(MSG_ERROR3, 397, s.position, index, scope);
    return nullptr;
  }
  const char* path = PathOf(KIND_TYPES, scope);
  char name[kShortNameBuffer];
  uint16_t length = sizeof name;
  if (result == TCAT_OK)
    result = gTcat.TcatScanTypeTree(tree, nullptr, nullptr);
  if (result == TCAT_OK)
    result = gTcat.TcatReadTypeTreeNode(tree, nullptr, nullptr, nullptr, name, &length, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  TypeNode* type = nullptr;
  if (result == TCAT_NODE_READ) {
    name[sizeof name - 1] = 0;
    SymbolEntry* symbol = FindSymbolOfClass(FindName(name), SYM_TYPELIB_TYPE);
    if (!symbol)
      symbol = MakeLibraryTypeSymbol(name, tree, s.position, scope, index, false, s.depth + 1);
    if (symbol && symbol->type)
      type = AddTypeRef(symbol->type);
  } else {
    ReportFailure(path, result, s.position);
  }
  if (tree)
    gTcat.TcatFreeTypeTree(tree);
  return type;
}

/// Reads one node and converts it with the nodes below it; the node's name goes to `name` when
/// one is asked for, a reference's scope and index to `refScope` and `refIndex`.
TypeNode* ConvertTypeTree(TreeSource& s, char* name, uint16_t* nameLength, uint8_t* refScope,
                          uint16_t* refIndex) {
  uint16_t kind = 0;
  TcatResult result =
      s.depth >= kMaxTreeDepth
          ? TcatResult(TCAT_INTERNAL_ERROR)
          : gTcat.TcatReadTypeTreeNode(s.tree, &kind, nullptr, nullptr, name, nameLength, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr);
  if (result == TCAT_NODE_READ)
    result = TCAT_OK;
  if (!Answered(s, result))
    return nullptr;
  ++s.depth;
  TypeNode* type = nullptr;
  switch (kind) {
  case TCAT_NODE_SIGNED_CHAR:
  case TCAT_NODE_UNSIGNED_CHAR:
  case TCAT_NODE_SIGNED_SHORT:
  case TCAT_NODE_UNSIGNED_SHORT:
  case TCAT_NODE_SIGNED_LONG:
  case TCAT_NODE_UNSIGNED_LONG:
    type = OwnBasicType(kScalarTypes[kind - TCAT_NODE_SIGNED_CHAR]);
    if (!TakeScalarDetails(s, type)) {
      ReleaseTypeRef(type);
      type = nullptr;
    }
    break;
  case TCAT_NODE_ENUM:
    type = ConvertEnumeration(s);
    break;
  case TCAT_NODE_ARRAY: {
    uint16_t count = 0;
    if (!Answered(s, gTcat.TcatGetArrayDetails(s.tree, nullptr, &count)))
      break;
    if (TypeNode* element = ConvertTypeTree(s, nullptr, nullptr, nullptr, nullptr))
      type = MakeArrayType(count, element);
    break;
  }
  case TCAT_NODE_STRUCT:
  case TCAT_NODE_UNION:
    type = ConvertStructUnion(s, kind == TCAT_NODE_STRUCT ? NK_STRUCT_TYPE : NK_UNION_TYPE);
    break;
  case TCAT_NODE_BITFIELD:
    type = ConvertBitField(s);
    break;
  case TCAT_NODE_FLOAT:
  case TCAT_NODE_S32:
    type = ConvertByTypedef(s, kind);
    break;
  case TCAT_NODE_REFERENCE:
    type = ConvertReference(s, refScope, refIndex);
    break;
  default:
    ReportFailure(PathOf(KIND_TYPES, s.scope), TCAT_WRONG_NODE, s.position);
    break;
  }
  --s.depth;
  return type;
}

SymbolEntry* MakeLibraryTypeSymbol(const char* name, TcatTree tree, const SourcePosition* position,
                                   uint8_t scope, uint16_t index, bool cpType, int depth) {
  TreeSource source{tree, scope, position, depth};
  if (!Answered(source, gTcat.TcatScanTypeTree(tree, nullptr, nullptr)))
    return nullptr;
  uint8_t refScope = kNoReference;
  uint16_t refIndex = 0;
  TypeNode* type = ConvertTypeTree(source, nullptr, nullptr, &refScope, &refIndex);
  if (!type)
    return nullptr;
  SymbolEntry* symbol = DeclareSymbol(position, InternName(name), SYM_TYPELIB_TYPE);
  if (!symbol) {
    ReleaseTypeRef(type);
    return nullptr;
  }
  symbol->type = type;
  auto& library = symbol->data.libraryType;
  library.scope = scope;
  library.index = index;
  library.flags = cpType ? LT_CP_TYPE : 0;
  if (cpType && refScope != kNoReference) {
    library.flags |= LT_REFERENCE;
    library.refScope = refScope;
    library.refIndex = refIndex;
  }
  uint32_t file = Lib().files[KIND_TYPES][scope];
  uint8_t obsolete = 0;
  TcatResult result = cpType ? gTcat.TcatGetCPTObsolete(file, index, &obsolete)
                             : gTcat.TcatGetNVTObsolete(file, index, &obsolete);
  if (Answered(source, result) && (obsolete & 1))
    library.flags |= LT_OBSOLETE;
  return symbol;
}

/// Gives the byte arrays of a CP type lookup back; null ones are accepted.
void GiveBack(TcatByteArray first, TcatByteArray second, TcatByteArray third) {
  for (TcatByteArray array : {first, second, third})
    if (array)
      gTcat.TcatFreeByteArray(array);
}

} // namespace

/// What the catalogue calls gave for one profile's members. Every block that implements a
/// profile reads the same members of the same open file, so the first reading stands for the
/// others of the compile; the record goes when the files close.
struct ProfileNvRead {
  char name[kShortNameBuffer];
  uint16_t flags, typeIndex, number;
  uint8_t typeScope, attributes;
};
struct ProfileCpRead {
  char name[kShortNameBuffer];
  uint16_t flags, typeIndex, appliesTo, minArray, maxArray, number, defaultLength;
  uint8_t typeScope, attributes;
  uint8_t* defaultValue; // a copy, layer memory
};
struct ProfileRead {
  ProfileRead* next;
  int scope;
  uint16_t index;
  ProfileNvRead* nvs; // as many as the profile's counts give
  ProfileCpRead* cps;
  int cpCount;
};

namespace {

void FreeProfileRead(ProfileRead* read) {
  for (int j = 0; j < read->cpCount; ++j)
    if (read->cps[j].defaultValue)
      MemFreeT(&read->cps[j].defaultValue);
  if (read->nvs)
    MemFreeT(&read->nvs);
  if (read->cps)
    MemFreeT(&read->cps);
  MemFreeT(&read);
}

void ForgetProfilesRead() {
  TypeLibState& t = Lib();
  while (ProfileRead* read = t.profilesRead) {
    t.profilesRead = read->next;
    FreeProfileRead(read);
  }
}

/// Closes every file of the table; the path and answer of the first close that failed.
bool CloseFiles(char* failedPath, size_t size, TcatResult* failedResult) {
  TypeLibState& t = Lib();
  bool failed = false;
  for (int row = 0; row < kResourceKinds; ++row) {
    for (int scope = 0; scope < kResourceScopes; ++scope) {
      uint32_t& file = t.files[row][scope];
      if (file) {
        TcatResult result = gTcat.TcatCloseFile ? gTcat.TcatCloseFile(file) : TcatResult(TCAT_OK);
        if (result != TCAT_OK && !failed && failedPath) {
          snprintf(failedPath, size, "%s", PathOf(row, scope));
          *failedResult = result;
          failed = true;
        }
        file = 0;
      }
      t.paths[row][scope] = nullptr; // layer memory, swept with the compile
    }
  }
  t.failure = nullptr;
  ForgetProfilesRead();
  return !failed;
}

// ---- functional profiles

/// One profile of a profile file as the lookup calls give it.
struct ProfileCounts {
  uint16_t index;
  uint16_t key;
  uint8_t mandatoryNvs, optionalNvs, mandatoryCps, optionalCps;
  uint8_t principal; // position of the principal NV member, 0 none
  int Nvs() const { return mandatoryNvs + optionalNvs; }
  int Cps() const { return mandatoryCps + optionalCps; }
};

/// The member chains being built, with their tails.
struct MemberLists {
  TreeNode* nvs = nullptr;
  TreeNode* nvTail = nullptr;
  TreeNode* cps = nullptr;
  TreeNode* cpTail = nullptr;
  bool misnumbered = false; // a member number differs from the member's position
};

void Append(TreeNode** head, TreeNode** tail, TreeNode* node) {
  if (*tail)
    (*tail)->next = node;
  else
    *head = node;
  *tail = node;
}

/// A failure of a profile call: remembered for ReportProfileLookupResult, and 388.
int ProfileFailure(int scope, TcatResult result) {
  Lib().failure = PathOf(KIND_PROFILES, scope);
  Lib().failureCode = result;
  return 388;
}

void AddNvMember(FbSpecNode* spec, const ProfileNvRead& read, int i, bool userProfile,
                 uint8_t principal, bool completing, MemberLists* lists) {
  ProfileNvNode* member = NewNodeT<ProfileNvNode>(NK_PROFILE_NV);
  SetPosition(member, &spec->position);
  member->nameId = InternName(read.name);
  member->memberNumber = read.number;
  member->typeScope = read.typeScope;
  member->typeIndex = read.typeIndex;
  member->attributes = read.attributes;
  member->flags = (read.flags & 1 ? PNV_MANDATORY : 0) | (userProfile ? PNV_USER_LEVEL : 0);
  member->nvIndex = kMemberNotImplemented;
  lists->misnumbered = lists->misnumbered || read.number != i;
  if (i == principal)
    spec->principalMember = read.number;
  if (completing)
    MarkInheritedNvMember(lists->nvs, member);
  Append(&lists->nvs, &lists->nvTail, member);
}

void AddCpMember(FbSpecNode* spec, const ProfileCpRead& read, int j, bool userProfile,
                 bool completing, MemberLists* lists) {
  ProfileCpNode* member = NewNodeT<ProfileCpNode>(NK_PROFILE_CP);
  SetPosition(member, &spec->position);
  member->nameId = InternName(read.name);
  member->memberNumber = read.number;
  member->typeIndex = read.typeIndex & ~kStandardLevelBit;
  member->typeScope = read.typeScope;
  member->appliesTo = read.appliesTo;
  member->minArray = read.minArray;
  member->maxArray = read.maxArray;
  uint16_t memberFlags = read.flags & 1 ? PCP_MANDATORY : 0;
  if (userProfile && !(read.typeIndex & kStandardLevelBit))
    memberFlags |= PCP_USER_LEVEL;
  for (const AttributeMap& m : kCpAttributes)
    if (read.attributes & m.attribute)
      memberFlags |= m.flag;
  member->flags = memberFlags;
  if (read.defaultValue && read.defaultLength)
    member->subTree = MakeInitData(&spec->position, read.defaultValue, read.defaultLength);
  lists->misnumbered = lists->misnumbered || read.number != j;
  if (completing)
    MarkInheritedCpMember(lists->cps, member);
  Append(&lists->cps, &lists->cpTail, member);
}

/// Reads the NV and CP members of one profile into the lists. `principal` is the position of
/// the principal member this pass stands for (0 none); `completing` marks the standard profile
/// that completes an inheriting user profile. A profile read before in the compile is taken
/// from its record; the first reading makes the record as it adds the members, so that a
/// failing call leaves what it left before.
int ReadProfileMembers(FbSpecNode* spec, int scope, const ProfileCounts& p, bool userProfile,
                       uint8_t principal, bool completing, MemberLists* lists) {
  TypeLibState& t = Lib();
  for (const ProfileRead* known = t.profilesRead; known; known = known->next) {
    if (known->scope != scope || known->index != p.index)
      continue;
    for (int i = 1; i <= p.Nvs(); ++i)
      AddNvMember(spec, known->nvs[i - 1], i, userProfile, principal, completing, lists);
    for (int j = 1; j <= p.Cps(); ++j)
      AddCpMember(spec, known->cps[j - 1], j, userProfile, completing, lists);
    return 0;
  }
  auto* read = static_cast<ProfileRead*>(MemAllocZero(sizeof(ProfileRead)));
  read->scope = scope;
  read->index = p.index;
  if (p.Nvs())
    read->nvs = static_cast<ProfileNvRead*>(MemAllocZero(sizeof(ProfileNvRead) * p.Nvs()));
  if (p.Cps())
    read->cps = static_cast<ProfileCpRead*>(MemAllocZero(sizeof(ProfileCpRead) * p.Cps()));
  uint32_t file = t.files[KIND_PROFILES][scope];
  for (int i = 1; i <= p.Nvs(); ++i) {
    ProfileNvRead& nv = read->nvs[i - 1];
    uint16_t length = sizeof nv.name;
    TcatResult result = gTcat.TcatGetFPTNV(file, p.index, i, nv.name, &length, &nv.flags, nullptr,
                                           nullptr, nullptr, nullptr, &nv.typeScope, &nv.typeIndex,
                                           &nv.attributes, nullptr, nullptr, nullptr);
    if (result == TCAT_OK)
      result = gTcat.TcatGetFPTNVMemberNumber(file, p.index, i, &nv.number);
    if (result != TCAT_OK) {
      FreeProfileRead(read);
      return ProfileFailure(scope, result);
    }
    nv.name[sizeof nv.name - 1] = 0;
    AddNvMember(spec, nv, i, userProfile, principal, completing, lists);
  }
  for (int j = 1; j <= p.Cps(); ++j) {
    ProfileCpRead& cp = read->cps[j - 1];
    uint16_t length = sizeof cp.name;
    TcatByteArray defaultValue = nullptr;
    TcatResult result =
        gTcat.TcatGetFPTCP(file, p.index, j, &cp.typeIndex, cp.name, &length, &cp.flags, nullptr,
                           nullptr, nullptr, nullptr, &cp.typeScope, &cp.appliesTo, &cp.attributes,
                           &cp.defaultLength, &defaultValue, nullptr, nullptr);
    if (result == TCAT_OK)
      result =
          gTcat.TcatGetFPTCPArrayDetails(file, p.index, j, &cp.minArray, &cp.maxArray, nullptr);
    if (result == TCAT_OK)
      result = gTcat.TcatGetFPTCPMemberNumber(file, p.index, j, &cp.number);
    if (result != TCAT_OK) {
      GiveBack(defaultValue, nullptr, nullptr);
      FreeProfileRead(read);
      return ProfileFailure(scope, result);
    }
    cp.name[sizeof cp.name - 1] = 0;
    read->cpCount = j;
    if (defaultValue && cp.defaultLength) {
      cp.defaultValue = static_cast<uint8_t*>(MemAlloc(cp.defaultLength));
      memcpy(cp.defaultValue, defaultValue, cp.defaultLength);
    }
    GiveBack(defaultValue, nullptr, nullptr);
    AddCpMember(spec, cp, j, userProfile, completing, lists);
  }
  read->next = t.profilesRead;
  t.profilesRead = read;
  return 0;
}

/// The profile's obsolete flag; a failure is 388.
int WarnIfObsolete(FbSpecNode* spec, int scope, uint16_t index, int warning) {
  uint8_t flag = 0;
  TcatResult result = gTcat.TcatGetFPTObsolete(Lib().files[KIND_PROFILES][scope], index, &flag);
  if (result != TCAT_OK)
    return ProfileFailure(scope, result);
  if (flag & 1)
    ReportWarning(warning, &spec->position);
  return 0;
}

int FillFromProfile(FbSpecNode* spec, MemberLists* lists) {
  TypeLibState& t = Lib();
  const char* name = NameOf(spec->profileNameId);
  ProfileCounts p{};
  int scope = kResourceScopes - 1;
  for (; scope >= 0; --scope) {
    uint32_t file = t.files[KIND_PROFILES][scope];
    if (!file)
      continue;
    TcatResult result = gTcat.TcatGetFPTByName(file, name, &p.index, &p.key, nullptr, nullptr,
                                               nullptr, nullptr, &p.mandatoryNvs, &p.optionalNvs,
                                               &p.mandatoryCps, &p.optionalCps, &p.principal);
    if (result == TCAT_OK)
      break;
    if (result != TCAT_NOT_FOUND)
      return ProfileFailure(scope, result);
  }
  if (scope < 0)
    return 431;
  bool userProfile = scope != 0;
  spec->profileScope = static_cast<uint8_t>(scope);
  spec->profileKey = p.key;
  if (p.principal) {
    spec->principalNumber = p.principal;
    spec->principalUser = userProfile ? 1 : 0;
  }
  if (p.Nvs() > kMaxProfileMembers || p.Cps() > kMaxProfileMembers)
    return 469;
  if (int failed = WarnIfObsolete(spec, scope, p.index, 432))
    return failed;
  uint8_t inherits = 0;
  if (userProfile) {
    TcatResult result = gTcat.TcatGetFPTInherit(t.files[KIND_PROFILES][scope], p.index, &inherits);
    if (result != TCAT_OK)
      return ProfileFailure(scope, result);
  }
  if (int failed = ReadProfileMembers(spec, scope, p, userProfile, p.principal, false, lists))
    return failed;
  if (!inherits)
    return 0;
  // An inheriting user profile is completed by the standard profile of its key.
  uint32_t standard = t.files[KIND_PROFILES][0];
  ProfileCounts s{};
  TcatResult result =
      standard ? gTcat.TcatGetFPTByKey(standard, p.key, &s.index, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, &s.mandatoryNvs, &s.optionalNvs,
                                       &s.mandatoryCps, &s.optionalCps, &s.principal)
               : TcatResult(TCAT_NOT_FOUND);
  if (result == TCAT_NOT_FOUND)
    return 483;
  if (result != TCAT_OK)
    return ProfileFailure(0, result);
  spec->baseProfileKey = p.key;
  uint8_t principal = 0;
  if (!spec->principalNumber && s.principal) {
    spec->principalNumber = s.principal;
    spec->principalUser = 0;
    principal = s.principal;
  }
  // The limits hold for the completed lists.
  if (p.Nvs() + s.Nvs() > kMaxProfileMembers || p.Cps() + s.Cps() > kMaxProfileMembers)
    return 469;
  if (int failed = WarnIfObsolete(spec, 0, s.index, 484))
    return failed;
  return ReadProfileMembers(spec, 0, s, false, principal, true, lists);
}

// ---- language strings

char* StringBuffer() {
  TypeLibState& t = Lib();
  if (!t.stringBuffer)
    t.stringBuffer = static_cast<char*>(MemAlloc(kStringBufferSize));
  return t.stringBuffer;
}

} // namespace

void OpenTypeLibraries() {
  DiscardTypeLibraries(); // a second start closes the files of the first
  if (!LoadCatalogLibrary())
    return;
  TypeLibState& t = Lib();
  const char* folder = TypeLibFolder();
  TcatHandle catalog = 0;
  if (gTcat.TcatOpenCatalog(folder, kReadAccess, &catalog) != TCAT_OK) {
    ReportMessageArgs(MSG_ERROR3, 390, nullptr, folder);
    return;
  }
  const uint8_t* programId = gState.codegen.programId;
  for (uint32_t kind = TCAT_KIND_LANGUAGE; kind <= TCAT_KIND_PROFILES; ++kind) {
    for (uint32_t scope = 0; scope < kResourceScopes; ++scope) {
      char path[kPathBuffer];
      uint16_t length = sizeof path;
      TcatResult result = gTcat.TcatSearchCatalog(catalog, programId, scope, kind, kLanguageCode,
                                                  path, &length, nullptr, nullptr);
      if (result == TCAT_NOT_FOUND)
        continue;
      if (result != TCAT_OK) {
        ReportFailure(folder, result, nullptr);
        continue;
      }
      path[sizeof path - 1] = 0;
      TcatHandle file = 0;
      result = gTcat.TcatOpenFile(path, kind, 0, kReadAccess, &file);
      if (result != TCAT_OK || !file) {
        ReportFailure(path, result, nullptr);
        continue;
      }
      t.files[kind - TCAT_KIND_LANGUAGE][scope] = file;
      t.paths[kind - TCAT_KIND_LANGUAGE][scope] = PoolStrDup(path);
    }
  }
  if (TcatResult result = gTcat.TcatCloseFile(catalog); result != TCAT_OK)
    ReportFailure(folder, result, nullptr);
}

void CloseTypeLibraries() {
  char path[kMaxPath];
  TcatResult result = TCAT_OK;
  bool closed = CloseFiles(path, sizeof path, &result);
  if (!closed)
    ReportFailure(path, result, nullptr);
}

void DiscardTypeLibraries() {
  CloseFiles(nullptr, 0, nullptr);
}

void UnloadTypeCatalog() {
  DiscardTypeLibraries();
  UnloadCatalogLibrary();
}

void FreeTypeLibBuffer() {
  TypeLibState& t = Lib();
  if (t.stringBuffer)
    MemFreeT(&t.stringBuffer);
}

bool NamesLibraryType(const char* text) {
  // Every word without a declaration comes here, and few begin with either letter.
  if (text[0] != 'S' && text[0] != 'U')
    return false;
  if (strncmp(text, "SNVT", 4) == 0)
    return true;
  if (gState.codegen.namesCompatible)
    return false;
  return strncmp(text, "UNVT", 4) == 0 || strncmp(text, "SCPT", 4) == 0 ||
         strncmp(text, "UCPT", 4) == 0;
}

int LookupLibraryType() {
  const LexerState& lx = gState.lexer;
  const SourcePosition position = lx.position;
  const char* name = NameOf(static_cast<uint16_t>(lx.value));
  bool cpType = toupper(static_cast<unsigned char>(name[1])) == 'C' &&
                toupper(static_cast<unsigned char>(name[2])) == 'P';
  TypeLibState& t = Lib();
  for (int scope = kResourceScopes - 1; scope >= 0; --scope) {
    uint32_t file = t.files[KIND_TYPES][scope];
    if (!file)
      continue;
    uint16_t index = 0, flags = 0, defaultLength = 0;
    TcatTree tree = 0;
    TcatByteArray first = nullptr, second = nullptr, defaultValue = nullptr;
    TcatResult result = cpType ? gTcat.TcatGetCPTByName(file, name, &index, &tree, &flags, &first,
                                                        &second, &defaultValue, &defaultLength)
                               : gTcat.TcatGetNVTByName(file, name, &index, &tree);
    SymbolEntry* symbol = nullptr;
    if (result == TCAT_OK)
      symbol = MakeLibraryTypeSymbol(name, tree, &position, static_cast<uint8_t>(scope), index,
                                     cpType, 0);
    else if (result != TCAT_NOT_FOUND)
      ReportFailure(PathOf(KIND_TYPES, scope), result, &position);
    if (symbol && cpType) {
      auto& library = symbol->data.libraryType;
      if (flags & 1)
        library.flags |= LT_INHERITS;
      library.defaultLength = defaultLength;
      if (defaultValue && defaultLength)
        library.defaultValue = MakeInitData(&position, defaultValue, defaultLength);
    }
    GiveBack(first, second, defaultValue);
    if (tree)
      gTcat.TcatFreeTypeTree(tree);
    if (result != TCAT_NOT_FOUND)
      return symbol ? TK_TYPENAME : TK_IDENTIFIER;
  }
  ReportMessageArgs(MSG_WARNING, 389, &position, name);
  return TK_IDENTIFIER;
}

const ValueInfo* ValueInfoOf(const TypeNode* type) {
  if (type && type->kind == NK_BIT_FIELD_TYPE)
    type = static_cast<const BitFieldTypeNode*>(type)->base;
  void** slot = RecordSlot(const_cast<TypeNode*>(type));
  return slot ? static_cast<const ValueInfo*>(*slot) : nullptr;
}

int LookupFunctionalProfile(FbSpecNode* spec) {
  if (spec->profileNameId == kNoName)
    return 431;
  MemberLists lists;
  int result = FillFromProfile(spec, &lists);
  if (result) {
    FreeTree(&lists.nvs);
    FreeTree(&lists.cps);
    return result;
  }
  if (lists.misnumbered)
    ReportWarning(486, &spec->position);
  spec->profileNvMembers = lists.nvs;
  spec->profileCpMembers = lists.cps;
  return 0;
}

void ReportProfileLookupResult(int result, const SourcePosition* position) {
  if (result == 388) {
    const TypeLibState& t = Lib();
    ReportFailure(t.failure ? t.failure : TypeLibFolder(), t.failureCode, position);
  } else if (result) {
    ReportError(result, position);
  }
}

void MarkInheritedNvMember(TreeNode* members, ProfileNvNode* member) {
  for (TreeNode* m = members; m; m = m->next)
    if (m->kind == NK_PROFILE_NV && static_cast<ProfileNvNode*>(m)->nameId == member->nameId) {
      member->flags |= PNV_HIDDEN;
      return;
    }
}

void MarkInheritedCpMember(TreeNode* members, ProfileCpNode* member) {
  for (TreeNode* m = members; m; m = m->next)
    if (m->kind == NK_PROFILE_CP && static_cast<ProfileCpNode*>(m)->nameId == member->nameId) {
      member->flags |= PCP_HIDDEN;
      return;
    }
}

bool LookupLanguageString(const char* text, uint16_t length, const SourcePosition* position,
                          uint8_t* scope, uint32_t* index) {
  TypeLibState& t = Lib();
  for (int s = kResourceScopes - 1; s >= 0; --s) {
    uint32_t file = t.files[KIND_LANGUAGE][s];
    if (!file)
      continue;
    uint32_t count = 0;
    TcatResult result = gTcat.TcatGetLangFileInfo(file, nullptr, &count);
    if (result != TCAT_OK) {
      ReportFailure(PathOf(KIND_LANGUAGE, s), result, position);
      return false;
    }
    char* buffer = StringBuffer();
    for (uint32_t i = 1; i <= count; ++i) {
      uint16_t got = kStringLength;
      result = gTcat.TcatGetResourceString(file, i, buffer, &got);
      if (result == TCAT_BUFFER_TOO_SMALL || result == TCAT_NOT_FOUND)
        continue; // too long to be the text, or a gap in the numbering
      if (result != TCAT_OK) {
        ReportFailure(PathOf(KIND_LANGUAGE, s), result, position);
        return false;
      }
      if (got == length + 1u && memcmp(buffer, text, length) == 0 && buffer[length] == 0) {
        *scope = static_cast<uint8_t>(s);
        *index = i;
        return true;
      }
    }
  }
  ReportError(480, position);
  return false;
}

bool CheckLanguageString(uint32_t scope, uint32_t index, const SourcePosition* scopePosition,
                         const SourcePosition* position) {
  if (scope >= kResourceScopes) {
    ReportError(423, scopePosition);
    return false;
  }
  uint32_t file = Lib().files[KIND_LANGUAGE][scope];
  if (!file) {
    ReportMessageArgs(MSG_WARNING, 504, position, scope);
    return true;
  }
  char probe[1];
  uint16_t length = sizeof probe;
  TcatResult result = gTcat.TcatGetResourceString(file, index, probe, &length);
  if (result == TCAT_NOT_FOUND) {
    ReportMessageArgs(MSG_WARNING, 505, position, index, scope);
    return true;
  }
  if (result == TCAT_OK || result == TCAT_BUFFER_TOO_SMALL)
    return true;
  ReportFailure(PathOf(KIND_LANGUAGE, scope), result, position);
  return false;
}
