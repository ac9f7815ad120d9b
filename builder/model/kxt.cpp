// The interface table model: look-ups, statistics, initializer texts, arrays of network
// variables and the alias information of a micro server.
#include "builder/model/kxt.h"

#include <algorithm>

#include "builder/common/helpers.h"
#include "builder/model/xif_file.h"
#include "builder/project/text_rules.h"
#include "platform/strings.h"

namespace {

/// Type names of the standard and user resource types; any other is the developer's own.
constexpr const char* kResourceTypePrefixes[] = {"SNVT", "UNVT", "SCPT", "UCPT"};

/// How deep the initializer follows nested and named types; a deeper type, or one that names
/// itself, is refused.
constexpr int kMaxTypeDepth = 32;
constexpr unsigned kTypeNestingString = 172;

/// Initial-value entries per instance of a scalar kind, 0 for the other kinds.
int ScalarEntries(int kind) {
  // Besides giving the number of entries, the result steers AppendElement: 1 writes plain entries,
  // more than 1 a braced group, and 0 sends the kind on to the tests for bit fields, unions,
  // structures and references.
  switch (kind) {
  case CKxt::kxChar:
  case CKxt::kxInt:
    return 1;
  case CKxt::kxLong:
    return 2;
  case CKxt::kxScalar4:
  case CKxt::kxScalar4b:
    return 4;
  case CKxt::kxScalar8:
    return 8;
  default:
    return 0;
  }
}

/// The entry of a signed one-byte value as the number it holds: a byte written "%uu" from 128
/// up stands for a negative number; every other entry stays as it is.
std::string SignedByteEntry(const std::string& entry) {
  unsigned byte = 0;
  // "200u" becomes 200 - 256 = -56, while "127u" and "12" are returned unchanged.
  if (entry.size() < 2 || entry.back() != 'u' ||
      !ParseUInt32(entry.substr(0, entry.size() - 1).c_str(), 10, byte) || byte < 128 || byte > 255)
    return entry;
  return std::to_string(static_cast<int>(byte) - 256);
}

int Digits(unsigned count) {
  return count < 10 ? 1 : count < 100 ? 2 : count < 1000 ? 3 : 4;
}

/// Whether two network variables agree in everything that array elements share.
bool SameShape(const CKxt::CNv& a, const CKxt::CNv& b) {
  // The attributes are compared checked, so one that was never set raises the builder's exception.
  // Name and index are left out because they differ between the elements of an array.
  return a.typeName == b.typeName && a.authenticated == b.authenticated && a.output == b.output &&
         a.persistent == b.persistent && a.polled == b.polled && a.priority == b.priority &&
         a.readOnly == b.readOnly && a.sync == b.sync && a.arraySize == b.arraySize &&
         a.service == b.service;
}

} // namespace

CKxt::CItem::~CItem() = default;
CKxt::CMt::~CMt() = default;

std::string CKxt::CItem::GetBaseName() const {
  // Only the last tilde counts: "a~b~1" gives "a~b", and a name without a tilde is returned whole.
  std::string full = name.Get();
  size_t tilde = full.rfind('~');
  return tilde == std::string::npos ? full : full.substr(0, tilde);
}

CKxt::CKxt(CBuilderConsole* console) : console(console) {}

CKxt::~CKxt() = default;

// Gives the position of the entry whose index is the wanted one, or -1. Where several entries
// share an index, last chooses the last of them, otherwise the first is kept. Only entries
// appended since the previous call are added to the map, so repeated look-ups don't walk the list
// again.
template <class Entry>
int CKxt::LookUpPosition(const CountedList<Entry>& list, PositionIndex& index, int wanted,
                         bool last) {
  // The index follows the list as entries are appended (an entry's index is not changed once
  // read); a list made shorter is indexed anew.
  if (index.indexed > list.GetCount())
    index = PositionIndex();
  for (; !index.searched && index.indexed < list.GetCount(); ++index.indexed) {
    const CAttribute<int>& key = list.GetAt(index.indexed).index;
    // An entry without an index can't be put in the map, so from here on the list is searched
    // directly, until it gets shorter and the index is rebuilt.
    if (!key.IsSet(false))
      index.searched = true;
    else if (last)
      index.positions[key.Get()] = index.indexed;
    else
      index.positions.emplace(key.Get(), index.indexed);
  }
  if (index.searched) {
    int found = -1;
    // Get is checked here, so an unset index that the search reaches raises the exception; a
    // search for the first match stops before any that follow it.
    for (int i = 0; i < list.GetCount() && (found < 0 || last); ++i)
      if (list.GetAt(i).index.Get() == wanted)
        found = i;
    return found;
  }
  auto found = index.positions.find(wanted);
  return found == index.positions.end() ? -1 : found->second;
}

CKxt::CNv* CKxt::FindNv(int index) {
  // The variable is usually tried at the position equal to its index, and the map is needed only
  // when that position holds another index.
  if (index >= 0 && index < nvs.GetCount() && nvs.GetAt(index).index.Get() == index)
    return &nvs.GetAt(index);
  const int position = LookUpPosition(nvs, nvIndex, index, false);
  return position < 0 ? nullptr : &nvs.GetAt(position);
}

CKxt::CCp* CKxt::FindCp(int index) {
  // Properties are tried as if numbered from 1, so index 3 is looked for at position 2, and index
  // 0 at position 0. The stored index must still agree, otherwise the map decides.
  int position = index > 0 ? index - 1 : 0;
  if (index >= 0 && position < cps.GetCount() && cps.GetAt(position).index.Get() == index)
    return &cps.GetAt(position);
  position = LookUpPosition(cps, cpIndex, index, false);
  return position < 0 ? nullptr : &cps.GetAt(position);
}

bool CKxt::FindType(const std::string& name, TypeRecord& out) const {
  const TypeRecord* type = LookUpType(name);
  if (type)
    out = *type;
  return type != nullptr;
}

const CKxt::TypeRecord* CKxt::LookUpType(const std::string& name) const {
  // The index follows the list as records are appended (a record's name is not changed once
  // read); a list made shorter is indexed anew.
  if (indexedTypes > types.GetCount()) {
    typePositions.clear();
    indexedTypes = 0;
  }
  // emplace keeps the first record of a name, so a later one with the same name is never found. An
  // unset name is filed as the empty text.
  for (; indexedTypes < types.GetCount(); ++indexedTypes)
    typePositions.emplace(types.GetAt(indexedTypes).name.Get(true), indexedTypes);
  auto found = typePositions.find(name);
  return found == typePositions.end() ? nullptr : &types.GetAt(found->second);
}

const CKxt::ValueRecord* CKxt::LookUpValue(int index, bool nvValue) const {
  const CountedList<ValueRecord>& records = nvValue ? nvValues : cpValues;
  // When several records carry the same index, the last one wins.
  const int position = LookUpPosition(records, nvValue ? nvValueIndex : cpValueIndex, index, true);
  return position < 0 ? nullptr : &records.GetAt(position);
}

void CKxt::ComputeStatistics() {
  // The counts gather in a local that is stored only at the end, so an unset attribute that raises
  // the exception leaves the previous statistics whole.
  KxtStatistics s;
  s.typeCount = types.GetCount();
  s.nvCount = nvs.GetCount();
  s.mtCount = mts.GetCount();
  s.cpCount = cps.GetCount();
  s.fbCount = fbs.GetCount();
  for (const CNv& nv : nvs) {
    s.changeableNvs += nv.changeable.Get();
    s.configNvs += nv.configNv.Get();
    s.authenticatedNvs += nv.authenticated.Get();
    bool polled = nv.polled.Get();
    if (nv.output.Get()) {
      s.outputNvs += 1;
      s.polledOutputNvs += polled;
    } else {
      s.inputNvs += 1;
      s.polledInputNvs += polled;
    }
    s.persistentNvs += nv.persistent.Get();
    // One type without a resource prefix settles the flag, and later names are not tested.
    if (s.hasUserTypes == 0) {
      std::string type = nv.typeName.Get();
      bool resource = false;
      for (const char* prefix : kResourceTypePrefixes)
        resource = resource || type.rfind(prefix, 0) == 0;
      s.hasUserTypes = resource ? 0 : 1;
    }
  }
  for (const CMt& mt : mts) {
    if (mt.nonBindable.Get())
      s.nonBindableMts += 1;
    else
      s.bindableMts += 1;
  }
  for (const CCp& cp : cps)
    s.readOnlyCps += cp.readOnly.Get();
  statistics = s;
}

void CKxt::BuildInitializers() {
  for (const ValueRecord& record : nvValues) {
    // A value for an item that the file does not list has nowhere to go.
    CNv* nv = FindNv(record.index.Get());
    const TypeRecord* type = nv ? LookUpType(nv->typeName.Get()) : nullptr;
    if (!type)
      continue;
    int position = 0;
    // A variable is written with count 0, so without outer braces, whereas a property below passes
    // its own array size. Each record starts at entry 0, and a later record for the same item
    // replaces the text.
    GetInitializerText(type->elements.GetAt(0), 0, record.entries, position, nv->initializer);
  }
  for (const ValueRecord& record : cpValues) {
    CCp* cp = FindCp(record.index.Get());
    const TypeRecord* type = cp ? LookUpType(cp->typeName.Get()) : nullptr;
    if (!type)
      continue;
    int position = 0;
    GetInitializerText(type->elements.GetAt(0), cp->arraySize.Get(), record.entries, position,
                       cp->initializer);
  }
}

void CKxt::GetInitializerText(const TypeElement& element, int count, const StringList& entries,
                              int& position, std::string& out, bool signedValues) const {
  out.clear();
  AppendElement(element, count, entries, position, out, 0, signedValues);
}

// Writes one element as a C initializer, calling itself for members and named types. position is
// shared by all levels and moves on with each entry taken, so the entries must lie in the order in
// which the type is walked. For a kxChar with arraySize 3 and a count of 2, six entries give
// "{{e0, e1, e2}, {e3, e4, e5}}".
void CKxt::AppendElement(const TypeElement& element, int count, const StringList& entries,
                         int& position, std::string& out, int depth, bool signedValues) const {
  if (depth > kMaxTypeDepth)
    throw CKawException(kawTypeNesting, kTypeNestingString, element.typeName.c_str(),
                        kMaxTypeDepth);
  const int n = element.arraySize.Get();
  const int kind = element.kind.Get();
  // Sizes 0 and 1 both mean one instance, but size 1 still gets the braces of an array. The same
  // holds for count.
  const int m = n > 1 ? n : 1;
  auto entry = [&]() { out += entries.GetAt(position++); };
  auto signedEntry = [&]() { out += SignedByteEntry(entries.GetAt(position++)); };
  auto list = [&](int times, auto&& one) {
    for (int i = 0; i < times; ++i) {
      if (i)
        out += ", ";
      one();
    }
  };
  if (count != 0)
    out += "{";
  list(count > 1 ? count : 1, [&]() {
    if (n != 0)
      out += "{";
    if (int scalars = ScalarEntries(kind); scalars == 1) {
      if (signedValues && element.isSigned.Get())
        list(m, signedEntry);
      else
        list(m, entry);
    } else if (scalars > 1) {
      // Each instance gets its own braces: a kxLong with arraySize 2 gives "{{e0, e1}, {e2, e3}}",
      // and with arraySize 0 "{e0, e1}".
      list(m, [&]() {
        out += "{";
        list(scalars, entry);
        out += "}";
      });
    } else if (kind == kxBitField) {
      // The bit fields of one byte share its value, given with the field at offset 0.
      if (element.offset.Get() == 0)
        entry();
    } else if (kind == kxUnion) {
      // A C initializer without designators sets a union's first member, so only that member is
      // written.
      list(m, [&]() {
        out += "{";
        AppendElement(element.members.GetAt(0), 0, entries, position, out, depth + 1, signedValues);
        out += "}";
      });
    } else if (kind == kxStruct) {
      int members = Min(element.size.Get(), element.members.GetCount());
      list(m, [&]() {
        out += "{";
        for (int i = 0; i < members; ++i) {
          size_t before = out.size();
          AppendElement(element.members.GetAt(i), 0, entries, position, out, depth + 1,
                        signedValues);
          // A bit field at a non-zero offset writes nothing and must not add a comma. A char, bit
          // fields at offsets 0 and 3 and another char, with the entries 5, 7 and 9, give "{5, 7,
          // 9}".
          if (out.size() != before && i + 1 < members)
            out += ", ";
        }
        out += "}";
      });
    } else if (kind == kxReference) {
      // A name that isn't in the table writes nothing and takes no entries.
      if (const TypeRecord* named = LookUpType(element.typeName.Get()))
        list(m, [&]() {
          AppendElement(named->elements.GetAt(0), 0, entries, position, out, depth + 1,
                        signedValues);
        });
    }
    if (n != 0)
      out += "}";
  });
  if (count != 0)
    out += "}";
}

// Tells whether an array begins at this position, and sets count only when it returns true. With
// keys, a position inside an array also passes and counts just the remaining elements, so callers
// must step over a whole array at once.
bool CKxt::IsNvArray(int position, unsigned& count) const {
  const CNv& first = nvs.GetAt(position);
  const int size = nvs.GetCount();
  if (version >= 2000) {
    unsigned key = first.key.Get();
    int run = 0;
    // Neighbours with the same key form the array; a variable whose successor has another key is
    // no array.
    for (int j = position + 1; j < size && nvs.GetAt(j).key.Get() == key; ++j)
      ++run;
    if (run == 0)
      return false;
    count = 1 + static_cast<unsigned>(run);
    return true;
  }
  // Before keys, an array's elements are named base~1, base~2, ... with consecutive indices.
  const std::string base = first.GetBaseName();
  if (first.name.Get() != base + "~1")
    return false;
  unsigned n = 1;
  for (int j = position + 1; j < size; ++j) {
    const CNv& nv = nvs.GetAt(j);
    // With n elements accepted, the next must be named base~(n+1) and have the first index plus n:
    // after "x~1" with index 4 comes "x~2" with index 5.
    if (nv.name.Get() != base + "~" + std::to_string(n + 1) ||
        nv.index.Get() != first.index.Get() + static_cast<int>(n) || !SameShape(first, nv))
      break;
    ++n;
  }
  if (n < 2)
    return false;
  count = n;
  return true;
}

unsigned CKxt::GetMaxNvNameLength(bool collapseArrays) const {
  size_t longest = 0;
  for (int i = 0; i < nvs.GetCount(); ++i) {
    std::string name = nvs.GetAt(i).GetBaseName();
    unsigned count = 0;
    if (collapseArrays && IsNvArray(i, count)) {
      // The highest subscript is appended, so an array of 10 adds "[9]", three characters.
      name += "[" + std::to_string(count - 1) + "]";
      // The loop itself adds one more, which lands on the variable after the array.
      i += static_cast<int>(count) - 1;
    }
    longest = std::max(longest, name.size());
  }
  return static_cast<unsigned>(longest);
}

int CKxt::GetMaxArrayDigits() const {
  int most = 0;
  for (int i = 0; i < nvs.GetCount(); ++i) {
    unsigned count = 0;
    if (IsNvArray(i, count)) {
      // The digits are those of the element count, not of the highest subscript: 10 elements need
      // 2. Without arrays the result stays 0.
      most = Max(most, Digits(count));
      i += static_cast<int>(count) - 1;
    }
  }
  return most;
}

bool CKxt::ApplyAliasInfo(const CXifFile& server) {
  const int aliases = server.rows[0][18].Get();
  const int flag1 = server.rows[0][19].Get();
  const int flag2 = server.rows[0][20].Get();
  // Without its two length bytes the data has nothing to complete.
  if (siData.GetCount() < 2)
    return false;
  // The last byte holds flag1 in bit 7, flag2 in bit 6 and the alias count in the low six bits;
  // flag1 with 5 aliases gives 0x85. From 63 up the field is filled with 0x3F and the real count
  // follows.
  int last = (flag1 ? 0x80 : 0) + (flag2 ? 0x40 : 0) + (aliases < 63 ? aliases : 0x3F);
  siData.GetTail() = last;
  if (aliases >= 63) {
    // High byte first: 300 aliases append 1 and 44.
    siData.AddTail(aliases / 256);
    siData.AddTail(aliases % 256);
    // The first two bytes hold the length, high byte first, and must grow by the two bytes just
    // added: 0 and 255 become 257, stored as 1 and 1.
    int length = siData.GetAt(0) * 256 + siData.GetAt(1) + 2;
    siData.GetAt(0) = (length / 256) & 0xFF;
    siData.GetAt(1) = length % 256;
  }
  return true;
}
