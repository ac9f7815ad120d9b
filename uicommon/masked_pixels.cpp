// Repainting a masked bitmap's background over its raw pixels, and a bounds-checked reader of
// .bmp files for the bitmaps that the libraries carry.
#include "uicommon/masked_pixels.h"

#include <cstring>

namespace uic {
namespace {

// Handles bitmaps as raw bytes, in two steps that can be used separately. ReadDib checks the
// headers and sizes of a .bmp, then copies its palette and pixels into a PixelBuffer, top row
// first. RecolourMaskedPixels takes the first pixel of a buffer as the background key and,
// depending on the bit depth, rewrites the matching pixels in place or changes one palette entry.
// A buffer whose sizes do not fit together is left as it is.
const Rgb kLightGrey{192, 192, 192};
const Rgb kWhite{255, 255, 255};
const Rgb kBlack{0, 0, 0};

// Built byte by byte, so neither the host's byte order nor alignment matters.
uint16_t Word16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

/// The index that stands for a colour in a 16-colour bitmap of the standard palette.
uint8_t NibbleIndex(Rgb colour) {
  if (colour == kLightGrey)
    return 7;
  if (colour == kWhite)
    return 15;
  if (colour == kBlack)
    return 0;
  // No nearest match is sought: even 191, 192, 192 ends up here.
  return 8;
}

void RecolourBytes(PixelBuffer& p, int step, const uint8_t* replacement, int length) {
  uint8_t key[3];
  // The key is copied out first because the loop overwrites the first pixel itself. At 32 bits the
  // step is 4 but the length 3, so the fourth byte is neither compared nor changed.
  std::memcpy(key, p.bits.data(), length);
  for (int y = 0; y < p.height; ++y) {
    uint8_t* row = p.bits.data() + static_cast<std::size_t>(y) * p.bytesPerRow;
    // Only the pixels of a row, never the padding after them.
    for (int x = 0; x < p.width; ++x) {
      uint8_t* pixel = row + static_cast<std::size_t>(x) * step;
      if (std::memcmp(pixel, key, length) == 0)
        std::memcpy(pixel, replacement, length);
    }
  }
}

void RecolourNibbles(PixelBuffer& p, uint8_t index) {
  const uint8_t key = p.bits[0] >> 4;
  for (int y = 0; y < p.height; ++y) {
    uint8_t* row = p.bits.data() + static_cast<std::size_t>(y) * p.bytesPerRow;
    for (int x = 0; x < p.width; ++x) {
      uint8_t& byte = row[x / 2];
      // Even columns use the high half of the byte: x = 5 is the low half of byte 2. Replacing key
      // 7 by index 8 at shift 4 turns 0x7A into 0x8A and keeps the neighbour.
      const int shift = x % 2 == 0 ? 4 : 0;
      if ((byte >> shift & 0xF) == key)
        byte = static_cast<uint8_t>((byte & ~(0xF << shift)) | index << shift);
    }
  }
}

} // namespace

void RecolourMaskedPixels(PixelBuffer& p, Rgb colour) {
  const int bpp = p.bitsPerPixel;
  const int rowBits = p.width * bpp;
  // A row must hold its pixels and the vector all rows: 10 pixels of 24 bits take 240 bits, so
  // bytesPerRow must be at least 30.
  if (p.width <= 0 || p.height <= 0 || p.bytesPerRow * 8 < rowBits ||
      p.bits.size() < static_cast<std::size_t>(p.height) * p.bytesPerRow)
    return;
  if (bpp == 24 || bpp == 32) {
    const uint8_t replacement[3] = {colour.blue, colour.green, colour.red};
    RecolourBytes(p, bpp / 8, replacement, 3);
  } else if (bpp == 16) {
    // Without a known layout the first pixel decides: bit 15 is used only by 5-6-5.
    bool rgb565 =
        p.layout16 == PixelBuffer::Layout16::Rgb565 ||
        (p.layout16 == PixelBuffer::Layout16::Unknown && (Word16(p.bits.data()) & 0x8000));
    // Light grey (192 each) gives 24, 48, 24 in 5-6-5, which is 0xC618, and 24, 24, 24 in 5-5-5,
    // which is 0x6318.
    uint16_t value = rgb565 ? static_cast<uint16_t>((colour.red >> 3) << 11 |
                                                    (colour.green >> 2) << 5 | colour.blue >> 3)
                            : static_cast<uint16_t>((colour.red >> 3) << 10 |
                                                    (colour.green >> 3) << 5 | colour.blue >> 3);
    const uint8_t replacement[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    RecolourBytes(p, 2, replacement, 2);
  } else if (bpp == 8) {
    // The palette is not consulted: every colour but light grey becomes index 9.
    const uint8_t replacement = colour == kLightGrey ? 7 : 9;
    RecolourBytes(p, 1, &replacement, 1);
  } else if (bpp == 4) {
    RecolourNibbles(p, NibbleIndex(colour));
  } else if (bpp == 1) {
    // Two colours leave no index to give the face colour: the background's entry takes it.
    const uint8_t key = p.bits[0] >> 7;
    // The pixels stay untouched; changing the entry recolours all that use it. A palette too short
    // for the key is left alone.
    if (key < p.palette.size())
      p.palette[key] = colour;
  }
}

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
// Larger bitmaps are no resource of ours; refusing them keeps a bad file from a huge allocation.
constexpr int64_t kMaxSide = 16384;
// Needed besides the side limit: 16384 by 16384 pixels of 32 bits would pass that one and still
// take 1 GiB.
constexpr uint64_t kMaxBytes = 64u << 20;

// Views the bytes without owning them. Only Has checks bounds, so a call to it must cover every
// offset before U32, U16 or At uses it.
class Reader {
public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool Has(uint64_t offset, uint64_t size) const {
    // Subtracting instead of adding offset and size means that no sum can wrap; the first test
    // keeps the difference from going below zero.
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }
  uint32_t U32(uint64_t at) const {
    const uint8_t* p = bytes_.data() + at;
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
  }
  uint16_t U16(uint64_t at) const { return Word16(bytes_.data() + at); }
  const uint8_t* At(uint64_t at) const { return bytes_.data() + at; }

private:
  std::span<const uint8_t> bytes_;
};

} // namespace

std::optional<PixelBuffer> ReadDib(std::span<const uint8_t> file) {
  Reader in(file);
  constexpr uint64_t kFileHeader = 14;
  if (!in.Has(0, kFileHeader + 40) || file[0] != 'B' || file[1] != 'M')
    return std::nullopt;
  const uint64_t pixelsAt = in.U32(10);
  const uint32_t headerSize = in.U32(kFileHeader);
  if (headerSize < 40 || !in.Has(kFileHeader, headerSize))
    return std::nullopt;
  // Both are signed in the file. With 64 bits, negating the lowest height, -2147483648, cannot
  // overflow, and the side limit then refuses it.
  const int64_t width = static_cast<int32_t>(in.U32(kFileHeader + 4));
  const int64_t rawHeight = static_cast<int32_t>(in.U32(kFileHeader + 8));
  const uint16_t planes = in.U16(kFileHeader + 12);
  const int bpp = in.U16(kFileHeader + 14);
  const uint32_t compression = in.U32(kFileHeader + 16);
  const uint32_t coloursUsed = in.U32(kFileHeader + 32);
  const bool topDown = rawHeight < 0;
  const int64_t height = topDown ? -rawHeight : rawHeight;
  if (planes != 1 || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    return std::nullopt;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return std::nullopt;

  PixelBuffer out;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.bitsPerPixel = bpp;
  // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 is 4,
  // so a row takes 16 bytes.
  out.bytesPerRow = static_cast<int>((width * bpp + 31) / 32 * 4);
  uint64_t tableAt = kFileHeader + headerSize;
  if (compression == kBiBitfields && (bpp == 16 || bpp == 32)) {
    // The masks follow a plain header and lie inside the longer ones.
    uint64_t masksAt = kFileHeader + 40;
    if (!in.Has(masksAt, 12))
      return std::nullopt;
    if (headerSize == 40)
      tableAt += 12;
    const uint32_t red = in.U32(masksAt), green = in.U32(masksAt + 4), blue = in.U32(masksAt + 8);
    // Masks that PixelBuffer cannot describe refuse the file, since its colours would come out
    // wrong.
    if (bpp == 16 && red == 0xF800 && green == 0x07E0 && blue == 0x001F)
      out.layout16 = PixelBuffer::Layout16::Rgb565;
    else if (bpp == 16 && red == 0x7C00 && green == 0x03E0 && blue == 0x001F)
      out.layout16 = PixelBuffer::Layout16::Rgb555;
    else if (!(bpp == 32 && red == 0xFF0000 && green == 0xFF00 && blue == 0xFF))
      return std::nullopt;
  } else if (compression != kBiRgb) {
    return std::nullopt;
  } else if (bpp == 16) {
    out.layout16 = PixelBuffer::Layout16::Rgb555;
  }

  if (bpp <= 8) {
    const uint32_t most = 1u << bpp;
    // Zero means a full table, and a count beyond the depth is cut: at 4 bits, 0 and 300 both give
    // 16, while 10 stays 10. The palette can thus be shorter than the highest pixel index.
    const uint32_t entries = coloursUsed == 0 || coloursUsed > most ? most : coloursUsed;
    if (!in.Has(tableAt, uint64_t{entries} * 4))
      return std::nullopt;
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t* e = in.At(tableAt + uint64_t{i} * 4);
      out.palette.push_back(Rgb{e[2], e[1], e[0]});
    }
  }

  const uint64_t size = static_cast<uint64_t>(out.bytesPerRow) * static_cast<uint64_t>(height);
  // Checked before the resize, so a file that is cut short costs no allocation.
  if (size > kMaxBytes || !in.Has(pixelsAt, size))
    return std::nullopt;
  out.bits.resize(size);
  for (int y = 0; y < out.height; ++y) {
    // A positive height means that the file stores the bottom row first: with 3 rows, row 0 is
    // read from file row 2.
    const int from = topDown ? y : out.height - 1 - y;
    std::memcpy(out.bits.data() + static_cast<std::size_t>(y) * out.bytesPerRow,
                in.At(pixelsAt + static_cast<uint64_t>(from) * out.bytesPerRow), out.bytesPerRow);
  }
  return out;
}

} // namespace uic
