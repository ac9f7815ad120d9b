// Bitmaps: the bitmap object that the dialogs show, a resource bitmap whose background takes a
// given colour (CBitmapMasked), and bitmaps read from .bmp files (CBitmapHelper, LoadBitmapFile).
#pragma once
#include <QColor>
#include <QImage>
#include <QList>

#include <string>

#include "uicommon/api.h"
#include "uicommon/masked_pixels.h"

/// A bitmap object: empty, or holding one image.
class UICOMMON_API CBitmap {
public:
  CBitmap() = default;
  virtual ~CBitmap();
  CBitmap(const CBitmap&) = default;
  CBitmap& operator=(const CBitmap&) = default;

  /// Loads bitmap `id` from the resources of the current module; false when it has none.
  bool LoadBitmap(unsigned id);
  void Attach(QImage image) { image_ = std::move(image); }
  void DeleteObject() { image_ = QImage(); }
  bool IsNull() const { return image_.isNull(); }
  const QImage& Image() const { return image_; }

  /// Where the current module keeps bitmap `id` among the program's resources.
  static QString ResourcePath(unsigned id);

protected:
  QImage image_;
};

/// A resource bitmap whose background (the colour of its first pixel) is repainted.
class UICOMMON_API CBitmapMasked : public CBitmap {
public:
  bool LoadBitmap(unsigned id, const QColor& colour);
};

/// A bitmap read from a .bmp file.
class UICOMMON_API CBitmapHelper : public CBitmap {
public:
  /// Replaces the bitmap held by the file's picture; false (and empty) when it cannot be read.
  bool LoadFromFile(const char* fileName);
};

/// Reads a .bmp file at its natural size with the palette to show it with: a halftone palette
/// for more than 8 bits per pixel, else its colour table as 256 entries. Both start empty;
/// false when the file cannot be read.
UICOMMON_API bool LoadBitmapFile(const char* fileName, QImage& bitmap, QList<QRgb>& palette);

namespace uic {
/// The image that a pixel buffer shows.
UICOMMON_API QImage ToImage(const PixelBuffer& pixels);
} // namespace uic
