// Qt message boxes for the platform's box styles.
#include "uicommon/qt_message_box.h"

#include <QApplication>
#include <QMessageBox>

namespace uic {

// Supplies a function that turns a platform box style into a QMessageBox, runs it modally and
// translates the pressed button back into the platform's id. The style is read as separate
// hexadecimal digits: the lowest picks the buttons, the next the icon, the third the default
// button. As it creates widgets, it has to be called on the GUI thread while the QApplication
// exists.
plat::MessageBoxHook QtMessageBoxHook() {
  return [](const std::string& text, const std::string& caption, unsigned style) {
    // With no active window the parent is null and the box stands alone.
    QMessageBox box(QApplication::activeWindow());
    box.setText(QString::fromStdString(text));
    box.setWindowTitle(QString::fromStdString(
        caption.empty() ? QApplication::applicationName().toStdString() : caption));
    switch (style & 0xF0) {
    case plat::MB_ICONERROR:
      box.setIcon(QMessageBox::Critical);
      break;
    case plat::MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case plat::MB_ICONWARNING:
      box.setIcon(QMessageBox::Warning);
      break;
    case plat::MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
    }
    const bool second = (style & 0xF00) == plat::MB_DEFBUTTON2;
    QMessageBox::StandardButton first = QMessageBox::Ok, other = QMessageBox::NoButton;
    switch (style & 0xF) {
    case plat::MB_OKCANCEL:
      other = QMessageBox::Cancel;
      break;
    case plat::MB_YESNO:
      first = QMessageBox::Yes;
      other = QMessageBox::No;
      break;
    // Any other button set is shown with OK alone.
    default:
      break;
    }
    box.setStandardButtons(first | other);
    // A style asking for the second button falls back to the first when there is only OK.
    box.setDefaultButton(second && other != QMessageBox::NoButton ? other : first);
    switch (box.exec()) {
    case QMessageBox::Cancel:
      return plat::IDCANCEL;
    case QMessageBox::Yes:
      return plat::IDYES;
    case QMessageBox::No:
      return plat::IDNO;
    default:
      return plat::IDOK;
    }
  };
}

} // namespace uic
