// Fuzz target of model text end to end: the first byte picks the interface mode (even: Tarvo,
// odd: Brevik), the rest is a model file compiled through lexer, preprocessor, parser, actions
// and the passes after them. No input may reach an internal error of the compiler.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "modcomp/api.h"
#include "modcomp/session.h"
#include "modcomp/tests/fuzz_support.h"
#include "platform/tests/scratch_folder.h"

using modcomp_fuzz::BuildRoot;
using modcomp_fuzz::Watch;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = BuildRoot();
  static const plat_test::ScratchFolder scratch; // removed when the fuzzer ends
  if (!scratch.Made())
    abort();
  if (size == 0)
    return 0;
  std::string model =
      scratch.Write("model.kx", std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  if (MdcInit(root.c_str(), Watch) != 1)
    abort(); // the build's installation is missing: nothing would be tested
  MdcSetOptionString(OPT_INCLUDE, scratch.Path("").c_str());
  // The outputs go beside the model, into the scratch folder.
  MdcSetOptionString(OPT_BASENAME, scratch.Path("model").c_str());
  if (data[0] & 1)
    MdcSetOptionString(OPT_MODE, "Sf");
  KestrixCCompiler(model.c_str());
  ResetCompilerState();
  return 0;
}
