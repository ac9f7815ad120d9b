// The Dorv pipeline: the compile, the device's external interface from fixed values and the
// model's counts, its binary form and the configuration-property file access; no C files.
#include <string>

#include "builder/model/file_access_prefs.h"
#include "builder/model/kxt.h"
#include "builder/model/xif_file.h"
#include "builder/pipeline/builder.h"
#include "builder/pipeline/compiler_driver.h"
#include "builder/project/targets.h"
#include "builder/service/builder_console.h"

namespace {

constexpr int kWarnNoMessageTags = 4027, kWarnNoCpFiles = 4028;
constexpr unsigned kStrNoMessageTags = 154, kStrNoCpFiles = 155;

// Capability bits of the Dorv target.
constexpr unsigned kCpFiles = 0x1;     // configuration-property files, direct memory files
constexpr unsigned kMessageTags = 0x2; // message tags

} // namespace

int CBuilder::BuildDorv() {
  return RunPipeline([this] {
    CCompilerDriver driver(console, preferences, target);
    return driver.Compile() && BuildDorvFromOutputs();
  });
}

bool CBuilder::BuildDorvFromOutputs() {
  const unsigned capabilities = target ? target->GetCapabilities() : 0;
  const std::string bifPath = GetOutputFile(".bif"), bf2Path = GetOutputFile(".bf2"),
                    kxtPath = GetOutputFile(".kxt"), xifPath = GetOutputFile(".xif"),
                    xfbPath = GetOutputFile(".xfb");
  CXifFile bif(console), bf2(console);
  bool read = ReadInterface(bif, bifPath);
  read = ReadInterface(bf2, bf2Path) && read;
  CKxt kxt(console);
  read = kxt.Read(kxtPath.c_str()) && read;

  const KxtStatistics& statistics = *kxt.GetStatistics();
  bool done = false;
  if (read &&
      bif.CreateForDorv(bf2, preferences, statistics.nvCount, statistics.bindableMts,
                        capabilities) &&
      bif.Write(xifPath.c_str()) && CreateXfbFile(xifPath, xfbPath)) {
    CFileAccessPrefs access;
    done = access.Evaluate(console, preferences, &kxt, nullptr, CFileAccessPrefs::kNoFirmware,
                           (capabilities & kCpFiles) != 0);
  }
  if (!(capabilities & kMessageTags) && statistics.bindableMts > 0)
    console->warning(kWarnNoMessageTags, kStrNoMessageTags);
  if (!(capabilities & kCpFiles) && statistics.cpCount > 0)
    console->warning(kWarnNoCpFiles, kStrNoCpFiles);
  return done;
}
