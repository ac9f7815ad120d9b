// The compiler driver: a nested engine session on the target's compiler, the options in their
// order, and the compile of the model file at verbosity 1.
#include "builder/pipeline/compiler_driver.h"

#include <vector>

#include "builder/common/string_enum.h"
#include "builder/project/kaw_exception.h"
#include "builder/project/preferences.h"
#include "builder/project/targets.h"
#include "builder/project/text_rules.h"
#include "builder/service/builder_console.h"
#include "builder/service/builder_interface.h"
#include "cmdengine/cmx_client.h"
#include "devdata/filename.h"
#include "platform/dynamic_library.h"
#include "platform/module.h"
#include "platform/strings.h"
#include "platform/version_record.h"

namespace {

// Messages of the driver.
constexpr int kErrNoEngine = 10, kErrCompilerInit = 11;
constexpr unsigned kStrCompiling = 30, kStrNoEngine = 31, kStrFeature = 62, kStrCompilerInit = 190;

// The compiler's option ids, as its command table numbers them.
enum : int {
  kIgnoreCwd = 0,
  kInclude = 10,
  kDefine = 11,
  kBaseName = 14,
  kProgramId = 26,
  kNvMax = 31,
};

/// Why the compiler refused an option, by its result; any other failure is string 67.
struct Reason {
  int result;
  unsigned stringId;
};
constexpr Reason kReasons[] = {{CMX_INVALID_COMMAND, 63},
                               {CMX_INVALID_VALUE, 64},
                               {CMX_UNAVAILABLE, 65},
                               {CMX_WRONG_CONTEXT, 66}};
constexpr unsigned kStrUnknownReason = 67;

// The builder's version as its compiles see it.
constexpr unsigned kVersion[] = {4, 0, 0, 1, 1};

/// A path macro's folder, made absolute.
std::string MacroFolder(const char* macro) {
  CFilename absolute;
  CFilename(macro).GetAbsolute(absolute, nullptr);
  return absolute;
}

/// The macros every compile of this build defines; the build is the service's.
const char* PredefinedMacros() {
  const CBuilderInterface* service = CBuilderInterface::pBuilderInterface;
  return service ? service->GetBuild().predefinedMacros : "";
}

/// The items of a list in order; an empty item between two separators is passed over rather
/// than ending the list.
std::vector<std::string> Items(const std::string& list, const char* separators) {
  std::vector<std::string> items;
  CStringEnum tokens(list.c_str(), separators);
  std::string item;
  while (!tokens.GetExhausted())
    if (tokens.GetNext(item) && !item.empty())
      items.push_back(item);
  return items;
}

/// Sets the verbosity for the length of the compile and restores the preferences' value and
/// the console's gates as they were, however the compile ends.
class VerbosityScope {
public:
  VerbosityScope(CPreferences& preferences, CBuilderConsole& console, int verbosity)
      : preferences(preferences), console(console), saved(preferences.GetVerbosity()),
        verbose(console.IsVerbose()), trace(console.IsTracing()) {
    preferences.SetVerbosity(verbosity);
    console.SetVerbosity(verbosity);
  }
  ~VerbosityScope() {
    preferences.SetVerbosity(saved);
    console.Advise(verbose, trace);
  }
  VerbosityScope(const VerbosityScope&) = delete;
  VerbosityScope& operator=(const VerbosityScope&) = delete;

private:
  CPreferences& preferences;
  CBuilderConsole& console;
  int saved;
  bool verbose, trace;
};

/// Sends the options to the nested session, each checked as it goes.
class OptionSender {
public:
  OptionSender(CCmxClient& engine, CBuilderConsole& console) : engine(engine), console(console) {}

  void String(int id, const char* name, const std::string& value) {
    console.trace("Sending command --%s=%s", name, value.c_str());
    CCompilerDriver::CheckResult(Option(name).c_str(), engine.SetOptionString(id, value.c_str()));
  }
  void Number(int id, const char* name, unsigned value) {
    console.trace("Sending command --%s=%u", name, value);
    CCompilerDriver::CheckResult(Option(name).c_str(),
                                 engine.SetOptionNumber(id, static_cast<int>(value)));
  }
  void Flag(int id, const char* name, bool value, const char* shown) {
    console.trace("Sending command --%s=%s", name, shown);
    CCompilerDriver::CheckResult(Option(name).c_str(), engine.SetOptionFlag(id, value));
  }

private:
  static std::string Option(const char* name) { return std::string("--") + name; }

  CCmxClient& engine;
  CBuilderConsole& console;
};

} // namespace

CCompilerDriver::CCompilerDriver(CBuilderConsole* console, CPreferences* preferences,
                                 CTarget* target)
    : console(console), preferences(preferences), target(target) {}

CCompilerDriver::~CCompilerDriver() = default;

void CCompilerDriver::SetNvMaxOverride(unsigned limit) {
  if (target && limit < target->GetNvMax())
    nvMaxOverride = limit;
}

void CCompilerDriver::CheckResult(const char* option, int result) {
  if (result == CMX_OK || result >= CMX_SERVICE_NOT_FAILURE)
    return;
  unsigned reason = kStrUnknownReason;
  for (const Reason& r : kReasons)
    if (r.result == result)
      reason = r.stringId;
  throw CKawException(kawCompilerFeature, kStrFeature, option, nxThisModule().LoadString(reason));
}

bool CCompilerDriver::GetFileVersionText(const char* module, std::string& out) {
  const std::string path =
      plat::ResolveLibrary(module ? module : "", reinterpret_cast<const void*>(&CheckResult));
  if (path.empty())
    return false;
  std::optional<plat::VersionInfo> version = plat::ReadVersionInfo(path);
  if (!version)
    return false;
  out = version->fileVersion;
  return true;
}

bool CCompilerDriver::Compile() {
  if (!console || !preferences || !target) {
    if (console)
      console->error(kErrNoEngine, kStrNoEngine);
    return false;
  }
  CCmxClient engine;
  if (!engine.Attach(kEngineLibrary)) {
    console->error(kErrNoEngine, kStrNoEngine);
    return false;
  }
  const std::string compiler = target->GetCompiler() ? target->GetCompiler() : "";
  const int init =
      engine.Init(MacroFolder("$NEXORA$"), &CBuilderInterface::MessageCallback, compiler);
  if (init != CMX_OK) {
    // A session whose Init failed is closed before the engine goes; the build says why.
    engine.Unlock();
    console->error(kErrCompilerInit, kStrCompilerInit, compiler.c_str(), init);
    return false;
  }
  std::string version;
  if (GetFileVersionText(compiler.c_str(), version))
    console->trace("Attached to compiler %s %s", compiler.c_str(), version.c_str());
  else
    console->trace("Attached to compiler %s", compiler.c_str());

  const std::string model = preferences->GetModelFile();
  try {
    OptionSender send(engine, *console);
    send.Flag(kIgnoreCwd, "ignorecwd", false, "yes");
    send.String(kBaseName, "basename",
                preferences->GetOutputFolder(true) + preferences->GetBaseName());
    if (preferences->GetProgramIdSpecified())
      send.String(kProgramId, "programid", preferences->GetProgramID());
    CStringEnum macros(PredefinedMacros(), ",; \t");
    macros.Add(plat::Format("_WZF%u", kVersion[0]).c_str(), true);
    macros.Add(plat::Format("_WZF_VERSION_%u%u%u%u%u", kVersion[0], kVersion[1], kVersion[2],
                            kVersion[3], kVersion[4])
                   .c_str(),
               true);
    for (const std::string& macro : Items(macros.GetList(), ",; \t"))
      send.String(kDefine, "define", macro);
    for (const std::string& macro : Items(preferences->GetDefines(), ",; \t"))
      send.String(kDefine, "define", macro);
    send.String(kInclude, "include", GetPathFolder(model.c_str()));
    send.String(kInclude, "include", MacroFolder("$STDINCLUDE$"));
    for (const std::string& folder : Items(preferences->GetIncludeSearchPath(), ",;"))
      send.String(kInclude, "include", folder);
    if (nvMaxOverride != 0)
      send.Number(kNvMax, "nvmax", nvMaxOverride);
  } catch (...) {
    engine.Unlock();
    throw;
  }

  console->verbose(kStrCompiling, model.c_str());
  CmxResult result;
  {
    VerbosityScope scope(*preferences, *console, 1);
    std::string argument = model;
    char* arguments[] = {argument.data(), nullptr};
    result = engine.Execute(1, arguments);
  }
  engine.Detach();
  console->trace("Detached from %s", compiler.c_str());
  return result.code == CMX_OK || result.code >= CMX_SERVICE_NOT_FAILURE;
}
