// The plain functions: each runs one document operation under the library's module and turns
// its outcome into a result code.
#include "buildtrack/dependency_functions.h"

#include "buildtrack/dependency_exception.h"
#include "buildtrack/dependency_file.h"
#include "platform/module.h"
#include "platform/system_error.h"

namespace {

// What a failure reports when it left no system error behind, so that it never reads as 0.
int FailureCode(int fallback) {
  uint32_t error = plat::GetLastError();
  return error != 0 ? static_cast<int>(error) : fallback;
}

enum class DependencyResult {
  kOwnCode,   // a CDependencyException gives its own code
  kLastError, // it gives the thread's last error
};

// Runs an operation on a document. A CDependencyException gives its own code or the last error
// as the function wants, another CException the last error, anything else 6.
template <class Operation>
int Run(HDEPENDENCYFILE handle, DependencyResult onDependency, Operation&& operation) {
  plat::ModuleScope guard(nxThisModule());
  if (!handle)
    return plat::ERROR_INVALID_HANDLE;
  plat::SetLastError(plat::ERROR_SUCCESS);
  try {
    return operation(*static_cast<CDependencyFile*>(handle));
  } catch (CDependencyException& e) {
    if (onDependency == DependencyResult::kOwnCode)
      return static_cast<int>(e.GetCode());
    return FailureCode(static_cast<int>(e.GetCode()));
  } catch (CException&) {
    return FailureCode(plat::ERROR_INVALID_HANDLE);
  } catch (...) {
    return plat::ERROR_INVALID_HANDLE;
  }
}

const char* Text(const char* text) {
  return text ? text : "";
}

} // namespace

extern "C" {

HDEPENDENCYFILE OpenDependencyFile(const char* provider) {
  plat::ModuleScope guard(nxThisModule());
  // Out of memory is the one way this can fail; no exception may leave the library here.
  try {
    auto* document = new CDependencyFile();
    document->SetProvider(provider);
    return document;
  } catch (...) {
    return nullptr;
  }
}

int AddInFile(HDEPENDENCYFILE handle, const char* path, int type) {
  return Run(handle, DependencyResult::kOwnCode, [&](CDependencyFile& file) {
    file.AddInFile(CDepFileRecord(path, static_cast<DepFileType>(type)));
    return 0;
  });
}

int AddOutFile(HDEPENDENCYFILE handle, const char* path, int type) {
  return Run(handle, DependencyResult::kLastError, [&](CDependencyFile& file) {
    file.AddOutFile(CDepFileRecord(path, static_cast<DepFileType>(type)));
    return 0;
  });
}

int AddSwitchI(HDEPENDENCYFILE handle, int id, int value) {
  return Run(handle, DependencyResult::kLastError, [&](CDependencyFile& file) {
    file.AddSwitch(CKVPair(id, value, false), true);
    return 0;
  });
}

int AddSwitchS(HDEPENDENCYFILE handle, int id, const char* value) {
  return Run(handle, DependencyResult::kLastError, [&](CDependencyFile& file) {
    file.AddSwitch(CKVPair(id, Text(value), false), true);
    return 0;
  });
}

int AddParameterI(HDEPENDENCYFILE handle, const char* name, int value) {
  return Run(handle, DependencyResult::kLastError, [&](CDependencyFile& file) {
    file.AddParameter(CKVPair(Text(name), value, false));
    return 0;
  });
}

int AddParameterS(HDEPENDENCYFILE handle, const char* name, const char* value) {
  return Run(handle, DependencyResult::kLastError, [&](CDependencyFile& file) {
    file.AddParameter(CKVPair(Text(name), Text(value), false));
    return 0;
  });
}

int WriteDependencyFile(HDEPENDENCYFILE handle, const char* path) {
  return Run(handle, DependencyResult::kLastError, [&](CDependencyFile& file) {
    return file.Write(path) ? 0 : static_cast<int>(plat::ERROR_INVALID_HANDLE);
  });
}

void CloseDependencyFile(HDEPENDENCYFILE handle) {
  plat::ModuleScope guard(nxThisModule());
  delete static_cast<CDependencyFile*>(handle);
}
}
