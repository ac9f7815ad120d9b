// The registry stand-in: two hive files in the text form of a registry export, read afresh on
// every call and replaced atomically on every write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api.h"

namespace plat {

/// The two hives: HKEY_LOCAL_MACHINE (MachineHivePath) and HKEY_CURRENT_USER (UserHivePath).
enum class RegHive { LocalMachine, CurrentUser };

/// Value types, numbered as the registry numbers them.
enum class RegType : uint32_t {
  None = 0,
  String = 1,       // "text"
  ExpandString = 2, // hex(2):
  Binary = 3,       // hex:
  Dword = 4,        // dword:
  MultiString = 7,  // hex(7):
};

/// One typed value. Texts (String, ExpandString) hold the text without its NUL; a MultiString
/// holds its texts each followed by a NUL; a Dword holds its number; other types hold raw bytes.
struct PLATFORM_API RegValue {
  RegType type = RegType::None;
  std::string data;
  uint32_t dword = 0;

  static RegValue Text(std::string text, RegType type = RegType::String);
  static RegValue Number(uint32_t value);
  static RegValue Texts(const std::vector<std::string>& texts);
  /// The texts of a MultiString.
  std::vector<std::string> SplitTexts() const;
};

/// True when the key exists (named by its own section or by a subkey's). Key paths use "\",
/// without the hive's name, and match without regard to case.
PLATFORM_API bool RegKeyExists(RegHive hive, std::string_view key);
/// The value of that name ("" is the key's default value), or nothing.
PLATFORM_API std::optional<RegValue> RegQueryValue(RegHive hive, std::string_view key,
                                                   std::string_view name);
/// A String value that fits a buffer of `bufferSize` bytes with its NUL. A value of another type
/// or one that would not fit reads as absent.
PLATFORM_API bool RegQueryString(RegHive hive, std::string_view key, std::string_view name,
                                 std::string& out, std::size_t bufferSize);
/// A Dword value; a value of another type reads as absent.
PLATFORM_API bool RegQueryDword(RegHive hive, std::string_view key, std::string_view name,
                                uint32_t& out);
/// Names of the key's direct subkeys, sorted without regard to case.
PLATFORM_API std::vector<std::string> RegEnumSubkeys(RegHive hive, std::string_view key);
/// Names of the key's values in file order.
PLATFORM_API std::vector<std::string> RegEnumValues(RegHive hive, std::string_view key);

/// Sets a value, creating the key (and its parents) when needed; false when the hive file
/// cannot be written, in which case it is left as it was.
PLATFORM_API bool RegSetValue(RegHive hive, std::string_view key, std::string_view name,
                              const RegValue& value);
PLATFORM_API bool RegSetString(RegHive hive, std::string_view key, std::string_view name,
                               std::string_view text);
PLATFORM_API bool RegSetDword(RegHive hive, std::string_view key, std::string_view name,
                              uint32_t value);
/// Creates a key; true when it exists afterwards.
PLATFORM_API bool RegCreateKey(RegHive hive, std::string_view key);
/// Removes a value; false when it was not there or the hive cannot be written.
PLATFORM_API bool RegDeleteValue(RegHive hive, std::string_view key, std::string_view name);
/// Removes a key with all its subkeys; false when it was not there or the hive cannot be
/// written.
PLATFORM_API bool RegDeleteKey(RegHive hive, std::string_view key);

} // namespace plat
