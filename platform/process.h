// Outside programs: started from an argument vector without a shell, waited for with a bound,
// and ended with everything they started when they outlive it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/api.h"

namespace plat {

/// How a run of an outside program ended.
struct ProcessResult {
  bool started = false;    // the program was started at all
  uint32_t startError = 0; // the system's error code of a failed start (never 0 then)
  bool timedOut = false;   // it was still running at the bound and has been ended
  int exitCode = -1;       // its exit code; 128 + the signal when a signal ended it
};

/// Runs `program` (a path, not searched for) with `arguments` after it, its standard streams on
/// /dev/null, in a process group of its own, and waits up to `waitMs` for it. A program still
/// running then is ended with its whole group (a terminate request, then a kill after a short
/// grace) and reaped before this returns, so that nothing it started is left behind.
PLATFORM_API ProcessResult RunProcess(const std::string& program,
                                      const std::vector<std::string>& arguments, int waitMs);

} // namespace plat
