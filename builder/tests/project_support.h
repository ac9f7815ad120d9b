// Shared pieces of the project model's tests: path macros pointed elsewhere for one test (such
// as the installation root at a scratch folder), and the text of what a call throws.
#pragma once
#include <functional>
#include <string>

namespace builder_test {

/// Gives a path macro another value until the object goes; the old value comes back then.
class ScopedMacro {
public:
  ScopedMacro(const char* name, const std::string& value);
  ~ScopedMacro();
  ScopedMacro(const ScopedMacro&) = delete;
  ScopedMacro& operator=(const ScopedMacro&) = delete;

private:
  std::string name;
  std::string previous;
};

/// The path macro's text expanded to an absolute path.
std::string Expand(const char* text);

/// The text of the system's exception the call throws, or "nothing thrown".
std::string ThrownText(const std::function<void()>& call);

} // namespace builder_test
