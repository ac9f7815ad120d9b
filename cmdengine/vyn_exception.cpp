// The exception base and its origin table.
#include "cmdengine/vyn_exception.h"

#include "platform/module.h"
#include "platform/strings.h"

namespace {
// Tags of the origin codes, indexed by code; keep in order.
const char* const kOriginTags[20] = {"WRT", "VQM", "VQP", "DXV", "DFX", "GZW", "TRC",
                                     "QNT", "MDC", "QAZ", "QJK", "QUP", "RWV", "CMX",
                                     "VUE", "HCV", "BTR", "OXQ", "BVK", "YZN"};
} // namespace

CVynException::CVynException(int origin) : origin_(origin) {}

CVynException::~CVynException() = default;

const char* CVynException::GetOriginName(unsigned origin) {
  // Being unsigned, the index needs one comparison: an origin of -1 arrives as 4294967295 and
  // fails it just as 20 does.
  return origin < 20 ? kOriginTags[origin] : "OXQ";
}

std::string CVynException::GetText() const {
  const char* tag = GetOriginName(static_cast<unsigned>(origin_));
  // The message is passed as an argument and not as the format, so a percent sign in it is printed
  // as it is.
  if (code_ != 0)
    return plat::Format("%s [%s#%ld]", message_.c_str(), tag, static_cast<long>(code_));
  return plat::Format("%s [%s]", message_.c_str(), tag);
}

void CVynException::SetMessageV(int32_t code, unsigned stringId, va_list args) {
  // The loaded text is itself the format: its conversions must match the arguments in number and
  // type, since nothing here checks them.
  std::string format = plat::LoadString(stringId);
  message_ = plat::FormatV(format.c_str(), args);
  code_ = code;
}

void CVynException::SetMessage(int32_t code, unsigned stringId, ...) {
  va_list args;
  va_start(args, stringId);
  SetMessageV(code, stringId, args);
  va_end(args);
}
