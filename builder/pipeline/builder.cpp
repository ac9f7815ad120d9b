// The build run: the framework dispatch and the steps the pipelines share.
#include "builder/pipeline/builder.h"

#include <unistd.h>

#include <cerrno>

#include "builder/codegen/code_generator.h"
#include "builder/common/string_enum.h"
#include "builder/model/file_access_prefs.h"
#include "builder/model/kxt.h"
#include "builder/model/xif_file.h"
#include "builder/project/preferences.h"
#include "builder/project/targets.h"
#include "builder/service/build_configuration.h"
#include "builder/service/builder_console.h"
#include "cmdengine/vyn_exception.h"
#include "devdata/filename.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "platform/system_error.h"

namespace {

// Messages of the shared steps and the dispatch.
constexpr int kWarnNotRemoved = 4002, kErrEmptyInterface = 12, kErrXfb = 21, kErrNoGenerator = 26,
              kErrCpSpace = 50, kErrNoFramework = 53, kErrNotSupported = 55;
constexpr unsigned kStrInterfaceFile = 21, kStrNotRemoved = 32, kStrXfbCreated = 44, kStrXfb = 45,
                   kStrNoGenerator = 51, kStrCpSpace = 111, kStrNoFramework = 118,
                   kStrNotSupported = 119, kStrEmptyInterface = 191;

constexpr const char* kPacker = "ifpacker";

// The direct-memory-file directory's own bytes, and the byte after the last file.
constexpr unsigned kDirectorySpace = 20, kTrailingSpace = 1;

} // namespace

// Nothing passed in is copied or owned; the build configuration is kept as a reference, so it and
// the other objects must outlive the builder.
CBuilder::CBuilder(CBuilderConsole* console, CPreferences* preferences, CCodeGenerators* generators,
                   CTarget* target, MicroServerDb::CMicroServerDb* database,
                   const BuildConfiguration& build)
    : console(console), preferences(preferences), generators(generators), target(target),
      database(database), build(build) {}

CBuilder::~CBuilder() = default;

// Without a target the run counts as type 1. A type outside 1 to 3 is refused before the pipeline
// lookup.
int CBuilder::Run() {
  targetType = target ? target->GetId() : 1;
  if (targetType < 1 || targetType > 3) {
    console->error(kErrNoFramework, kStrNoFramework);
    return 100;
  }
  // The entry is a pointer to a member function of this class; a null one means the framework is
  // known but has no pipeline here.
  const BuildConfiguration::Pipeline pipeline = build.GetPipeline(targetType);
  if (!pipeline)
    return ReportNotSupported(plat::ToUpper(CTargets::GetTypeName(targetType)).c_str());
  return (this->*pipeline)();
}

int CBuilder::ReportNotSupported(const char* framework) {
  console->error(kErrNotSupported, kStrNotSupported, framework);
  return 100;
}

// The ID is split at colons, points and hyphens. In "9F:FF:FF:05:00:04:10:00" the first item
// begins with 9, so the ID is standard, and the seventh item, "10", gives channel 16. An ID with
// fewer than seven items gives false.
bool CBuilder::ProgramIdChannel(const std::string& programId, unsigned& channel) {
  CStringEnum items(programId.c_str(), ":.-");
  std::string first, seventh;
  if (!items.GetElement(0, first) || !items.GetElement(6, seventh))
    return false;
  // An empty first item is harmless: index 0 of an empty std::string is the null character, which
  // is not a standard digit.
  const char c = plat::ToUpper(first.substr(0, 1))[0];
  const bool standard = c == '8' || c == '9' || (c >= 'A' && c <= 'F');
  return standard && items.IsNumber(seventh.c_str(), channel, 16);
}

int CBuilder::RunPipeline(const std::function<bool()>& steps) {
  bool done = false;
  try {
    done = steps();
  } catch (CVynException& e) {
    // The exception's text is passed as an argument and not as the format, since it may contain
    // percent signs.
    console->error(0, "%s", e.GetText().c_str());
  } catch (...) {
    // Any other exception goes on to the caller, but the intermediates have to be removed first
    // because the cleaning below is then skipped.
    CleanIntermediates();
    throw;
  }
  // A failed build leaves no intermediates behind either.
  CleanIntermediates();
  return done ? 0 : 100;
}

// The parts are joined with no separator added, so GetOutputFolder(true) has to end in one.
std::string CBuilder::GetOutputFile(const char* extension) const {
  return plat::AbsolutePath(preferences->GetOutputFolder(true) + preferences->GetBaseName() +
                            extension);
}

void CBuilder::CleanIntermediates() {
  if (preferences->GetVerbosity() == 2)
    return;
  CStringEnum extensions(kIntermediates, ",;");
  std::string extension;
  while (extensions.GetNext(extension))
    DeleteIntermediate(GetOutputFile(extension.c_str()));
}

// A missing file is no problem, since the whole list is tried after every run and a compile that
// stopped early may not have written each file.
void CBuilder::DeleteIntermediate(const std::string& path) {
  if (unlink(path.c_str()) == 0) {
    console->trace("Cleaned intermediate file %s", path.c_str());
    return;
  }
  const uint32_t error = plat::SystemErrorFromErrno(errno);
  if (error != plat::ERROR_FILE_NOT_FOUND && error != plat::ERROR_PATH_NOT_FOUND)
    console->warning(kWarnNotRemoved, kStrNotRemoved, path.c_str(),
                     plat::SystemErrorText(error).c_str());
}

// Zero means only that the tool ran and returned 0. Start errors and exit codes share one number,
// so a caller can tell success from failure but not always the kind of failure.
int CBuilder::RunTool(const char* tool, const std::vector<std::string>& arguments) {
  CFilename program;
  CFilename(std::string("$Nexora$/Bin/") + tool).GetAbsolute(program, nullptr);
  const plat::ProcessResult run = plat::RunProcess(program, arguments, toolWaitMs);
  // A start failure without an error code becomes 1, as returning its 0 would look like success.
  if (!run.started)
    return run.startError != 0 ? static_cast<int>(run.startError) : 1;
  if (run.timedOut)
    return 1;
  return run.exitCode;
}

bool CBuilder::CreateXfbFile(const std::string& xif, const std::string& xfb) {
  const int result = RunTool(kPacker, {xif, xfb});
  if (result != 0) {
    console->error(kErrXfb, kStrXfb, xfb.c_str(), result);
    return false;
  }
  console->verbose(kStrXfbCreated, xfb.c_str());
  return true;
}

// A single generator is used whatever the target language says; the language decides only between
// several.
CCodeGenerator* CBuilder::SelectCodeGenerator() {
  CCodeGenerator* generator = nullptr;
  if (generators && generators->GetCount() == 1)
    generator = generators->GetAt(0);
  else if (generators && generators->GetCount() > 1)
    generator = generators->Find(preferences->GetTargetLanguage().c_str());
  if (!generator)
    console->error(kErrNoGenerator, kStrNoGenerator, preferences->GetTargetLanguage().c_str());
  return generator;
}

// The need is 20 bytes of directory, the files and one closing byte. Files of 30 and 12 bytes need
// 63; a window of 60 is reported as 3 short, while one of 63 fits. Other access methods pass with
// nothing recorded.
bool CBuilder::AccountCpFiles(CKxt&, CFileAccessPrefs& access, CXifFile& bif) {
  if (access.GetAccessMethod() != CFileAccessPrefs::methodDirectMemory)
    return true;
  unsigned required = kDirectorySpace;
  int index = 0;
  for (const CXifFile::CFileRecord& file : bif.fileRecords) {
    const int size = file.bytes.GetCount();
    required += static_cast<unsigned>(size);
    // Sizes are stored by position, so the index follows the order of the file records in the
    // merged interface.
    access.SetFileSize(index++, size);
  }
  required += kTrailingSpace;
  // Recorded before the comparison, so access holds the required space even when the window is too
  // small.
  access.SetRequiredSpace(required);
  const unsigned window = access.GetWindowSize();
  if (window < required) {
    console->error(kErrCpSpace, kStrCpSpace, window, required, required - window);
    return false;
  }
  return true;
}

// Read reports its own failures; the check after it adds the case of a file that was read but has
// no program ID.
bool CBuilder::ReadInterface(CXifFile& model, const std::string& path) {
  if (!model.Read(console, path.c_str(), kStrInterfaceFile))
    return false;
  // The compiler writes an interface file with its header even for an empty model; one without
  // any would otherwise surface later as an unset value.
  if (!model.programId.IsSet(false)) {
    console->error(kErrEmptyInterface, kStrEmptyInterface, path.c_str());
    return false;
  }
  return true;
}
