// The text rules that the project model and the builder share: numbers as the system's 32-bit C
// library reads them, and the folder and name parts of a path.
#pragma once
#include <string>

/// The whole text as a number in `base` (0: C notation, from the prefix), as strtol reads it
/// with a 32-bit long: leading white space and a sign are taken, a value beyond the int range
/// gives the nearest limit. False for a null or empty text or when characters are left over;
/// `out` is then unchanged.
bool ParseInt32(const char* text, int base, int& out);
/// The same as strtoul reads it with a 32-bit long: a value beyond 32 bits gives 0xFFFFFFFF and
/// a minus sign negates modulo 2^32.
bool ParseUInt32(const char* text, int base, unsigned& out);
/// The number at the start of the text as that strtoul reads it; returns where it ends, the
/// text itself (and `out` unchanged) when there is none.
const char* ScanUInt32(const char* text, int base, unsigned& out);
/// The leading decimal number of the text as atoi reads it, 0 when there is none; a value
/// beyond the int range gives the nearest limit.
int LeadingInt(const char* text);
/// The whole text as a floating-point number (strtod); false as above.
bool ParseDecimal(const char* text, double& out);

/// The text before the last '/' or '\'; empty when there is none or it is the first character.
std::string GetPathFolder(const char* path);
/// The name after the last '/' or '\', cut before its last '.'.
std::string GetPathBaseName(const char* path);
/// The path with `extension` appended when its name has no '.'; otherwise the path unchanged
/// with `keepExisting`, else with the part from its last '.' replaced by `extension`.
std::string ReplaceExtension(const char* path, const char* extension, bool keepExisting);
