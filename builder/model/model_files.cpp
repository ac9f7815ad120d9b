// Opening the model's input files.
#include "builder/model/model_files.h"

#include <cerrno>

#include "builder/common/helpers.h"
#include "builder/service/builder_console.h"
#include "platform/system_error.h"
#include "platform/text_file.h"

namespace {
constexpr unsigned kStrCannotRead = 3; // "Cannot read %s: %s"
constexpr int kErrCannotRead = 2;
} // namespace

bool OpenModelFile(CBuilderConsole* console, plat::LineReader& file, const std::string& path) {
  // Cleared first, so that an error number left by an earlier call cannot end up in the message.
  errno = 0;
  if (file.Open(path))
    return true;
  // The last error is set from errno before its text is fetched for the second %s.
  console->error(kErrCannotRead, kStrCannotRead, path.c_str(),
                 GetErrorText(plat::SetLastErrorFromErrno()).c_str());
  return false;
}
