// The type headers: a C definition of every type the device's network variables and
// properties use, the types they are built from first, and bytes with access macros in place
// of Kestrix C bit fields.
#include <cstring>

#include "builder/codegen/ansi_c.h"
#include "builder/project/preferences.h"
#include "builder/service/builder_console.h"
#include "platform/strings.h"

namespace {

// Strings and message codes of the type writers.
constexpr unsigned kStrUndefinedType = 57, kStrMissingElement = 58, kStrSurplusElements = 87,
                   kStrNoCForm = 173;
constexpr int kErrUndefinedType = 31, kErrMissingElement = 32, kErrNoCForm = 41,
              kErrSurplusElements = 42;

/// The built-in types of Kestrix C and the host names of the framework's platform header.
struct HostType {
  const char* builtin;
  const char* host;
};
constexpr HostType kHostTypes[] = {
    {"$char", "kxsChar"},        {"$unsigned_char", "kxuChar"}, {"$int", "kxsInt"},
    {"$unsigned_int", "kxuInt"}, {"$long", "kxsLong"},          {"$unsigned_long", "kxuLong"},
    {"$quad", "kxsQuad"},        {"$unsigned_quad", "kxuQuad"}, {"$float", "kxFloat"},
    {"$double", "kxDouble"},
};

const char* HostNameOf(const std::string& name) {
  for (const HostType& type : kHostTypes)
    if (name == type.builtin)
      return type.host;
  return nullptr;
}

/// The host word of a scalar kind; null for a kind that has none.
const char* ScalarWord(int kind, bool isSigned) {
  switch (kind) {
  case CKxt::kxChar:
    return isSigned ? "kxsChar" : "kxuChar";
  case CKxt::kxInt:
    return isSigned ? "kxsInt" : "kxuInt";
  case CKxt::kxLong:
    return isSigned ? "kxsLong" : "kxuLong";
  // The four- and eight-byte kinds: quad, double and float, as their entry counts show.
  case CKxt::kxScalar4:
    return isSigned ? "kxsQuad" : "kxuQuad";
  case CKxt::kxScalar8:
    return "kxDouble";
  case CKxt::kxScalar4b:
    return "kxFloat";
  default:
    return nullptr;
  }
}

bool IsAggregate(int kind) {
  return kind == CKxt::kxUnion || kind == CKxt::kxStruct;
}

} // namespace

std::string AnsiC::GetHostTypeName(const std::string& name) {
  if (!name.starts_with("$"))
    return name;
  const char* host = HostNameOf(name);
  return host ? host : name;
}

bool CBitfields::Place(int offset, int width) {
  const bool stays = width != 0 && width + position <= 8 && offset >= position;
  if (!stays)
    ++byteCount;
  position = offset + width;
  return !stays;
}

std::string CBitfields::GetByteName() const {
  return plat::Format("Flags_%d", byteCount);
}

void CBitfields::AddMacros(const std::string& field, int offset, int width) {
  const std::string prefix = prefixes->Make(field);
  const unsigned mask = ((0xFF00u >> width) & 0xFFu) >> offset;
  int shift = 0;
  while (shift < 8 && !(mask & (1u << shift)))
    ++shift;
  const std::string byte = GetByteName();
  macros += plat::Format("\n/*\n *  Macros to access the %s bit field contained in %s\n */\n",
                         field.c_str(), byte.c_str());
  macros += plat::Format("#define VYN_%s_MASK  0x%02X\n", prefix.c_str(), mask);
  macros += plat::Format("#define VYN_%s_SHIFT %d\n", prefix.c_str(), shift);
  macros += plat::Format("#define VYN_%s_FIELD %s\n", prefix.c_str(), byte.c_str());
}

bool AnsiC::WriteNvTypes(StringList& lines) {
  if (Verbose())
    lines.AddTail(Template(tplPaddingMessage));
  for (const CKxt::CNv& nv : typeInfo->nvs)
    if (!EmitType(nv.typeName.Get(), lines))
      return false;
  return true;
}

bool AnsiC::WriteCpTypes(StringList& lines) {
  if (Verbose())
    lines.AddTail(Template(tplPaddingMessage));
  for (const CKxt::CCp& cp : typeInfo->cps)
    if (!EmitType(cp.typeName.Get(), lines))
      return false;
  return true;
}

bool AnsiC::EmitType(const std::string& name, StringList& lines) {
  if (HostNameOf(name))
    return true;
  for (const std::string& emitted : emittedTypes)
    if (emitted == name)
      return true;
  CKxt::TypeRecord type;
  if (typeInfo->FindType(name, type)) {
    emittedTypes.AddTail(name);
    return WriteTypedef(type, lines);
  }
  console->error(kErrUndefinedType, kStrUndefinedType, name.c_str());
  return false;
}

bool AnsiC::WriteTypedef(const CKxt::TypeRecord& type, StringList& lines) {
  const std::string name = type.name.Get();
  if (type.elements.IsEmpty()) {
    console->error(kErrMissingElement, kStrMissingElement, name.c_str(), 0);
    return false;
  }
  if (type.elements.GetCount() > 1) {
    console->error(kErrSurplusElements, kStrSurplusElements, name.c_str(),
                   type.elements.GetCount() - 1);
    return false;
  }
  const CKxt::TypeElement& top = type.elements.GetAt(0);
  // A type that is another type's name needs that type defined first, as a member does.
  if (top.kind.Get() == CKxt::kxReference && !EmitType(top.typeName.Get(), lines))
    return false;
  if (!EmitMemberTypes(top, lines))
    return false;
  CBitfields bitfields(*prefixes);
  std::string definition;
  if (!Describe(top, 0, definition, name, bitfields))
    return false;
  lines.AddTail(Template(
      tplTypedef,
      {{"$Type$", name}, {"$Definition$", plat::TrimRight(definition, CCodeTemplate::kTrimSet)}}));
  if (!bitfields.macros.empty())
    lines.AddTail(bitfields.macros);
  console->trace("Created type definition %s", name.c_str());
  return true;
}

bool AnsiC::EmitMemberTypes(const CKxt::TypeElement& element, StringList& lines) {
  if (!IsAggregate(element.kind.Get()))
    return true;
  for (const CKxt::TypeElement& member : element.members) {
    const int kind = member.kind.Get();
    if (kind == CKxt::kxReference && !EmitType(member.typeName.Get(), lines))
      return false;
    if (IsAggregate(kind) && !EmitMemberTypes(member, lines))
      return false;
  }
  return true;
}

bool AnsiC::Describe(const CKxt::TypeElement& element, int depth, std::string& out,
                     const std::string& name, CBitfields& bitfields) {
  const std::string indent(static_cast<size_t>(depth) * 4, ' ');
  const std::string own = element.name.Get();
  const std::string elementName = own == "*" ? name : own;
  const int kind = element.kind.Get();
  auto noCForm = [&]() {
    console->error(kErrNoCForm, kStrNoCForm, name.c_str(), elementName.c_str(), kind);
    return false;
  };

  if (kind == CKxt::kxBitField) {
    const int offset = element.offset.Get(), width = element.size.Get();
    // A field must lie in its byte; one of width 0 is the compiler's mark that the next field
    // begins a new byte, and takes no macros of its own.
    if (width < 0 || width > 8 || offset < 0 || offset + width > 8)
      return noCForm();
    if (bitfields.Place(offset, width))
      out += indent + "VynByte  " + bitfields.GetByteName() +
             ";   /* Use bit field macros, defined below */\n";
    if (width > 0)
      bitfields.AddMacros(elementName, offset, width);
    return true;
  }
  // Any other member ends the byte of the bit fields before it.
  bitfields.CloseByte();

  if (IsAggregate(kind)) {
    const bool isUnion = kind == CKxt::kxUnion;
    const char* word = isUnion ? "UNION" : "STRUCT";
    const char* nested = depth > 0 ? "_NESTED" : "";
    out += indent + plat::Format("VYN_%s%s_BEGIN(%s)\n", word, nested, elementName.c_str());
    out += indent + "{\n";
    for (const CKxt::TypeElement& member : element.members)
      if (!Describe(member, depth + 1, out, elementName, bitfields))
        return false;
    bitfields.CloseByte();
    out += indent + "} " + plat::Format("VYN_%s%s_END(%s)", word, nested, elementName.c_str());
  } else if (kind == CKxt::kxReference) {
    out += indent + GetHostTypeName(element.typeName.Get()) + " ";
  } else if (const char* word = ScalarWord(kind, element.isSigned.Get())) {
    out += indent + word + " ";
  } else {
    return noCForm();
  }
  const int arraySize = element.arraySize.Get();
  out += IsAggregate(kind) ? "" : elementName;
  out += arraySize != 0 ? plat::Format("[%d];", arraySize) : ";";
  out += "\n";
  return true;
}
