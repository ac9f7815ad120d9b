// Modules and their numbered string tables, with the guard that makes one module current on
// the calling thread for the length of an entry.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/api.h"

namespace plat {

struct StringEntry {
  int id;
  const char* text;
};

/// One binary of the installation: its name and its compiled-in string table.
class PLATFORM_API Module {
public:
  Module(const char* name, const StringEntry* strings, std::size_t count);
  const char* Name() const { return name_; }
  /// The text with this id, or an empty text when the table has none.
  const char* LoadString(unsigned id) const;

private:
  const char* name_;
  std::vector<StringEntry> sorted_;
};

/// The module whose resources are current on this thread, or null outside every entry.
PLATFORM_API const Module* CurrentModule();

/// Makes a module current on this thread until the guard goes out of scope.
class PLATFORM_API ModuleScope {
public:
  explicit ModuleScope(const Module& module);
  ~ModuleScope();
  ModuleScope(const ModuleScope&) = delete;
  ModuleScope& operator=(const ModuleScope&) = delete;

private:
  const Module* previous_;
};

/// Loads a text from the string table of the current module ("" when none is current).
PLATFORM_API std::string LoadString(unsigned id);

} // namespace plat

/// The module record of the binary that contains the caller; every binary defines its own.
const plat::Module& nxThisModule();
