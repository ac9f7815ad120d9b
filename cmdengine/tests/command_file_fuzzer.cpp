// Fuzz target of command files: any bytes as a command file of a session on the engine, with
// the test builder as its secondary, are read and run without harm. Commands whose work is to
// write a file where the input says, to load a library it names or to wait are left out.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cmdengine/cmx_client.h"
#include "cmdengine/cmx_exception.h"
#include "platform/tests/scratch_folder.h"

namespace {

void Quiet(int, const char*) {}

/// mkscript writes the script to a path of the input's choice, which loads a library by that
/// name, and the builder's compiler and wait commands load one or wait ten seconds.
bool NamesARiskyCommand(const std::string& text) {
  std::string lower;
  for (char c : text)
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* name : {"mkscript", "which", "compiler", "wait"})
    if (lower.find(name) != std::string::npos)
      return true;
  return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const plat_test::ScratchFolder scratch; // removed when the fuzzer ends
  static CCmxClient engine("cmdengine");
  // The fuzzer keeps counters inside every library it watches: the secondaries that a session
  // loads and unloads again stay loaded through these references.
  static CCmxClient builder("cmxfake_builder"), compiler("cmxfake_compiler");
  if (!scratch.Made() || !engine.IsAttached() || !builder.IsAttached() || !compiler.IsAttached())
    std::abort();
  std::string text(reinterpret_cast<const char*>(data), size);
  if (NamesARiskyCommand(text))
    return 0;
  std::string path = scratch.Write("input.cmx", text);
  engine.Unlock();
  if (engine.Init(scratch.Path(""), Quiet, "cmxfake_builder") != CMX_OK)
    std::abort();
  std::string file = "-@";
  char* arguments[] = {file.data(), path.data(), nullptr};
  engine.Execute(2, arguments);
  // A secondary that the run left out stays locked; the next input starts a session afresh.
  builder.Unlock();
  compiler.Unlock();
  return 0;
}
