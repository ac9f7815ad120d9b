// DOM helpers and conversions of the persistence framework.
#include "devdata/xml_node.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "devdata/detail/helpers.h"
#include "platform/strings.h"

using devdata_detail::DebugTrace;

namespace {

/// The node after `n` in document order inside `root`, or a null handle at the end; walking
/// without recursion means that a deep document cannot exhaust the stack.
pugi::xml_node NextInTree(pugi::xml_node n, pugi::xml_node root) {
  // Going down has priority, so a node is visited before its children and they before its next
  // sibling.
  if (n.first_child())
    return n.first_child();
  // Climbs until some node has a next sibling, testing for root first so that root's own siblings
  // are never entered. With root a holding b and d, and b holding c: from c the climb stops at b
  // and yields d; from d it reaches a and the walk ends. The start node must lie inside root,
  // since meeting root is what stops the climb after the last node.
  while (n != root && !n.next_sibling())
    n = n.parent();
  return n == root ? pugi::xml_node() : n.next_sibling();
}

/// The concatenated character data of a node and all its descendants.
std::string TextOf(pugi::xml_node node) {
  std::string text;
  // CDATA counts as text while comments are skipped: x, a child element holding y, then z gives
  // xyz.
  for (pugi::xml_node n = node.first_child(); n; n = NextInTree(n, node))
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
      text += n.value();
  return text;
}

/// The first element of that name below `element`, in document order.
pugi::xml_node FindDescendant(pugi::xml_node element, const char* name) {
  if (!element || !name)
    return pugi::xml_node();
  // Starting at the first child keeps the element itself from matching, even if it bears the name.
  for (pugi::xml_node n = element.first_child(); n; n = NextInTree(n, element))
    if (n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0)
      return n;
  return pugi::xml_node();
}

void AppendText(pugi::xml_node node, const std::string& text) {
  pugi::xml_node t = node.append_child(pugi::node_pcdata);
  // pugixml reports failure through its return values; throwing keeps a save from going on with
  // text missing.
  if (!t || !t.set_value(text.c_str()))
    throw std::runtime_error("cannot add a text node");
}

} // namespace

// Matches nested inside other matches are collected too, the outer one before the inner. The name
// must not be null, as it goes straight to strcmp.
std::vector<pugi::xml_node> devdata_detail::ElementsNamed(pugi::xml_node element,
                                                          const char* name) {
  std::vector<pugi::xml_node> found;
  for (pugi::xml_node n = element.first_child(); n; n = NextInTree(n, element))
    if (n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0)
      found.push_back(n);
  return found;
}

pugi::xml_node getElementByName(pugi::xml_node element, const char* name) {
  pugi::xml_node found = FindDescendant(element, name);
  if (!found)
    DebugTrace("getElementByName. Failed to find %s/%s\n", element.name(), name ? name : "");
  return found;
}

bool getElementValue(pugi::xml_node element, const char* name, std::string& out) {
  // Cleared before the search so that a failed lookup cannot leave the caller an earlier value.
  out.clear();
  pugi::xml_node found = FindDescendant(element, name);
  if (!found) {
    DebugTrace("getElementValue.  Failed to find %s.%s\n", element.name(), name ? name : "");
    return false;
  }
  // An element that is present but empty gives true with empty text; only the return value tells
  // it from a missing one.
  out = TextOf(found);
  return true;
}

bool setElementValue(pugi::xml_node element, const char* name, const char* value) {
  pugi::xml_node found = getElementByName(element, name);
  if (!found)
    return false;
  // Child elements go as well as text, so afterwards the new value is the only content.
  while (found.first_child())
    found.remove_child(found.first_child());
  pugi::xml_node t = found.append_child(pugi::node_pcdata);
  return t && t.set_value(value ? value : "");
}

bool getAttributeValue(pugi::xml_node element, const char* name, std::string& out) {
  out.clear();
  pugi::xml_attribute a = name ? element.attribute(name) : pugi::xml_attribute();
  if (!a) {
    DebugTrace("getAttributeValue.  Failed to find %s.%s\n", element.name(), name ? name : "");
    return false;
  }
  out = a.value();
  return true;
}

bool setAttributeValue(pugi::xml_node element, const char* name, const char* value) {
  if (!element || !name)
    return false;
  // An existing attribute is reused, because appending blindly would give the element two of the
  // same name.
  pugi::xml_attribute a = element.attribute(name);
  if (!a)
    a = element.append_attribute(name);
  return a && a.set_value(value ? value : "");
}

void insertTabs(pugi::xml_node node, int n) {
  // A negative count is taken as 0 before the cast, which would otherwise turn it into a huge
  // length.
  AppendText(node, "\n" + std::string(n > 0 ? static_cast<size_t>(n) : 0, '\t'));
}

void appendNewline(pugi::xml_node node) {
  AppendText(node, "\n");
}

std::string IntToCString(int value) {
  return plat::Format("%d", value);
}

std::string IntToHexStr(int value) {
  return plat::Format("0x%X", static_cast<unsigned>(value));
}

std::string IntToHexStrNoX(int value) {
  // Two digits are a minimum, not a limit: 5 gives 05 and 300 gives 12C.
  return plat::Format("%02X", static_cast<unsigned>(value));
}

std::string HexStrToIntStr(const char* text) {
  // Read as unsigned so that the upper half of the 32-bit range survives: 0xFFFFFFFF comes out as
  // -1, 1F as 31.
  unsigned value = text ? static_cast<unsigned>(std::strtoul(text, nullptr, 16)) : 0;
  return plat::Format("%d", static_cast<int>(value));
}

std::string IntStrToHexStr(const char* text) {
  int value = text ? devdata_detail::LeadingInt(text) : 0;
  return plat::Format("0x%X", static_cast<unsigned>(value));
}
