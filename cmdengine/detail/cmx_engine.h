// The engine service: its built-in commands, the session that Init and the option entries fill,
// and the engine object that runs a copy of the session at Execute.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cmdengine/cmx_client.h"
#include "cmdengine/cmx_service.h"

class CException;
class CParserInput;
class CToken;

/// A built-in command of the engine.
class CCmxCmd {
public:
  CCmxCmd(char shortName, const char* longName, bool secret, bool repeatable, bool required,
          bool hidden, bool unnamed, int setter, int valueType, int helpTextId);
  CCmxCmd(const CCmxCmd&) = default;
  virtual ~CCmxCmd() = default;

  CmxCommandInfo info;
};

/// One session of the engine: the live one of the entries, or the copy an Execute works on.
class CCmxEnvironment {
public:
  struct TCommandRecord {
    int id;
    const CmxCommandInfo* info; // owned by the built-in table or by the secondary library
    int count = 0;              // assignments so far
  };

  CCmxEnvironment();
  /// The copy made at Execute: it takes the settings, the counters and the commands, shares the
  /// secondary library, and takes the script away from the source.
  explicit CCmxEnvironment(CCmxEnvironment& live);
  CCmxEnvironment(const CCmxEnvironment&) = delete;
  CCmxEnvironment& operator=(const CCmxEnvironment&) = delete;
  /// Writes the script when a script path is set.
  virtual ~CCmxEnvironment();

  /// Sends a complete line (level | CMX_MSG_COMPLETE) to the callback.
  void Message(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  /// As Message, with a text of the engine's string table as the format.
  void MessageId(int level, unsigned stringId, ...);
  void AddScriptLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void WriteScript();
  /// Clears what one session decided, so that it does not decide the next one.
  void ResetForSession();
  bool HasSecondary() const { return secondary != nullptr; }

  std::vector<std::string> scriptLines;
  CmxMessageCallback callback = nullptr;
  std::string serviceName;     // the secondary's name as passed to Init
  std::string serviceBaseName; // without folder and extension
  std::string root;            // the first argument of Init, passed on to the secondary
  std::map<int, std::unique_ptr<TCommandRecord>> commands; // by id; built-ins first
  std::vector<std::string> unnamedArguments;               // words no command took, in order
  std::vector<std::string> includedFiles; // resolved paths of the command files read
  int fileDepth = 0;                      // command files being read, one inside another
  bool strict = false, nodefaults = false, internalMode = false, unlock = false, nostop = false,
       console = false, silent = false;
  std::string defaultFolder; // defloc
  bool locked = false;
  int errorCount = 0;
  int lastServiceCode = 0;
  int lastErrorCode = 0; // the failure code of the last counted error (1 to 999)
  bool runService = true;
  int optionCount = 0;
  std::shared_ptr<CCmxClient> secondary; // shared with a Cancel that reaches it meanwhile
  std::string scriptPath;                // mkscript
};

/// The engine: one object per process, registered as the library's service.
class CCmxCmx : public CCmxService {
public:
  CCmxCmx() = default;
  ~CCmxCmx() override = default;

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

private:
  using Env = CCmxEnvironment;
  using Record = CCmxEnvironment::TCommandRecord;

  // Sessions and commands.
  void BuildCommandTable();
  int LookupCommand(Env& env, int id, const CmxCommandInfo** out);
  void EnumerateCommands(Env& env, int start, int step);
  int AssignFlag(Env& env, int id, bool value);
  int AssignString(Env& env, int id, const std::string& text);
  int AssignNumber(Env& env, int id, int value);
  Record* FindCommandById(Env& env, int id);
  Record* FindCommandByLetter(Env& env, char letter);
  Record* FindCommandByName(Env& env, const std::string& name);
  int LoadHelpText(Env& env, int id, int textId, std::string& out);
  void ReportServiceError(Env& env, int code, const CToken& option);
  /// Counts an error and reports the exception's text.
  void ReportException(Env& env, CException& e);
  /// Counts an error and reports an exception of no class the engine knows.
  void ReportInternalError(Env& env);

  // Command lines, command files and the run.
  void ProcessCommandLine(Env& env, int argumentCount, char** arguments);
  void ProcessCommandFile(Env& env, const std::string& path, bool explicitFile);
  bool RecordIncludedFile(Env& env, const std::string& path);
  /// Dispatches every token of a source; true when the processing of one of them threw.
  bool DispatchAll(Env& env, CParserInput& parser);
  void DispatchToken(Env& env, CParserInput& parser, CToken& token);
  bool AssignValue(Env& env, CParserInput& parser, const CToken& option, Record& record);
  void AssignUnnamed(Env& env, const std::string& word);
  void ValidateCommandSet(Env& env);
  void CheckAssignments(Env& env);
  void ReportSyntaxError(Env& env, const CToken& token, unsigned stringId, ...);
  CmxResult RunCopy(Env& copy, int argumentCount, char** arguments);

  // Help, banner, lookup and internal mode.
  void PrintUsage(Env& env, const std::string& topic);
  bool PrintCommandHelp(Env& env, Record* record, std::vector<std::string>* set, bool explicitHelp);
  void PrintBanner(Env& env);
  void PrintServiceInfo(Env& env, const std::string& name);
  void SetInternalMode(Env& env, const std::string& code);

  Env session_;
  bool initializing_ = false; // an Init runs: its secondary's code may be on the stack
  std::vector<std::unique_ptr<CCmxCmd>> builtins_; // index = -id - 1
  // Secondaries whose Execute runs, outermost first. Cancel may come from another thread; it
  // takes copies under the lock and calls them without it, since a secondary may hand the
  // Cancel back to the engine.
  std::vector<std::shared_ptr<CCmxClient>> executing_;
  std::mutex executingLock_;
};

/// A text of the engine's string table, whichever module is current.
std::string EngineString(unsigned id);
