// A language library for the tests: it hands uicommon its module record.
#include "platform/module.h"

extern "C" __attribute__((visibility("default"))) const plat::Module* UicResourceModule() {
  return &nxThisModule();
}
