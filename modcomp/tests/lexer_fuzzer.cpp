// Fuzz target of the lexer and the preprocessor: the first byte picks the mode (odd: chip mode
// N, even: interface mode F), the rest is a model file read to its end as the parse reads it.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "modcomp/api.h"
#include "modcomp/tests/fuzz_support.h"
#include "modcomp/tools/token_stream.h"
#include "platform/tests/scratch_folder.h"

namespace {

using modcomp_fuzz::BuildRoot;
using modcomp_fuzz::Watch;

void ReadBody(void* context) {
  modcomp_tools::ReadTokens(static_cast<const char*>(context), [] {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = BuildRoot();
  static const plat_test::ScratchFolder scratch; // removed when the fuzzer ends
  static const std::string folder = scratch.Path("");
  static const std::string model = scratch.Path("model.kx");
  if (!scratch.Made())
    abort();
  if (size == 0)
    return 0;
  {
    std::ofstream out(model, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  if (MdcInit(root.c_str(), Watch) != 1)
    abort(); // the build's installation is missing: nothing would be tested
  MdcSetOptionString(OPT_INCLUDE, folder.c_str());
  gState.session.mode = (data[0] & 1) ? MODE_N : MODE_F;
  InitCodegenState();
  AbortGuard(ReadBody, const_cast<char*>(model.c_str()));
  ResetCompilerState();
  return 0;
}
