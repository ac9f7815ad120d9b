// A session on the command engine with the bundled example, as cmxrun and scripts/run.sh run
// it: a service attached as the engine's secondary and its words read as the engine's command
// line, with the lines that come back kept whole.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace example_test {

/// The program ID of the example device: manufacturer FFFFF, device class 42xx, TP/FT-10.
constexpr const char* kProgramId = "9F:FF:FF:42:00:0A:04:01";

/// The example's folder in the source tree, and its model file.
std::string ExampleFolder();
std::string ModelPath();

struct Session {
  int code = -1;                                  // the engine's result
  std::vector<std::pair<int, std::string>> lines; // level and text of each whole line

  /// The texts of the warning, error and fatal lines.
  std::vector<std::string> Problems() const;
  /// The texts of the error and fatal lines.
  std::vector<std::string> Errors() const;
  bool Has(const std::string& text) const;
  std::string Text() const;
};

/// Runs `service` through the engine with the build tree's installation and machine hive.
Session RunService(const std::string& service, const std::vector<std::string>& words);

/// The bytes of a file, "" when it cannot be read.
std::string ReadFile(const std::string& path);

} // namespace example_test
