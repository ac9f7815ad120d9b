// The 33 calls: each takes the table's lock, finds its object by handle and answers from the
// files read when they were opened. No exception leaves a call.
#include "outside/typecat/typecat.h"

#include <algorithm>
#include <filesystem>
#include <new>

#include "outside/typecat/handles.h"
#include "platform/paths.h"
#include "platform/text_file.h"

using namespace typecat;

namespace {

// A resource file larger than this is refused rather than read into memory.
constexpr std::uintmax_t kMaxFileSize = 16u << 20;

// Runs one exported call's body while the registry's lock is held. The lock is a local of this
// function, so it lasts until the body has returned, and pointers the body gets from the registry
// must not be kept beyond that. The function is noexcept, so an exception that got past the
// handlers would end the process.
template <class Body> TcatResult Call(Body body) noexcept {
  try {
    Registry& registry = Registry::Instance();
    auto lock = registry.Lock();
    // Fetching the registry and taking its lock happen inside the try block as well, so an
    // exception from either also becomes a result code.
    return body(registry);
  } catch (const std::bad_alloc&) {
    // Handlers are tried in order, so this one has to stand before the catch-all to keep its own
    // result code.
    return TCAT_OUT_OF_MEMORY;
  } catch (...) {
    return TCAT_INTERNAL_ERROR;
  }
}

// Reads a file found by its exact name or in any case; `found` gets its path.
TcatResult ReadResourceText(const std::string& path, std::string& text, std::string& found) {
  // A regular file at the exact name is read with one open; anything else takes the search.
  std::string exact = plat::ToPosixPath(path);
  // The search in any case starts only when the exact name was not opened. The other outcomes are
  // final: a file that is too large or fails while being read is reported as such, and a
  // differently cased neighbour is not tried instead.
  switch (plat::ReadRegularFile(exact, kMaxFileSize, text)) {
  case plat::RegularRead::kRead:
    found = exact;
    return TCAT_OK;
  case plat::RegularRead::kTooLarge:
    found = exact;
    return TCAT_MALFORMED_FILE;
  case plat::RegularRead::kReadFailed:
    found = exact;
    return TCAT_CANNOT_READ;
  case plat::RegularRead::kNotOpened:
    break;
  }
  // An empty path means that the search matched nothing.
  found = plat::FindFileAnyCase(path);
  if (found.empty())
    return TCAT_CANNOT_READ;
  std::error_code error;
  // The error_code overload reports a missing or unreadable file without throwing; an exception
  // here would reach the caller as TCAT_INTERNAL_ERROR instead of TCAT_CANNOT_READ.
  std::uintmax_t size = std::filesystem::file_size(found, error);
  if (error)
    return TCAT_CANNOT_READ;
  // The size is tested before the text is read, so an oversized file takes up no memory. The limit
  // is 16 << 20 = 16777216 bytes, and a file of exactly that size still passes this test.
  if (size > kMaxFileSize)
    return TCAT_MALFORMED_FILE;
  return plat::ReadFileText(found, text) ? TCAT_OK : TCAT_CANNOT_READ;
}

// The kind word of a file's header ("typecat <kind> ..."), or "" when it has none.
std::string HeaderKind(const std::string& text) {
  // The scanner can throw on text it cannot split into tokens. Such text counts as having no
  // header, which lets TcatOpenFile go on to the reader and report a malformed file if the reader
  // refuses it.
  try {
    Scanner in(text);
    if (!in.AcceptWord("typecat") || in.Peek().kind != Token::kWord)
      return "";
    return std::string(in.Peek().text);
  } catch (const FormatError&) {
    return "";
  }
}

// Parses text into a new object and registers it once the reader has accepted the whole of it, so
// a refused file never gets a handle. The object is stored as a pointer to const File, the very
// type FindFile asks for; the two must stay the same for the lookup to work.
template <class File, class Reader>
TcatResult OpenResource(Registry& registry, const std::string& text, Reader reader,
                        TcatHandle* handle) {
  // The details the reader leaves in error go no further: the caller learns just that the file is
  // malformed.
  auto file = std::make_shared<File>();
  ReadError error;
  if (!reader(text, *file, error))
    return TCAT_MALFORMED_FILE;
  *handle = registry.Add(std::shared_ptr<const File>(std::move(file)));
  return *handle ? TCAT_OK : TCAT_OUT_OF_MEMORY;
}

// A tree of this type, read from its root; stores 0 and fails when no handle is free.
TcatResult GiveTree(Registry& registry, const std::shared_ptr<const TypeFile>& file,
                    const TypeDef& type, TcatTree* tree) {
  // A null tree means that the caller wants only the other answers, so this succeeds and no handle
  // is created that would have to be freed. Otherwise the cursor is built before Add changes the
  // registry, which matters because file may refer to a pointer held in there. A handle the caller
  // already had in *tree is overwritten, not freed.
  if (!tree)
    return TCAT_OK;
  *tree = registry.Add(TreeCursor(file, &type));
  return *tree ? TCAT_OK : TCAT_OUT_OF_MEMORY;
}

// The node read last of a tree when it is of one of the kinds.
template <class Body>
TcatResult WithNode(TcatTree tree, std::initializer_list<uint16_t> kinds, Body body) {
  // Shared path of the detail calls: find the cursor, test the kind of its current node, then let
  // the body fill the outputs. On a bad handle or a node of another kind the body does not run, so
  // the caller's outputs keep their old values.
  return Call([&](Registry& registry) {
    TreeCursor* cursor = registry.Find<TreeCursor>(tree);
    if (!cursor)
      return TcatResult(TCAT_INVALID_HANDLE);
    const TypeNode* node = cursor->Current(kinds);
    if (!node)
      return TcatResult(TCAT_WRONG_NODE);
    body(*node);
    return TcatResult(TCAT_OK);
  });
}

// The integer kinds that TcatGetScalarDetails and TcatGetScalarInvalidValue accept. Float,
// enumeration and bit-field nodes are left out because they have detail calls of their own; a
// float node passed to the scalar calls gives TCAT_WRONG_NODE. The list is a namespace-level
// variable, so the array behind it lives as long as the program and can be passed by value.
const std::initializer_list<uint16_t> kScalarKinds = {
    TCAT_NODE_SIGNED_CHAR,  TCAT_NODE_UNSIGNED_CHAR,
    TCAT_NODE_SIGNED_SHORT, TCAT_NODE_UNSIGNED_SHORT,
    TCAT_NODE_SIGNED_LONG,  TCAT_NODE_UNSIGNED_LONG,
    TCAT_NODE_S32};

// Gives null when the handle does not stand for a file of this kind; TcatCloseFile relies on that
// when it asks for four kinds in turn. The result points at the registry's shared pointer, hence
// the (*file)-> in the callers.
template <class File> std::shared_ptr<const File>* FindFile(Registry& registry, TcatHandle handle) {
  return registry.Find<std::shared_ptr<const File>>(handle);
}

// The profile of a profile file with that index.
template <class Body> TcatResult WithProfile(TcatHandle file, uint32_t index, Body body) {
  // The body gets the registry along with the profile because some answers, such as the default
  // value of a CP member, need a byte array registered. An unknown index gives TCAT_NOT_FOUND
  // without running the body.
  return Call([&](Registry& registry) {
    auto* profiles = FindFile<ProfileFile>(registry, file);
    if (!profiles)
      return TcatResult(TCAT_INVALID_HANDLE);
    const Profile* profile = (*profiles)->ByIndex(index);
    return profile ? body(*profile, registry) : TcatResult(TCAT_NOT_FOUND);
  });
}

// Member i (from 1) of a member list.
template <class Member> const Member* MemberAt(const std::vector<Member>& members, uint32_t i) {
  // With three members, 1 to 3 give elements 0 to 2, while 0 and 4 give null. Testing i >= 1 first
  // keeps 0 from wrapping round in i - 1. The result points into the vector and is good only while
  // the file is held.
  return i >= 1 && i <= members.size() ? &members[i - 1] : nullptr;
}

// Member i of a profile's NV or CP members.
template <class Member, class Body>
TcatResult WithMember(TcatHandle file, uint32_t index, uint32_t i,
                      std::vector<Member> Profile::*members, Body body) {
  // The pointer to member picks the list, so NV and CP members are counted separately, each from
  // 1. An unknown profile and an unknown member give the same TCAT_NOT_FOUND.
  return WithProfile(file, index, [&](const Profile& profile, Registry& registry) {
    const Member* member = MemberAt(profile.*members, i);
    return member ? body(*member, registry) : TcatResult(TCAT_NOT_FOUND);
  });
}

// Shared by the lookups by name and by key, so that both report a profile the same way. The four
// counts are asked of the profile's methods, whereas the principal NV is a stored field.
void PutCounts(const Profile& profile, uint8_t* mandatoryNvs, uint8_t* optionalNvs,
               uint8_t* mandatoryCps, uint8_t* optionalCps, uint8_t* principalNv) {
  Put(mandatoryNvs, profile.MandatoryNvs());
  Put(optionalNvs, profile.OptionalNvs());
  Put(mandatoryCps, profile.MandatoryCps());
  Put(optionalCps, profile.OptionalCps());
  Put(principalNv, profile.principal);
}

// A name out when the caller asks for one (a length), none when it passes neither.
TcatResult PutName(const std::string& text, char* buffer, uint16_t* length) {
  // A buffer without a length is refused because nothing would say how much room it has.
  if (!length)
    return buffer ? TCAT_INVALID_ARGUMENT : TCAT_OK;
  return PutText(text, buffer, length);
}

// The obsolete flag of an NV or CP type.
TcatResult ObsoleteFlag(TcatHandle typeFile, uint32_t index, uint8_t* flag, bool cp) {
  return Call([&](Registry& registry) {
    auto* file = FindFile<TypeFile>(registry, typeFile);
    if (!file)
      return TcatResult(TCAT_INVALID_HANDLE);
    // NV and CP types have separate tables, so one index can stand for a different type in each.
    // Both branches are lvalues of the same type, so the conditional picks a table without copying
    // it.
    const TypeDef* type = (cp ? (*file)->cpTypes : (*file)->nvTypes).ByIndex(index);
    if (!type)
      return TcatResult(TCAT_NOT_FOUND);
    Put(flag, type->obsolete ? 1 : 0);
    return TcatResult(TCAT_OK);
  });
}

} // namespace

extern "C" {

// Bad arguments are refused before *catalog is touched. Once it has been set to 0 it stays 0 on
// every failure, so the caller can tell from the handle alone whether the catalog was opened.
TcatResult TcatOpenCatalog(const char* folder, uint32_t access, TcatHandle* catalog) {
  return Call([&](Registry& registry) {
    if (!folder || !catalog || access != TCAT_ACCESS_READ)
      return TcatResult(TCAT_INVALID_ARGUMENT);
    *catalog = 0;
    std::string path = plat::JoinPath(plat::ToPosixPath(folder), kCatalogFileName);
    std::string text, found;
    if (TcatResult result = ReadResourceText(path, text, found); result != TCAT_OK)
      return result;
    auto read = std::make_shared<Catalog>();
    // Taken from the path that was found, not from the argument, because the search in any case
    // may have matched a name spelled differently.
    read->folder = plat::DirName(found);
    ReadError error;
    if (!ReadCatalog(text, *read, error))
      return TcatResult(TCAT_MALFORMED_FILE);
    *catalog = registry.Add(std::shared_ptr<const Catalog>(std::move(read)));
    return *catalog ? TcatResult(TCAT_OK) : TcatResult(TCAT_OUT_OF_MEMORY);
  });
}

// Answers with a path, which the caller then passes to TcatOpenFile. The language goes to the
// search unchecked, while scope and kind must be in range and length must be given, even by a
// caller that only wants to know whether an entry exists. The two unnamed pointers are ignored.
TcatResult TcatSearchCatalog(TcatHandle catalog, const uint8_t programId[8], uint32_t scope,
                             uint32_t kind, uint32_t language, char* path, uint16_t* length, void*,
                             void*) {
  return Call([&](Registry& registry) {
    auto* found = FindFile<Catalog>(registry, catalog);
    if (!found)
      return TcatResult(TCAT_INVALID_HANDLE);
    if (!programId || scope >= TCAT_SCOPE_COUNT || kind < TCAT_KIND_LANGUAGE ||
        kind > TCAT_KIND_PROFILES || !length)
      return TcatResult(TCAT_INVALID_ARGUMENT);
    const CatalogEntry* entry = (*found)->Search(programId, scope, kind, language);
    if (!entry)
      return TcatResult(TCAT_NOT_FOUND);
    return PutText((*found)->FilePath(*entry), path, length);
  });
}

TcatResult TcatOpenFile(const char* path, uint32_t kind, uint32_t, uint32_t access,
                        TcatHandle* file) {
  return Call([&](Registry& registry) {
    if (!path || !file || access != TCAT_ACCESS_READ)
      return TcatResult(TCAT_INVALID_ARGUMENT);
    *file = 0;
    // This range test must come before the header is compared, since kind - TCAT_KIND_LANGUAGE is
    // used as an array index below. The handle is already 0 here, so a bad kind leaves 0 behind,
    // unlike a bad access value.
    if (kind < TCAT_KIND_LANGUAGE || kind > TCAT_KIND_PROFILES)
      return TcatResult(TCAT_INVALID_ARGUMENT);
    std::string text, found;
    if (TcatResult result = ReadResourceText(plat::ToPosixPath(path), text, found);
        result != TCAT_OK)
      return result;
    // The header words of the files, the three resource kinds first in the order of their kinds.
    static const std::string_view kHeaderWords[] = {"strings", "types", "profiles", "catalog"};
    std::string header = HeaderKind(text);
    // A file that names another known kind gets a result of its own: asking for types and finding
    // "typecat profiles" gives TCAT_WRONG_FILE_KIND. "catalog" is in the list for the same reason,
    // though no kind accepted here selects it. A missing or unknown header word is let through,
    // and the reader then decides.
    if (header != kHeaderWords[kind - TCAT_KIND_LANGUAGE] &&
        std::find(std::begin(kHeaderWords), std::end(kHeaderWords), header) !=
            std::end(kHeaderWords))
      return TcatResult(TCAT_WRONG_FILE_KIND);
    // The range test above leaves profiles as the one kind that can reach the default branch.
    switch (kind) {
    case TCAT_KIND_LANGUAGE:
      return OpenResource<LanguageFile>(registry, text, ReadLanguageFile, file);
    case TCAT_KIND_TYPES:
      return OpenResource<TypeFile>(registry, text, ReadTypeFile, file);
    default:
      return OpenResource<ProfileFile>(registry, text, ReadProfileFile, file);
    }
  });
}

// Takes the four file kinds only. A tree handle is refused here rather than removed, as trees have
// TcatFreeTypeTree.
TcatResult TcatCloseFile(TcatHandle handle) {
  return Call([&](Registry& registry) {
    if (!FindFile<Catalog>(registry, handle) && !FindFile<TypeFile>(registry, handle) &&
        !FindFile<ProfileFile>(registry, handle) && !FindFile<LanguageFile>(registry, handle))
      return TcatResult(TCAT_INVALID_HANDLE);
    registry.Remove(handle);
    return TcatResult(TCAT_OK);
  });
}

TcatResult TcatGetNVTByName(TcatHandle typeFile, const char* name, uint16_t* index,
                            TcatTree* tree) {
  return Call([&](Registry& registry) {
    auto* file = FindFile<TypeFile>(registry, typeFile);
    if (!file)
      return TcatResult(TCAT_INVALID_HANDLE);
    if (!name)
      return TcatResult(TCAT_INVALID_ARGUMENT);
    const TypeDef* type = (*file)->nvTypes.ByName(name);
    if (!type)
      return TcatResult(TCAT_NOT_FOUND);
    // Written before the tree is made, so the index is set even when GiveTree then returns
    // TCAT_OUT_OF_MEMORY.
    Put(index, type->index);
    return GiveTree(registry, *file, *type, tree);
  });
}

TcatResult TcatGetCPTByName(TcatHandle typeFile, const char* name, uint16_t* index, TcatTree* tree,
                            uint16_t* flags, TcatByteArray* array1, TcatByteArray* array2,
                            TcatByteArray* defaultValue, uint16_t* defaultLength) {
  return Call([&](Registry& registry) {
    auto* file = FindFile<TypeFile>(registry, typeFile);
    if (!file)
      return TcatResult(TCAT_INVALID_HANDLE);
    if (!name)
      return TcatResult(TCAT_INVALID_ARGUMENT);
    const TypeDef* type = (*file)->cpTypes.ByName(name);
    if (!type)
      return TcatResult(TCAT_NOT_FOUND);
    // The tree comes first because it is the step here that can return a failure, and the other
    // outputs are then left as they were. The type stays valid after the registry has grown, since
    // it points into the file object and not into the registry's own storage.
    TcatResult result = GiveTree(registry, *file, *type, tree);
    if (result != TCAT_OK)
      return result;
    Put(index, type->index);
    Put(flags, type->inherits ? 1 : 0);
    // The two further arrays carry nothing in this library.
    Put(array1, nullptr);
    Put(array2, nullptr);
    Put(defaultLength, type->defaultValue.size());
    // A byte array is registered only when the caller asks for one, so a caller that wants just
    // the length has nothing to free. A type without a default gives null; an array that is handed
    // out goes back through TcatFreeByteArray.
    if (defaultValue)
      *defaultValue = type->hasDefault ? registry.AddBytes(type->defaultValue) : nullptr;
    return TcatResult(TCAT_OK);
  });
}

TcatResult TcatGetNVTObsolete(TcatHandle typeFile, uint32_t index, uint8_t* flag) {
  return ObsoleteFlag(typeFile, index, flag, false);
}

TcatResult TcatGetCPTObsolete(TcatHandle typeFile, uint32_t index, uint8_t* flag) {
  return ObsoleteFlag(typeFile, index, flag, true);
}

TcatResult TcatGetNVT(TcatHandle typeFile, uint32_t index, TcatTree* tree) {
  return Call([&](Registry& registry) {
    auto* file = FindFile<TypeFile>(registry, typeFile);
    if (!file)
      return TcatResult(TCAT_INVALID_HANDLE);
    const TypeDef* type = (*file)->nvTypes.ByIndex(index);
    if (!type)
      return TcatResult(TCAT_NOT_FOUND);
    return GiveTree(registry, *file, *type, tree);
  });
}

// Takes the index that TcatGetEnumDetails gives for an enumeration node and answers with the name
// of the set. The items of the set are not part of the answer.
TcatResult TcatSelectEnumSet(TcatHandle typeFile, uint32_t enumIndex, char* name, uint16_t* length,
                             void*, void*) {
  return Call([&](Registry& registry) {
    auto* file = FindFile<TypeFile>(registry, typeFile);
    if (!file)
      return TcatResult(TCAT_INVALID_HANDLE);
    const EnumSet* set = (*file)->EnumByIndex(enumIndex);
    return set ? PutText(set->name, name, length) : TcatResult(TCAT_NOT_FOUND);
  });
}

// The cursor is worked on in place, so whatever Scan changes stays with the handle for the calls
// that follow.
TcatResult TcatScanTypeTree(TcatTree tree, void*, void*) {
  return Call([&](Registry& registry) {
    TreeCursor* cursor = registry.Find<TreeCursor>(tree);
    if (!cursor)
      return TcatResult(TCAT_INVALID_HANDLE);
    cursor->Scan();
    return TcatResult(TCAT_OK);
  });
}

// Reads a node and makes it the one the detail calls answer for. The caller looks at the kind to
// choose the matching call and must make that call before reading on, because the cursor keeps
// just one current node.
TcatResult TcatReadTypeTreeNode(TcatTree tree, uint16_t* kind, void*, void*, char* name,
                                uint16_t* length, void*, void*, void*, void*, void*, void*) {
  return Call([&](Registry& registry) {
    TreeCursor* cursor = registry.Find<TreeCursor>(tree);
    return cursor ? cursor->Read(kind, name, length) : TcatResult(TCAT_INVALID_HANDLE);
  });
}

// The value is written whether or not the type has one, so hasInvalid must be looked at first: a 0
// may be a real invalid value or merely the field's initial value.
TcatResult TcatGetScalarInvalidValue(TcatTree tree, uint8_t* hasInvalid, int32_t* invalid) {
  return WithNode(tree, kScalarKinds, [&](const TypeNode& node) {
    Put(hasInvalid, node.hasInvalid ? 1 : 0);
    Put(invalid, node.invalid);
  });
}

// Limits and scale are passed on as the node holds them, with no scaling applied to the limits. A
// node whose scale was not set has the initial values 1, 0 and 0.
TcatResult TcatGetScalarDetails(TcatTree tree, int32_t* minimum, int32_t* maximum, int16_t* scaleA,
                                int16_t* scaleB, int16_t* scaleC) {
  return WithNode(tree, kScalarKinds, [&](const TypeNode& node) {
    Put(minimum, node.minimum);
    Put(maximum, node.maximum);
    Put(scaleA, node.scaleA);
    Put(scaleB, node.scaleB);
    Put(scaleC, node.scaleC);
  });
}

// The index means something only together with the scope: it has to be looked up in the type file
// of that scope.
TcatResult TcatGetEnumDetails(TcatTree tree, uint8_t* scope, uint16_t* enumIndex, int32_t* minimum,
                              int32_t* maximum) {
  return WithNode(tree, {TCAT_NODE_ENUM}, [&](const TypeNode& node) {
    Put(scope, node.scope);
    Put(enumIndex, node.index);
    Put(minimum, node.minimum);
    Put(maximum, node.maximum);
  });
}

// Gives the number of elements, not a size in bytes. The element type is the node that follows in
// pre-order.
TcatResult TcatGetArrayDetails(TcatTree tree, void*, uint16_t* count) {
  return WithNode(tree, {TCAT_NODE_ARRAY}, [&](const TypeNode& node) { Put(count, node.count); });
}

// A null details is accepted, but the handle and the kind of node are still checked, so the call
// can serve as a test for a structure or union. The second field is filled with 0 in every case.
TcatResult TcatGetStructUnionDetails(TcatTree tree, TcatStructUnionDetails* details) {
  return WithNode(tree, {TCAT_NODE_STRUCT, TCAT_NODE_UNION}, [&](const TypeNode& node) {
    if (details)
      *details = {node.count, 0};
  });
}

// Bit fields are not among the scalar kinds, so their limits and scale are given here along with
// their place in the byte.
TcatResult TcatGetBitfieldDetails(TcatTree tree, uint8_t* width, uint8_t* bitOffset,
                                  uint8_t* isSigned, int32_t* minimum, int32_t* maximum,
                                  int16_t* scaleA, int16_t* scaleB, int16_t* scaleC) {
  return WithNode(tree, {TCAT_NODE_BITFIELD}, [&](const TypeNode& node) {
    Put(width, node.width);
    Put(bitOffset, node.bitOffset);
    Put(isSigned, node.isSigned ? 1 : 0);
    Put(minimum, node.minimum);
    Put(maximum, node.maximum);
    Put(scaleA, node.scaleA);
    Put(scaleB, node.scaleB);
    Put(scaleC, node.scaleC);
  });
}

// The limits are the bits of floats carried in integers, so the caller must copy the bits and not
// convert the number: a limit of 1.0 comes out as 0x3F800000, which is 1065353216.
TcatResult TcatGetFloatDetails(TcatTree tree, int32_t* minimum, int32_t* maximum) {
  return WithNode(tree, {TCAT_NODE_FLOAT}, [&](const TypeNode& node) {
    Put(minimum, node.minimum);
    Put(maximum, node.maximum);
  });
}

// The referenced type is not followed. The caller looks the index up with TcatGetNVT in the type
// file of the given scope, which need not be the file this tree came from.
TcatResult TcatGetReferenceDetails(TcatTree tree, uint8_t* scope, uint16_t* index) {
  return WithNode(tree, {TCAT_NODE_REFERENCE}, [&](const TypeNode& node) {
    Put(scope, node.scope);
    Put(index, node.index);
  });
}

TcatResult TcatGetFPTByName(TcatHandle profileFile, const char* name, uint16_t* index,
                            uint16_t* key, void*, void*, void*, void*, uint8_t* mandatoryNvs,
                            uint8_t* optionalNvs, uint8_t* mandatoryCps, uint8_t* optionalCps,
                            uint8_t* principalNv) {
  return Call([&](Registry& registry) {
    auto* file = FindFile<ProfileFile>(registry, profileFile);
    if (!file)
      return TcatResult(TCAT_INVALID_HANDLE);
    if (!name)
      return TcatResult(TCAT_INVALID_ARGUMENT);
    const Profile* profile = (*file)->ByName(name);
    if (!profile)
      return TcatResult(TCAT_NOT_FOUND);
    Put(index, profile->index);
    Put(key, profile->key);
    PutCounts(*profile, mandatoryNvs, optionalNvs, mandatoryCps, optionalCps, principalNv);
    return TcatResult(TCAT_OK);
  });
}

TcatResult TcatGetFPTByKey(TcatHandle profileFile, uint32_t key, uint16_t* index, void*, void*,
                           void*, void*, void*, void*, uint8_t* mandatoryNvs, uint8_t* optionalNvs,
                           uint8_t* mandatoryCps, uint8_t* optionalCps, uint8_t* principalNv) {
  return Call([&](Registry& registry) {
    auto* file = FindFile<ProfileFile>(registry, profileFile);
    if (!file)
      return TcatResult(TCAT_INVALID_HANDLE);
    // Profiles hold 16-bit keys, so a larger number cannot match and is turned away before the
    // lookup. Cut to 16 bits, 65537 would become 1 and could find an unrelated profile.
    const Profile* profile = key <= UINT16_MAX ? (*file)->ByKey(key) : nullptr;
    if (!profile)
      return TcatResult(TCAT_NOT_FOUND);
    Put(index, profile->index);
    PutCounts(*profile, mandatoryNvs, optionalNvs, mandatoryCps, optionalCps, principalNv);
    return TcatResult(TCAT_OK);
  });
}

TcatResult TcatGetFPTObsolete(TcatHandle profileFile, uint32_t index, uint8_t* flag) {
  return WithProfile(profileFile, index, [&](const Profile& profile, Registry&) {
    Put(flag, profile.obsolete ? 1 : 0);
    return TcatResult(TCAT_OK);
  });
}

TcatResult TcatGetFPTInherit(TcatHandle profileFile, uint32_t index, uint8_t* flag) {
  return WithProfile(profileFile, index, [&](const Profile& profile, Registry&) {
    Put(flag, profile.inherits ? 1 : 0);
    return TcatResult(TCAT_OK);
  });
}

TcatResult TcatGetFPTNV(TcatHandle profileFile, uint32_t index, uint32_t member, char* name,
                        uint16_t* length, uint16_t* flags, void*, void*, void*, void*,
                        uint8_t* typeScope, uint16_t* typeIndex, uint8_t* attributes, void*, void*,
                        void*) {
  return WithMember(profileFile, index, member, &Profile::nvMembers,
                    [&](const ProfileNvMember& nv, Registry&) {
                      // The name goes first because it is the step that can fail; the remaining
                      // outputs are then untouched. A caller that passes neither buffer nor length
                      // still gets the rest.
                      if (TcatResult result = PutName(nv.name, name, length); result != TCAT_OK)
                        return result;
                      Put(flags, nv.mandatory ? 1 : 0);
                      Put(typeScope, nv.typeScope);
                      Put(typeIndex, nv.typeIndex);
                      Put(attributes, nv.attributes);
                      return TcatResult(TCAT_OK);
                    });
}

TcatResult TcatGetFPTNVMemberNumber(TcatHandle profileFile, uint32_t index, uint32_t member,
                                    uint16_t* number) {
  return WithMember(profileFile, index, member, &Profile::nvMembers,
                    [&](const ProfileNvMember& nv, Registry&) {
                      // The number stored with the member, which need not equal the position in
                      // the list by which the caller asked for it.
                      Put(number, nv.number);
                      return TcatResult(TCAT_OK);
                    });
}

TcatResult TcatGetFPTCP(TcatHandle profileFile, uint32_t index, uint32_t member,
                        uint16_t* typeIndex, char* name, uint16_t* length, uint16_t* flags, void*,
                        void*, void*, void*, uint8_t* typeScope, uint16_t* appliesTo,
                        uint8_t* attributes, uint16_t* defaultLength, TcatByteArray* defaultValue,
                        void*, void*) {
  return WithMember(profileFile, index, member, &Profile::cpMembers,
                    [&](const ProfileCpMember& cp, Registry& registry) {
                      if (TcatResult result = PutName(cp.name, name, length); result != TCAT_OK)
                        return result;
                      // The top bit marks a member whose type is defined at standard level, and
                      // the index sits below it. Type index 5 comes out as 0x8005 with the mark
                      // and as 5 without it, so callers must clear the bit before looking the type
                      // up.
                      Put(typeIndex, cp.typeIndex | (cp.standardLevel ? 0x8000 : 0));
                      Put(flags, cp.mandatory ? 1 : 0);
                      Put(typeScope, cp.typeScope);
                      Put(appliesTo, cp.appliesTo);
                      Put(attributes, cp.attributes);
                      Put(defaultLength, cp.defaultValue.size());
                      // As with CP types, the array is made only on request and belongs to the
                      // registry until it is freed. This is why the lambda here takes the registry
                      // by name.
                      if (defaultValue)
                        *defaultValue =
                            cp.hasDefault ? registry.AddBytes(cp.defaultValue) : nullptr;
                      return TcatResult(TCAT_OK);
                    });
}

TcatResult TcatGetFPTCPArrayDetails(TcatHandle profileFile, uint32_t index, uint32_t member,
                                    uint16_t* minimum, uint16_t* maximum, void*) {
  return WithMember(profileFile, index, member, &Profile::cpMembers,
                    [&](const ProfileCpMember& cp, Registry&) {
                      Put(minimum, cp.arrayMinimum);
                      Put(maximum, cp.arrayMaximum);
                      return TcatResult(TCAT_OK);
                    });
}

TcatResult TcatGetFPTCPMemberNumber(TcatHandle profileFile, uint32_t index, uint32_t member,
                                    uint16_t* number) {
  return WithMember(profileFile, index, member, &Profile::cpMembers,
                    [&](const ProfileCpMember& cp, Registry&) {
                      Put(number, cp.number);
                      return TcatResult(TCAT_OK);
                    });
}

// The count is also the highest index TcatGetResourceString accepts, since strings are numbered
// from 1.
TcatResult TcatGetLangFileInfo(TcatHandle languageFile, void*, uint32_t* count) {
  return Call([&](Registry& registry) {
    auto* file = FindFile<LanguageFile>(registry, languageFile);
    if (!file)
      return TcatResult(TCAT_INVALID_HANDLE);
    Put(count, (*file)->strings.size());
    return TcatResult(TCAT_OK);
  });
}

TcatResult TcatGetResourceString(TcatHandle languageFile, uint32_t index, char* text,
                                 uint16_t* length) {
  return Call([&](Registry& registry) {
    auto* file = FindFile<LanguageFile>(registry, languageFile);
    if (!file)
      return TcatResult(TCAT_INVALID_HANDLE);
    // With three strings, 1 to 3 are found, while 0 and 4 give TCAT_NOT_FOUND.
    const std::string* string = MemberAt((*file)->strings, index);
    return string ? PutText(*string, text, length) : TcatResult(TCAT_NOT_FOUND);
  });
}

// The lookup by type comes before the removal so that a file handle passed by mistake is refused
// and the file stays open.
TcatResult TcatFreeTypeTree(TcatTree tree) {
  return Call([&](Registry& registry) {
    if (!registry.Find<TreeCursor>(tree))
      return TcatResult(TCAT_INVALID_HANDLE);
    registry.Remove(tree);
    return TcatResult(TCAT_OK);
  });
}

TcatResult TcatFreeByteArray(TcatByteArray array) {
  return Call([&](Registry& registry) {
    // Null succeeds without reaching FreeBytes. The calls that give default values hand out null
    // when there is none, so a caller can free what it got without testing it.
    if (!array || registry.FreeBytes(array))
      return TcatResult(TCAT_OK);
    return TcatResult(TCAT_INVALID_HANDLE);
  });
}

} // extern "C"
