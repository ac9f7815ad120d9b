// A bitmap's pixels as they lie in memory, the repainting of its background colour over them,
// and the reading of a device-independent bitmap (.bmp) into them.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "uicommon/api.h"

namespace uic {

struct Rgb {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

/// Rows of pixels, top row first. Each row holds `width` pixels of `bitsPerPixel` bits from its
/// start and is padded to `bytesPerRow`. Pixels of 24 and 32 bits are blue, green, red (and an
/// unused byte); 16-bit pixels are little-endian words; 1, 4 and 8 bits are palette indices,
/// the leftmost pixel in the highest bits of a byte.
struct PixelBuffer {
  /// How the bits of a 16-bit pixel divide into red, green and blue, when known.
  enum class Layout16 { Unknown, Rgb555, Rgb565 };

  int width = 0;
  int height = 0;
  int bitsPerPixel = 0; // 1, 4, 8, 16, 24 or 32
  int bytesPerRow = 0;
  Layout16 layout16 = Layout16::Unknown;
  std::vector<uint8_t> bits; // height * bytesPerRow
  std::vector<Rgb> palette;  // the colour table of 1, 4 and 8 bits
};

/// Gives every pixel that has the first pixel's value the value that stands for `colour`, the
/// way a masked bitmap takes the colour of the face it is shown on.
UICOMMON_API void RecolourMaskedPixels(PixelBuffer& pixels, Rgb colour);

/// Reads a .bmp file (uncompressed, or 16 and 32 bits with bit fields) of 1, 4, 8, 16, 24 or 32
/// bits per pixel; nothing for anything else or a file that is cut short.
UICOMMON_API std::optional<PixelBuffer> ReadDib(std::span<const uint8_t> file);

} // namespace uic
