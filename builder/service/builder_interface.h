// CBuilderInterface: the builder library's tool service, which the engine drives as its
// secondary: sessions, the options that fill the preferences, help on the commands, one build
// per Execute, and the callback through which the compiler's messages reach the console.
#pragma once
#include <string>

#include "builder/codegen/code_generator.h"
#include "builder/project/preferences.h"
#include "builder/project/targets.h"
#include "builder/service/build_configuration.h"
#include "builder/service/builder_console.h"
#include "builder/service/commands.h"
#include "cmdengine/cmx_service.h"

class CBuilderInterface : public CCmxService {
public:
  /// A service of one build; `moduleName` is the library's file name without its folder, "lib"
  /// and extension, which decides whether Init selects the build's target type.
  CBuilderInterface(const BuildConfiguration& build, std::string moduleName);
  ~CBuilderInterface() override;

  int Init(const std::string& root, CmxMessageCallback callback, const char* secondary) override;
  int SetOptionNumber(int commandId, int value) override;
  int SetOptionString(int commandId, const std::string& value) override;
  int SetOptionFlag(int commandId, bool value) override;
  CmxResult Execute(int argumentCount, char** arguments) override;
  void Cancel(bool cancel) override;
  void Unlock(bool unlock) override;
  int GetCommand(int commandId, const CmxCommandInfo** out) override;
  int GetHelpText(int commandId, int textId, char** out) override;
  void FreeText(int commandId, int textId, char* text) override;

  /// The callback the compiler session reports through: every piece goes to the service's
  /// console.
  static void MessageCallback(int level, const char* text);
  /// Creates the folder and any missing parents; a path that exists counts as created.
  static bool CreateFolder(const std::string& path);
  /// A library's module name: its file name without folder, "lib" and extension.
  static std::string ModuleNameOf(const std::string& path);

  CBuilderConsole& GetConsole() { return console; }
  CPreferences& GetPreferences() { return preferences; }
  CCodeGenerators& GetCodeGenerators() { return codeGenerators; }
  CTargets& GetTargets() { return targets; }
  const BuildConfiguration& GetBuild() const { return build; }
  bool IsInUse() const { return inUse; }

  /// The library's one service object, null while there is none.
  static CBuilderInterface* pBuilderInterface;

private:
  int SetBufferOption(const std::string& text);
  int SetFrameworkOption(const std::string& text);
  int SetNumber(int commandId, unsigned value);
  /// Runs the build with the service's state as it was before restored when it ends.
  int RunBuild();

  bool inUse = false;       // a session is open
  bool initialised = false; // a session was ever opened
  std::string callerText;   // the first argument of the last Init
  const BuildConfiguration& build;
  std::string moduleName;
  CCommands commands;
  CBuilderConsole console;
  CPreferences preferences;
  CCodeGenerators codeGenerators;
  CTargets targets;
};

/// The library's application object: it holds the service for as long as the library is loaded.
class CServiceApp {
public:
  CServiceApp();
  CBuilderInterface builderInterface;
};
