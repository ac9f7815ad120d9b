// Texts of a binary's version record, read from its file without loading it, and the display's
// large-fonts test.
#pragma once
#include <string>

#include "uicommon/api.h"

/// The version text of the file's record for a translation ((language << 16) | code page). A
/// translation of 0 asks for the file's own, which is handed back through the argument.
/// "Unknown" (string 35507) when the file has no record or none in that translation.
UICOMMON_API std::string GetFileVersion(const std::string& path, unsigned long& translation);
/// The same in the file's own translation.
UICOMMON_API std::string GetFileVersion(const std::string& path);
/// True when the display runs at 120 dots per inch; asked once and kept.
UICOMMON_API bool GetLargeFontsFlag();
