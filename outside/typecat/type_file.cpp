// The reader of type files and the size rule of their trees.
#include "outside/typecat/type_file.h"

#include <cfloat>
#include <cstring>
#include <set>

#include "outside/typecat/typecat.h"
#include "platform/strings.h"

namespace typecat {
namespace {

// The scalar words with their node kinds and the ranges their values can take on the chip
// (char and short are one byte, long two).
struct ScalarWord {
  std::string_view word;
  uint16_t kind;
  int64_t minimum, maximum;
};
constexpr ScalarWord kScalars[] = {
    {"schar", TCAT_NODE_SIGNED_CHAR, -128, 127},     {"uchar", TCAT_NODE_UNSIGNED_CHAR, 0, 255},
    {"sshort", TCAT_NODE_SIGNED_SHORT, -128, 127},   {"ushort", TCAT_NODE_UNSIGNED_SHORT, 0, 255},
    {"slong", TCAT_NODE_SIGNED_LONG, -32768, 32767}, {"ulong", TCAT_NODE_UNSIGNED_LONG, 0, 65535},
    {"s32", TCAT_NODE_S32, INT32_MIN, INT32_MAX},
};

// Where a tree is read: the whole type, a member of a structure or union, or an array element.
enum class Place { kType, kCpType, kMember, kElement };

bool HasPrefix(std::string_view name, const char* a, const char* b) {
  return name.starts_with(a) || name.starts_with(b);
}

// A node keeps float limits in its int32_t fields as bit patterns. These cannot be compared as
// integers: -2.0 (0xC0000000) would rank above -1.0 (0xBF800000).
int32_t FloatBits(float value) {
  int32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

class TypeReader {
public:
  TypeReader(std::string_view text, TypeFile& file) : in_(text), file_(file) {}

  // The scope comes first because ReadReference gives it to each node that refers to something by
  // name. Names are resolved once everything is read, so a type may refer to a set or type defined
  // further down. CheckDefaults needs Resolve's work: TreeSize finds referenced types by index.
  void Read() {
    in_.ExpectHeader("types");
    in_.ExpectWord("scope");
    file_.scope = uint8_t(in_.ReadInteger("the file's scope", 0, 6));
    in_.ExpectMark(';');
    while (!in_.AtEnd()) {
      if (in_.AcceptWord("enumset"))
        ReadEnumSet();
      else if (in_.AcceptWord("nvt"))
        ReadType(false);
      else if (in_.AcceptWord("cpt"))
        ReadType(true);
      else
        in_.Fail("'enumset', 'nvt' or 'cpt' expected");
    }
    Resolve();
    CheckDefaults();
  }

private:
  // A name that names an enumeration set or an NV type of this file, resolved once all is read.
  struct Pending {
    bool cp;
    // Positions in the table and in its node list; pointers would not do, as the type is still a
    // local of ReadType and is moved into the table afterwards.
    std::size_t type, node;
    // Empty when the reference was written as scope:index.
    std::string name;
    int line;
    bool rangeGiven; // enumerations: min and max were written
  };

  void ReadEnumSet() {
    EnumSet set;
    set.index = uint16_t(in_.ReadInteger("an enumeration-set index", 1, 65535));
    set.name = in_.ReadName("an enumeration-set name");
    if (file_.EnumByIndex(set.index))
      in_.Fail(plat::Format("enumeration-set index %u used twice", set.index));
    if (file_.EnumByName(set.name))
      in_.Fail("enumeration set " + set.name + " defined twice");
    in_.ExpectMark('{');
    std::set<std::string_view> names;
    do {
      // Lets the list end with a comma. An empty list also gets out here and is refused below.
      if (in_.IsMark('}'))
        break;
      EnumItem item;
      std::string_view name = in_.TakeName("an enumerator name");
      item.name = name;
      if (!names.insert(name).second)
        in_.Fail("enumerator " + item.name + " given twice");
      in_.ExpectMark('=');
      item.value = int(in_.ReadInteger("an enumerator value", -128, 127));
      set.items.push_back(std::move(item));
    } while (in_.AcceptMark(','));
    in_.ExpectMark('}');
    in_.ExpectMark(';');
    if (set.items.empty())
      in_.Fail("enumeration set " + set.name + " has no enumerators");
    file_.enumSets.push_back(std::move(set));
  }

  void ReadType(bool cp) {
    TypeDef type;
    // Kept because a clash is found only after the whole statement, when the scanner is further
    // on.
    int line = in_.Line();
    type.index = uint16_t(in_.ReadInteger(cp ? "a CP type index" : "an NV type index", 1, 65535));
    type.name = in_.ReadName("a type name");
    if (cp ? !HasPrefix(type.name, "SCPT", "UCPT") : !HasPrefix(type.name, "SNVT", "UNVT"))
      in_.Fail(type.name + (cp ? ": a CP type's name begins with SCPT or UCPT"
                               : ": an NV type's name begins with SNVT or UNVT"));
    cp_ = cp;
    // The position the type will get: nothing else is added to the table before Add below, and a
    // refused Add ends the reading.
    pendingType_ = (cp ? file_.cpTypes : file_.nvTypes).All().size();
    ReadTree(type, type.name, 0, cp ? Place::kCpType : Place::kType);
    ReadOptions(type, cp);
    in_.ExpectMark(';');
    TypeTable& table = cp ? file_.cpTypes : file_.nvTypes;
    // Add moves the type out only when it succeeds, so its name and index can still be used in the
    // messages.
    switch (table.Add(std::move(type))) {
    case TypeTable::Added::kNameTaken:
      throw FormatError(line, type.name + " defined twice");
    case TypeTable::Added::kIndexTaken:
      throw FormatError(line,
                        plat::Format("%s type index %u used twice", cp ? "CP" : "NV", type.index));
    case TypeTable::Added::kAdded:
      break;
    }
    // Keeps cpLines_ in step with cpTypes, one line per type, as CheckDefaults uses the same
    // position for both.
    if (cp)
      cpLines_.push_back(line);
  }

  // Options come in any order. For an NV type 'inherits' and 'default' are not taken, and ReadType
  // then fails on the missing ';'.
  void ReadOptions(TypeDef& type, bool cp) {
    for (;;) {
      if (in_.AcceptWord("obsolete")) {
        type.obsolete = true;
      } else if (cp && in_.AcceptWord("inherits")) {
        type.inherits = true;
      } else if (cp && in_.AcceptKey("default")) {
        if (type.hasDefault)
          in_.Fail("default given twice");
        type.hasDefault = true;
        type.defaultValue = in_.ReadBytes("a default value");
      } else {
        break;
      }
    }
    if (type.inherits && type.hasDefault)
      in_.Fail(type.name + ": a type-inheriting CP type takes its value type from its owner and "
                           "so has no default");
  }

  // Appends the tree in preorder: a node, then its subtrees. "struct { a slong; b array 3 uchar;
  // }" gives four nodes: struct with count 2, slong, array with count 3, uchar. TreeSize walks
  // them in the same order and relies on these counts.
  void ReadTree(TypeDef& type, std::string_view name, int depth, Place place) {
    // Also bounds the recursion on nested arrays, structures and unions. The type itself is at
    // depth 0, and depth kMaxTreeDepth is still allowed.
    if (depth > kMaxTreeDepth)
      in_.Fail(plat::Format("types nested more than %d deep", kMaxTreeDepth));
    std::string_view word = in_.TakeWord("a type");
    TypeNode node;
    node.name = name;
    for (const ScalarWord& scalar : kScalars) {
      if (word != scalar.word)
        continue;
      node.kind = scalar.kind;
      node.minimum = int32_t(scalar.minimum);
      node.maximum = int32_t(scalar.maximum);
      ReadLimits(node, scalar.minimum, scalar.maximum, true);
      type.nodes.push_back(std::move(node));
      return;
    }
    if (word == "float") {
      node.kind = TCAT_NODE_FLOAT;
      node.minimum = FloatBits(-FLT_MAX);
      node.maximum = FloatBits(FLT_MAX);
      ReadFloatLimits(node);
      type.nodes.push_back(std::move(node));
    } else if (word == "enum") {
      node.kind = TCAT_NODE_ENUM;
      int line = in_.Line();
      std::string target = ReadReference(node, "an enumeration set");
      node.minimum = -128;
      node.maximum = 127;
      // Looked up before ReadLimits takes the words. With either one written, Resolve leaves both
      // limits alone: "min=0" by itself gives 0..127, whatever values the set has.
      bool given = in_.IsWord("min") || in_.IsWord("max");
      ReadLimits(node, -128, 127, false);
      // The node goes in first, since Defer records the last node of the type.
      type.nodes.push_back(std::move(node));
      Defer(type, target, line, given);
    } else if (word == "array") {
      node.kind = TCAT_NODE_ARRAY;
      node.count = uint16_t(in_.ReadInteger("an element count", 1, 65535));
      type.nodes.push_back(std::move(node));
      ReadTree(type, "", depth + 1, Place::kElement);
    } else if (word == "struct" || word == "union") {
      node.kind = word == "struct" ? TCAT_NODE_STRUCT : TCAT_NODE_UNION;
      // An index and not a reference, because adding the members can move the nodes.
      std::size_t at = type.nodes.size();
      type.nodes.push_back(std::move(node));
      ReadMembers(type, at, depth);
    } else if (word == "bits") {
      if (place != Place::kMember)
        in_.Fail("a bit field is a member of a structure or union");
      ReadBitField(node);
      type.nodes.push_back(std::move(node));
    } else if (word == "ref") {
      // This keeps references out of NV types, so a CP type's reference leads to a tree without
      // further references and TreeSize cannot run in circles.
      if (place != Place::kCpType)
        in_.Fail("'ref' names an NV type as the whole of a CP type");
      node.kind = TCAT_NODE_REFERENCE;
      int line = in_.Line();
      std::string target = ReadReference(node, "an NV type");
      type.nodes.push_back(std::move(node));
      Defer(type, target, line, false);
    } else {
      in_.Fail("unknown type '" + std::string(word) + "'");
    }
  }

  // The count is filled in last, as the number of members is known only at the closing brace. It
  // covers direct members; nested ones are counted by their own parent.
  void ReadMembers(TypeDef& type, std::size_t at, int depth) {
    in_.ExpectMark('{');
    std::set<std::string_view> names;
    unsigned count = 0;
    while (!in_.AcceptMark('}')) {
      std::string_view name = in_.TakeName("a member name");
      if (!names.insert(name).second)
        in_.Fail("member " + std::string(name) + " given twice");
      if (++count > 65535)
        in_.Fail("more than 65535 members");
      ReadTree(type, name, depth + 1, Place::kMember);
      in_.ExpectMark(';');
    }
    if (count == 0)
      in_.Fail("a structure or union without members");
    type.nodes[at].count = uint16_t(count);
  }

  // The range follows from the width: 3 bits give -4..3 signed and 0..7 unsigned, 8 unsigned bits
  // 0..255. The written limits may narrow it but not widen it, and "invalid" is not accepted.
  void ReadBitField(TypeNode& node) {
    node.kind = TCAT_NODE_BITFIELD;
    node.width = uint8_t(in_.ReadInteger("a bit-field width", 1, 8));
    node.bitOffset = uint8_t(in_.ReadInteger("a bit offset", 0, 7));
    if (node.bitOffset + node.width > 8)
      in_.Fail("a bit field does not fit in its byte (offset + width above 8)");
    if (in_.AcceptWord("signed"))
      node.isSigned = true;
    else
      in_.ExpectWord("unsigned");
    int64_t minimum = node.isSigned ? -(int64_t(1) << (node.width - 1)) : 0;
    int64_t maximum =
        node.isSigned ? (int64_t(1) << (node.width - 1)) - 1 : (int64_t(1) << node.width) - 1;
    node.minimum = int32_t(minimum);
    node.maximum = int32_t(maximum);
    ReadLimits(node, minimum, maximum, true, false);
  }

  // "min=", "max=", "invalid=" and "scale=a,b,c" in any order, each at most once.
  void ReadLimits(TypeNode& node, int64_t lowest, int64_t highest, bool scaled,
                  bool invalidAllowed = true) {
    // The caller has already stored the defaults, so a key left out keeps them. With scaled false,
    // as for enumerations, only min and max are taken; other words end the loop and are left to
    // the caller.
    bool seenMin = false, seenMax = false, seenInvalid = false, seenScale = false;
    for (;;) {
      if (in_.AcceptKey("min")) {
        Once(seenMin, "min");
        node.minimum = int32_t(in_.ReadInteger("min", lowest, highest));
      } else if (in_.AcceptKey("max")) {
        Once(seenMax, "max");
        node.maximum = int32_t(in_.ReadInteger("max", lowest, highest));
      } else if (scaled && invalidAllowed && in_.AcceptKey("invalid")) {
        Once(seenInvalid, "invalid");
        node.hasInvalid = true;
        // Checked against the range of the type, not against min and max, so a value outside the
        // limits can be the invalid one.
        node.invalid = int32_t(in_.ReadInteger("invalid", lowest, highest));
      } else if (scaled && in_.AcceptKey("scale")) {
        Once(seenScale, "scale");
        node.scaleA = int16_t(in_.ReadInteger("scale a", INT16_MIN, INT16_MAX));
        in_.ExpectMark(',');
        node.scaleB = int16_t(in_.ReadInteger("scale b", INT16_MIN, INT16_MAX));
        in_.ExpectMark(',');
        node.scaleC = int16_t(in_.ReadInteger("scale c", INT16_MIN, INT16_MAX));
      } else {
        break;
      }
    }
    // Compared after the loop, since max may be written before min.
    if (node.minimum > node.maximum)
      in_.Fail("min above max");
  }

  void ReadFloatLimits(TypeNode& node) {
    bool seenMin = false, seenMax = false;
    float minimum = -FLT_MAX, maximum = FLT_MAX;
    for (;;) {
      if (in_.AcceptKey("min")) {
        Once(seenMin, "min");
        node.minimum = in_.ReadFloatBits("min");
        std::memcpy(&minimum, &node.minimum, sizeof minimum);
      } else if (in_.AcceptKey("max")) {
        Once(seenMax, "max");
        node.maximum = in_.ReadFloatBits("max");
        std::memcpy(&maximum, &node.maximum, sizeof maximum);
      } else {
        break;
      }
    }
    if (minimum > maximum)
      in_.Fail("min above max");
  }

  void Once(bool& seen, const char* key) {
    if (seen)
      in_.Fail(plat::Format("%s given twice", key));
    seen = true;
  }

  // "scope:index" fills the node; a name is returned for resolving within this file.
  std::string ReadReference(TypeNode& node, const char* what) {
    // The scanner does not split at ':', so "2:5" arrives as one word: scope 2, index 5.
    std::string word = in_.ReadWord(what);
    if (IsIdentifier(word)) {
      // The index stays open until Resolve finds the name.
      node.scope = file_.scope;
      return word;
    }
    auto colon = word.find(':');
    int64_t scope = -1, index = -1;
    if (colon == std::string::npos || !ParseInteger(word.substr(0, colon), scope) ||
        !ParseInteger(word.substr(colon + 1), index) || scope < 0 || scope > 6 || index < 1 ||
        index > 65535)
      throw FormatError(in_.Line(), plat::Format("%s expected: a name of this file, or scope:index "
                                                 "with a scope 0-6 and an index 1-65535",
                                                 what));
    node.scope = uint8_t(scope);
    node.index = uint16_t(index);
    // An empty name tells Resolve that scope and index are already in the node.
    return "";
  }

  void Defer(const TypeDef& type, std::string name, int line, bool rangeGiven) {
    pending_.push_back(
        {cp_, pendingType_, type.nodes.size() - 1, std::move(name), line, rangeGiven});
  }

  // A name, or an index with this file's scope, must be found here. An index with another scope is
  // left as written, since this file cannot check it; such an enumeration keeps its -128..127
  // unless limits were given.
  void Resolve() {
    for (const Pending& p : pending_) {
      TypeDef& type = (p.cp ? file_.cpTypes : file_.nvTypes).At(p.type);
      TypeNode& node = type.nodes[p.node];
      if (node.kind == TCAT_NODE_ENUM) {
        const EnumSet* set =
            p.name.empty() ? (node.scope == file_.scope ? file_.EnumByIndex(node.index) : nullptr)
                           : file_.EnumByName(p.name);
        if (!set && (!p.name.empty() || node.scope == file_.scope))
          throw FormatError(p.line, "no enumeration set " +
                                        (p.name.empty() ? plat::Format("%u", node.index) : p.name) +
                                        " in this file");
        if (!set)
          continue;
        node.index = set->index;
        if (!p.rangeGiven) {
          // items[0] exists, as ReadEnumSet refuses an empty set. Values 3, -1 and 7 give the
          // limits -1 and 7.
          node.minimum = node.maximum = set->items[0].value;
          for (const EnumItem& item : set->items) {
            node.minimum = std::min(node.minimum, int32_t(item.value));
            node.maximum = std::max(node.maximum, int32_t(item.value));
          }
        }
        continue;
      }
      const TypeDef* target =
          p.name.empty() ? (node.scope == file_.scope ? file_.nvTypes.ByIndex(node.index) : nullptr)
                         : file_.nvTypes.ByName(p.name);
      if (!target && (!p.name.empty() || node.scope == file_.scope))
        throw FormatError(p.line, "no NV type " +
                                      (p.name.empty() ? plat::Format("%u", node.index) : p.name) +
                                      " in this file");
      if (target)
        node.index = target->index;
    }
  }

  // A default value has the size of its type where the file knows that size.
  void CheckDefaults() {
    for (std::size_t i = 0; i < file_.cpTypes.All().size(); ++i) {
      const TypeDef& type = file_.cpTypes.All()[i];
      if (!type.hasDefault)
        continue;
      std::size_t next = 0;
      int size = TreeSize(file_, type.nodes, 0, next);
      // A negative size means that the type leads to another scope and cannot be measured here;
      // its default is then accepted at the length it has. A ulong needs exactly 2 bytes.
      if (size >= 0 && std::size_t(size) != type.defaultValue.size())
        throw FormatError(cpLines_[i],
                          plat::Format("%s: a default of %zu bytes for a type of %d bytes",
                                       type.name.c_str(), type.defaultValue.size(), size));
    }
  }

  Scanner in_;
  TypeFile& file_;
  std::vector<Pending> pending_;
  std::vector<int> cpLines_; // the line of each CP type, for the default check
  bool cp_ = false;
  std::size_t pendingType_ = 0;
};

} // namespace

// byName_ and byIndex_ hold positions in types_, which follow the order in which types were added.
const TypeDef* TypeTable::ByName(std::string_view name) const {
  auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : &types_[found->second];
}

const TypeDef* TypeTable::ByIndex(unsigned index) const {
  auto found = byIndex_.find(index);
  return found == byIndex_.end() ? nullptr : &types_[found->second];
}

// On either refusal the table is as before and type has not been moved from.
TypeTable::Added TypeTable::Add(TypeDef&& type) {
  // Each index is searched once: the name's entry goes again when the index is taken.
  auto [named, nameFree] = byName_.try_emplace(type.name, types_.size());
  if (!nameFree)
    return Added::kNameTaken;
  if (!byIndex_.try_emplace(type.index, types_.size()).second) {
    byName_.erase(named);
    return Added::kIndexTaken;
  }
  // Must come after the entries, which took size() as the position this push_back fills.
  types_.push_back(std::move(type));
  return Added::kAdded;
}

const EnumSet* TypeFile::EnumByIndex(unsigned index) const {
  for (const EnumSet& set : enumSets)
    if (set.index == index)
      return &set;
  return nullptr;
}

const EnumSet* TypeFile::EnumByName(std::string_view name) const {
  for (const EnumSet& set : enumSets)
    if (set.name == name)
      return &set;
  return nullptr;
}

// The reader is built inside the body, because the Scanner's constructor can already throw. After
// false, file may hold the sets and types read before the error.
bool ReadTypeFile(std::string_view text, TypeFile& file, ReadError& error) {
  return ReadChecked(error, [&] { TypeReader(text, file).Read(); });
}

// Gives the bytes of the subtree at `at`, or -1 when it depends on a type this file does not have,
// and sets next to the node after the subtree. That is how the member loop finds the following
// member in the flat list.
int TreeSize(const TypeFile& file, const std::vector<TypeNode>& nodes, std::size_t at,
             std::size_t& next) {
  const TypeNode& node = nodes[at];
  next = at + 1;
  switch (node.kind) {
  case TCAT_NODE_SIGNED_LONG:
  case TCAT_NODE_UNSIGNED_LONG:
    return 2;
  case TCAT_NODE_FLOAT:
  case TCAT_NODE_S32:
    return 4;
  case TCAT_NODE_ARRAY: {
    int element = TreeSize(file, nodes, at + 1, next);
    return element < 0 ? -1 : element * node.count;
  }
  case TCAT_NODE_STRUCT:
  case TCAT_NODE_UNION: {
    int size = 0;
    // An unknown member does not end the walk: next still has to pass the rest of the members.
    bool known = true;
    // Bit fields share a byte while each starts at or above the end of the one before. Fields of 3
    // bits at 0 and 5 bits at 3 take one byte; another at 0 starts a second. A member of another
    // kind in between also ends the sharing.
    const TypeNode* previous = nullptr;
    for (unsigned i = 0; i < node.count; ++i) {
      const TypeNode& member = nodes[next];
      int memberSize = TreeSize(file, nodes, next, next);
      known = known && memberSize >= 0;
      if (node.kind == TCAT_NODE_UNION) {
        size = std::max(size, memberSize);
      } else if (member.kind == TCAT_NODE_BITFIELD && previous &&
                 previous->kind == TCAT_NODE_BITFIELD &&
                 member.bitOffset >= previous->bitOffset + previous->width) {
        // shares the byte of the bit field just before it
      } else {
        size += memberSize;
      }
      previous = &member;
    }
    return known ? size : -1;
  }
  case TCAT_NODE_REFERENCE: {
    const TypeDef* target = node.scope == file.scope ? file.nvTypes.ByIndex(node.index) : nullptr;
    if (!target)
      return -1;
    // The target has its own node list, so its walk gets its own end and next stays just after the
    // reference.
    std::size_t end = 0;
    return TreeSize(file, target->nodes, 0, end);
  }
  default:
    return 1; // chars, shorts, enumerations, bit fields
  }
}

} // namespace typecat
