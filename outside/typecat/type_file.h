// A type file: its network-variable and configuration-property types, each a tree of nodes in
// pre-order, and its enumeration sets; with the reader that checks every rule of the format.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "outside/typecat/text_scanner.h"

namespace typecat {

/// One node of a type tree. Which fields count depends on the kind (typecat.h numbers them).
struct TypeNode {
  uint16_t kind = 0;
  std::string name;
  int32_t minimum = 0, maximum = 0; ///< float limits as bit patterns
  bool hasInvalid = false;
  int32_t invalid = 0;
  int16_t scaleA = 1, scaleB = 0, scaleC = 0;
  uint8_t scope = 0;  ///< enumeration set or referenced NV type: its scope
  uint16_t index = 0; ///< ... and its index
  uint16_t count = 0; ///< array elements, or structure and union members
  uint8_t width = 0, bitOffset = 0;
  bool isSigned = false;
};

struct TypeDef {
  uint16_t index = 0;
  std::string name;
  bool obsolete = false;
  bool inherits = false; ///< CP types only: the value type is the owner's
  bool hasDefault = false;
  std::vector<uint8_t> defaultValue;
  std::vector<TypeNode> nodes; ///< pre-order; the root is named after the type
};

struct EnumItem {
  std::string name;
  int value = 0;
};

struct EnumSet {
  uint16_t index = 0;
  std::string name; ///< the name of the system header's typedef for it
  std::vector<EnumItem> items;
};

/// The definitions of one kind, found by name or by index.
class TypeTable {
public:
  const TypeDef* ByName(std::string_view name) const;
  const TypeDef* ByIndex(unsigned index) const;
  const std::vector<TypeDef>& All() const { return types_; }
  enum class Added { kAdded, kNameTaken, kIndexTaken };
  /// Takes the type unless its name, or else its index, is already taken (then it is left as
  /// it was).
  Added Add(TypeDef&& type);
  TypeDef& At(std::size_t position) { return types_[position]; }

private:
  std::vector<TypeDef> types_;
  std::map<std::string, std::size_t, std::less<>> byName_;
  std::map<unsigned, std::size_t> byIndex_;
};

struct TypeFile {
  uint8_t scope = 0; ///< the scope the file is written for, which its own references use
  TypeTable nvTypes, cpTypes;
  std::vector<EnumSet> enumSets;

  const EnumSet* EnumByIndex(unsigned index) const;
  const EnumSet* EnumByName(std::string_view name) const;
};

/// The deepest nesting of arrays, structures and unions a tree may have.
constexpr int kMaxTreeDepth = 16;

bool ReadTypeFile(std::string_view text, TypeFile& file, ReadError& error);

/// The size in bytes the compiler gives the tree from node `at` on (bit fields that share a byte
/// count once), or -1 when it names an NV type of another scope. `next` gets the node after it.
int TreeSize(const TypeFile& file, const std::vector<TypeNode>& nodes, std::size_t at,
             std::size_t& next);

} // namespace typecat
