// Reads arbitrary bytes as an external interface file: any text the reader takes must pack,
// and the packed file must unpack to the same content.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "outside/ifpacker/tests/xfb_unpacker.h"
#include "outside/ifpacker/xfb_writer.h"
#include "outside/ifpacker/xif_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ifpacker::XifContent content;
  ifpacker::XifReport report;
  if (!ifpacker::ReadXif(text, content, report)) {
    if (report.fault == ifpacker::XifFault::None)
      std::abort();
    return 0;
  }
  std::string packed;
  if (!ifpacker::PackXfb(content, packed))
    std::abort();
  ifpacker::XifContent unpacked;
  std::string why;
  if (!ifpacker_test::UnpackXfb(packed, unpacked, why) || !(unpacked == content))
    std::abort();
  return 0;
}
