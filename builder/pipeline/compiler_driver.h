// CCompilerDriver: runs the model compiler of the build's target for one pipeline, as the
// secondary of a nested engine session, with the compiler's options sent by their numbers.
#pragma once
#include <string>

class CBuilderConsole;
class CPreferences;
class CTarget;

class CCompilerDriver {
public:
  /// The driver borrows all three; the network-variable override starts at none.
  CCompilerDriver(CBuilderConsole* console, CPreferences* preferences, CTarget* target);
  CCompilerDriver(const CCompilerDriver& other) = default;
  CCompilerDriver& operator=(const CCompilerDriver&) = delete;
  virtual ~CCompilerDriver();

  /// Stores the limit when a target is present and the limit lies below its NvMax.
  void SetNvMaxOverride(unsigned limit);
  unsigned GetNvMaxOverride() const { return nvMaxOverride; }
  /// Compiles the model file into the output folder; false, with the reason reported, when the
  /// compile did not succeed. A refused option raises the builder's error 34.
  bool Compile();
  /// Raises error 34 with the option's name and the reason when `result` is a failure.
  static void CheckResult(const char* option, int result);
  /// The FileVersion text of a library's version record; false when it has none.
  static bool GetFileVersionText(const char* module, std::string& out);

  /// The name by which the driver loads the command engine.
  static constexpr const char* kEngineLibrary = "cmdengine";

private:
  CBuilderConsole* console;
  CPreferences* preferences;
  CTarget* target;
  unsigned nvMaxOverride = 0; // 0: none
};
