// The leaf values of the persistence framework and their typed conversions.
#include "devdata/xml_persistent.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "devdata/detail/helpers.h"
#include "devdata/dxv_exception.h"
#include "devdata/xml_node.h"
#include "platform/strings.h"

namespace {
const char kUnassigned[] = "Unassigned";

// Being noreturn lets CXMLBoolAttribute's conversion end in this call without a return value.
[[noreturn]] void ThrowAccessError(const std::string& tag, const std::string& value) {
  std::string detail =
      plat::Format("Error accessing XML tag: %s Value: '%s'", tag.c_str(), value.c_str());
  throw CDXVException(101u, detail.c_str());
}
} // namespace

CXMLPersistent::CXMLPersistent() {
  // No derived Init can run during base construction, so a class with other defaults sets them in
  // its own constructor, as CXMLHexElement does.
  CXMLPersistent::Init();
}

CXMLPersistent::CXMLPersistent(const char* tag) : CXMLPersistent() {
  tag_ = tag ? tag : "";
}

// The delegated constructor first stores "Unassigned", and the assignment then compares against
// it. A copy of an unmodified "5" therefore starts out modified, while a copy of "Unassigned" does
// not.
CXMLPersistent::CXMLPersistent(const CXMLPersistent& other) : CXMLPersistent() {
  CXMLPersistent::operator=(other);
}

CXMLPersistent::~CXMLPersistent() = default;

CXMLPersistent& CXMLPersistent::operator=(const CXMLPersistent& other) {
  if (this == &other)
    return *this;
  // A source with an empty tag leaves the target's tag in place.
  if (!other.tag_.empty())
    PutTag(other.tag_.c_str());
  // Must come before the assign, which would make the texts equal. The source's own flag is not
  // copied, and equal texts leave this flag as it was rather than clearing it.
  if (static_cast<const std::string&>(other) != static_cast<const std::string&>(*this))
    PutModified(1);
  std::string::assign(other);
  return *this;
}

CXMLPersistent& CXMLPersistent::operator=(const char* text) {
  const char* t = text ? text : "";
  if (std::string::compare(t) != 0)
    modified_ = 1;
  std::string::assign(t);
  return *this;
}

CXMLPersistent& CXMLPersistent::operator=(int value) {
  // Change is judged on the text, not the number: assigning 16 over "0x10" stores "16" and sets
  // the modified flag.
  return CXMLPersistent::operator=(plat::Format("%d", value).c_str());
}

void CXMLPersistent::AssignFrom(const CXMLPersistent& other) {
  CXMLPersistent::operator=(other);
}

void CXMLPersistent::Init() {
  SetValueText(kUnassigned);
  tag_ = "Undefined";
}

void CXMLPersistent::Init(const char* tag, int defaultValue) {
  tag_ = tag ? tag : kUnassigned;
  // Zero means no default here and leaves "Unassigned", not "0". Any other number goes through the
  // assignment, so a new object given 5 ends up modified.
  if (defaultValue != 0)
    CXMLPersistent::operator=(defaultValue);
  else
    SetValueText(kUnassigned);
}

void CXMLPersistent::Init(const char* tag, const char* defaultValue) {
  tag_ = tag ? tag : kUnassigned;
  // Stored without touching the flag, unlike a nonzero numeric default. An empty default stays
  // empty; only null becomes "Unassigned".
  SetValueText(defaultValue ? defaultValue : kUnassigned);
}

CXMLPersistent::operator int() const {
  const char* text = c_str();
  char* end = nullptr;
  errno = 0;
  // Base 0 lets the prefix choose: "0x1F" is 31, "010" is octal 8, "12" is 12.
  long value = std::strtol(text, &end, 0);
  // When nothing can be read, end stays at the start of the text, so "Unassigned" throws, while an
  // empty text passes as 0.
  if (*end != '\0')
    ThrowAccessError(tag_, *this);
  return static_cast<int>(value);
}

int32_t CXMLPersistent::Load(pugi::xml_node element) {
  std::string value;
  // A missing attribute is not a failure: the value keeps its default and the code returned is
  // positive.
  if (!getAttributeValue(element, tag_.c_str(), value))
    return XML_ATTRIBUTE_NOT_FOUND;
  SetValueText(value.c_str());
  return 0;
}

pugi::xml_node CXMLPersistent::Save(pugi::xml_node parent, int) {
  // An attribute has no line of its own, so the depth is ignored and the parent itself is
  // returned.
  setAttributeValue(parent, tag_.c_str(), c_str());
  return parent;
}

// ---- CXMLAttribute

CXMLAttribute& CXMLAttribute::operator=(const CXMLAttribute& other) {
  CXMLPersistent::operator=(other);
  return *this;
}

CXMLAttribute& CXMLAttribute::operator=(int value) {
  CXMLPersistent::operator=(value);
  return *this;
}

CXMLPersistent& CXMLAttribute::operator=(const char* text) {
  return CXMLPersistent::operator=(text);
}

// ---- CXMLBoolAttribute

CXMLBoolAttribute& CXMLBoolAttribute::operator=(const CXMLBoolAttribute& other) {
  CXMLPersistent::operator=(other);
  return *this;
}

CXMLBoolAttribute& CXMLBoolAttribute::operator=(bool value) {
  // Stored in upper case, so assigning true over a loaded "true" changes the text and marks the
  // value modified.
  CXMLAttribute::operator=(value ? "TRUE" : "FALSE");
  return *this;
}

void CXMLBoolAttribute::Init(const char* tag, bool defaultValue) {
  // The assignment that follows stores false as "FALSE", so a false default is a real value,
  // unlike 0 in the numeric Init.
  tag_ = tag ? tag : kUnassigned;
  *this = defaultValue;
}

CXMLBoolAttribute::operator int() const {
  // "Unassigned" matches neither word, so reading before Init or Load has supplied a value throws.
  if (plat::EqualsNoCase(*this, "TRUE"))
    return 1;
  if (plat::EqualsNoCase(*this, "FALSE"))
    return 0;
  ThrowAccessError(tag_, *this);
}

bool CXMLBoolAttribute::operator!() const {
  return static_cast<int>(*this) != 0;
}

// ---- CXMLElement

CXMLElement& CXMLElement::operator=(const CXMLElement& other) {
  CXMLPersistent::operator=(other);
  return *this;
}

CXMLElement& CXMLElement::operator=(int value) {
  CXMLPersistent::operator=(value);
  return *this;
}

CXMLPersistent& CXMLElement::operator=(const char* text) {
  return CXMLPersistent::operator=(text);
}

int32_t CXMLElement::Load(pugi::xml_node element) {
  std::string value;
  // The search goes to any depth and takes the first match, so a nested element of the same name
  // that comes earlier would be read instead.
  if (!getElementValue(element, tag_.c_str(), value))
    return XML_ELEMENT_NOT_FOUND;
  SetValueText(value.c_str());
  return 0;
}

pugi::xml_node CXMLElement::Save(pugi::xml_node parent, int depth) {
  // The line break goes into the parent ahead of the element, one tab deeper than the parent:
  // depth 0 gives one tab.
  insertTabs(parent, depth + 1);
  pugi::xml_node element = parent.append_child(tag_.c_str());
  if (!element)
    throw std::runtime_error("cannot add an element");
  pugi::xml_node text = element.append_child(pugi::node_pcdata);
  if (!text || !text.set_value(c_str()))
    throw std::runtime_error("cannot add a text node");
  return element;
}

// ---- CXMLHexElement

CXMLHexElement::CXMLHexElement() {
  // Replaces the base's "Unassigned" without marking the new object modified.
  SetValueText("0xFFFF");
}

CXMLHexElement& CXMLHexElement::operator=(const CXMLHexElement& other) {
  CXMLPersistent::operator=(other);
  return *this;
}

CXMLHexElement& CXMLHexElement::operator=(int value) {
  // Calls the CXMLElement version directly, since the formatted text already has its prefix; -1
  // becomes 0xFFFFFFFF.
  CXMLElement::operator=(plat::Format("0x%X", static_cast<unsigned>(value)).c_str());
  return *this;
}

CXMLPersistent& CXMLHexElement::operator=(const char* text) {
  std::string t = text ? text : "";
  if (t == "0")
    t = "0x0";
  // A missing prefix is only traced and the text is stored all the same. The search is
  // case-sensitive, so "0X1F" is traced too.
  if (t.find("0x") == std::string::npos)
    devdata_detail::DebugTrace(
        "KO. CXMLHexElement. You must prefix hex values with 0x, you tried: %s\n", t.c_str());
  return CXMLElement::operator=(t.c_str());
}

void CXMLHexElement::Init(const char* tag, int defaultValue) {
  tag_ = tag ? tag : kUnassigned;
  *this = defaultValue;
}

void CXMLHexElement::Init(const char* tag, const char* defaultValue) {
  tag_ = tag ? tag : kUnassigned;
  // A given default passes through the prefix check and can set the modified flag; null does
  // neither.
  if (defaultValue)
    *this = defaultValue;
  else
    SetValueText(kUnassigned);
}

int32_t CXMLHexElement::Load(pugi::xml_node element) {
  std::string value;
  if (!getElementValue(element, tag_.c_str(), value))
    return XML_ELEMENT_NOT_FOUND;
  // Assigns rather than using SetValueText, so loading can set the modified flag: a new object
  // holding 0xFFFF that loads 0x10 becomes modified. The base operator also bypasses the prefix
  // check.
  CXMLPersistent::operator=(value.c_str());
  return 0;
}

pugi::xml_node CXMLHexElement::Save(pugi::xml_node parent, int depth) {
  return CXMLElement::Save(parent, depth);
}
