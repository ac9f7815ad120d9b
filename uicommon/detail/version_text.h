// The sister readers of GetFileVersion that only uicommon's dialogs use.
#pragma once
#include <string>

namespace uic {

/// The record's copyright and description, with the rules of GetFileVersion.
std::string GetFileCopyright(const std::string& path, unsigned long& translation);
std::string GetFileDescription(const std::string& path, unsigned long& translation);
/// A translation as eight lower-case hexadecimal digits, such as "040904b0".
std::string GetTranslationText(unsigned long translation);
/// The full path of the binary whose module is current (uicommon's for its language library);
/// the program's when none is.
std::string GetModulePath();

} // namespace uic
