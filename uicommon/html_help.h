// Context help: a program's help is a folder of HTML pages under the installation root, opened
// in the desktop's browser. Context ids name pages through the folder's "contexts.ini".
#pragma once
#include <QUrl>

#include <functional>
#include <string>

#include "uicommon/api.h"

namespace uic {

/// Shows a URL; false when it could not.
using UrlOpener = std::function<bool(const QUrl&)>;
/// Installs an opener (an empty one restores the desktop's browser) and returns the previous one.
UICOMMON_API UrlOpener SetUrlOpener(UrlOpener opener);

/// Opens a page of the help folder; false when the page does not exist or cannot be shown.
UICOMMON_API bool HtmlHelpTopic(const std::string& helpFolder, const std::string& topic);
/// Opens the page that a context id stands for; false when the id names none.
UICOMMON_API bool HtmlHelpContext(const std::string& helpFolder, unsigned contextId);

} // namespace uic
