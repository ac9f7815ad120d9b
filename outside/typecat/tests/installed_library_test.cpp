// The library as the compiler meets it (loaded by name) and the installation's standard type
// library: what the catalogue selects per program ID, scope override, the items other parts
// name, and that profiles, types and the system header agree.
#include <map>
#include <regex>
#include <set>

#include "outside/typecat/catalog.h"
#include "outside/typecat/profile_file.h"
#include "outside/typecat/tests/test_support.h"
#include "outside/typecat/type_file.h"
#include "platform/dynamic_library.h"
#include "platform/paths.h"
#include "platform/text_file.h"

namespace {

// Checks the installed library and the files installed with it. One test loads the library by name
// and calls it through the symbols it finds. Libraries follows the exported calls from catalogue
// to path to open file for one program ID, and its tests compare a standard device with a pump.
// InstalledFiles reads the same catalogue with the library's internal readers, which gives whole
// tables to check against each other and against the system header. The expected numbers describe
// the installed content, so a change there may need a change here.
const uint8_t kStandardId[8] = {0x9F, 0xFF, 0xFF, 0x05, 0x00, 0x0A, 0x04, 0x00};
// Differs from kStandardId in the fourth and fifth bytes alone, so any difference in what the
// catalogue selects comes from those two.
const uint8_t kPumpId[8] = {0x9F, 0xFF, 0xFF, 0x42, 0x10, 0x0A, 0x04, 0x00};

TEST(InstalledLibrary, LoadsByNameAndExportsEveryCallItself) {
  plat::DynamicLibrary library;
  ASSERT_TRUE(library.Open("typecat", reinterpret_cast<const void*>(&kStandardId)))
      << library.Error();
  EXPECT_EQ(plat::BaseName(library.Path()), "libtypecat.so");
  int found = 0;
// TCAT_CALLS applies this to each name it lists. A new call is thus looked up without further
// work, but the total expected below has to grow with the list.
#define TCAT_CHECK(name)                                                                           \
  EXPECT_NE(library.FindOwnSymbol(#name), nullptr) << #name;                                       \
  ++found;
  TCAT_CALLS(TCAT_CHECK)
#undef TCAT_CHECK
  EXPECT_EQ(found, 33);

  // The loaded copy answers on its own: a catalogue opened there is its own handle.
  auto open =
      reinterpret_cast<decltype(&TcatOpenCatalog)>(library.FindOwnSymbol("TcatOpenCatalog"));
  // The pointer type is taken from the header's declaration, so the cast follows a changed
  // signature. The handle must be closed through the copy that opened it.
  auto close = reinterpret_cast<decltype(&TcatCloseFile)>(library.FindOwnSymbol("TcatCloseFile"));
  TcatHandle catalog = 0;
  ASSERT_EQ(open(TYPECAT_INSTALLED_FOLDER, TCAT_ACCESS_READ, &catalog), TCAT_OK);
  EXPECT_EQ(close(catalog), TCAT_OK);
}

/// The installed files a program ID selects, opened as the compiler opens them: 3 kinds by 7
/// scopes, 0 where the catalogue names no file.
struct Libraries {
  // EXPECT is used throughout, as ASSERT returns from the function and cannot be used in a
  // constructor.
  explicit Libraries(const uint8_t programId[8]) {
    TcatHandle catalog = 0;
    EXPECT_EQ(TcatOpenCatalog(TYPECAT_INSTALLED_FOLDER "/", TCAT_ACCESS_READ, &catalog), TCAT_OK);
    // The kinds are consecutive from 2, so kind - 2 gives row 0 for language files, 1 for types
    // and 2 for profiles.
    for (uint32_t kind = TCAT_KIND_LANGUAGE; kind <= TCAT_KIND_PROFILES; ++kind) {
      for (uint32_t scope = 0; scope < TCAT_SCOPE_COUNT; ++scope) {
        char path[256];
        uint16_t length = sizeof path;
        TcatResult result =
            TcatSearchCatalog(catalog, programId, scope, kind, TCAT_LANGUAGE_ENGLISH, path, &length,
                              nullptr, nullptr);
        // Normal for most scopes: the handle stays 0 and the path empty, which the tests read as
        // no file.
        if (result == TCAT_NOT_FOUND)
          continue;
        EXPECT_EQ(result, TCAT_OK);
        EXPECT_EQ(TcatOpenFile(path, kind, 0, TCAT_ACCESS_READ, &files[kind - 2][scope]), TCAT_OK)
            << path;
        paths[kind - 2][scope] = path;
      }
    }
    // The files opened above stay usable after the catalogue is closed.
    EXPECT_EQ(TcatCloseFile(catalog), TCAT_OK);
  }
  // The object owns its handles; a copy of it would close them a second time.
  ~Libraries() {
    for (auto& kind : files)
      for (TcatHandle file : kind) {
        if (file) {
          EXPECT_EQ(TcatCloseFile(file), TCAT_OK);
        }
      }
  }
  TcatHandle Types(int scope) const { return files[1][scope]; }
  /// The scope of the highest type file that knows the NV type, or -1; its tree's root read.
  int FindNv(const char* name, TcatTree& tree) const {
    // Going down from the highest scope is what lets a type of scope 3 hide the standard type of
    // the same name.
    for (int scope = TCAT_SCOPE_COUNT - 1; scope >= 0; --scope) {
      // On success the caller owns the tree and has to free it with TcatFreeTypeTree.
      if (Types(scope) && TcatGetNVTByName(Types(scope), name, nullptr, &tree) == TCAT_OK) {
        tctest::ReadNext(tree);
        return scope;
      }
    }
    return -1;
  }

  TcatHandle files[3][TCAT_SCOPE_COUNT] = {};
  std::string paths[3][TCAT_SCOPE_COUNT];
};

TEST(InstalledLibrary, TheCatalogueGivesTheStandardFilesToAllAndThePumpFilesToPumpsInScope3) {
  Libraries standard(kStandardId), pump(kPumpId);
  for (int kind = 0; kind < 3; ++kind) {
    for (int scope = 0; scope < TCAT_SCOPE_COUNT; ++scope) {
      EXPECT_EQ(standard.files[kind][scope] != 0, scope == 0) << kind << " " << scope;
      EXPECT_EQ(pump.files[kind][scope] != 0, scope == 0 || scope == 3) << kind << " " << scope;
    }
    // The same path, not just some file: a pump shares the standard files and gets its own in
    // addition.
    EXPECT_EQ(standard.paths[kind][0], pump.paths[kind][0]);
  }
}

TEST(InstalledLibrary, AUserTypeOverridesTheStandardTypeOfTheSameName) {
  // Scope and maximum both tell the definitions apart: the standard SNVT_level ends at 200, the
  // pump's at 250.
  struct Case {
    const uint8_t* programId;
    int scope;
    int32_t maximum;
  } cases[] = {{kStandardId, 0, 200}, {kPumpId, 3, 250}};
  for (const Case& c : cases) {
    Libraries libraries(c.programId);
    TcatTree tree = 0;
    EXPECT_EQ(libraries.FindNv("SNVT_level", tree), c.scope);
    int32_t maximum = 0;
    EXPECT_EQ(TcatGetScalarDetails(tree, nullptr, &maximum, nullptr, nullptr, nullptr), TCAT_OK);
    EXPECT_EQ(maximum, c.maximum);
    // The tree goes before its file, as libraries closes the files at the end of each pass.
    EXPECT_EQ(TcatFreeTypeTree(tree), TCAT_OK);
  }
}

TEST(InstalledLibrary, StringsAreFoundByTextFromTheHighestScopeDownAndByIndex) {
  Libraries libraries(kPumpId);
  // As the compiler searches: each scope from the highest, each string in order, the same
  // length with the terminator and the same text.
  auto find = [&](const std::string& text) -> std::pair<int, uint32_t> {
    for (int scope = TCAT_SCOPE_COUNT - 1; scope >= 0; --scope) {
      TcatHandle file = libraries.files[0][scope];
      uint32_t count = 0;
      // A scope without a language file is passed over, and the search goes on below it.
      if (!file || TcatGetLangFileInfo(file, nullptr, &count) != TCAT_OK)
        continue;
      for (uint32_t index = 1; index <= count; ++index) {
        std::vector<char> buffer(65001);
        // Set anew for each string, since the call replaces it with the length found, which would
        // otherwise limit the next string.
        uint16_t length = 64999;
        EXPECT_EQ(TcatGetResourceString(file, index, buffer.data(), &length), TCAT_OK);
        // The length includes the terminator: "Sensor" has 6 characters and is reported as 7.
        // "Sensor " would need 8, so the blank at its end keeps it from matching.
        if (length == text.size() + 1 && text == buffer.data())
          return {scope, index};
      }
    }
    // Neither value can come from a match, as scopes start at 0 and indexes at 1.
    return {-1, 0};
  };
  EXPECT_EQ(find("Pump sensor"), std::make_pair(3, 1u));
  EXPECT_EQ(find("Sensor"), std::make_pair(0, 2u));
  EXPECT_EQ(find("Sensor "), std::make_pair(-1, 0u));

  // By scope and index, probed with a one-byte buffer.
  char probe[1];
  // One byte holds no more than a terminator, so a string with text is reported as too small and a
  // missing one as not found. Index 13 is the last string and 14 the first beyond it.
  uint16_t length = 1;
  EXPECT_EQ(TcatGetResourceString(libraries.files[0][0], 13, probe, &length),
            TCAT_BUFFER_TOO_SMALL);
  // Restored because the call before may have changed it.
  length = 1;
  EXPECT_EQ(TcatGetResourceString(libraries.files[0][0], 14, probe, &length), TCAT_NOT_FOUND);
}

/// The installed file of a catalogue entry, read with the library's own reader.
template <class File, class Reader> File ReadInstalled(const std::string& relative, Reader reader) {
  std::string text;
  EXPECT_TRUE(plat::ReadFileText(plat::JoinPath(TYPECAT_INSTALLED_FOLDER, relative), text));
  File file;
  typecat::ReadError error;
  // ASSERT needs a function returning void, so a failure is recorded here and whatever was read is
  // still returned.
  EXPECT_TRUE(reader(text, file, error)) << relative << ":" << error.line << ": " << error.message;
  return file;
}

// Takes every types and profiles entry whatever its program-ID pattern, so files that neither ID
// above selects are checked as well.
struct InstalledFiles {
  InstalledFiles() {
    std::string text;
    EXPECT_TRUE(plat::ReadFileText(TYPECAT_INSTALLED_FOLDER "/catalog.tcat", text));
    typecat::Catalog catalog;
    typecat::ReadError error;
    EXPECT_TRUE(typecat::ReadCatalog(text, catalog, error)) << error.message;
    for (const typecat::CatalogEntry& entry : catalog.entries) {
      if (entry.kind == TCAT_KIND_TYPES)
        types.push_back(ReadInstalled<typecat::TypeFile>(entry.path, typecat::ReadTypeFile));
      if (entry.kind == TCAT_KIND_PROFILES)
        profiles.push_back(
            ReadInstalled<typecat::ProfileFile>(entry.path, typecat::ReadProfileFile));
    }
  }
  // Gives the first file of the scope, or null. The pointer stays good because the vector no
  // longer grows once the constructor is done.
  const typecat::TypeFile* TypesOf(int scope) const {
    for (const typecat::TypeFile& file : types)
      if (file.scope == scope)
        return &file;
    return nullptr;
  }
  std::vector<typecat::TypeFile> types;
  std::vector<typecat::ProfileFile> profiles;
};

TEST(InstalledLibrary, TheStandardTypesHoldEveryTreeKindAndTheItemsOtherPartsName) {
  InstalledFiles installed;
  const typecat::TypeFile* standard = installed.TypesOf(0);
  ASSERT_NE(standard, nullptr);
  std::set<uint16_t> kinds;
  bool obsoleteNv = false, obsoleteCp = false, inheriting = false;
  // Both tables go through one loop, and the address of the table decides which obsolete flag a
  // type sets.
  for (const auto* table : {&standard->nvTypes, &standard->cpTypes})
    for (const typecat::TypeDef& type : table->All()) {
      // Looks at every node, not just the root, so a kind that occurs merely inside a structure
      // counts too.
      for (const typecat::TypeNode& node : type.nodes)
        kinds.insert(node.kind);
      (table == &standard->nvTypes ? obsoleteNv : obsoleteCp) |= type.obsolete;
      inheriting |= type.inherits;
    }
  // Relies on the node kinds being consecutive; a kind added between these two must also appear in
  // the standard types.
  for (uint16_t kind = TCAT_NODE_SIGNED_CHAR; kind <= TCAT_NODE_REFERENCE; ++kind)
    EXPECT_TRUE(kinds.count(kind)) << "no node of kind " << kind;
  EXPECT_TRUE(obsoleteNv && obsoleteCp && inheriting);

  for (const char* name : {"SNVT_address", "SNVT_file_req", "SNVT_file_status"})
    EXPECT_NE(standard->nvTypes.ByName(name), nullptr) << name;
  EXPECT_NE(standard->nvTypes.ByIndex(105), nullptr);
  std::size_t next = 0;
  // An ASSERT, as the next line goes through the pointer.
  ASSERT_NE(standard->cpTypes.ByIndex(17), nullptr);
  EXPECT_EQ(typecat::TreeSize(*standard, standard->cpTypes.ByIndex(17)->nodes, 0, next), 2);
  EXPECT_NE(standard->cpTypes.ByIndex(254), nullptr);
  EXPECT_NE(standard->cpTypes.ByIndex(255), nullptr);
}

TEST(InstalledLibrary, ProfilesNameTypesThatExistAndUserProfilesInheritStandardOnes) {
  InstalledFiles installed;
  const typecat::ProfileFile* standard = nullptr;
  for (const typecat::ProfileFile& file : installed.profiles)
    if (file.scope == 0)
      standard = &file;
  ASSERT_NE(standard, nullptr);
  ASSERT_NE(standard->ByKey(0), nullptr) << "the node object's profile";
  for (const typecat::ProfileFile& file : installed.profiles) {
    for (const typecat::Profile& profile : file.profiles) {
      if (profile.inherits) {
        // Inheritance works by key: the standard profile that completes this one is the one with
        // the same key.
        EXPECT_NE(standard->ByKey(profile.key), nullptr) << profile.name;
      } else {
        // A profile that inherits may leave the principal out, so it is demanded just of those
        // that stand alone.
        EXPECT_NE(profile.principal, 0) << profile.name;
      }
      for (const typecat::ProfileNvMember& member : profile.nvMembers) {
        // Index 0 means any type, which leaves nothing to look up.
        if (member.typeIndex == 0)
          continue;
        const typecat::TypeFile* types = installed.TypesOf(member.typeScope);
        EXPECT_TRUE(types && types->nvTypes.ByIndex(member.typeIndex))
            << profile.name << "." << member.name;
      }
      for (const typecat::ProfileCpMember& member : profile.cpMembers) {
        const typecat::TypeFile* types = installed.TypesOf(member.typeScope);
        const typecat::TypeDef* type = types ? types->cpTypes.ByIndex(member.typeIndex) : nullptr;
        // Stops the test at a missing type, as its nodes are needed to work out the size.
        ASSERT_TRUE(type) << profile.name << "." << member.name;
        std::size_t next = 0;
        int size = typecat::TreeSize(*types, type->nodes, 0, next);
        // A negative size gives nothing to compare with. Otherwise the default must fill the type
        // exactly: a type of 2 bytes takes 2 bytes.
        if (member.hasDefault && size >= 0) {
          EXPECT_EQ(member.defaultValue.size(), std::size_t(size))
              << profile.name << "." << member.name;
        }
      }
    }
  }
  // References to NV types of another scope name types that exist.
  for (const typecat::TypeFile& file : installed.types)
    for (const typecat::TypeDef& type : file.cpTypes.All())
      if (type.nodes[0].kind == TCAT_NODE_REFERENCE) {
        // The reference carries its own scope, so the target may be in another file than the type
        // that names it.
        const typecat::TypeFile* target = installed.TypesOf(type.nodes[0].scope);
        EXPECT_TRUE(target && target->nvTypes.ByIndex(type.nodes[0].index)) << type.name;
      }
}

TEST(InstalledLibrary, EveryEnumerationSetIsATypedefOfTheSystemHeaderWithTheSameItems) {
  std::string header;
  ASSERT_TRUE(
      plat::ReadFileText(NEXORA_SOURCE_DIR "/installation/kestrixc/include/corvane.h", header));
  std::map<std::string, std::string> typedefs; // name -> its enumerator list, blanks removed
  // The first group is the text between the braces, the second the name after them. "typedef enum
  // { A = 0, B = 1 } t;" is stored as "A=0,B=1" under t; an enum with a tag before the brace is
  // not matched.
  std::regex enumTypedef(R"(typedef\s+enum\s*\{([^}]*)\}\s*(\w+)\s*;)");
  for (std::sregex_iterator it(header.begin(), header.end(), enumTypedef), end; it != end; ++it)
    typedefs[(*it)[2]] = std::regex_replace((*it)[1].str(), std::regex(R"(\s+)"), "");
  InstalledFiles installed;
  for (const typecat::TypeFile& file : installed.types) {
    for (const typecat::EnumSet& set : file.enumSets) {
      // Built in the form the header's lists have without blanks, and compared as text. The header
      // therefore has to give each value in decimal, in the same order, with no comment or comma
      // after the last item.
      std::string items;
      for (const typecat::EnumItem& item : set.items)
        items += (items.empty() ? "" : ",") + item.name + "=" + std::to_string(item.value);
      // Must stop here when the name is missing, as the [] below would add an empty entry and
      // report a misleading difference.
      ASSERT_TRUE(typedefs.count(set.name)) << set.name << " is not a typedef of corvane.h";
      EXPECT_EQ(typedefs[set.name], items) << set.name;
    }
  }
  // The compiler's types for float and s32 values.
  for (const char* name : {"float_type", "s32_type"})
    EXPECT_TRUE(std::regex_search(header, std::regex(std::string(R"(\}\s*)") + name + R"(\s*;)")))
        << name;
}

} // namespace
