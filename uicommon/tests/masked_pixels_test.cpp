/*
 * Checks the recolouring of a bitmap's background and the reading of bitmap files into the buffers
 * it works on. The recolouring tests build a PixelBuffer by hand, repaint it and compare its
 * bytes; the colour of the first pixel decides which pixels change. The reading tests assemble a
 * .bmp file in memory with BmpFile and pass it through Read. Bytes the tests do not supply are
 * filled with a marker value, so a write into the padding shows up.
 */
#include "uicommon/masked_pixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using uic::PixelBuffer;
using uic::Rgb;

const Rgb kMagenta{255, 0, 255};
const Rgb kFace{0x12, 0x34, 0x56};

PixelBuffer Buffer(int bpp, int width, int height, std::vector<uint8_t> bits) {
  PixelBuffer p;
  p.bitsPerPixel = bpp;
  p.width = width;
  p.height = height;
  // Rows are rounded up to whole groups of 32 bits. Two pixels of 24 bits are 48 bits, and (48 +
  // 31) / 32 * 4 gives 8 bytes, two of them padding; three pixels of 4 bits are 12 bits and take 4
  // bytes.
  p.bytesPerRow = (width * bpp + 31) / 32 * 4;
  p.bits = std::move(bits);
  // Bytes missing from the caller's list become 0xEE, so a case may leave out the padding of its
  // last row.
  p.bits.resize(static_cast<std::size_t>(p.bytesPerRow) * height, 0xEE);
  return p;
}

TEST(MaskedPixels, RepaintsEveryPixelOfTheCornerColourOfEachDepth) {
  struct Case {
    const char* name;
    PixelBuffer before;
    std::vector<uint8_t> after; // the rows as they must read afterwards
  };
  // Two pixels a row, two rows; the last pixel of each row is the other colour. The byte after
  // each row's pixels is padding and stays as it was (0xEE).
  PixelBuffer rgb16 = Buffer(16, 2, 2, {0x1F, 0x7C, 0x00, 0x00, 0x1F, 0x7C, 0x00, 0x00});
  // The first pixel is 0xF81F, magenta in 5-6-5, and its top red bit sets bit 15.
  PixelBuffer rgb565 = Buffer(16, 2, 2, {0x1F, 0xF8, 0x00, 0x00, 0x1F, 0xF8, 0x00, 0x00});
  // The same pixels as the 5-5-5 case, with bit 15 clear, but a stated layout. The result must
  // follow the layout and not the guess from that bit.
  PixelBuffer known565 = rgb16;
  known565.layout16 = PixelBuffer::Layout16::Rgb565;
  // kFace is 0x12, 0x34, 0x56 and is written blue first in the 24 and 32 bit rows. In 5-5-5 it is
  // 2, 6, 10, or 0x08CA, stored as CA 08; in 5-6-5 it is 2, 13, 10, or 0x11AA, stored as AA 11. In
  // the 4 bit case 0x3A 0x33 holds the pixels 3, A, 3 and one unused nibble, so it becomes 0x8A
  // 0x83 and the last 3 stays.
  Case cases[] = {
      {"24 bits, magenta corner",
       Buffer(24, 2, 2,
              {0xFF, 0x00, 0xFF, 0x01, 0x02, 0x03, 0xEE, 0xEE, 0xFF, 0x00, 0xFF, 0x01, 0x02, 0x03}),
       {0x56, 0x34, 0x12, 0x01, 0x02, 0x03, 0xEE, 0xEE, 0x56, 0x34, 0x12, 0x01, 0x02, 0x03, 0xEE,
        0xEE}},
      {"32 bits: the fourth byte is neither compared nor written",
       Buffer(32, 2, 1, {0xFF, 0x00, 0xFF, 0x77, 0xFF, 0x00, 0xFF, 0x99}),
       {0x56, 0x34, 0x12, 0x77, 0x56, 0x34, 0x12, 0x99}},
      {"16 bits, bit 15 of the first pixel clear: 5-5-5",
       rgb16,
       {0xCA, 0x08, 0x00, 0x00, 0xCA, 0x08, 0x00, 0x00}},
      {"16 bits, bit 15 set: 5-6-5", rgb565, {0xAA, 0x11, 0x00, 0x00, 0xAA, 0x11, 0x00, 0x00}},
      {"16 bits of a known layout: as the bitmap says",
       known565,
       {0xAA, 0x11, 0x00, 0x00, 0xAA, 0x11, 0x00, 0x00}},
      {"8 bits, a colour that is not light grey: index 9",
       Buffer(8, 3, 1, {5, 6, 5}),
       {9, 6, 9, 0xEE}},
      {"4 bits: each nibble of the corner's index, within the row's pixels",
       Buffer(4, 3, 1, {0x3A, 0x33}),
       {0x8A, 0x83, 0xEE, 0xEE}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    uic::RecolourMaskedPixels(c.before, kFace);
    EXPECT_EQ(c.before.bits, c.after);
  }
}

TEST(MaskedPixels, PaletteIndicesStandForTheFaceColour) {
  // The 8 bit index is 7 for light grey and 9 for the other colours tried here; the 4 bit index
  // also tells white (15) and black (0) apart and falls to 8 for magenta.
  struct Case {
    Rgb colour;
    uint8_t eightBit, fourBit;
  } cases[] = {
      {{192, 192, 192}, 7, 7}, {{255, 255, 255}, 9, 15}, {{0, 0, 0}, 9, 0}, {kMagenta, 9, 8}};
  for (const Case& c : cases) {
    PixelBuffer eight = Buffer(8, 1, 1, {3});
    uic::RecolourMaskedPixels(eight, c.colour);
    EXPECT_EQ(eight.bits[0], c.eightBit);
    PixelBuffer four = Buffer(4, 2, 1, {0x33});
    uic::RecolourMaskedPixels(four, c.colour);
    // Both pixels share the byte, so the index must appear in each nibble: index 8 gives 0x88.
    EXPECT_EQ(four.bits[0], c.fourBit << 4 | c.fourBit);
  }
}

TEST(MaskedPixels, TwoColourBitmapGivesTheFaceColourToItsBackgroundEntry) {
  // The first pixel is the highest bit, a 1, so the background is palette entry 1. The repaint
  // changes that entry and leaves the pixel bits alone.
  PixelBuffer p = Buffer(1, 8, 1, {0b10110000});
  p.palette = {Rgb{0, 0, 0}, Rgb{255, 255, 255}};
  uic::RecolourMaskedPixels(p, kFace);
  EXPECT_EQ(p.bits[0], 0b10110000);
  EXPECT_EQ(p.palette[1], kFace);
  EXPECT_EQ(p.palette[0], (Rgb{0, 0, 0}));
}

TEST(MaskedPixels, RowsShorterThanTheirPixelsAreLeftAlone) {
  PixelBuffer p = Buffer(24, 4, 2, {0xFF, 0x00, 0xFF});
  // Four pixels of 24 bits need 12 bytes a row and 24 in all, so 10 bytes do not hold even the
  // first row.
  p.bits.resize(10); // cut short
  std::vector<uint8_t> before = p.bits;
  uic::RecolourMaskedPixels(p, kFace);
  EXPECT_EQ(p.bits, before);
}

/// A .bmp file: headers, colour table and the rows bottom row first.
std::string BmpFile(int bpp, int width, int height, const std::vector<uint32_t>& table,
                    const std::string& rowsBottomUp, uint32_t compression = 0,
                    const std::vector<uint32_t>& masks = {}) {
  auto u32 = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  auto u16 = [](uint16_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
  };
  std::string extra;
  for (uint32_t m : masks)
    extra += u32(m);
  for (uint32_t t : table)
    extra += u32(t);
  // The rows start after the 14 byte file header, the 40 byte info header, the masks and the
  // colour table. Seven table entries take 28 bytes and put the rows at 82.
  uint32_t offset = 14 + 40 + static_cast<uint32_t>(extra.size());
  std::string info = u32(40) + u32(static_cast<uint32_t>(width)) +
                     u32(static_cast<uint32_t>(height)) + u16(1) + u16(static_cast<uint16_t>(bpp)) +
                     u32(compression) + u32(static_cast<uint32_t>(rowsBottomUp.size())) + u32(0) +
                     u32(0) + u32(static_cast<uint32_t>(table.size())) + u32(0);
  return "BM" + u32(offset + static_cast<uint32_t>(rowsBottomUp.size())) + u32(0) + u32(offset) +
         info + extra + rowsBottomUp;
}

std::optional<PixelBuffer> Read(const std::string& file) {
  return uic::ReadDib(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
}

TEST(MaskedPixels, ReadsBitmapFilesTopRowFirst) {
  // 4 bits, 3 x 2: bottom row 1 2 3, top row 4 5 6.
  std::string four =
      BmpFile(4, 3, 2, {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080},
              std::string("\x12\x30\0\0\x45\x60\0\0", 8));
  std::optional<PixelBuffer> p = Read(four);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->bitsPerPixel, 4);
  EXPECT_EQ(p->bytesPerRow, 4);
  EXPECT_EQ(p->bits[0], 0x45);
  // The file holds the bottom row first, so its first bytes, 12 30, must come out as the second
  // row, one bytesPerRow of 4 further on.
  EXPECT_EQ(p->bits[4], 0x12);
  ASSERT_EQ(p->palette.size(), 7u);
  // Table entries are written as 0x00RRGGBB, so 0x800000 has to read back as red 0x80.
  EXPECT_EQ(p->palette[1], (Rgb{0x80, 0, 0}));

  // Compression 3 says that channel masks follow the header, and these three describe 5-6-5. The
  // file after it has neither and reads as 5-5-5.
  std::string rgb565 =
      BmpFile(16, 2, 1, {}, std::string("\x1F\xF8\x00\x00", 4), 3, {0xF800, 0x07E0, 0x001F});
  p = Read(rgb565);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->layout16, PixelBuffer::Layout16::Rgb565);
  p = Read(BmpFile(16, 2, 1, {}, std::string("\x1F\x7C\x00\x00", 4)));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->layout16, PixelBuffer::Layout16::Rgb555);
}

TEST(MaskedPixels, RefusesFilesItCannotReadWhole) {
  // The intact file is read successfully first, so the first two cases fail because of the bytes
  // cut from it and not because of BmpFile.
  std::string good = BmpFile(24, 1, 1, {}, std::string("\x01\x02\x03\x00", 4));
  ASSERT_TRUE(Read(good));
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"rows cut short", good.substr(0, good.size() - 1)},
      {"no file header", good.substr(2)},
      {"run-length compressed", BmpFile(8, 1, 1, {0}, std::string("\x00\x00\x00\x00", 4), 1)},
      {"2 bits per pixel", BmpFile(2, 1, 1, {0, 0, 0, 0}, std::string(4, '\0'))},
      {"zero width", BmpFile(24, 0, 1, {}, std::string(4, '\0'))},
      {"16 bits of unknown masks", BmpFile(16, 2, 1, {}, std::string(4, '\0'), 3, {1, 2, 4})},
      {"huge", BmpFile(24, 100000, 100000, {}, std::string(4, '\0'))},
  };
  // The huge case claims 300000 bytes a row for 100000 rows, 30 billion bytes, which no longer
  // fits in 32 bits, while the file holds four bytes of rows.
  for (const Case& c : cases)
    EXPECT_FALSE(Read(c.file)) << c.name;
}

} // namespace
