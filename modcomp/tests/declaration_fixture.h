// Compiles of small models for the declaration tests: the storage each declaration is placed
// with, as the chip back end would receive it, and type libraries of the tests' own answering
// the declarations' lookups.
#pragma once
#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "modcomp/sema/attributes.h"
#include "modcomp/sema/declarations.h"
#include "modcomp/sema/network_variables.h"
#include "modcomp/sema/properties.h"
#include "modcomp/tests/sema_fixture.h"

namespace modcomp_test {

/// An initialiser as text: "none", "#value/class", a string literal, "&name+offset", or an image
/// "[12 34]" followed by its relocation items "item@offset".
inline std::string DescribeInitialiser(const TreeNode* node) {
  if (!node)
    return "none";
  if (node->kind != NK_INIT_DATA)
    return DescribeTree(node);
  auto* image = static_cast<const InitDataNode*>(node);
  std::string text = "[";
  static const char kHex[] = "0123456789abcdef";
  for (uint16_t i = 0; i < image->dataLength; ++i) {
    if (i)
      text += ' ';
    text += kHex[image->data[i] >> 4];
    text += kHex[image->data[i] & 15];
  }
  text += "]";
  uint16_t n = 0;
  for (const TreeNode* item = image->itemHead; item; item = item->next, ++n)
    text += " " + DescribeTree(item) + "@" + std::to_string(image->itemOffsets[n]);
  return text;
}

/// A type-library type of the tests' library.
struct TestLibraryType {
  const char* name;
  LibraryTypeInfo info;
  int basicType; // the type it converts to
};

/// The tests' type library: NV types TL_count (scope 0, index 8) and TL_old (obsolete); CP types
/// TL_cp_count (names TL_count), TL_cp_plain (names no NV type), TL_cp_inherit (inheriting),
/// TL_cp_old (obsolete) and TL_cp_25 (the standard type 25 of the guidelines rule).
inline const std::vector<TestLibraryType>& TestLibraryTypes() {
  static const std::vector<TestLibraryType> types = {
      {"TL_count", {false, false, false, false, 0, 8, 0, 0, nullptr}, PT_ULONG},
      {"TL_old", {false, true, false, false, 0, 9, 0, 0, nullptr}, PT_UCHAR},
      {"TL_cp_count", {true, false, false, true, 0, 60, 0, 8, nullptr}, PT_ULONG},
      {"TL_cp_plain", {true, false, false, false, 0, 61, 0, 0, nullptr}, PT_UCHAR},
      {"TL_cp_inherit", {true, false, true, false, 0, 62, 0, 0, nullptr}, PT_UCHAR},
      {"TL_cp_old", {true, true, false, false, 0, 63, 0, 0, nullptr}, PT_UCHAR},
      {"TL_cp_25", {true, false, false, false, 0, 25, 0, 0, nullptr}, PT_USHORT},
  };
  return types;
}

/// The tests' language files: scope 3 has two strings, "Sensor" and "Valve".
inline bool TestLanguageCount(uint8_t scope, uint32_t* count, uint32_t* result) {
  if (scope != 3)
    return false;
  *count = 2;
  *result = LANG_OK;
  return true;
}

inline uint32_t TestLanguageString(uint8_t scope, uint32_t index, char* buffer, uint16_t* length) {
  static const char* const kStrings[] = {"Sensor", "Valve"};
  if (scope != 3 || index < 1 || index > 2)
    return LANG_NO_STRING;
  const char* text = kStrings[index - 1];
  uint16_t needed = static_cast<uint16_t>(strlen(text) + 1);
  if (*length < needed)
    return LANG_BUFFER_SMALL;
  memcpy(buffer, text, needed);
  *length = needed;
  return LANG_OK;
}

class DeclarationTest : public SemaTest {
protected:
  /// A declaration as the storage allocator received it.
  struct Placed {
    std::string name;
    std::string initialiser;
    uint16_t memory;
  };

  void SetUp() override {
    SemaTest::SetUp();
    placed_.clear();
    gState.decls.hooks.allocateStorage = Place;
    gState.decls.library.typeInfo = LibraryType;
    gState.decls.library.languageStringCount = TestLanguageCount;
    gState.decls.library.languageString = TestLanguageString;
  }

  /// The tests' library types, declared as the type-library pass declares them.
  void DeclareNames() override {
    for (const TestLibraryType& t : TestLibraryTypes())
      Declare(t.name, SYM_TYPELIB_TYPE, BasicType(t.basicType));
  }

  /// The initialiser placed with the name, or "unplaced".
  static std::string PlacedInitialiser(const char* name) {
    for (const Placed& p : placed_)
      if (p.name == name)
        return p.initialiser;
    return "unplaced";
  }

  static SymbolEntry* Symbol(const char* name, uint16_t symbolClass) {
    return FindSymbolOfClass(FindName(name), symbolClass);
  }
  static SymbolEntry* Nv(const char* name) { return Symbol(name, SYM_NV); }
  /// The BindInfo a typedef of a bare bind_info names, or null.
  static BindInfoNode* BindOfTypedef(const char* name) {
    SymbolEntry* e = Symbol(name, SYM_TYPEDEF);
    return e && e->type && e->type->kind == NK_BIND_INFO ? static_cast<BindInfoNode*>(e->type)
                                                         : nullptr;
  }
  static BindInfoNode* BindOf(const char* name) {
    NvSpecNode* spec = NvSpecOf(Nv(name));
    return spec ? static_cast<BindInfoNode*>(spec->bindInfo) : nullptr;
  }

  static inline std::vector<Placed> placed_;

private:
  static void Place(const SourcePosition*, SymbolEntry* symbol, TreeNode** initialiser,
                    uint16_t memory) {
    placed_.push_back({NameOf(symbol->nameId),
                       DescribeInitialiser(initialiser ? *initialiser : nullptr), memory});
  }
  static bool LibraryType(const SymbolEntry* symbol, LibraryTypeInfo* info) {
    for (const TestLibraryType& t : TestLibraryTypes())
      if (NameOf(symbol->nameId) == t.name) {
        *info = t.info;
        return true;
      }
    return false;
  }
};

/// A model text with the diagnostics it must give.
struct DeclarationCase {
  const char* name;
  std::string text;
  const char* diagnostics; // "level:number@line:column ..."
};
inline void PrintTo(const DeclarationCase& c, std::ostream* out) {
  *out << c.name;
}

inline std::string CaseName(const ::testing::TestParamInfo<DeclarationCase>& info) {
  return info.param.name;
}

} // namespace modcomp_test
