// CDXVException and devdata's library object.
#include "devdata/dxv_exception.h"

#include "devdata/devdata_app.h"
#include "platform/module.h"

CDXVException::CDXVException() : CVynException(kOriginDXV) {}

CDXVException::CDXVException(unsigned code) : CVynException(kOriginDXV) {
  SetCode(static_cast<int32_t>(code));
}

CDXVException::CDXVException(unsigned code, unsigned stringId, ...) : CVynException(kOriginDXV) {
  va_list args;
  va_start(args, stringId);
  BuildV(code, stringId, args);
  va_end(args);
}

void CDXVException::Build(unsigned code, unsigned stringId, ...) {
  va_list args;
  va_start(args, stringId);
  BuildV(code, stringId, args);
  va_end(args);
}

void CDXVException::BuildV(unsigned code, unsigned stringId, va_list args) {
  // devdata's table, whichever module the caller made current.
  plat::ModuleScope guard(nxThisModule());
  SetMessageV(static_cast<int32_t>(code), stringId, args);
}

CDXVException::~CDXVException() = default;

// The library's one application object, alive as long as devdata is loaded.
[[maybe_unused]] static CDevdataApp theApp;
