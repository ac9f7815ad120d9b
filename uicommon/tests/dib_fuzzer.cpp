// Reads arbitrary bytes as a bitmap file and repaints what it reads; any read must stay within
// the file and the pixel rows.
#include <cstddef>
#include <cstdint>

#include "uicommon/masked_pixels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::optional<uic::PixelBuffer> pixels = uic::ReadDib(std::span<const uint8_t>(data, size));
  if (!pixels)
    return 0;
  if (pixels->bits.size() != static_cast<std::size_t>(pixels->height) * pixels->bytesPerRow)
    __builtin_trap();
  uic::RecolourMaskedPixels(*pixels, uic::Rgb{12, 34, 56});
  return 0;
}
