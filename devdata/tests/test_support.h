// Shared pieces of devdata's tests: a temporary folder, hive files and a fresh macro table.
#pragma once
#include <filesystem>
#include <string>

namespace devdata_test {

/// A temporary folder removed with the object.
class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  /// Writes a file below the folder (making its folders) and returns its path.
  std::string Write(const std::string& name, const std::string& text) const;

private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::string& path);

/// Points both hives at files of `folder` with the given texts (empty: no file) and empties the
/// macro table, so that the next macro string fills it from these hives.
void UseHives(const TempFolder& folder, const std::string& machine, const std::string& user);
/// Empties the macro table and points the hives back at the build's own machine hive.
void ResetMacros();

} // namespace devdata_test
