// Plain functions over the XML DOM on which the persistence framework stands, and the number
// and text conversions it uses. Elements are pugixml node handles.
#pragma once
#include <pugixml.hpp>
#include <string>

#include "devdata/api.h"

/// The text of the first element of that name at any depth below `element` (document order),
/// the text of all its descendants; false (and `out` empty) when there is none.
DEVDATA_API bool getElementValue(pugi::xml_node element, const char* name, std::string& out);
/// Gives the first element of that name below `element` the value as its whole text.
DEVDATA_API bool setElementValue(pugi::xml_node element, const char* name, const char* value);
/// The value of the element's attribute; false (and `out` empty) when it has none.
DEVDATA_API bool getAttributeValue(pugi::xml_node element, const char* name, std::string& out);
/// Creates or replaces the attribute.
DEVDATA_API bool setAttributeValue(pugi::xml_node element, const char* name, const char* value);
/// The first element of that name at any depth below `element`, in document order; a null
/// handle when there is none.
DEVDATA_API pugi::xml_node getElementByName(pugi::xml_node element, const char* name);
/// Appends a text node of a line break and `n` tabs. Throws std::runtime_error when the DOM
/// cannot add the node.
DEVDATA_API void insertTabs(pugi::xml_node node, int n);
/// Appends a text node of one line break.
DEVDATA_API void appendNewline(pugi::xml_node node);

/// "%d".
DEVDATA_API std::string IntToCString(int value);
/// "0x%X".
DEVDATA_API std::string IntToHexStr(int value);
/// "%02X".
DEVDATA_API std::string IntToHexStrNoX(int value);
/// The text read as hexadecimal (a "0x" prefix accepted, 0 when unreadable), in decimal.
DEVDATA_API std::string HexStrToIntStr(const char* text);
/// The text read as decimal (0 when unreadable), as "0x%X".
DEVDATA_API std::string IntStrToHexStr(const char* text);
