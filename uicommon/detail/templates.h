// uicommon's dialog templates, laid out with Qt layouts: each control carries its id and takes
// its text from uicommon's resources.
#pragma once
#include <QString>
#include <QWidget>

namespace uic {

/// Template ids of uicommon's dialogs.
enum : unsigned {
  kAboutTemplate = 1200,
  kSplashTemplate = 1201,
  kOverlayTemplate = 1203,
  kSplashNoLogoTemplate = 1205,
};
/// The maker's bitmap that the about box and the splash dialog show.
constexpr unsigned kMakerBitmap = 1202;

/// Lays out the controls of one of uicommon's templates into the dialog; false for another id.
bool BuildTemplate(unsigned id, QWidget& dialog);
/// Sets the text of a control of any kind.
void SetControlText(QWidget* control, const QString& text);

} // namespace uic
