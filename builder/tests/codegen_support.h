// Shared pieces of the code generator's tests: a device read from fixture files with its
// preferences, framework and file access, and a generator whose clock, signature and
// output folder are fixed.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "builder/codegen/ansi_c.h"
#include "builder/model/file_access_prefs.h"
#include "builder/model/kxt.h"
#include "builder/model/xif_file.h"
#include "builder/project/preferences.h"
#include "builder/project/targets.h"
#include "builder/tests/test_support.h"
#include "platform/tests/scratch_folder.h"

namespace codegen_test {

/// The builds of the three builder libraries.
inline const AnsiCBuild kTarvoBuild{"Tarvo", true};
inline const AnsiCBuild kBrevikBuild{"Brevik", false};
inline const AnsiCBuild kQuendelBuild{"", false};

/// One device: its interface table and interface model from data/codegen/<name>.kxt and
/// .xif, preferences for a build into a scratch folder, the installation's framework of a
/// target type, and the file access the device's variables decide.
class Device {
public:
  Device(const std::string& name, int targetType, const AnsiCBuild& build = kTarvoBuild);
  /// An empty device of the target type, for writers fed by hand.
  explicit Device(int targetType, const AnsiCBuild& build = kTarvoBuild);

  /// Reads an interface table from its text into the (fresh) model; gives the interface model
  /// a program ID and self-documentation; evaluates the file access.
  void Read(const std::string& kxtText);
  /// Evaluates the file access again, as the pipelines do after reading.
  void EvaluateFileAccess();
  /// Attaches the generator to the device without generating.
  void Attach();
  /// Generates into the output folder.
  bool Generate();
  /// A list's lines joined with line feeds, each followed by one, as the file holds them.
  static std::string Text(const StringList& lines);
  /// A generated file of the output folder ("" when it is not there).
  std::string File(const std::string& name) const;

  builder_test::RecordingConsole console;
  CPreferences preferences;
  CKxt kxt{&console};
  CXifFile xif{&console};
  CFileAccessPrefs access;
  CTarget target;
  std::unique_ptr<AnsiC> generator;
  CSignatureSource signatures;
  plat_test::ScratchFolder output;
  plat_test::ScratchFolder input;
  GenerationContext context;
};

/// Whether the list's lines, as a file holds them, contain the text.
bool Holds(const StringList& lines, const std::string& text);

/// A framework of the installation by target type (1 Brevik, 2 Tarvo, 3 Dorv).
CTarget InstalledTarget(int type);

} // namespace codegen_test
