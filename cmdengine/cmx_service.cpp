// The base of a class-based service and the library's ten entries, which make the library's
// module current, call its service object and let no exception out.
#include "cmdengine/cmx_service.h"

#include "platform/module.h"

// Joins the C table that a service library exports to the library's one C++ service object.
// Constructing a service stores it in pService, and the table's entries reach it there through
// Call. Call makes the library's module current and turns a missing object or an escaped exception
// into a failure value. The service object must therefore exist before the first entry is called.
CCmxService* CCmxService::pService = nullptr;

// A service constructed later takes over the registration from an earlier one.
CCmxService::CCmxService() {
  pService = this;
}

CCmxService::~CCmxService() {
  // Clears only its own registration, so destroying an older object leaves a newer one reachable.
  if (pService == this)
    pService = nullptr;
}

// The option and help entries default to "unavailable", so a service overrides just those it
// supports; Init, Execute, Cancel and Unlock are pure and must be written.
int CCmxService::SetOptionNumber(int, int) {
  return CMX_UNAVAILABLE;
}
int CCmxService::SetOptionString(int, const std::string&) {
  return CMX_UNAVAILABLE;
}
int CCmxService::SetOptionFlag(int, bool) {
  return CMX_UNAVAILABLE;
}
int CCmxService::GetCommand(int, const CmxCommandInfo**) {
  return CMX_UNAVAILABLE;
}
int CCmxService::GetHelpText(int, int, char**) {
  return CMX_UNAVAILABLE;
}
// Empty because the base GetHelpText allocates nothing; a service that returns texts overrides
// both.
void CCmxService::FreeText(int, int, char*) {}

namespace {

// Runs one call on the service with the library's module current; a service that is not there
// or an exception that a service let through ends as an unspecified error.
template <typename R, typename F> R Call(R failure, F&& f) {
  plat::ModuleScope scope(nxThisModule());
  if (!CCmxService::pService)
    return failure;
  // An exception must not cross the C function pointers into the caller, so whatever is thrown
  // becomes the failure value.
  try {
    return f(*CCmxService::pService);
  } catch (...) {
    return failure;
  }
}

int CmxInit(const char* root, CmxMessageCallback callback, const char* secondary) {
  // A null root becomes an empty string, because a std::string cannot be built from null. A null
  // secondary is passed on, since it means no delegate.
  return Call(int(CMX_UNSPECIFIED),
              [&](CCmxService& s) { return s.Init(root ? root : "", callback, secondary); });
}

int CmxSetOptionFlag(int commandId, int value) {
  return Call(int(CMX_UNSPECIFIED),
              [&](CCmxService& s) { return s.SetOptionFlag(commandId, value != 0); });
}

int CmxSetOptionString(int commandId, const char* value) {
  return Call(int(CMX_UNSPECIFIED),
              [&](CCmxService& s) { return s.SetOptionString(commandId, value ? value : ""); });
}

int CmxSetOptionNumber(int commandId, int value) {
  return Call(int(CMX_UNSPECIFIED),
              [&](CCmxService& s) { return s.SetOptionNumber(commandId, value); });
}

// Execute ends the session by itself: Unlock runs after success and after an exception. The
// exception is then rethrown so that Call turns it into the unspecified result. If Unlock throws
// after a successful run, that run is reported as unspecified too.
CmxResult CmxExecute(int argumentCount, char** arguments) {
  return Call(CmxResult{CMX_UNSPECIFIED, 0, 0}, [&](CCmxService& s) {
    CmxResult result{CMX_UNSPECIFIED, 0, 0};
    try {
      result = s.Execute(argumentCount, arguments);
    } catch (...) {
      s.Unlock(true);
      throw;
    }
    s.Unlock(true);
    return result;
  });
}

void CmxCancel() {
  // Call has to return a value, so the void entries pass and return a dummy 0.
  Call(0, [](CCmxService& s) {
    s.Cancel(true);
    return 0;
  });
}

void CmxUnlock() {
  Call(0, [](CCmxService& s) {
    s.Unlock(true);
    return 0;
  });
}

int CmxGetCommand(int commandId, const CmxCommandInfo** out) {
  return Call(int(CMX_UNSPECIFIED), [&](CCmxService& s) { return s.GetCommand(commandId, out); });
}

int CmxGetHelpText(int commandId, int textId, char** out) {
  return Call(int(CMX_UNSPECIFIED),
              [&](CCmxService& s) { return s.GetHelpText(commandId, textId, out); });
}

void CmxFreeText(int commandId, int textId, char* text) {
  Call(0, [&](CCmxService& s) {
    s.FreeText(commandId, textId, text);
    return 0;
  });
}

} // namespace

// Filled by position, so the order must match the fields of CmxInterfaceTable. C linkage keeps the
// symbol name plain, which lets a client find it as "CmxInterface".
extern "C" CMX_EXPORT const CmxInterfaceTable CmxInterface = {
    CMX_INTERFACE_VERSION, CmxInit,        CmxSetOptionFlag, CmxSetOptionString,
    CmxSetOptionNumber,    CmxExecute,     CmxCancel,        CmxUnlock,
    CmxGetCommand,         CmxGetHelpText, CmxFreeText};
