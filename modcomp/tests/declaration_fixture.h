// Compiles of small models for the declaration tests: the storage each declaration is placed
// with, as the chip back end would receive it, on an installation whose type library is the
// tests' own (tests/data/typelib).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "modcomp/sema/attributes.h"
#include "modcomp/sema/declarations.h"
#include "modcomp/sema/network_variables.h"
#include "modcomp/sema/properties.h"
#include "modcomp/sema/property_lists.h"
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

/// The program ID of the declaration tests' device, for which the catalogue of the tests' type
/// library (tests/data/typelib) also opens the language strings of scope 3.
constexpr char kDeclarationDevice[] = "9F:FF:FF:33:00:00:00:00";

/// An installation of the build's system headers and messages with the tests' type library,
/// made once for the test program.
inline const char* DeclarationRoot() {
  namespace fs = std::filesystem;
  static plat_test::ScratchFolder folder;
  static const std::string root = [] {
    std::string path = folder.Path("root");
    fs::create_directories(path);
    fs::create_directory_symlink(std::string(BuildRoot()) + "/KestrixC", path + "/KestrixC");
    fs::create_directory_symlink(std::string(NEXORA_TEST_DATA) + "/typelib", path + "/Types");
    return path;
  }();
  return root.c_str();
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
    ResetCompilerState();
    CapturedPieces().clear();
    ASSERT_EQ(MdcInit(DeclarationRoot(), Capture), 1) << CapturedText();
    CapturedPieces().clear();
    placed_.clear();
    gState.decls.hooks.allocateStorage = Place;
  }

  /// The device the tests' type library serves; its program ID is no standard one unless a
  /// test says so.
  void DeclareNames() override {
    ASSERT_TRUE(ParseProgramIdText(kDeclarationDevice, gState.codegen.programId));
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
