// A test service library whose table has version 0, which every caller refuses.
#include "cmdengine/cmx_interface.h"

namespace {
int Init(const char*, CmxMessageCallback, const char*) {
  return CMX_OK;
}
} // namespace

extern "C" CMX_EXPORT const CmxInterfaceTable CmxInterface = {
    0, Init, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
