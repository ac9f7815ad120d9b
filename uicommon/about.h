// The system's about box, as plain exported functions that run it modally in uicommon's own
// resources.
#pragma once
#include <QWidget>

#include "uicommon/api.h"

class CBitmap;

/// Bit i selects entry i of the table of the maker's products.
using UicProduct = unsigned;

extern "C" {

/// The about box of the program at `modulePath` (uicommon's own when empty) with the caller's
/// logo, the installed products that `productMask` selects and the caller's text.
UICOMMON_API void CorvaneAboutDialogEx(const char* modulePath, CBitmap* logo,
                                       const char* additionalText, const char* reservedText,
                                       UicProduct productMask, unsigned titlePointSize,
                                       QWidget* parent);
/// The same with a logo read from a .bmp file; answers how the box was closed.
UICOMMON_API int CorvaneAboutDialogEx2(const char* modulePath, const char* bitmapFile,
                                       const char* additionalText, const char* reservedText,
                                       UicProduct productMask, unsigned titlePointSize,
                                       QWidget* parent);
/// The older box: a logo by file name, the object server's version line on request and no
/// installed products; answers how the box was closed.
UICOMMON_API int CorvaneAboutDialog(const char* modulePath, const char* bitmapName,
                                    int serverVersion, const char* additionalText,
                                    const char* reservedText, unsigned titlePointSize,
                                    QWidget* parent);
}
