// Fuzz target of model text through the output stage in the Tarvo interface mode (the Tarvo build's
// own): a compile that succeeds must leave the three interface outputs, each reading back through
// the tests' readers; a compile that fails must leave none. No input may reach an internal error.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "modcomp/api.h"
#include "modcomp/session.h"
#include "modcomp/tests/fuzz_support.h"
#include "modcomp/tests/interface_readers.h"
#include "platform/tests/scratch_folder.h"
#include "platform/text_file.h"

namespace {

using modcomp_fuzz::BuildRoot;
using modcomp_fuzz::Watch;

std::string FileText(const std::string& path) {
  std::string text;
  plat::ReadFileText(path, text);
  return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  static const std::string root = BuildRoot();
  static const plat_test::ScratchFolder scratch; // removed when the fuzzer ends
  if (!scratch.Made())
    abort();
  const std::string stem = scratch.Path("model");
  for (const char* extension : {".kxt", ".bif", ".bf2"})
    fs::remove(stem + extension);
  std::string model =
      scratch.Write("model.kx", std::string(reinterpret_cast<const char*>(data), size));
  if (MdcInit(root.c_str(), Watch) != 1)
    abort(); // the build's installation is missing: nothing would be tested
  MdcSetOptionString(OPT_INCLUDE, scratch.Path("").c_str());
  MdcSetOptionString(OPT_BASENAME, stem.c_str());
  int result = KestrixCCompiler(model.c_str());
  ResetCompilerState();
  int present = 0;
  for (const char* extension : {".kxt", ".bif", ".bf2"})
    present += fs::exists(stem + extension);
  if (result != 0) {
    if (present != 0)
      abort(); // a failed compile wrote an output
    return 0;
  }
  if (present != 3)
    abort();
  if (!modcomp_test::ReadKxt(FileText(stem + ".kxt")).failure.empty() ||
      !modcomp_test::ReadXif(FileText(stem + ".bif")).failure.empty() ||
      !modcomp_test::ReadXif(FileText(stem + ".bf2")).failure.empty())
    abort(); // an output its reader cannot read
  return 0;
}
