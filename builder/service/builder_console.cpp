// The builder's console: the tag rule, the line levels and the queue drain after each line.
#include "builder/service/builder_console.h"

#include <string>

#include "platform/module.h"
#include "platform/strings.h"
#include "platform/thread_queue.h"

namespace {

constexpr auto kErrorLevel = static_cast<tCmxMessageLevel>(CMX_MSG_COMPLETE | CMX_MSG_ERROR);
constexpr auto kWarningLevel = static_cast<tCmxMessageLevel>(CMX_MSG_COMPLETE | CMX_MSG_WARNING);
constexpr auto kInfoLevel = static_cast<tCmxMessageLevel>(CMX_MSG_COMPLETE | CMX_MSG_INFO);

/// A text that ends in a tag of its own, such as a compiler message passed on, keeps it alone:
/// its last '[' comes before its last '#', which comes before its last ']'.
bool IsTagged(const std::string& text) {
  size_t open = text.rfind('['), hash = text.rfind('#'), close = text.rfind(']');
  return open != std::string::npos && hash != std::string::npos && close != std::string::npos &&
         open < hash && hash < close;
}

const char* BuilderString(unsigned stringId) {
  return nxThisModule().LoadString(stringId);
}

} // namespace

void CBuilderConsole::printf(int code, tCmxMessageLevel level, const char* format, va_list args) {
  std::string text = plat::FormatV(format, args);
  if (code > 0 && !IsTagged(text))
    text += plat::Format(" [WZF#%d]", code);
  Add(level, text.c_str());
  // Lets the thread's own messages run, so that a long build keeps the wizard alive.
  plat::PumpMessages();
}

// The ten forms differ only in their level, their code, their gate and where the format comes
// from; each starts its own argument list.
#define BUILDER_MESSAGE(gate, code, level, format, last)                                           \
  if (!(gate))                                                                                     \
    return;                                                                                        \
  va_list args;                                                                                    \
  va_start(args, last);                                                                            \
  printf(code, level, format, args);                                                               \
  va_end(args)

void CBuilderConsole::error(int code, const char* format, ...) {
  BUILDER_MESSAGE(true, code, kErrorLevel, format, format);
}
void CBuilderConsole::error(int code, unsigned stringId, ...) {
  BUILDER_MESSAGE(true, code, kErrorLevel, BuilderString(stringId), stringId);
}
void CBuilderConsole::warning(int code, const char* format, ...) {
  BUILDER_MESSAGE(true, code, kWarningLevel, format, format);
}
void CBuilderConsole::warning(int code, unsigned stringId, ...) {
  BUILDER_MESSAGE(true, code, kWarningLevel, BuilderString(stringId), stringId);
}
void CBuilderConsole::info(int code, const char* format, ...) {
  BUILDER_MESSAGE(true, code, kInfoLevel, format, format);
}
void CBuilderConsole::info(int code, unsigned stringId, ...) {
  BUILDER_MESSAGE(true, code, kInfoLevel, BuilderString(stringId), stringId);
}
void CBuilderConsole::verbose(const char* format, ...) {
  BUILDER_MESSAGE(IsVerbose(), 0, kInfoLevel, format, format);
}
void CBuilderConsole::verbose(unsigned stringId, ...) {
  BUILDER_MESSAGE(IsVerbose(), 0, kInfoLevel, BuilderString(stringId), stringId);
}
void CBuilderConsole::trace(const char* format, ...) {
  BUILDER_MESSAGE(IsTracing(), 0, kInfoLevel, format, format);
}
void CBuilderConsole::trace(unsigned stringId, ...) {
  BUILDER_MESSAGE(IsTracing(), 0, kInfoLevel, BuilderString(stringId), stringId);
}
#undef BUILDER_MESSAGE

void CBuilderConsole::SetVerbosity(int verbosity) {
  switch (verbosity) {
  case 0:
    Advise(false, false);
    break;
  case 1:
    Advise(true, false);
    break;
  case 2:
    Advise(true, true);
    break;
  default:
    break;
  }
}
