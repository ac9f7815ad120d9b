// Opening help pages in the desktop's browser.
#include "uicommon/html_help.h"

#include <QDesktopServices>

#include "platform/paths.h"
#include "uicommon/detail/ini_file.h"
#include "uicommon/detail/replaceable.h"

namespace uic {
namespace {
// Finds a help page on disk and hands it to the installed opener. HtmlHelpContext turns a numeric
// id into a page name through contexts.ini and passes it to HtmlHelpTopic, which checks the path
// and opens it as a file URL. The opener is shared by the whole process; while it is empty,
// QDesktopServices serves.
Replaceable<UrlOpener> gOpener;
}

UrlOpener SetUrlOpener(UrlOpener opener) {
  return gOpener.Set(std::move(opener));
}

bool HtmlHelpTopic(const std::string& helpFolder, const std::string& topic) {
  // A topic is a page inside the folder, never a path that leaves it.
  std::string folder = plat::AbsolutePath(helpFolder);
  std::string page = plat::AbsolutePath(plat::JoinPath(folder, plat::ToPosixPath(topic)));
  // The compared prefix ends in a slash, so with folder /help a page /help2/a.htm is refused.
  if (topic.empty() || page.compare(0, folder.size() + 1, folder + "/") != 0 ||
      !plat::FileExists(page))
    return false;
  // Works on a copy, so the lock is not held while the opener runs.
  UrlOpener opener = gOpener.Get();
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(page));
  return opener ? opener(url) : QDesktopServices::openUrl(url);
}

bool HtmlHelpContext(const std::string& helpFolder, unsigned contextId) {
  std::optional<std::vector<IniSection>> contexts =
      ReadIniFile(plat::JoinPath(helpFolder, "contexts.ini"));
  if (!contexts)
    return false;
  // Section names play no part: the first section that has the id decides, even if its page then
  // fails to open.
  for (const IniSection& section : *contexts)
    if (std::optional<std::string> page = section.Value(std::to_string(contextId)))
      return HtmlHelpTopic(helpFolder, *page);
  return false;
}

} // namespace uic
