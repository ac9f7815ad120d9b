// CKawException.
#include "builder/project/kaw_exception.h"

#include "platform/module.h"

CKawException::CKawException() : CVynException(kOriginBVK) {}

CKawException::CKawException(kawErrorCode code, unsigned stringId, ...)
    : CVynException(kOriginBVK) {
  // The builder's own table, whatever module the caller made current.
  plat::ModuleScope guard(nxThisModule());
  va_list args;
  va_start(args, stringId);
  SetMessageV(code, stringId, args);
  va_end(args);
}

CKawException::~CKawException() = default;
