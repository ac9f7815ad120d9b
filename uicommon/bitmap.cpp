// Bitmap objects on Qt images, resource bitmaps by module and id, and .bmp files.
#include "uicommon/bitmap.h"

#include <QFile>

#include <algorithm>

#include "platform/module.h"

CBitmap::~CBitmap() = default;

QString CBitmap::ResourcePath(unsigned id) {
  // Without a current module the name part is empty, giving a path such as ":///bitmaps/5.bmp" for
  // id 5.
  const plat::Module* module = plat::CurrentModule();
  return QStringLiteral(":/%1/bitmaps/%2.bmp")
      .arg(QString::fromUtf8(module ? module->Name() : ""))
      .arg(id);
}

bool CBitmap::LoadBitmap(unsigned id) {
  QImage image(ResourcePath(id));
  if (image.isNull())
    return false;
  // Reached only with a readable image, so a failed load leaves the bitmap held before untouched.
  Attach(std::move(image));
  return true;
}

// Reads the raw file bytes instead of a QImage because the recolouring works on the decoded pixel
// buffer, before the conversion to an image. A failure returns before Attach and keeps the
// previous image.
bool CBitmapMasked::LoadBitmap(unsigned id, const QColor& colour) {
  QFile file(ResourcePath(id));
  if (!file.open(QIODevice::ReadOnly))
    return false;
  QByteArray bytes = file.readAll();
  std::optional<uic::PixelBuffer> pixels = uic::ReadDib(std::span<const uint8_t>(
      reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
  if (!pixels)
    return false;
  uic::RecolourMaskedPixels(*pixels, uic::Rgb{static_cast<uint8_t>(colour.red()),
                                              static_cast<uint8_t>(colour.green()),
                                              static_cast<uint8_t>(colour.blue())});
  Attach(uic::ToImage(*pixels));
  return true;
}

bool CBitmapHelper::LoadFromFile(const char* fileName) {
  // Emptied before any check, so that no failure below can leave the earlier picture showing.
  DeleteObject();
  if (!fileName)
    return false;
  QImage image(QString::fromUtf8(fileName));
  if (image.isNull())
    return false;
  Attach(std::move(image));
  return true;
}

namespace {

/// A palette that shows any picture passably: a 6 x 6 x 6 colour cube and a grey ramp.
QList<QRgb> HalftonePalette() {
  QList<QRgb> palette;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        palette.append(qRgb(r * 51, g * 51, b * 51));
  // The cube gives 216 entries, so this adds 40 greys, i running from 0 to 39. Dividing by 39
  // makes the last one 255, full white.
  for (int i = 0; palette.size() < 256; ++i)
    palette.append(qRgb(i * 255 / 39, i * 255 / 39, i * 255 / 39));
  return palette;
}

} // namespace

bool LoadBitmapFile(const char* fileName, QImage& bitmap, QList<QRgb>& palette) {
  bitmap = QImage();
  palette.clear();
  if (!fileName)
    return false;
  QImage image(QString::fromUtf8(fileName));
  if (image.isNull())
    return false;
  if (image.depth() > 8) {
    palette = HalftonePalette();
  } else {
    palette = image.colorTable().mid(0, 256);
    // Pads a short colour table with black: a two-colour picture gets 254 extra entries.
    palette.resize(256, qRgb(0, 0, 0));
  }
  bitmap = std::move(image);
  return true;
}

namespace uic {

QImage ToImage(const PixelBuffer& p) {
  // The rows are read straight from the buffer, so one shorter than height times bytesPerRow gives
  // a null image instead of a read past its end.
  if (p.width <= 0 || p.height <= 0 ||
      p.bits.size() < static_cast<std::size_t>(p.height) * p.bytesPerRow)
    return QImage();
  const uint8_t* bits = p.bits.data();
  switch (p.bitsPerPixel) {
  case 32:
    // A QImage built on outside memory does not own it. The copy keeps the result valid after the
    // pixel buffer is gone, here and in the cases below.
    return QImage(bits, p.width, p.height, p.bytesPerRow, QImage::Format_RGB32).copy();
  case 24:
    return QImage(bits, p.width, p.height, p.bytesPerRow, QImage::Format_BGR888).copy();
  case 16: {
    // With the layout unknown, the first pixel decides: a 5-5-5 pixel leaves its top bit unused,
    // so a set bit 7 in the second byte (the high one) is taken to mean 5-6-5.
    bool rgb565 = p.layout16 == PixelBuffer::Layout16::Rgb565 ||
                  (p.layout16 == PixelBuffer::Layout16::Unknown && (bits[1] & 0x80));
    return QImage(bits, p.width, p.height, p.bytesPerRow,
                  rgb565 ? QImage::Format_RGB16 : QImage::Format_RGB555)
        .copy();
  }
  case 1:
  case 4:
  case 8:
    break;
  default:
    return QImage();
  }
  // Palette bitmaps become one byte per pixel.
  QImage image(p.width, p.height, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (const Rgb& c : p.palette)
    table.append(qRgb(c.red, c.green, c.blue));
  const int colours = 1 << std::min(p.bitsPerPixel, 8);
  // Every index a pixel can hold needs an entry, so a 4-bit picture with 10 colours is filled up
  // to 16 with black.
  while (table.size() < colours)
    table.append(qRgb(0, 0, 0));
  image.setColorTable(table);
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* row = bits + static_cast<std::size_t>(y) * p.bytesPerRow;
    uchar* to = image.scanLine(y);
    for (int x = 0; x < p.width; ++x) {
      // The leftmost pixel sits in the highest bits. At 4 bits, byte 0xA3 gives 10 and then 3; at
      // 1 bit, 0x80 sets only the first of its eight pixels.
      if (p.bitsPerPixel == 8)
        to[x] = row[x];
      else if (p.bitsPerPixel == 4)
        to[x] = row[x / 2] >> (x % 2 == 0 ? 4 : 0) & 0xF;
      else
        to[x] = row[x / 8] >> (7 - x % 8) & 1;
    }
  }
  return image;
}

} // namespace uic
