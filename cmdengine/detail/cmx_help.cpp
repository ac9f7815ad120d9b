// The engine's outputs besides the run: usage and command help, the banner, the "which"
// lookup, the internal mode and the command script.
#include <algorithm>

#include "cmdengine/cmx_exception.h"
#include "cmdengine/detail/access_code.h"
#include "cmdengine/detail/cmx_engine.h"
#include "platform/date_text.h"
#include "platform/dynamic_library.h"
#include "platform/strings.h"
#include "platform/text_file.h"
#include "platform/version_record.h"

namespace {

// Engine strings used here.
constexpr unsigned kStrAvailable = 8, kStrUsage = 16, kStrBadVersion = 17, kStrNoHelp = 25;

/// Bound on a secondary's description lines, which end at its first refusal.
constexpr int kMaxDescriptionLines = 100;

/// Help lines sort without regard to case after their leading dashes.
std::string_view SortKey(const std::string& line) {
  // The view points into the line and is valid only while that string lives unchanged. "--list"
  // gives "list", so long and short commands sort among each other.
  std::string_view key(line);
  while (!key.empty() && key.front() == '-')
    key.remove_prefix(1);
  return key;
}

// Uses the same key and comparison as the sort in PrintCommandHelp; otherwise equal lines would
// not be found at the insertion point.
bool SameLine(const std::string& a, const std::string& b) {
  return plat::CompareNoCase(SortKey(a), SortKey(b)) == 0;
}

// The function's own address serves as an address inside this module for the library searches
// below.
const void* Here() {
  return reinterpret_cast<const void*>(&Here);
}

} // namespace

void CCmxCmx::PrintUsage(Env& env, const std::string& topic) {
  if (!env.callback)
    return;
  if (!topic.empty()) {
    Record* rec =
        topic.size() == 1 ? FindCommandByLetter(env, topic[0]) : FindCommandByName(env, topic);
    // An unknown topic prints the "no help" text and returns false, so the full usage follows.
    if (PrintCommandHelp(env, rec, nullptr, true))
      return;
  }
  std::string usage = EngineString(kStrUsage);
  int optional = 0;
  const CmxCommandInfo* unnamed = nullptr;
  // A required command with the letter c adds " -c=..." to the line, while the optional ones are
  // only counted and share one remark.
  for (auto& [id, record] : env.commands) {
    const CmxCommandInfo& info = *record->info;
    if (info.flags & CMX_CMD_UNNAMED)
      unnamed = &info;
    else if (info.flags & CMX_CMD_REQUIRED)
      usage += info.shortName ? plat::Format(" -%c=...", static_cast<char>(info.shortName))
                              : plat::Format(" --%s=...", info.longName ? info.longName : "");
    else
      ++optional;
  }
  if (optional > 0)
    usage += " [optional command(s)]";
  if (unnamed) {
    bool required = (unnamed->flags & CMX_CMD_REQUIRED) != 0;
    bool repeatable = (unnamed->flags & CMX_CMD_MULTIPLE) != 0;
    // An optional repeatable command gives " [argument(s)]", a required single one " argument".
    usage += plat::Format(" %sargument%s%s", required ? "" : "[", repeatable ? "(s)" : "",
                          required ? "" : "]");
  } else {
    usage += " argument";
  }
  env.Message(CMX_MSG_INFO, "%s", usage.c_str());
  env.Message(CMX_MSG_INFO, " ");

  int lines = 0;
  std::string text;
  // Description lines are asked for under command id 0 with text ids -1, -2 and so on. If -4 is
  // the first refused, three lines are printed.
  for (int textId = -1; lines < kMaxDescriptionLines && LoadHelpText(env, 0, textId, text) == 0;
       --textId, ++lines)
    env.Message(CMX_MSG_INFO, "%s", text.c_str());
  if (lines > 0)
    env.Message(CMX_MSG_INFO, " ");

  env.MessageId(CMX_MSG_INFO, kStrAvailable);
  env.Message(CMX_MSG_INFO, " ");
  // The lines are gathered first and printed afterwards, because their order is known only once
  // the last command has been added.
  std::vector<std::string> set;
  for (auto& [id, record] : env.commands)
    PrintCommandHelp(env, record.get(), &set, false);
  for (const std::string& line : set)
    env.Message(CMX_MSG_INFO, "%s", line.c_str());
}

// With a set the line is inserted there, without one it is sent at once. Returns false only when
// there is no record; a command that is held back counts as handled.
bool CCmxCmx::PrintCommandHelp(Env& env, Record* record, std::vector<std::string>* set,
                               bool explicitHelp) {
  if (!record) {
    env.MessageId(CMX_MSG_INFO, kStrNoHelp);
    return false;
  }
  const CmxCommandInfo& info = *record->info;
  // Asking for a hidden command by name shows it, but a secret one also needs the internal mode.
  if ((info.flags & CMX_CMD_UNNAMED) || ((info.flags & CMX_CMD_HIDDEN) && !explicitHelp) ||
      ((info.flags & CMX_CMD_SECRET) && !env.internalMode))
    return true;
  std::string text;
  // A text that fails to load or is empty gets a placeholder, so the command is still listed.
  if (LoadHelpText(env, record->id, info.helpTextId, text) != 0 || text.empty())
    text = "No help available";
  char letter = static_cast<char>(info.shortName);
  std::string line;
  if (letter && info.longName)
    line = plat::Format("-%c %s (--%s)", letter, text.c_str(), info.longName);
  else if (letter)
    line = plat::Format("-%c %s", letter, text.c_str());
  else if (info.longName)
    line = plat::Format("--%s %s", info.longName, text.c_str());
  if (!set) {
    env.Message(CMX_MSG_INFO, "%s", line.c_str());
    return true;
  }
  // A sorted set: a line equal to one already there is dropped.
  auto at = std::lower_bound(set->begin(), set->end(), line,
                             [](const std::string& a, const std::string& b) {
                               return plat::CompareNoCase(SortKey(a), SortKey(b)) < 0;
                             });
  // lower_bound finds the first line that does not sort before the new one, so an equal line can
  // only be at this place, and inserting here keeps the order.
  if (at == set->end() || !SameLine(*at, line))
    set->insert(at, line);
  return true;
}

// RunCopy calls this before the secondary's Execute, so an exception from here keeps the secondary
// from running.
void CCmxCmx::PrintBanner(Env& env) {
  if (!env.HasSecondary())
    throw CCmxException(CMX_SECONDARY_FAILED, "%s", "No secondary service.");
  // The record is read from the library's file: loading a library runs its start-up code.
  std::string path = env.secondary->GetLibraryPath();
  // Without a path from the client, the name given to Init is resolved to one.
  if (path.empty())
    path = plat::ResolveLibrary(env.serviceName, Here());
  std::optional<plat::VersionInfo> version = plat::ReadVersionInfo(path);
  if (!version)
    throw CCmxException(CMX_FILE_ERROR, CCmxException::StringId{kStrBadVersion},
                        env.serviceName.c_str());
  // Each number is one half of a 32-bit word, masked for display: ms 0x00030005 and ls 0x0002001A
  // print as version 3.05.2, build 26.
  uint32_t ms = version->fileVersionMS, ls = version->fileVersionLS;
  env.Message(CMX_MSG_INFO, "%s, version %d.%02d.%d, build %d", version->productName.c_str(),
              int((ms >> 16) & 0x7F), int(ms & 0xFF), int((ls >> 16) & 0xFF), int(ls & 0xFF));
  env.Message(CMX_MSG_INFO, "%s", version->legalCopyright.c_str());
  env.Message(CMX_MSG_INFO, "%s", "");
}

void CCmxCmx::PrintServiceInfo(Env& env, const std::string& name) {
  plat::DynamicLibrary library;
  if (!library.Open(name, Here())) {
    env.Message(CMX_MSG_INFO, "No such service: %s\n", name.c_str());
    return;
  }
  // The table lies inside the opened library, so it may be read only while the library object
  // exists.
  auto* table = static_cast<const CmxInterfaceTable*>(library.FindOwnSymbol(CMX_INTERFACE_SYMBOL));
  if (!table)
    env.Message(CMX_MSG_INFO, "Not a CMX service: %s\n", name.c_str());
  else if (library.Path().empty())
    env.Message(CMX_MSG_ERROR, "CMX service %s found, but unable to locate\n", name.c_str());
  else
    env.Message(CMX_MSG_INFO, "%s: %s (#%u)\n", name.c_str(), library.Path().c_str(),
                table->version);
}

void CCmxCmx::SetInternalMode(Env& env, const std::string& code) {
  std::string expected = InternalAccessCode();
  // The mode is assigned either way, so a wrong code also ends a mode that was on. When there is
  // no expected code, nothing turns it on.
  env.internalMode = !expected.empty() && code == expected;
}

// Without a path, or when the file cannot be opened, it returns silently and keeps the lines.
void CCmxEnvironment::WriteScript() {
  if (scriptPath.empty())
    return;
  plat::TextWriter writer;
  if (!writer.Open(scriptPath))
    return;
  // The heading lines begin with a semicolon, which CFileParser skips, so the script can be read
  // back as a command file.
  writer.Write(plat::Format("; Corvane CMX Command File \"%s\" for service \"%s\"\n",
                            scriptPath.c_str(), serviceName.c_str()));
  writer.Write(
      plat::Format("; Created %s\n\n", plat::FormatNow("%A, %B %d, %Y, %H:%M:%S").c_str()));
  for (const std::string& line : scriptLines)
    writer.WriteLine(line);
  scriptLines.clear();
  writer.Close();
}
