// Libraries by name: the loader rule of the installation, and symbol lookup that refuses a
// symbol found in another library than the one opened.
#pragma once
#include <string>

#include "platform/api.h"

namespace plat {

/// The file that a library name stands for. A name with a '/' is a path and is returned as
/// given; otherwise "name", "name.dll", "libname" or "libname.so" become lib<name>.so, searched
/// in the folder of the binary that contains `asker`, then in the program's ../lib. The current
/// folder is never searched. Empty when no such file exists.
PLATFORM_API std::string ResolveLibrary(const std::string& name, const void* asker);

/// The folder of the binary (library or program) that contains an address.
PLATFORM_API std::string ModuleFolder(const void* address);
/// The full path of the binary that contains an address.
PLATFORM_API std::string ModulePath(const void* address);

/// A loaded library; the handle is released when the object goes away.
class PLATFORM_API DynamicLibrary {
public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

  /// Loads a library by name (see ResolveLibrary); false with Error() set when it fails.
  bool Open(const std::string& name, const void* asker);
  /// Takes one more reference on a library that another object holds open.
  bool Share(const DynamicLibrary& other);
  /// Releases the library; false with Error() set when the loader refuses.
  bool Close();
  bool IsOpen() const { return handle_ != nullptr; }
  /// The address of a symbol that this library itself defines; null when it is absent or only
  /// one of the libraries it links defines it.
  void* FindOwnSymbol(const char* symbol) const;
  /// The path the library was loaded from.
  const std::string& Path() const { return path_; }
  /// The loader's reason for the last failure, on one line.
  const std::string& Error() const { return error_; }

private:
  void* handle_ = nullptr;
  std::string path_;
  std::string error_;
};

} // namespace plat
