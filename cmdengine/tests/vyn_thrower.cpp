// A library that raises one of the system's exceptions, for a test that catches it outside.
#include "cmdengine/cmx_exception.h"

extern "C" __attribute__((visibility("default"))) void VynThrowerRaise() {
  throw CCmxException(12, "%s", "raised in a library");
}
