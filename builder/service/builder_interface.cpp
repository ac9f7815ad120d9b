// The builder's service: sessions, the option setters with their checks, help on the commands,
// the build run and the compiler session's message callback.
#include "builder/service/builder_interface.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

#include "builder/codegen/generation_sources.h"
#include "builder/common/string_enum.h"
#include "builder/pipeline/builder.h"
#include "builder/project/micro_server_db.h"
#include "builder/project/text_rules.h"
#include "cmdengine/vyn_exception.h"
#include "platform/message_box.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace {

// Messages of the service.
constexpr int kWarnExtApi = 4018, kErrNoTarget = 54, kErrUnexpected = 13;
// Each string id here holds the text for the message code with the same ending. The code becomes
// the line's tag, so the missing-target message ends in [WZF#54].
constexpr unsigned kStrExtApi = 105, kStrNoTarget = 117, kStrUnexpected = 192;
constexpr unsigned kStrBufferLine1 = 138, kStrBufferLine2 = 139;

using C = CCommands;

/// A number option of the Tarvo stack: its accepted range, the field it fills and the bit that
/// marks the field as given (0: none).
struct StackNumber {
  // SetNumber finds the row by this id. Both bounds are inclusive and unsigned, so a low bound of
  // 0 also shuts out negative input, which arrives as a huge number.
  int id;
  unsigned low, high;
  int TarvoStackSettings::*field;
  unsigned given;
};

using T = TarvoStackSettings;
// Rows whose last column is 0 store their value but leave the flags as they were, so a later
// reader cannot tell from the flags that they were given.
constexpr StackNumber kStackNumbers[] = {
    {C::kAddresses, 1, 4096, &T::addresses, T::kAddresses},
    {C::kAliases, 0, 8192, &T::aliases, T::kAliases},
    {C::kDomains, 1, 2, &T::domains, T::kDomains},
    {C::kDynamicNvs, 0, 4096, &T::dynamicNvs, 0},
    {C::kRxdb, 1, 200, &T::receiveTransactions, T::kReceiveTransactions},
    {C::kTxdb, 1, 2500, &T::transmitTransactions, T::kTransmitTransactions},
    {C::kTxTtl, 128, 24576, &T::transmitTtl, 0},
    {C::kAvgDynSd, 0, 128, &T::averageDynamicSdSize, 0},
};

/// A buffer aspect of the buffer option: the names it goes by, its range, the values allowed
/// within it (null: any), the field and its bit. Keep the order: the first list that holds an
/// aspect and takes its value decides.
struct BufferAspect {
  // Alternatives are parted by semicolons, the separator SetBufferOption hands to IsListItem for
  // both this list and the allowed values.
  const char* aliases;
  unsigned low, high;
  const char* allowed;
  int TarvoStackSettings::*field;
  unsigned given;
};

constexpr const char* kBufferSizes = "20;21;22;24;26;30;34;42;50;66;82;114;146;210;255";
constexpr const char* kBufferCounts = "1;2;3;5;7;11;15;23;31;47;63;95;127;191";
constexpr const char* kPriorityCounts = "0;1;2;3;5;7;11;15;23;31;47;63;95;127;191";

// Where a list of allowed values is present, a value must pass the range and the list: nis takes
// 21 but refuses 23, though 23 lies between 20 and 255. The two priority counts, aop and nop, are
// the ones that accept 0.
constexpr BufferAspect kBufferAspects[] = {
    {"appinput;appin;ai;application-input", 1, 100, nullptr, &T::ai, T::kAi},
    {"appoutput;appout;ao;application-output", 1, 100, nullptr, &T::ao, T::kAo},
    {"appoutputprio;appoutprio;appprio;aop;application-priority-output", 0, 100, nullptr, &T::aop,
     T::kAop},
    {"linklayer;link-layer;link;ll", 1, 100, nullptr, &T::ll, T::kLl},
    {"netinsize;nis;network-input-size", 20, 255, kBufferSizes, &T::nis, T::kNis},
    {"netoutsize;nos;network-output-size", 20, 255, kBufferSizes, &T::nos, T::kNos},
    {"netinput;netin;ni;network-input", 1, 191, kBufferCounts, &T::ni, T::kNi},
    {"netoutput;netout;no;network-output", 1, 191, kBufferCounts, &T::no, T::kNo},
    {"netoutputprio;netoutprio;netprio;nop;network-priority-output", 0, 191, kPriorityCounts,
     &T::nop, T::kNop},
};

/// The non-volatile-data models by the words that name them.
struct NvdModel {
  // Words may be parted by commas or semicolons, since the lookup splits at both.
  const char* words;
  int model;
};
// The digit a user types is not the model number stored: "0" selects the first row and stores 2,
// while "2" selects the last and stores 0.
constexpr NvdModel kNvdModels[] = {{"user;user-defined,0", 2},
                                   {"flash;flash-direct;1", 1},
                                   {"file;file-system;flash-file-system;2", 0}};

constexpr const char* kNvdFlushTimeouts = "1,2,5,10,20";

/// Whether the text equals an item of the list, ignoring case.
bool IsListItem(const char* list, const char* separators, const std::string& text) {
  // The comparison is between texts, not numbers, so "05" does not match an item "5" even though
  // both read as 5.
  CStringEnum items(list, separators);
  std::string item;
  while (!items.GetExhausted())
    if (items.GetNext(item) && plat::EqualsNoCase(item, text))
      return true;
  return false;
}

/// The whole text as a decimal number, as strtoul reads it.
bool WholeDecimal(const std::string& text, unsigned& out) {
  return ParseUInt32(text.c_str(), 10, out);
}

bool Contains(std::span<const int> ids, int id) {
  for (int i : ids)
    if (i == id)
      return true;
  return false;
}

// Uses malloc because FreeText releases help texts with free. A failed allocation gives null,
// which GetHelpText turns into an error code.
char* HeapCopy(const char* text) {
  const size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy)
    std::memcpy(copy, text, size);
  return copy;
}

/// Puts back what a build changes in the service's state for itself: the preferences (the
/// Tarvo stack's derived values, the requirements a build turns on, the compiler's verbosity)
/// and the console's gates. A build never changes the session's own settings.
class BuildStateGuard {
public:
  // The preferences are copied whole on entry, so the guard has to be built before anything in the
  // build alters them.
  BuildStateGuard(CPreferences& preferences, CBuilderConsole& console)
      : preferences(preferences), saved(preferences), console(console),
        verbose(console.IsVerbose()), trace(console.IsTracing()) {}
  ~BuildStateGuard() {
    preferences = saved;
    console.Advise(verbose, trace);
  }
  // A copied guard would restore the same state twice, the second time perhaps over newer
  // settings.
  BuildStateGuard(const BuildStateGuard&) = delete;
  BuildStateGuard& operator=(const BuildStateGuard&) = delete;

private:
  CPreferences& preferences;
  CPreferences saved;
  CBuilderConsole& console;
  bool verbose, trace;
};

} // namespace

CBuilderInterface* CBuilderInterface::pBuilderInterface = nullptr;

// The new service registers itself as the one that MessageCallback and the capabilities queries
// reach. The configuration is kept by reference and must outlive the service.
CBuilderInterface::CBuilderInterface(const BuildConfiguration& build, std::string moduleName)
    : build(build), moduleName(std::move(moduleName)), commands(build.commands) {
  pBuilderInterface = this;
}

// The pointer is cleared only if it still names this object, so destroying an older service does
// not unregister a newer one.
CBuilderInterface::~CBuilderInterface() {
  if (pBuilderInterface == this)
    pBuilderInterface = nullptr;
}

// Opens a session, which stays open until Unlock(true). An open session is reported before an
// unwanted secondary is, and either refusal leaves the session state and preferences as they were,
// though the signature source has been reseeded by then.
int CBuilderInterface::Init(const std::string& root, CmxMessageCallback callback,
                            const char* secondary) {
  // The generators draw the application signature from this generator.
  CSignatureSource::Library().Seed(static_cast<unsigned>(std::time(nullptr)));
  if (inUse)
    return CMX_LOCKED;
  if (secondary)
    return CMX_UNAVAILABLE;
  inUse = initialised = true;
  callerText = root;
  // Defines and include paths grow with each option, so a new session has to start them empty.
  // Other preferences carry over from the session before.
  preferences.SetProgramIdSpecified(false);
  preferences.SetDefines("");
  preferences.SetIncludeSearchPath("");
  console.Advise(callback);
  // Under any other module name the current target is left alone, and the framework option can
  // still choose one.
  if (plat::EqualsNoCase(moduleName, build.libraryName))
    targets.SetCurrent(build.targetType);
  return CMX_OK;
}

// The build's configuration lists string and number options but no flags, so this switch alone
// decides which flag ids are accepted.
int CBuilderInterface::SetOptionFlag(int commandId, bool value) {
  switch (commandId) {
  case C::kVerboseComments:
    preferences.SetUseVerboseComments(value);
    break;
  case C::kExplAddr:
    preferences.SetWantExplicitAddressing(value);
    break;
  // The option is still accepted, but its value is ignored and the caller gets a warning.
  case C::kExtApi:
    console.warning(kWarnExtApi, kStrExtApi);
    break;
  case C::kAttenuation:
    preferences.SetAttenuation(value);
    break;
  case C::kQueryApi:
    preferences.SetIncludeExtApi(value);
    break;
  case C::kUpdateApi:
    preferences.SetIncludeUpdateApi(value);
    break;
  case C::kApplMsg:
    preferences.SetWantApplicationMessages(value);
    break;
  case C::kUtilityApi:
    preferences.SetUsOp(value);
    break;
  case C::kApx:
    preferences.SetIncludeApx(value);
    break;
  default:
    return CMX_INVALID_COMMAND;
  }
  return CMX_OK;
}

// The build's own list is consulted first, so an option that the switch could handle is still
// refused in a build that does not offer it.
int CBuilderInterface::SetOptionString(int commandId, const std::string& text) {
  if (!Contains(build.stringOptions, commandId))
    return CMX_INVALID_COMMAND;
  TarvoStackConfig& stack = preferences.GetTarvoConfig();
  // Joins repeated options with a semicolon: "A" followed by "B" leaves "A;B", and a first value
  // stands without a leading separator.
  auto accumulate = [&text](const std::string& old) {
    return old.empty() ? text : old + ";" + text;
  };
  switch (commandId) {
  case C::kServer:
    preferences.SetMicroServer(text);
    break;
  case C::kXcvr:
    preferences.SetTransceiver(text);
    break;
  // The mark records that the id came from the caller in this session; Init clears it again.
  case C::kPid:
    preferences.SetProgramID(text);
    preferences.SetProgramIdSpecified(true);
    break;
  case C::kDefine:
    preferences.SetDefines(accumulate(preferences.GetDefines()));
    break;
  case C::kInclude:
    preferences.SetIncludeSearchPath(accumulate(preferences.GetIncludeSearchPath()));
    break;
  case C::kLanguage:
    preferences.SetTargetLanguage(text);
    break;
  case C::kClock:
    preferences.SetClock(text);
    break;
  case C::kSource:
    preferences.SetModelFile(text);
    break;
  case C::kBaseName:
    // The base name must be a bare name, so anything with a drive or folder separator is refused
    // before it is stored.
    if (text.find_first_of(":/\\") != std::string::npos)
      return CMX_INVALID_VALUE;
    preferences.SetBaseName(text);
    break;
  case C::kOut:
    // The folder is made at once, and the preference changes only when it exists afterwards.
    if (!CreateFolder(text))
      return CMX_INVALID_COMMAND;
    preferences.SetOutputFolder(text);
    break;
  case C::kClockFactor:
    if (!preferences.SetClockFactorText(text))
      return CMX_INVALID_VALUE;
    break;
  case C::kMac:
    preferences.SetMacText(text);
    break;
  case C::kFramework:
    return SetFrameworkOption(text);
  case C::kBuffer:
    return SetBufferOption(text);
  // Being at most 20 is not enough, since the text must also be a listed item: 3 is refused and 5
  // is taken.
  case C::kNvdFlush: {
    unsigned timeout;
    if (!WholeDecimal(text, timeout) || timeout > 20 || !IsListItem(kNvdFlushTimeouts, ",", text))
      return CMX_INVALID_VALUE;
    stack.nvdFlushTimeout = static_cast<int>(timeout);
    break;
  }
  case C::kNvdModel: {
    const NvdModel* chosen = nullptr;
    // The first row that knows the word wins, because later rows are skipped once one is chosen.
    for (const NvdModel& model : kNvdModels)
      if (!chosen && IsListItem(model.words, ",;", text))
        chosen = &model;
    if (!chosen)
      return CMX_INVALID_VALUE;
    stack.nvdModel = chosen->model;
    break;
  }
  case C::kNvdRoot:
    stack.nvdRoot = text;
    break;
  case C::kFamily:
    preferences.SetFamilyText(text);
    break;
  case C::kMultiplier:
    preferences.SetClockMultiplier(text);
    break;
  case C::kScheme:
    preferences.SetClockingSchemeText(text);
    break;
  case C::kCapacityModel:
    preferences.SetCapacityModelText(text);
    break;
  default:
    return CMX_INVALID_COMMAND;
  }
  return CMX_OK;
}

// The cast turns a negative value into a very large one, so the upper bounds in SetNumber reject
// it: -1 becomes 4294967295.
int CBuilderInterface::SetOptionNumber(int commandId, int value) {
  if (!Contains(build.numberOptions, commandId))
    return CMX_INVALID_COMMAND;
  return SetNumber(commandId, static_cast<unsigned>(value));
}

// Options with special handling are dealt with in the switch; the plain range-and-store ones fall
// through to the table.
int CBuilderInterface::SetNumber(int commandId, unsigned value) {
  TarvoStackConfig& stack = preferences.GetTarvoConfig();
  switch (commandId) {
  // The preferences keep whatever number is given, while the console reacts to 0, 1 and 2 alone: a
  // 7 is stored but leaves the gates unchanged.
  case C::kVerbose:
    preferences.SetVerbosity(static_cast<int>(value));
    console.SetVerbosity(static_cast<int>(value));
    return CMX_OK;
  case C::kSpDelay:
    if (value > 31)
      return CMX_INVALID_VALUE;
    // Both ends of the range stand for a delay of 10, and only 0 turns the held notification off:
    // 0 gives 10 and off, 5 gives 5 and on, 31 gives 10 and on.
    preferences.SetServicePinNotificationDelay(value == 0 || value == 31 ? 10 : int(value));
    preferences.SetServicePinHeldNotification(value != 0);
    return CMX_OK;
  case C::kDmfSize:
  case C::kDmfStart:
    if (value < 1 || value > 65535)
      return CMX_INVALID_VALUE;
    if (commandId == C::kDmfSize)
      preferences.SetFawOverrideSize(static_cast<int>(value));
    else
      preferences.SetFawOverrideStart(static_cast<int>(value));
    return CMX_OK;
  case C::kBufferSpace:
    if (value < 1 || value > 65536)
      return CMX_INVALID_VALUE;
    stack.bufferSpace = static_cast<int>(value);
    return CMX_OK;
  }
  // At most one row matches an id, so the loop ends at the first match with either a refusal or a
  // store. For the domains option 2 is stored and its bit set, while 3 is refused.
  for (const StackNumber& number : kStackNumbers) {
    if (number.id != commandId)
      continue;
    if (value < number.low || value > number.high)
      return CMX_INVALID_VALUE;
    stack.*number.field = static_cast<int>(value);
    stack.flags |= number.given;
    return CMX_OK;
  }
  return CMX_INVALID_COMMAND;
}

// Reads a list of aspect and value pairs such as "ai:10,nis.66". Items take effect one by one, so
// those before a refused item stay applied, and aspects not mentioned keep their earlier values.
int CBuilderInterface::SetBufferOption(const std::string& text) {
  TarvoStackConfig& stack = preferences.GetTarvoConfig();
  CStringEnum items(text.c_str(), ",;");
  std::string item;
  // An empty item between two separators is an item without its two parts.
  while (!items.GetExhausted()) {
    items.GetNext(item);
    CStringEnum parts(item.c_str(), ".:");
    std::string aspect, value, extra;
    // An item must have exactly two parts: "ai" has too few and "ai:10:2" too many.
    if (!parts.GetNext(aspect) || !parts.GetNext(value) || parts.GetNext(extra) ||
        !parts.GetExhausted())
      return CMX_INVALID_COMMAND;
    const BufferAspect* accepted = nullptr;
    unsigned number = 0;
    // Once a row is accepted the rest are skipped before the value is parsed again, so number
    // still belongs to the accepted row when it is stored below.
    for (const BufferAspect& a : kBufferAspects) {
      if (accepted || !IsListItem(a.aliases, ";", aspect))
        continue;
      if (WholeDecimal(value, number) && number >= a.low && number <= a.high &&
          (!a.allowed || IsListItem(a.allowed, ";", value)))
        accepted = &a;
    }
    if (!accepted)
      return CMX_INVALID_COMMAND;
    stack.*accepted->field = static_cast<int>(number);
    stack.flags |= accepted->given;
  }
  return CMX_OK;
}

// Text that starts with a digit is read as a type number, otherwise it is looked up as a name. An
// empty text succeeds and changes nothing.
int CBuilderInterface::SetFrameworkOption(const std::string& text) {
  if (text.empty())
    return CMX_OK;
  const int type = text[0] >= '0' && text[0] <= '9' ? LeadingInt(text.c_str())
                                                    : targets.GetTypeByName(text.c_str());
  // The selection is made first and then tested by asking for the current target, whose name is
  // what the preferences receive.
  targets.SetCurrent(type);
  CTarget target;
  if (!targets.GetCurrent(&target))
    return CMX_INVALID_COMMAND;
  preferences.SetTarget(target.GetName() ? target.GetName() : "");
  return CMX_OK;
}

bool CBuilderInterface::CreateFolder(const std::string& path) {
  struct stat attributes;
  if (stat(path.c_str(), &attributes) == 0)
    return true;
  if (mkdir(path.c_str(), 0777) == 0)
    return true;
  // A failed mkdir may mean that a parent is missing, so the path is cut at its last separator,
  // the parent is made the same way, and the folder is tried again.
  const size_t cut = path.find_last_of("/\\");
  // With no separator, or only a leading one, there is no parent left to create, which ends the
  // recursion.
  if (cut == std::string::npos || cut == 0)
    return false;
  // EEXIST counts as success because of paths like "a/b/": cutting the last slash makes the
  // recursive call create "a/b", and the second mkdir then finds it there.
  return CreateFolder(path.substr(0, cut)) && (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST);
}

std::string CBuilderInterface::ModuleNameOf(const std::string& path) {
  std::string name = plat::BaseName(path);
  // Cutting at the first ".so" also drops a version suffix: "/x/libgen_tarvo.so.1" becomes
  // "gen_tarvo", the form Init compares with the configured library name.
  const size_t extension = name.find(".so");
  if (extension != std::string::npos)
    name.erase(extension);
  if (name.starts_with("lib"))
    name.erase(0, 3);
  return name;
}

CmxResult CBuilderInterface::Execute(int, char**) {
  // The code starts at 100, the failure result, and stays so if RunBuild throws before returning
  // one.
  CmxResult result{100, 0, 0};
  // No exception of any kind leaves a build: what the pipelines do not catch is reported here,
  // so that a failed build always says why.
  try {
    result.code = RunBuild();
  } catch (CException& e) {
    // The text goes through "%s" so that percent signs in it are not read as format directives.
    // Code 0 adds no tag.
    console.error(0, "%s", e.what());
  } catch (std::exception& e) {
    console.error(kErrUnexpected, kStrUnexpected, e.what());
  } catch (...) {
    console.error(kErrUnexpected, kStrUnexpected, "?");
  }
  return result;
}

// Both early failures report a line and return 100; otherwise the builder's own result becomes the
// code that Execute hands back.
int CBuilderInterface::RunBuild() {
  CTarget target;
  if (!targets.GetCurrent(&target)) {
    console.error(kErrNoTarget, kStrNoTarget);
    return 100;
  }
  // Declared before the database and the builder so that it is destroyed after them: the
  // preferences are restored only once the builder that points to them is gone.
  BuildStateGuard guard(preferences, console);
  MicroServerDb::CMicroServerDb database;
  std::string errors;
  if (!database.Load(errors)) {
    console.error(0, "%s", errors.c_str());
    return 100;
  }
  CBuilder builder(&console, &preferences, &codeGenerators, &target, &database, build);
  return builder.Run();
}

// Shows a warning and returns; a running build is neither stopped nor marked.
void CBuilderInterface::Cancel(bool) {
  plat::MessageBox("CBuilderInterface::Cancel(): Cancellation is not supported.", "",
                   plat::MB_ICONWARNING);
}

// Passing true closes the session so that Init can succeed again; passing false marks it as in use
// without running any of Init's resets.
void CBuilderInterface::Unlock(bool unlock) {
  inUse = !unlock;
}

// Needs an open session, which is checked before the arguments. The pointer handed out leads into
// the static command table, so the caller must not free it.
int CBuilderInterface::GetCommand(int commandId, const CmxCommandInfo** out) {
  if (!inUse || !initialised)
    return CMX_SEQUENCE;
  if (!out)
    return CMX_UNSPECIFIED;
  const CCommands::Row* row = commands.Find(commandId);
  if (!row)
    return CMX_INVALID_COMMAND;
  *out = &row->info;
  return CMX_OK;
}

// The caller owns the returned copy and gives it back through FreeText with the same two ids.
int CBuilderInterface::GetHelpText(int commandId, int textId, char** out) {
  unsigned stringId;
  // Command 0 with a negative text id asks for a description line rather than for a command's
  // help; every other pair is looked up in the command table.
  if (commandId != 0 || textId >= 0) {
    const CCommands::Row* row = commands.Find(commandId);
    if (!row)
      return CMX_INVALID_COMMAND;
    // The caller must name the row's own help id, as GetCommand reports it: the pid command
    // answers to text id 8 alone.
    if (textId != row->info.helpTextId || !out)
      return CMX_UNSPECIFIED;
    if (row->info.helpTextId == 0)
      return CMX_UNAVAILABLE;
    stringId = static_cast<unsigned>(row->info.helpTextId);
  } else if (build.descriptionLines && (textId == -1 || textId == -2)) {
    if (!out)
      return CMX_UNSPECIFIED;
    stringId = textId == -1 ? kStrBufferLine1 : kStrBufferLine2;
  } else {
    return CMX_UNAVAILABLE;
  }
  *out = HeapCopy(nxThisModule().LoadString(stringId));
  return *out ? CMX_OK : CMX_UNSPECIFIED;
}

// Follows the same split as GetHelpText. If the ids do not match a row that has help, the text is
// left unfreed.
void CBuilderInterface::FreeText(int commandId, int textId, char* text) {
  if (commandId == 0 && textId < 0) {
    std::free(text);
    return;
  }
  const CCommands::Row* row = commands.Find(commandId);
  if (row && textId == row->info.helpTextId && text && row->info.helpTextId != 0)
    std::free(text);
}

// Being static, it finds the console through the registered service. The text is added as it
// stands, without the formatting, tagging and queue drain that printf gives the builder's own
// messages.
void CBuilderInterface::MessageCallback(int level, const char* text) {
  plat::ModuleScope scope(nxThisModule());
  if (!pBuilderInterface) {
    plat::MessageBox("CMX Message callback activated out of context",
                     "Builder: Public Message Handler", plat::MB_ICONWARNING);
    return;
  }
  pBuilderInterface->console.Add(level, text);
}
