// Reads arbitrary bytes as an interface table file: a malformed file must be reported, and the
// model of one that reads must answer its queries, never crash.
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "builder/model/kxt.h"
#include "builder/service/builder_console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/builder-kxt-fuzz-" + std::to_string(getpid()) + ".kxt";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  CBuilderConsole console;
  console.SetVerbosity(2);
  CKxt kxt(&console);
  if (!kxt.Read(path.c_str()))
    return 0;
  try {
    for (int i = 0; i < kxt.nvs.GetCount(); ++i) {
      unsigned count = 0;
      kxt.IsNvArray(i, count);
      kxt.FindNv(i);
      kxt.FindCp(i);
    }
    kxt.GetMaxNvNameLength(true);
    kxt.GetMaxArrayDigits();
  } catch (CKawException&) {
    // An unset value of a record read without it is the documented report.
  }
  return 0;
}
