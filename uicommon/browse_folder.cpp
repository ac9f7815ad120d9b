// The folder picker.
#include "uicommon/browse_folder.h"

#include <QFileDialog>

#include <climits>
#include <cstring>

#include "platform/paths.h"
#include "uicommon/detail/replaceable.h"

namespace {

// The unnamed parameter is the flags value, which this picker ignores; only an installed picker
// receives it.
bool DesktopPicker(QWidget* owner, const std::string& title, const std::string& initialFolder,
                   unsigned, std::string& chosen) {
  QString folder = QFileDialog::getExistingDirectory(
      owner, QString::fromStdString(title), QString::fromStdString(initialFolder),
      QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (folder.isEmpty())
    return false;
  chosen = folder.toStdString();
  return true;
}

uic::Replaceable<UicFolderPicker> gPicker;

} // namespace

UicFolderPicker UicSetFolderPicker(UicFolderPicker picker) {
  return gPicker.Set(std::move(picker));
}

extern "C" int UicBrowseFolder(QWidget* owner, char* path, const char* title, unsigned flags,
                               void*) {
  if (!path)
    return 0;
  try {
    // The bounded scan stops at PATH_MAX. Reaching that count means no terminator was found, so
    // the text is not used as an initial folder.
    const std::size_t given = strnlen(path, PATH_MAX);
    std::string initial;
    if (given > 0 && given < PATH_MAX && plat::FolderExists(std::string(path, given)))
      initial.assign(path, given);
    // Held in a local, so the test for an empty picker and the call use the same one.
    UicFolderPicker picker = gPicker.Get();
    std::string chosen;
    bool picked = picker ? picker(owner, title ? title : "", initial, flags, chosen)
                         : DesktopPicker(owner, title ? title : "", initial, flags, chosen);
    // A folder whose path would not fit the caller's buffer is not handed out.
    if (!picked || chosen.empty() || chosen.size() >= PATH_MAX)
      return 0;
    // The size check above leaves room for the terminator that the extra byte copies. This is the
    // only write to the buffer, so every earlier exit leaves it unchanged.
    std::memcpy(path, chosen.c_str(), chosen.size() + 1);
    return 1;
  } catch (...) {
    // An exception, from an installed picker for instance, ends here and looks like a cancel to
    // the caller.
    return 0;
  }
}
