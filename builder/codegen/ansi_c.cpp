// The ANSI C generator's frame: the build of each library, the generation entry, the files
// it writes with their banners and include guards, and the copies of the framework's files.
#include "builder/codegen/ansi_c.h"

#include <glob.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "builder/codegen/c_text.h"
#include "builder/common/helpers.h"
#include "builder/common/text_file.h"
#include "builder/model/file_access_prefs.h"
#include "builder/model/xif_file.h"
#include "builder/project/preferences.h"
#include "builder/project/targets.h"
#include "builder/service/builder_console.h"
#include "devdata/filename.h"
#include "platform/date_text.h"
#include "platform/exception.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/system_error.h"

namespace {

// Strings and message codes of the frame.
constexpr unsigned kStrCannotWrite = 4, kStrNotCopied = 54, kStrWriteFailure = 55, kStrCreated = 56,
                   kStrMissing = 121, kStrNoFramework = 118;
constexpr int kErrCannotWrite = 3, kErrFileException = 29, kErrException = 30, kErrMissing = 57,
              kErrNoFramework = 53, kWarnNotCopied = 4006;

constexpr const char* kBannerTimeFormat = "%a %b %d %H:%M:%S %Y";

// The builder libraries and what their generators write.
struct LibraryBuild {
  const char* library;
  const char* devicePrefix;
  bool tarvo;
};
constexpr LibraryBuild kLibraryBuilds[] = {
    {"gen_tarvo", "Tarvo", true},
    {"gen_brevik", "Brevik", false},
    {"gen_quendel", "", false},
};

/// A file's name as its include guard's macro: every character but an ASCII letter or digit
/// an underscore, and upper-cased.
std::string GuardMacro(const std::string& name) {
  std::string guard = "DEFINED_";
  for (char c : name)
    guard += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(c)) : '_';
  return guard;
}

} // namespace

AnsiCBuild AnsiCBuild::OfLibrary(const std::string& name, bool* known) {
  // A library named by a file name or path ("lib/libgen_tarvo.so", "gen_tarvo.dll") is the
  // library of its stem.
  std::string stem = plat::StemName(plat::ToPosixPath(name));
  if (stem.starts_with("lib"))
    stem.erase(0, 3);
  for (const LibraryBuild& entry : kLibraryBuilds)
    if (plat::EqualsNoCase(stem, entry.library)) {
      if (known)
        *known = true;
      return {entry.devicePrefix, entry.tarvo};
    }
  if (known)
    *known = false;
  return {"Tarvo", true};
}

CBitfields::~CBitfields() = default;

AnsiC::AnsiC(const AnsiCBuild& build) : CCodeGenerator("ANSI C"), build(build) {}

AnsiC::AnsiC(const AnsiC& other)
    : CCodeGenerator(other), hasReadOnlyFile(other.hasReadOnlyFile),
      hasWriteableFile(other.hasWriteableFile), build(other.build), clock(other.clock) {}

AnsiC::~AnsiC() = default;

void AnsiC::SetSignatureSource(CSignatureSource* source) {
  signatures = source ? source : &CSignatureSource::Library();
}

void AnsiC::SetBitfieldPrefixes(CBitfieldPrefixes* registry) {
  prefixes = registry ? registry : &ownPrefixes;
}

void AnsiC::Attach(GenerationContext* context) {
  console = context->console;
  preferences = context->preferences;
  interfaceModel = context->interfaceModel;
  typeInfo = context->typeInfo;
  target = context->target;
  fileAccess = context->fileAccess;
}

void AnsiC::Reset() {
  for (StringList* list :
       {&typeHeader, &propertyHeader, &deviceHeader, &deviceSource, &emittedTypes})
    list->RemoveAll();
  hasReadOnlyFile = hasWriteableFile = false;
  readOnlyInitializers.clear();
  writeableInitializers.clear();
  // Every generation names its bit fields afresh, so that a build in a library that stays
  // loaded writes the names the first build wrote.
  prefixes->Reset();
}

bool AnsiC::Generate(GenerationContext* context) {
  Attach(context);
  Reset();
  switch (target->GetId()) {
  case 1:
    return GenerateBrevik();
  case 2:
    // Only the library that offers the Tarvo framework generates its devices.
    return build.tarvo && GenerateTarvo();
  default:
    console->error(kErrNoFramework, kStrNoFramework);
    return false;
  }
}

CStringEnum AnsiC::GetGeneratedFiles(CTarget& forTarget) {
  // The files are those that the build of the target writes: the builder library the target
  // names decides the device files' names and whether it generates code at all.
  bool known = false;
  const char* builder = forTarget.GetBuilder();
  AnsiCBuild builds = AnsiCBuild::OfLibrary(builder ? builder : "", &known);
  if (!known)
    builds = forTarget.GetId() == 1 ? AnsiCBuild{"Brevik", false} : AnsiCBuild{"Tarvo", true};
  const bool generates = builds.Generates(forTarget.GetId());
  CStringEnum files;
  if (generates)
    for (std::string name : {std::string("VynNvTypes.h"), std::string("VynCpTypes.h"),
                             builds.devicePrefix + "Dev.h", builds.devicePrefix + "Dev.c"})
      files.Add(name.c_str(), true);
  for (const char* name : {".xif", ".xfb", ".log"})
    files.Add(name, true);
  if (generates)
    files.Add(ListFrameworkFiles(forTarget).GetList().c_str(), true);
  return files;
}

std::string AnsiC::Template(int id, TemplatePairs pairs) const {
  return ExpandTemplate(id, pairs);
}

bool AnsiC::Verbose() const {
  return preferences->GetUseVerboseComments();
}

int AnsiC::AccessMethod() const {
  return fileAccess ? fileAccess->GetAccessMethod() : CFileAccessPrefs::methodUndecided;
}

bool AnsiC::UsesDirectMemoryFiles() const {
  return AccessMethod() == CFileAccessPrefs::methodDirectMemory;
}

bool AnsiC::WriteFile(const StringList& lines, const std::string& path) {
  if (!WriteFileTo(lines, path, path))
    return false;
  console->verbose(kStrCreated, path.c_str());
  return true;
}

bool AnsiC::WriteFileTo(const StringList& lines, const std::string& path, const std::string& file) {
  CTextFile out;
  if (!out.Open(file.c_str())) {
    console->error(kErrCannotWrite, kStrCannotWrite, path.c_str(),
                   GetErrorText(plat::GetLastError()).c_str());
    return false;
  }
  try {
    const std::string name = plat::BaseName(path);
    const std::string macro = GuardMacro(name);
    const std::time_t now = clock ? clock() : std::time(nullptr);
    std::string text =
        Template(tplBanner, {{"$File$", CCommentText(name)},
                             {"$Generator$", NEXORA_BUILDER_PRODUCT},
                             {"$Rev$", NEXORA_BUILDER_REVISION},
                             {"$Time$", plat::FormatTime(kBannerTimeFormat, now)},
                             {"$Pid$", CCommentText(interfaceModel->programId.Get())}});
    text += Template(tplDisclaimer, {{"$Copyright$", NEXORA_BUILDER_COPYRIGHT}});
    text += "\n */\n";
    text += Template(tplHeaderHead, {{"$HeaderMacro$", macro}});
    size_t size = text.size();
    for (const std::string& line : lines)
      size += line.size() + 1;
    text.reserve(size + 4096);
    for (const std::string& line : lines) {
      text += line;
      text += '\n';
    }
    text += Template(tplHeaderTail, {{"$HeaderMacro$", macro}});
    out.WriteString(text);
    out.Close();
    return true;
  } catch (const CKawException& e) {
    console->error(e.GetCode(), "%s", e.GetText().c_str());
  } catch (const CVynException& e) {
    console->error(0, "%s", e.GetText().c_str());
  } catch (CFileException& e) {
    console->error(kErrFileException, kStrWriteFailure, path.c_str(),
                   GetFileExceptionText(&e).c_str());
  } catch (CException& e) {
    console->error(kErrException, kStrWriteFailure, path.c_str(), GetExceptionText(&e).c_str());
  }
  try {
    out.Close();
  } catch (const CException&) {
    // The write has failed already; the file goes in any case.
  }
  std::remove(file.c_str());
  return false;
}

bool AnsiC::WriteGeneratedFiles() {
  // Each file is written beside its place first, and only when all four are complete do they
  // replace the files of the build before: a failure leaves that build's files as they were,
  // never a mix of old and new.
  const std::string folder = preferences->GetOutputFolder(true);
  const std::pair<const StringList*, std::string> files[] = {
      {&typeHeader, folder + "VynNvTypes.h"},
      {&propertyHeader, folder + "VynCpTypes.h"},
      {&deviceHeader, folder + GetDeviceHeaderName()},
      {&deviceSource, folder + GetDeviceSourceName()},
  };
  std::vector<std::string> written;
  auto discard = [&written]() {
    for (const std::string& temporary : written)
      std::remove(temporary.c_str());
  };
  for (const auto& [lines, path] : files) {
    std::string temporary = plat::Format("%s.%ld.tmp", path.c_str(), static_cast<long>(getpid()));
    if (!WriteFileTo(*lines, path, temporary)) {
      discard();
      return false;
    }
    written.push_back(temporary);
  }
  for (size_t i = 0; i < written.size(); ++i) {
    const std::string& path = files[i].second;
    if (std::rename(written[i].c_str(), path.c_str()) != 0) {
      plat::SetLastErrorFromErrno();
      console->error(kErrCannotWrite, kStrCannotWrite, path.c_str(),
                     GetErrorText(plat::GetLastError()).c_str());
      written.erase(written.begin(), written.begin() + static_cast<long>(i));
      discard();
      return false;
    }
    console->verbose(kStrCreated, path.c_str());
  }
  CStringEnum frameworkFiles = ListFrameworkFiles(*target);
  return CopyFrameworkFiles(frameworkFiles);
}

CStringEnum AnsiC::ListFrameworkFiles(const CTarget& forTarget) {
  CStringEnum patterns(forTarget.GetTemplatesFilter(), ",;\t");
  CFilename root;
  CFilename("$NEXORA$").GetAbsolute(root, nullptr);
  const char* templates = forTarget.GetTemplates();
  const std::string folder =
      plat::JoinPath(root.c_str(), plat::ToPosixPath(templates ? templates : ""));
  std::string list;
  std::string pattern;
  while (patterns.GetNext(pattern)) {
    // glob gives the matches sorted by name, so that every build lists them alike.
    glob_t matches{};
    if (glob(plat::JoinPath(folder, plat::ToPosixPath(pattern)).c_str(), 0, nullptr, &matches) == 0)
      for (size_t i = 0; i < matches.gl_pathc; ++i)
        list += plat::JoinPath(folder, plat::BaseName(matches.gl_pathv[i])) + ";";
    globfree(&matches);
  }
  if (!list.empty())
    list.pop_back();
  CStringEnum files;
  files.SetList(list.c_str());
  return files;
}

bool AnsiC::CopyFrameworkFiles(CStringEnum& sources) {
  const std::string folder = preferences->GetOutputFolder(true);
  bool result = true;
  std::string source;
  while (sources.GetNext(source)) {
    CFilename absolute;
    CFilename(source).GetAbsolute(absolute, nullptr);
    const std::string copy = folder + absolute.GetNameExt().c_str();
    const bool present = plat::FileExists(source);
    if (!present && !plat::FileExists(copy)) {
      console->error(kErrMissing, kStrMissing, source.c_str());
      result = false;
    } else if (present && !plat::FileExists(copy)) {
      if (plat::CopyFileNew(source, copy)) {
        console->trace("Copied %s to %s", source.c_str(), copy.c_str());
      } else {
        plat::SetLastErrorFromErrno();
        console->warning(kWarnNotCopied, kStrNotCopied, source.c_str(), copy.c_str(),
                         GetErrorText(plat::GetLastError()).c_str());
      }
    }
    // A framework file already in the output folder is the developer's to keep.
  }
  return result;
}
