// Execute: the session copy, command lines, command files, the checks of the command set and
// of the assignments, and the run of the secondary.
#include <climits>

#include "cmdengine/cmx_exception.h"
#include "cmdengine/detail/cmx_engine.h"
#include "cmdengine/detail/cmx_parser.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text_file.h"

namespace {

// Engine strings used here.
constexpr unsigned kStrUnknownCommand = 7, kStrSkipping = 9, kStrNoCommandFile = 12,
                   kStrUnexpected = 13, kStrMissing = 14, kStrMalformed = 15, kStrNoName = 19,
                   kStrSecretRequired = 20, kStrBoolSetter = 21, kStrStringSetter = 22,
                   kStrNumberSetter = 23, kStrTwoUnnamed = 24, kStrMalformedArgument = 26,
                   kStrRequired = 27, kStrTryHelp = 40, kStrIncorrectScript = 49, kStrMultiple = 52,
                   kStrLineTooLong = 54;

// Ids below zero belong to the built-in table, where the index is -id - 1, so these two sit at 0
// and 2. AssignValue treats them apart: the first is read as a file on the spot, the second may
// come without a value.
constexpr int kCmdFile = -1, kCmdHelp = -3;

/// Command files read one inside another; deeper includes are skipped like a repeated one.
constexpr int kMaxFileDepth = 16;
/// The longest line of a command file, in bytes: one command and its value.
constexpr size_t kMaxCommandFileLine = 65536;

// A kValue was attached to its option, as in "-x=5" or "-x5"; a kWord stands alone. Either can
// serve as an option's value, another option cannot.
bool IsValueOrWord(const CToken& t) {
  return t.kind == CToken::kValue || t.kind == CToken::kWord;
}

/// Keeps the executing stack right while a secondary's Execute runs, also when it throws.
class ExecutingEntry {
public:
  using Stack = std::vector<std::shared_ptr<CCmxClient>>;
  // The client is taken by value, so the stack holds its own share of it while the call runs. If
  // the push throws, the destructor does not run either, and push and pop stay paired.
  ExecutingEntry(Stack& stack, std::mutex& lock, std::shared_ptr<CCmxClient> client)
      : stack_(stack), lock_(lock) {
    std::lock_guard<std::mutex> guard(lock_);
    stack_.push_back(std::move(client));
  }
  ~ExecutingEntry() {
    std::lock_guard<std::mutex> guard(lock_);
    // Taking the last entry is right only because nested runs end innermost first.
    stack_.pop_back();
  }

private:
  Stack& stack_;
  std::mutex& lock_;
};

class DepthGuard {
public:
  // The counter is the session's fileDepth, shared by all nested reads. Lowering it in the
  // destructor keeps it right when a read ends with an exception.
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }

private:
  int& depth_;
};

} // namespace

void CCmxCmx::ReportSyntaxError(Env& env, const CToken& token, unsigned stringId, ...) {
  // The tokenizer has cut off the dashes, so they are put back for the message. The switch "/?" is
  // a short option too and shows as "-?".
  const char* prefix = token.kind == CToken::kLongOption    ? "--"
                       : token.kind == CToken::kShortOption ? "-"
                                                            : "";
  std::string format = EngineString(stringId);
  va_list args;
  va_start(args, stringId);
  // The inner text is finished first and then passed on through %s, so that percent signs in the
  // user's words are not read as a format.
  std::string text = plat::FormatV(format.c_str(), args);
  va_end(args);
  env.Message(CMX_MSG_ERROR, "\"%s%s\" (%s, position %d): %s [CMX#%d]", prefix, token.text.c_str(),
              token.source.c_str(), token.position, text.c_str(), int(CMX_SYNTAX_ERROR));
}

void CCmxCmx::ProcessCommandLine(Env& env, int argumentCount, char** arguments) {
  std::string usage = "/?";
  char* usageArguments[] = {usage.data()};
  // An empty command line turns into a request for help only when no option was counted
  // beforehand. The substitute string has to outlive the parser, which keeps the pointers and
  // reads them as tokens are asked for.
  if (argumentCount < 1 && env.optionCount == 0) {
    argumentCount = 1;
    arguments = usageArguments;
  }
  CCmdlineParser parser(argumentCount, arguments);
  if (DispatchAll(env, parser))
    env.Message(CMX_MSG_INFO, "\n%s\n", EngineString(kStrTryHelp).c_str());
}

// A failing token is reported and the loop goes on, so one run can report several errors. The
// token that AssignValue reads ahead is fetched inside the try, so an exception from the tokenizer
// at that point is handled here and does not end the reading.
bool CCmxCmx::DispatchAll(Env& env, CParserInput& parser) {
  bool failed = false;
  CToken token;
  // An exception of the tokenizer itself (or of the file under it) ends the reading and goes
  // to the caller.
  while (parser.GetToken(token)) {
    try {
      DispatchToken(env, parser, token);
    } catch (CException& e) {
      ReportException(env, e);
      failed = true;
    } catch (...) {
      ReportInternalError(env);
      failed = true;
    }
  }
  return failed;
}

void CCmxCmx::DispatchToken(Env& env, CParserInput& parser, CToken& token) {
  Record* rec = nullptr;
  switch (token.kind) {
  case CToken::kShortOption:
  case CToken::kLongOption:
    rec = token.kind == CToken::kShortOption ? FindCommandByLetter(env, token.text[0])
                                             : FindCommandByName(env, token.text);
    if (!rec) {
      // The value of an unknown option stays with the parser. For "-q=5" without a command q, this
      // reports q, and the next round gets 5 as a kValue and reports it as unexpected.
      ReportSyntaxError(env, token, kStrUnknownCommand);
      return;
    }
    ++rec->count;
    // A command whose value was missing or malformed counts as not given.
    if (!AssignValue(env, parser, token, *rec))
      --rec->count;
    return;
  case CToken::kValue:
    ReportSyntaxError(env, token, kStrUnexpected);
    return;
  default:
    // A line "?" of a command file arrives here as a word; the command-line parser has already
    // turned its own into "/?".
    if (token.text == "?" || token.text == "*")
      ReportSyntaxError(env, token, kStrMalformedArgument);
    else
      AssignUnnamed(env, token.text);
    return;
  }
}

// The next token is read before it is known to belong to the option, so each path that does not
// use it must put it back, or a command would be lost. Returns false only for a missing or
// malformed value.
bool CCmxCmx::AssignValue(Env& env, CParserInput& parser, const CToken& option, Record& record) {
  const CmxCommandInfo& info = *record.info;
  CToken next;
  bool have = parser.GetToken(next);
  int result = CMX_OK;
  if (info.valueType == CMX_TYPE_BOOL) {
    bool value = true;
    // "-b off" takes the word and "-b-" the attached value, both giving false. In "-b file.txt"
    // the word is no boolean, so it goes back and the flag is true, while "-b=file.txt" is
    // malformed because an attached value can belong to nothing else.
    if (have && IsValueOrWord(next) && next.GetBool(value)) {
    } else if (have && next.kind == CToken::kValue) {
      ReportSyntaxError(env, option, kStrMalformed, next.text.c_str());
      return false;
    } else {
      if (have)
        parser.PutBack(next);
      value = true;
    }
    result = AssignFlag(env, record.id, value);
  } else if (info.valueType == CMX_TYPE_NUMBER || info.valueType == CMX_TYPE_HEX) {
    if (!have || !IsValueOrWord(next)) {
      if (have)
        parser.PutBack(next);
      ReportSyntaxError(env, option, kStrMissing);
      return false;
    }
    long number = 0;
    unsigned long hex = 0;
    // GetNumber yields a long, which can be wider than int, so the range is checked before the
    // cast below would cut it.
    bool ok = info.valueType == CMX_TYPE_HEX
                  ? next.GetHex(hex)
                  : next.GetNumber(number) && number >= INT_MIN && number <= INT_MAX;
    if (!ok) {
      ReportSyntaxError(env, option, kStrMalformed, next.text.c_str());
      return false;
    }
    // The cast keeps the 32 bits of a hexadecimal value: FFFFFFFF becomes -1.
    int value = info.valueType == CMX_TYPE_HEX ? static_cast<int>(static_cast<unsigned>(hex))
                                               : static_cast<int>(number);
    // A numeric command with a string setter gets the text as typed, so "0x10" is checked as a
    // number but handed on as "0x10".
    result = info.setter == CMX_SET_NUMBER ? AssignNumber(env, record.id, value)
                                           : AssignString(env, record.id, next.text);
  } else {
    std::string text;
    if (have && IsValueOrWord(next)) {
      text = next.text;
    } else {
      if (have)
        parser.PutBack(next);
      if (record.id != kCmdHelp) {
        ReportSyntaxError(env, option, kStrMissing);
        return false;
      }
    }
    // The file's commands run here, before the token after this option is read, so they take
    // effect at the place where the file is named.
    if (record.id == kCmdFile) {
      ProcessCommandFile(env, text, true);
      return true;
    }
    result = AssignString(env, record.id, text);
  }
  // An error code from the setter is reported, but the command still counts as given.
  ReportServiceError(env, result, option);
  return true;
}

// The first unnamed command with room takes the word. With one that is not repeatable, the words
// "a b" give it a, and b joins unnamedArguments, which RunCopy hands to the secondary.
void CCmxCmx::AssignUnnamed(Env& env, const std::string& word) {
  for (auto& [id, record] : env.commands) {
    const CmxCommandInfo& info = *record->info;
    if (!(info.flags & CMX_CMD_UNNAMED))
      continue;
    if ((info.flags & CMX_CMD_SECRET) && !env.internalMode)
      continue;
    if (!(info.flags & CMX_CMD_MULTIPLE) && record->count >= 1)
      continue;
    ++record->count;
    int result = AssignString(env, id, word);
    ReportServiceError(env, result, CToken(CToken::kWord, word));
    return;
  }
  env.unnamedArguments.push_back(word);
}

// Entries stay after a file has been read, so this stops a second reading in sequence as well as a
// file that includes itself.
bool CCmxCmx::RecordIncludedFile(Env& env, const std::string& path) {
  for (const std::string& seen : env.includedFiles)
    if (seen == path)
      return false;
  env.includedFiles.push_back(path);
  return true;
}

void CCmxCmx::ProcessCommandFile(Env& env, const std::string& path, bool explicitFile) {
  // Relative paths are taken from the current folder; the guard compares the file itself, so
  // that another spelling of the same path is the same file.
  std::string resolved = plat::CanonicalPath(plat::ToPosixPath(path));
  // The depth is tested first, so a file refused for depth is not recorded and can still be read
  // later from a shallower place. A file is recorded before it is opened: naming a missing one
  // twice gives an error, then a warning.
  if (env.fileDepth >= kMaxFileDepth || !RecordIncludedFile(env, resolved)) {
    env.MessageId(CMX_MSG_WARNING, kStrSkipping, path.c_str());
    return;
  }
  // A folder, a FIFO or a device cannot be used as a command file, as a missing file cannot.
  plat::LineReader reader;
  if (!reader.OpenRegular(resolved)) {
    // The default file of RunCopy may be absent without a word; one the user named may not.
    if (explicitFile)
      throw CCmxException(CMX_FILE_ERROR, CCmxException::StringId{kStrNoCommandFile}, path.c_str());
    return;
  }
  reader.SetLineLimit(kMaxCommandFileLine);
  DepthGuard depth(env.fileDepth);
  bool told = false; // the overlong line is reported once, the reading ends there
  CFileParser parser(
      [&reader, &path, &told](std::string& line) {
        if (reader.ReadLine(line))
          return true;
        if (reader.Overlong() && !told) {
          // When the overlong line is met while AssignValue reads ahead, DispatchAll catches the
          // exception and asks for another token. The flag makes that next call end the file.
          told = true;
          throw CCmxException(CMX_FILE_ERROR, CCmxException::StringId{kStrLineTooLong},
                              reader.LineNumber() + 1, path.c_str());
        }
        return false;
      },
      resolved);
  // The result is not needed: errors of single tokens have been reported by then and do not reach
  // the outer command line as a failure.
  DispatchAll(env, parser);
}

// Throws at the first breach, before any word is assigned, since AssignValue relies on value type
// and setter fitting together. A numeric command may have either a number or a string setter.
void CCmxCmx::ValidateCommandSet(Env& env) {
  int unnamed = 0;
  for (auto& [id, record] : env.commands) {
    const CmxCommandInfo& info = *record->info;
    unsigned breach = 0;
    bool isUnnamed = (info.flags & CMX_CMD_UNNAMED) != 0;
    if (isUnnamed)
      ++unnamed;
    if (!isUnnamed && info.shortName == 0 && !info.longName)
      breach = kStrNoName;
    else if ((info.flags & CMX_CMD_SECRET) && (info.flags & CMX_CMD_REQUIRED))
      breach = kStrSecretRequired;
    else if (info.valueType == CMX_TYPE_BOOL && info.setter != CMX_SET_FLAG)
      breach = kStrBoolSetter;
    else if (info.valueType == CMX_TYPE_STRING && info.setter != CMX_SET_STRING)
      breach = kStrStringSetter;
    else if ((info.valueType == CMX_TYPE_NUMBER || info.valueType == CMX_TYPE_HEX) &&
             info.setter != CMX_SET_STRING && info.setter != CMX_SET_NUMBER)
      breach = kStrNumberSetter;
    if (breach)
      throw CCmxException(CMX_BAD_COMMAND_SET, CCmxException::StringId{breach});
  }
  // AssignUnnamed goes through the commands in id order, so a repeatable first one would take
  // every word and leave none for a second.
  if (unnamed >= 2)
    throw CCmxException(CMX_BAD_COMMAND_SET, CCmxException::StringId{kStrTwoUnnamed});
}

void CCmxCmx::CheckAssignments(Env& env) {
  for (auto& [id, record] : env.commands) {
    const CmxCommandInfo& info = *record->info;
    std::string name = info.shortName  ? plat::Format(": -%c", static_cast<char>(info.shortName))
                       : info.longName ? plat::Format(": --%s", info.longName)
                                       : std::string(" argument");
    if ((info.flags & CMX_CMD_REQUIRED) && record->count < 1)
      throw CCmxException(CMX_BAD_COMMAND_SET, CCmxException::StringId{kStrRequired}, name.c_str());
    if (!(info.flags & CMX_CMD_MULTIPLE) && record->count > 2)
      throw CCmxException(CMX_BAD_COMMAND_SET, CCmxException::StringId{kStrMultiple},
                          record->count / 2, name.c_str());
  }
}

CmxResult CCmxCmx::Execute(int argumentCount, char** arguments) {
  // Inside Init the live session is still being built, and giving up its secondary here would
  // release the library that called.
  if (initializing_)
    return CmxResult{CMX_WRONG_CONTEXT, 0, 0};
  CmxResult result{CMX_OK, 0, 0};
  std::unique_ptr<Env> copy;
  try {
    // The copy shares the secondary, so the reset of the live session below does not unload a
    // library that is about to run.
    copy = std::make_unique<Env>(session_);
  } catch (...) {
    ReportInternalError(session_);
    result.code = CMX_UNSPECIFIED;
  }
  // The live session gives up its commands and its secondary and is free for a nested Init.
  session_.commands.clear();
  session_.secondary.reset();
  session_.locked = false;
  if (copy)
    result = RunCopy(*copy, argumentCount, arguments);
  try {
    copy.reset(); // writes the script, releases the secondary
  } catch (...) {
  }
  return result;
}

// The order matters: the command set is checked before it is used, the command line is read before
// the default file, and the secondary runs last, on what both have set.
CmxResult CCmxCmx::RunCopy(Env& copy, int argumentCount, char** arguments) {
  CmxResult result{CMX_OK, 0, 0};
  bool started = false, caught = false;
  bool answered = false; // the secondary gave its own record (or was only unlocked)
  try {
    try {
      ValidateCommandSet(copy);
    } catch (CCmxException&) {
      // The code is set before the exception goes on to the outer handler, which only reports it.
      result.code = CMX_BAD_COMMAND_SET;
      throw;
    }
    ProcessCommandLine(copy, argumentCount, arguments);
    if (!copy.nodefaults && !copy.defaultFolder.empty())
      ProcessCommandFile(copy, plat::JoinPath(copy.defaultFolder, copy.serviceBaseName + ".def"),
                         false);
    result.code = copy.lastServiceCode;
    if ((copy.nostop || copy.errorCount == 0) && copy.HasSecondary() && copy.runService) {
      // Unlocking replaces the run: the secondary's Execute is not called.
      if (copy.unlock) {
        copy.secondary->Unlock();
        result.code = CMX_OK;
        answered = true;
      } else {
        if (!copy.nostop)
          CheckAssignments(copy);
        std::vector<std::string> words = copy.unnamedArguments;
        std::vector<char*> vector;
        // The loop needs references: the pointers must lead into words, which lives until Execute
        // returns. The closing null is not counted, so two words give a count of 2 and three
        // entries.
        for (std::string& word : words) {
          copy.AddScriptLine("%s", word.c_str());
          vector.push_back(word.data());
        }
        vector.push_back(nullptr);
        if (copy.console && !copy.silent)
          PrintBanner(copy);
        // Set before the call, so that an exception from the secondary itself does not bring up
        // the hint about the command line.
        started = true;
        {
          ExecutingEntry entry(executing_, executingLock_, copy.secondary);
          result = copy.secondary->Execute(static_cast<int>(words.size()), vector.data());
        }
        answered = true;
        if (result.code >= 1 && result.code <= 999) {
          std::string warning =
              plat::FormatDynamic(EngineString(kStrIncorrectScript).c_str(),
                                  copy.serviceBaseName.c_str(), copy.scriptPath.c_str());
          // The script is written when the copy is destroyed, so this line still gets into it.
          copy.AddScriptLine("--warning \"%s\"", warning.c_str());
        }
      }
    }
  } catch (CException& e) {
    caught = true;
    ReportException(copy, e);
  } catch (...) {
    caught = true;
    ReportInternalError(copy);
  }
  if (caught && !started && copy.console)
    copy.Message(CMX_MSG_INFO, "\n%s\n", EngineString(kStrTryHelp).c_str());
  // An error that kept the secondary from giving its record is the caller's failure too: a
  // compile that never ran must not read as one that passed.
  bool success = result.code == CMX_OK || result.code >= CMX_SERVICE_NOT_FAILURE;
  // With errorCount 1, lastErrorCode 7 and a code of CMX_OK, the caller gets 7. A secondary that
  // answered keeps its own result, even if nostop let it run after errors.
  if (!answered && copy.errorCount > 0 && success)
    result.code = copy.lastErrorCode ? copy.lastErrorCode : int(CMX_UNSPECIFIED);
  return result;
}
