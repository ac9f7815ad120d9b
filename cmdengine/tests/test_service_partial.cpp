// A test service library whose table provides Init alone: every other entry is left out.
#include "cmdengine/cmx_interface.h"

namespace {
// Reads none of its arguments, so it answers CMX_OK for null ones too.
int Init(const char*, CmxMessageCallback, const char*) {
  return CMX_OK;
}
} // namespace

// The entries are positional, so Init must stay right after the version. A const at this scope is
// internal by default; extern "C" gives the table external linkage and an unmangled name. A caller
// has to check an entry for null before calling it.
extern "C" CMX_EXPORT const CmxInterfaceTable CmxInterface = {CMX_INTERFACE_VERSION,
                                                              Init,
                                                              nullptr,
                                                              nullptr,
                                                              nullptr,
                                                              nullptr,
                                                              nullptr,
                                                              nullptr,
                                                              nullptr,
                                                              nullptr,
                                                              nullptr};
