// The folder picker: the desktop's folder dialog behind a replaceable picker, so that a test can
// answer it.
#pragma once
#include <QWidget>

#include <functional>
#include <string>

#include "uicommon/api.h"

/// Asks for a folder, starting at `initialFolder` ("" for the dialog's default place); false when
/// the user cancels.
using UicFolderPicker =
    std::function<bool(QWidget* owner, const std::string& title, const std::string& initialFolder,
                       unsigned flags, std::string& chosen)>;

/// Installs a picker (an empty one restores the desktop's dialog) and returns the previous one.
UICOMMON_API UicFolderPicker UicSetFolderPicker(UicFolderPicker picker);

extern "C" {
/// Lets the user pick a folder. `path` (a buffer of at least PATH_MAX characters) gives the
/// initial folder when it names one and receives the folder picked; 1 when a folder was picked,
/// 0 otherwise, with the buffer unchanged. The fifth argument is not used.
UICOMMON_API int UicBrowseFolder(QWidget* owner, char* path, const char* title, unsigned flags,
                                 void* reserved);
}
