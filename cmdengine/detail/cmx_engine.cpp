// The engine service: the built-in commands, sessions, Init, the option setters, the command
// lookups and the reports that all of the engine shares.
#include "cmdengine/detail/cmx_engine.h"

#include <cstdlib>
#include <cstring>

#include "cmdengine/cmx_exception.h"
#include "cmdengine/detail/cmx_parser.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace {

// Built-in command ids.
enum : int {
  // Each id maps to a slot of builtins_ as -id - 1: kCmdFile (-1) is slot 0 and kCmdWhich (-13) is
  // slot 12. A new command needs the next negative id and the matching place in BuildCommandTable.
  kCmdFile = -1,
  kCmdStrict = -2,
  kCmdHelp = -3,
  kCmdPwd = -4,
  kCmdUnlock = -5,
  kCmdNodefaults = -6,
  kCmdNostop = -7,
  kCmdConsole = -8,
  kCmdMkscript = -9,
  kCmdWarning = -10,
  kCmdDefloc = -11,
  kCmdSilent = -12,
  kCmdWhich = -13,
  kBuiltinCount = 13
};

// Engine strings used here.
constexpr unsigned kStrFailToPerform = 28, kStrWarningText = 50, kStrTooManyCommands = 55;

/// Probing for a secondary's commands ends at this id, on either side: a service that answers
/// for every id would keep it going without end.
constexpr int kMaxCommands = 1024;

/// Marks an Init as running, also when it leaves by an exception.
class InitGuard {
public:
  // The destructor clears the flag without restoring an earlier value, so guards on one flag must
  // not nest: the inner one would clear it too early.
  explicit InitGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~InitGuard() { flag_ = false; }

private:
  bool& flag_;
};

/// The engine's text for a result code of a refused command.
unsigned CodeTextId(int code) {
  // Codes 1 to 7 have texts of their own, so code 3 gives id 31. The two named codes are tested
  // before the range 100 to 999, so that a value inside that range would still get its own text.
  // Whatever matches nothing, such as a negative code, gets 39.
  if (code >= 1 && code <= 7)
    return 28 + code; // 29 to 35
  if (code == CMX_SEQUENCE)
    return 37;
  if (code == CMX_UNSPECIFIED)
    return 36;
  if (code >= 100 && code <= 999)
    return 38;
  return 39;
}

/// "name" for the script and the messages: the text after the last '/' or '\', up to its last
/// '.' ("gen_tarvo.dll" and "gen_tarvo" both give "gen_tarvo").
std::string GetServiceBaseName(const std::string& name) {
  return plat::StemName(name);
}

int Abs(int v) {
  return v < 0 ? -v : v;
}

} // namespace

// The scope selects the engine's own module for the lookup and ends with the return, so that the
// id is not looked up in the string table of another module.
std::string EngineString(unsigned id) {
  plat::ModuleScope scope(nxThisModule());
  return plat::LoadString(id);
}

CCmxCmd::CCmxCmd(char shortName, const char* longName, bool secret, bool repeatable, bool required,
                 bool hidden, bool unnamed, int setter, int valueType, int helpTextId) {
  // The cast keeps a letter above 127 from turning negative; FindCommandByLetter casts the same
  // way before it compares. The long name is stored as a pointer only, so the caller's text must
  // outlive the command, as string literals do.
  info.shortName = static_cast<unsigned char>(shortName);
  info.longName = longName;
  info.flags = (secret ? CMX_CMD_SECRET : 0) | (repeatable ? CMX_CMD_MULTIPLE : 0) |
               (required ? CMX_CMD_REQUIRED : 0) | (hidden ? CMX_CMD_HIDDEN : 0) |
               (unnamed ? CMX_CMD_UNNAMED : 0);
  info.setter = setter;
  info.valueType = valueType;
  info.helpTextId = helpTextId;
}

// ---- the session ----

CCmxEnvironment::CCmxEnvironment() {
  scriptLines.reserve(100);
}

// Takes over a live session for a run of its own. The source is not const because the script lines
// and the script path move out of it: the destructor calls WriteScript, and after the move only
// the copy still holds what was recorded. The settings, the counters and the last codes are copied
// and stay in the live session too.
CCmxEnvironment::CCmxEnvironment(CCmxEnvironment& live)
    : scriptLines(std::move(live.scriptLines)), callback(live.callback),
      serviceName(live.serviceName), serviceBaseName(live.serviceBaseName), root(live.root),
      strict(live.strict), nodefaults(live.nodefaults), internalMode(live.internalMode),
      unlock(live.unlock), nostop(live.nostop), console(live.console), silent(live.silent),
      defaultFolder(live.defaultFolder), locked(live.locked), errorCount(live.errorCount),
      lastServiceCode(live.lastServiceCode), lastErrorCode(live.lastErrorCode),
      runService(live.runService), optionCount(live.optionCount),
      scriptPath(std::move(live.scriptPath)) {
  // A moved-from string may hold anything, so both script members are emptied explicitly.
  live.scriptLines.clear();
  live.scriptPath.clear();
  // The records are cloned, so that counting a use in one session leaves the other's count alone.
  // Their info pointers still point to the same command descriptions, and those with ids from 0 up
  // came from the secondary, which is why the copy also needs a reference to it.
  for (const auto& [id, record] : live.commands)
    commands[id] = std::make_unique<TCommandRecord>(*record);
  // Another reference on the very library the live session holds.
  if (live.secondary)
    secondary = std::make_shared<CCmxClient>(*live.secondary);
}

CCmxEnvironment::~CCmxEnvironment() {
  WriteScript();
}

// Leaves alone the lock, the callback, the names, the command records and the secondary; Init sets
// or releases those itself. runService is the one switch that starts on, and asking for help turns
// it off.
void CCmxEnvironment::ResetForSession() {
  strict = nodefaults = internalMode = unlock = nostop = console = silent = false;
  errorCount = 0;
  lastServiceCode = 0;
  lastErrorCode = 0;
  runService = true;
  optionCount = 0;
  unnamedArguments.clear();
  includedFiles.clear();
  fileDepth = 0;
}

// Without a callback the message is dropped before any formatting. The text passed on lives only
// until the callback returns, so a receiver that wants to keep it must copy it.
void CCmxEnvironment::Message(int level, const char* format, ...) {
  if (!callback)
    return;
  va_list args;
  va_start(args, format);
  std::string text = plat::FormatV(format, args);
  va_end(args);
  callback(level | CMX_MSG_COMPLETE, text.c_str());
}

// The format comes from the string table, so the compiler cannot check the arguments: their types
// and order must match the text stored under the id.
void CCmxEnvironment::MessageId(int level, unsigned stringId, ...) {
  if (!callback)
    return;
  std::string format = EngineString(stringId);
  va_list args;
  va_start(args, stringId);
  std::string text = plat::FormatV(format.c_str(), args);
  va_end(args);
  callback(level | CMX_MSG_COMPLETE, text.c_str());
}

// Line ends are replaced after formatting, so that those brought in by an argument are caught as
// well: a value "a\nb" is recorded as "a b".
void CCmxEnvironment::AddScriptLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = plat::FormatV(format, args);
  va_end(args);
  // A script holds one command a line: a line end inside a value would add a command of its own.
  for (char& c : line)
    if (c == '\n' || c == '\r')
      c = ' ';
  scriptLines.push_back(std::move(line));
}

// ---- the engine object ----

void CCmxCmx::BuildCommandTable() {
  // In id order, -1 first; keep in order.
  builtins_.push_back(std::make_unique<CCmxCmd>('@', "file", false, true, false, false, false,
                                                CMX_SET_STRING, CMX_TYPE_STRING, 1));
  builtins_.push_back(std::make_unique<CCmxCmd>(0, "strict", true, false, false, true, false,
                                                CMX_SET_FLAG, CMX_TYPE_BOOL, 2));
  builtins_.push_back(std::make_unique<CCmxCmd>('?', "help", false, false, false, false, false,
                                                CMX_SET_STRING, CMX_TYPE_STRING, 3));
  // Hidden but not secret: a secret command is not found by the lookups until internal mode is on,
  // and this is the command whose text goes to SetInternalMode.
  builtins_.push_back(std::make_unique<CCmxCmd>(0, "pwd", false, false, false, true, false,
                                                CMX_SET_STRING, CMX_TYPE_STRING, 6));
  builtins_.push_back(std::make_unique<CCmxCmd>(0, "unlock", false, false, false, true, false,
                                                CMX_SET_FLAG, CMX_TYPE_BOOL, 4));
  builtins_.push_back(std::make_unique<CCmxCmd>(0, "nodefaults", false, false, false, false, false,
                                                CMX_SET_FLAG, CMX_TYPE_BOOL, 5));
  builtins_.push_back(std::make_unique<CCmxCmd>(0, "nostop", true, false, false, true, false,
                                                CMX_SET_FLAG, CMX_TYPE_BOOL, 18));
  // Help text id 0 means no text: LoadHelpText then succeeds with an empty string.
  builtins_.push_back(std::make_unique<CCmxCmd>(0, "console", false, true, false, true, false,
                                                CMX_SET_FLAG, CMX_TYPE_BOOL, 0));
  builtins_.push_back(std::make_unique<CCmxCmd>(0, "mkscript", false, true, false, false, false,
                                                CMX_SET_STRING, CMX_TYPE_STRING, 47));
  builtins_.push_back(std::make_unique<CCmxCmd>(0, "warning", false, true, false, false, false,
                                                CMX_SET_STRING, CMX_TYPE_STRING, 48));
  builtins_.push_back(std::make_unique<CCmxCmd>(0, "defloc", false, true, false, false, false,
                                                CMX_SET_STRING, CMX_TYPE_STRING, 51));
  builtins_.push_back(std::make_unique<CCmxCmd>(0, "silent", false, false, false, false, false,
                                                CMX_SET_FLAG, CMX_TYPE_BOOL, 53));
  builtins_.push_back(std::make_unique<CCmxCmd>(0, "which", false, false, false, false, false,
                                                CMX_SET_STRING, CMX_TYPE_STRING, 11));
}

// Opens the session: resets it, attaches and initializes the optional secondary, then collects the
// commands of both sides. A null secondary gives a session with the built-in commands only.
// Failures up to the secondary's Init end the call with an error code, while a failure during the
// enumeration is only reported.
int CCmxCmx::Init(const std::string& root, CmxMessageCallback callback, const char* secondary) {
  Env& env = session_;
  // A secondary that opens a session from inside its own Init or GetCommand would make this
  // Init release the library whose code is running.
  if (initializing_)
    return CMX_WRONG_CONTEXT;
  // A session stays locked from one Init until something unlocks it, for example Unlock(true). The
  // error returns below do not clear the lock either.
  if (env.locked)
    return CMX_LOCKED;
  // Created only after the early returns: a refused nested Init must not run a guard whose
  // destructor would clear the outer Init's flag.
  InitGuard guard(initializing_);
  env.locked = true;
  // The error count, the run flag and the settings of an earlier session decide nothing here.
  env.ResetForSession();
  try {
    // Set first, so that the handlers below can already report to the caller of this session and
    // not to that of an earlier one.
    env.callback = callback;
    env.root = root;
    env.serviceName = secondary ? secondary : "";
    env.serviceBaseName = GetServiceBaseName(env.serviceName);
    if (builtins_.empty())
      BuildCommandTable();
    // What an earlier Init left without an Execute goes before this one attaches its own.
    env.commands.clear();
    // The records go before the library: their info pointers for ids from 0 up were handed out by
    // the secondary being released here.
    env.secondary.reset();
    if (secondary) {
      env.secondary = std::make_shared<CCmxClient>();
      if (!env.secondary->Attach(secondary))
        return CMX_SECONDARY_FAILED;
      // The secondary gets the caller's callback itself, so its messages do not pass through
      // Message or MessageId.
      int code = env.secondary->Init(root, callback, "");
      if (code != CMX_OK) {
        env.secondary->Unlock();
        return code;
      }
    }
  } catch (CException& e) {
    ReportException(env, e);
    return CMX_SEQUENCE;
  } catch (...) {
    ReportInternalError(env);
    return CMX_SEQUENCE;
  }
  try {
    // Built-in ids run from -1 downwards, the secondary's from 0 upwards. Without a secondary the
    // second call finds nothing and stops after ids 0 to 7. If either call throws, the records
    // made so far stay, the error is counted, and Init still returns CMX_OK.
    EnumerateCommands(env, -1, -1);
    EnumerateCommands(env, 0, 1);
  } catch (CException& e) {
    ReportException(env, e);
  } catch (...) {
    ReportInternalError(env);
  }
  return CMX_OK;
}

// Ids may have gaps, so the search runs past the last hit and widens with each one. It begins with
// a bound of 8. A hit at id 7 moves the bound to 2 * 8 = 16, so ids 8 to 15 are probed next; a hit
// at -7 moves it to 2 * 6 = 12 on the negative side. The search ends when it reaches the bound
// without another hit that moves it.
void CCmxCmx::EnumerateCommands(Env& env, int start, int step) {
  int bound = std::max(8, 2 * Abs(start) * Abs(step)) * step;
  for (int id = start; Abs(id) < Abs(bound); id += step) {
    // Reached only after a hit at 512 or above: a hit at 511 gives the bound 1024, where the loop
    // ends by itself, while one at 512 gives 1026 and lets id 1024 arrive here.
    if (Abs(id) >= kMaxCommands)
      throw CCmxException(CMX_BAD_COMMAND_SET, CCmxException::StringId{kStrTooManyCommands},
                          env.serviceBaseName.c_str(), kMaxCommands);
    // Reset for each id, so that a lookup that reports success without setting a pointer counts as
    // no command.
    const CmxCommandInfo* info = nullptr;
    if (LookupCommand(env, id, &info) != CMX_OK || !info)
      continue;
    // The record keeps the pointer, not a copy of the description. For built-ins it stays valid
    // when builtins_ grows, because each command is allocated on its own.
    env.commands[id] = std::make_unique<Record>(Record{id, info, 0});
    bound = std::max(8, 2 * Abs(id + Abs(step)) * Abs(step)) * step;
  }
}

// The sign of the id decides who answers. With 13 built-ins, -13 reads slot 12 and -14 is refused;
// 0 is already the secondary's.
int CCmxCmx::LookupCommand(Env& env, int id, const CmxCommandInfo** out) {
  if (!out)
    return CMX_UNSPECIFIED;
  if (id < 0) {
    // Negative ids are the engine's own: a secondary that answers one would shadow a built-in.
    if (-id > static_cast<int>(builtins_.size()))
      return CMX_INVALID_COMMAND;
    *out = &builtins_[-id - 1]->info;
    return CMX_OK;
  }
  if (!env.HasSecondary())
    return CMX_INVALID_COMMAND;
  return env.secondary->GetCommand(id, out);
}

// Works before any Init, since it builds the table itself when needed. It looks the id up directly
// and not through the session's records, so secret commands are answered as well.
int CCmxCmx::GetCommand(int commandId, const CmxCommandInfo** out) {
  try {
    if (builtins_.empty())
      BuildCommandTable();
    return LookupCommand(session_, commandId, out);
  } catch (CException& e) {
    ReportException(session_, e);
  } catch (...) {
    ReportInternalError(session_);
  }
  return CMX_INVALID_COMMAND;
}

// Routes by the sign of the command id, as LookupCommand does. For a built-in only textId matters,
// and 0 or less yields an empty text with CMX_OK. The output is cleared first, so no earlier text
// remains after a failure.
int CCmxCmx::LoadHelpText(Env& env, int id, int textId, std::string& out) {
  out.clear();
  try {
    if (id >= 0)
      return env.HasSecondary() ? env.secondary->GetHelpText(id, textId, out)
                                : int(CMX_INVALID_COMMAND);
    if (textId > 0)
      out = EngineString(static_cast<unsigned>(textId));
    return CMX_OK;
  } catch (CException& e) {
    ReportException(env, e);
  } catch (...) {
    ReportInternalError(env);
  }
  return CMX_UNSPECIFIED;
}

// On success the caller owns the text and must give it back through FreeText, because it was
// allocated here with new[]. On failure *out is null.
int CCmxCmx::GetHelpText(int commandId, int textId, char** out) {
  if (!out)
    return CMX_UNSPECIFIED;
  *out = nullptr;
  std::string text;
  int code = LoadHelpText(session_, commandId, textId, text);
  if (code != CMX_OK)
    return code;
  *out = new char[text.size() + 1];
  // Copies the terminating zero too: "ab" takes three bytes.
  std::memcpy(*out, text.c_str(), text.size() + 1);
  return CMX_OK;
}

// The ids play no part in releasing the text, and a null pointer is allowed, since delete[]
// ignores it.
void CCmxCmx::FreeText(int, int, char* text) {
  delete[] text;
}

// The argument is the opposite of the stored flag: Unlock(false) locks the session, and the next
// Init then returns CMX_LOCKED.
void CCmxCmx::Unlock(bool unlock) {
  session_.locked = !unlock;
}

void CCmxCmx::Cancel(bool) {
  // A Cancel that a secondary passes back to the engine ends here: the engine is passing it on
  // already.
  thread_local bool passing = false;
  // The flag belongs to one thread, so it stops only a call that comes back on the same thread; a
  // Cancel from another thread still goes through.
  if (passing)
    return;
  std::vector<std::shared_ptr<CCmxClient>> running;
  {
    // The list is copied under the lock and used after its release, so a client's Cancel can take
    // its time or call back without holding up others that need executingLock_. The copied shared
    // pointers keep the clients alive meanwhile.
    std::lock_guard<std::mutex> lock(executingLock_);
    running = executing_;
  }
  passing = true;
  try {
    for (const auto& client : running)
      client->Cancel();
  } catch (...) {
    // Cancel has no result to report a failure with.
  }
  // Must be reached on every path, which the catch above ensures; left set, it would make each
  // later Cancel on this thread return at once.
  passing = false;
}

// ---- lookups ----

CCmxCmx::Record* CCmxCmx::FindCommandById(Env& env, int id) {
  // A secret command outside internal mode gives the same null as an unknown id, so callers cannot
  // tell the two apart. The info pointer needs no check, since EnumerateCommands stores no record
  // without one.
  auto it = env.commands.find(id);
  if (it == env.commands.end())
    return nullptr;
  Record* r = it->second.get();
  return (r->info->flags & CMX_CMD_SECRET) && !env.internalMode ? nullptr : r;
}

CCmxCmx::Record* CCmxCmx::FindCommandByLetter(Env& env, char letter) {
  for (auto& [id, record] : env.commands) {
    // Letter 0 asks for the unnamed command and is tested by flag, because commands without a
    // letter also carry shortName 0 and would match by comparison.
    bool match = letter == 0 ? (record->info->flags & CMX_CMD_UNNAMED) != 0
                             : record->info->shortName == static_cast<unsigned char>(letter);
    if (match)
      return (record->info->flags & CMX_CMD_SECRET) && !env.internalMode ? nullptr : record.get();
  }
  return nullptr;
}

CCmxCmx::Record* CCmxCmx::FindCommandByName(Env& env, const std::string& name) {
  for (auto& [id, record] : env.commands) {
    // Case does not matter, so "HELP" finds "help". The first match settles the result: if it is
    // secret and internal mode is off, the search ends with null and does not try further records.
    if (record->info->longName && plat::EqualsNoCase(record->info->longName, name))
      return (record->info->flags & CMX_CMD_SECRET) && !env.internalMode ? nullptr : record.get();
  }
  return nullptr;
}

// ---- setters ----

int CCmxCmx::SetOptionFlag(int commandId, bool value) {
  // The public setters work on the shared session_; the Assign methods take the session as a
  // parameter, so they can serve a copied one too.
  return AssignFlag(session_, commandId, value);
}

int CCmxCmx::SetOptionString(int commandId, const std::string& value) {
  return AssignString(session_, commandId, value);
}

int CCmxCmx::SetOptionNumber(int commandId, int value) {
  return AssignNumber(session_, commandId, value);
}

int CCmxCmx::AssignFlag(Env& env, int id, bool value) {
  Record* rec = FindCommandById(env, id);
  // Counts every attempt, also one that is refused below.
  ++env.optionCount;
  int result = CMX_INVALID_COMMAND;
  try {
    bool* setting = nullptr;
    // Picks the session switch behind a built-in id. Ids without one here leave the pointer null
    // and go to the secondary, if there is one; otherwise the result stays CMX_INVALID_COMMAND.
    switch (id) {
    case kCmdSilent:
      setting = &env.silent;
      break;
    case kCmdConsole:
      setting = &env.console;
      break;
    case kCmdNostop:
      setting = &env.nostop;
      break;
    case kCmdNodefaults:
      setting = &env.nodefaults;
      break;
    case kCmdUnlock:
      setting = &env.unlock;
      break;
    case kCmdStrict:
      setting = &env.strict;
      break;
    default:
      break;
    }
    if (setting) {
      *setting = value;
      result = CMX_OK;
    } else if (env.HasSecondary()) {
      result = env.secondary->SetOptionFlag(id, value);
    }
    // Counted and recorded only once the value was accepted. The console switch is left out of the
    // script.
    if (rec && id != kCmdConsole && result == CMX_OK) {
      ++rec->count;
      const char* yesNo = value ? "yes" : "no";
      if (rec->info->longName)
        env.AddScriptLine("--%s=%s", rec->info->longName, yesNo);
      else if (rec->info->shortName)
        env.AddScriptLine("-%c=%s", static_cast<char>(rec->info->shortName), yesNo);
    }
  } catch (CException& e) {
    ReportException(env, e);
    result = CMX_INVALID_COMMAND;
  } catch (...) {
    ReportInternalError(env);
    result = CMX_INVALID_COMMAND;
  }
  return result;
}

int CCmxCmx::AssignNumber(Env& env, int id, int value) {
  Record* rec = FindCommandById(env, id);
  // The count and the script line are made before the secondary sees the number, so they do not
  // depend on its answer.
  if (rec) {
    ++rec->count;
    // A hexadecimal command is recorded in hexadecimal, so that the script reads it back as
    // the same number.
    bool hex = rec->info->valueType == CMX_TYPE_HEX;
    // 255 is recorded as 0xFF for a hexadecimal command and as 255 otherwise. The cast writes a
    // negative value as its unsigned bit pattern, so -1 becomes 0xFFFFFFFF with a 32-bit int.
    std::string number =
        hex ? plat::Format("0x%X", static_cast<unsigned>(value)) : plat::Format("%d", value);
    if (rec->info->longName)
      env.AddScriptLine("--%s=%s", rec->info->longName, number.c_str());
    else if (rec->info->shortName)
      env.AddScriptLine("-%c=%s", static_cast<char>(rec->info->shortName), number.c_str());
    else
      env.AddScriptLine("%s", number.c_str());
  }
  ++env.optionCount;
  // No built-in takes a number here, so without a secondary there is nobody to accept it.
  if (!env.HasSecondary())
    return CMX_INVALID_COMMAND;
  try {
    return env.secondary->SetOptionNumber(id, value);
  } catch (CException& e) {
    ReportException(env, e);
  } catch (...) {
    ReportInternalError(env);
  }
  return CMX_INVALID_COMMAND;
}

int CCmxCmx::AssignString(Env& env, int id, const std::string& text) {
  Record* rec = FindCommandById(env, id);
  ++env.optionCount;
  // Also serves as the mark for "not handled yet": a built-in case replaces it with CMX_OK, and
  // the secondary is asked only while it still stands.
  int result = CMX_INVALID_COMMAND;
  bool record = true;
  try {
    switch (id) {
    case kCmdWhich:
      // Set before the work, so that a failure while printing is reported but the command still
      // counts as accepted; the warning and help cases do the same.
      result = CMX_OK;
      PrintServiceInfo(env, text);
      break;
    case kCmdDefloc:
      env.defaultFolder = text;
      result = CMX_OK;
      break;
    case kCmdWarning:
      result = CMX_OK;
      // The user's text is passed as an argument, so a percent sign in it is not read as a format.
      env.MessageId(CMX_MSG_WARNING, kStrWarningText, text.c_str());
      break;
    case kCmdMkscript:
      env.scriptPath = text;
      // Kept out of the recorded lines, so that a script does not contain the command that asks
      // for a script.
      record = false;
      result = CMX_OK;
      break;
    case kCmdPwd:
      // The text given to this command is counted as a use but not written to the script.
      record = false;
      SetInternalMode(env, text);
      result = CMX_OK;
      break;
    case kCmdHelp:
      // The secondary does not run after help, even when the banner fails.
      env.runService = false;
      result = CMX_OK;
      PrintBanner(env);
      PrintUsage(env, text);
      break;
    default:
      break;
    }
    if (rec) {
      ++rec->count;
      if (record) {
        if (rec->info->longName)
          env.AddScriptLine("--%s=%s", rec->info->longName, text.c_str());
        else if (rec->info->shortName)
          env.AddScriptLine("-%c=%s", static_cast<char>(rec->info->shortName), text.c_str());
        else
          env.AddScriptLine("%s", text.c_str());
      }
    }
    if (result == CMX_INVALID_COMMAND && env.HasSecondary())
      result = env.secondary->SetOptionString(id, text.c_str());
  } catch (CException& e) {
    ReportException(env, e);
    // Keeps the CMX_OK of a built-in that was accepted before it threw; everything else becomes a
    // refusal.
    if (result != CMX_OK)
      result = CMX_INVALID_COMMAND;
  } catch (...) {
    ReportInternalError(env);
    if (result != CMX_OK)
      result = CMX_INVALID_COMMAND;
  }
  return result;
}

// ---- reports ----

void CCmxCmx::ReportServiceError(Env& env, int code, const CToken& option) {
  if (code == CMX_OK || code >= CMX_SERVICE_NOT_FAILURE)
    return;
  // The count and both codes are stored before any text is loaded, so they stand even if building
  // the message throws.
  ++env.errorCount;
  env.lastServiceCode = code;
  env.lastErrorCode = code;
  std::string codeText = EngineString(CodeTextId(code));
  env.MessageId(CMX_MSG_ERROR, kStrFailToPerform, option.text.c_str(), codeText.c_str(), code);
}

void CCmxCmx::ReportException(Env& env, CException& e) {
  ++env.errorCount;
  // The protocol reads 0 and codes from 1000 up as success, so those count as unspecified.
  auto* cmx = dynamic_cast<CCmxException*>(&e);
  int code = cmx ? cmx->GetCode() : CMX_UNSPECIFIED;
  // Code 5 is kept as 5, while 0 and 1200 both become CMX_UNSPECIFIED, as does an exception that
  // is not a CCmxException and so carries no code.
  env.lastErrorCode = code >= 1 && code < CMX_SERVICE_NOT_FAILURE ? code : int(CMX_UNSPECIFIED);
  // The count was raised above, so 1 means the first error of the session: the banner comes before
  // that one only.
  if (env.console && env.errorCount == 1) {
    try {
      PrintBanner(env);
    } catch (...) {
      // The report goes on without the banner.
    }
  }
  // A longer message is cut to 255 characters; the last byte is set by hand, so the text ends even
  // if the exception fills the whole buffer.
  char buffer[256];
  e.GetErrorMessage(buffer, 255);
  buffer[255] = '\0';
  env.Message(CMX_MSG_ERROR, "%s", buffer);
}

// Serves the catch-all handlers, where nothing is known about what was thrown, so the message can
// name only the component and the fixed code. Unlike ReportException it prints no banner.
void CCmxCmx::ReportInternalError(Env& env) {
  ++env.errorCount;
  env.lastErrorCode = CMX_UNSPECIFIED;
  env.Message(CMX_MSG_ERROR, "Internal error in component \"%s\": Uncaught exception [CMX#%d]",
              env.serviceBaseName.c_str(), int(CMX_UNSPECIFIED));
}
