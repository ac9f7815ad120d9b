// Fuzz target of the compiler's message-file reader: any bytes as the message file of an
// installation give every message a text that ends inside its buffer, or the text that says it
// is unavailable.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>

#include "modcomp/api.h"
#include "modcomp/diagnostics.h"
#include "modcomp/state.h"
#include "platform/tests/scratch_folder.h"

namespace {

void Quiet(int, const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const plat_test::ScratchFolder root; // removed when the fuzzer ends
  static const bool made =
      root.Made() && std::filesystem::create_directories(root.Path("KestrixC/str"));
  if (!made)
    abort();
  root.Write("KestrixC/str/dorozedf.str", std::string(reinterpret_cast<const char*>(data), size));
  MdcInit(root.Path("").c_str(), Quiet);
  for (unsigned number = 1; number <= kLastMessage; ++number) {
    const char* text = GetMessageText(number, number & 1);
    if (strlen(text) >= sizeof gState.diag.textBuffer)
      __builtin_trap();
  }
  for (int number : {1, 42, kLastMessage}) {
    char* help = ReadMessageText(number);
    free(help);
  }
  ResetCompilerState();
  return 0;
}
