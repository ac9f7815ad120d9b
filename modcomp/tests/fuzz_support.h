// What the compiler's fuzz targets share: the message sink that makes an internal error a
// finding, and the installation root of the build tree they run from.
#pragma once
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "cmdengine/cmx_interface.h"

namespace modcomp_fuzz {

/// Messages are dropped, except an internal error of the compiler: that is a finding. A trap
/// is a FATAL message whose text is "***TRAP n***" (a model's own texts come with other heads).
inline void Watch(int level, const char* text) {
  static bool fatal = false;
  if (level == CMX_MSG_COMPLETE)
    fatal = false;
  else if (strncmp(text, "FATAL", 5) == 0)
    fatal = true;
  else if (fatal && strncmp(text, "***TRAP ", 8) == 0)
    abort();
}

/// The installation root of the build tree the fuzzer runs from (build/fuzz/<name>).
inline std::string BuildRoot() {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string path(exe, n > 0 ? static_cast<size_t>(n) : 0);
  std::string folder = path.substr(0, path.find_last_of('/'));
  return folder.substr(0, folder.find_last_of('/')) + "/share/nexora";
}

} // namespace modcomp_fuzz
