// Version texts by translation from the version records of binaries, the module path, and the
// large-fonts test.
#include "uicommon/version_info.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <optional>

#include "platform/dynamic_library.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/version_record.h"
#include "uicommon/detail/resources.h"
#include "uicommon/detail/version_text.h"

namespace {

enum class VersionText { ProductVersion, LegalCopyright, FileDescription };

std::string ReadVersionText(const std::string& path, unsigned long& translation,
                            VersionText which) {
  std::string result = uic::UicString(35507);
  std::optional<plat::VersionInfo> info = plat::ReadVersionInfo(path);
  if (!info)
    return result;
  if (translation == 0)
    translation = info->translation;
  // A record holds its texts in one translation; any other finds nothing.
  if (uic::GetTranslationText(translation) != uic::GetTranslationText(info->translation))
    return result;
  switch (which) {
  case VersionText::ProductVersion:
    return info->fileVersion;
  case VersionText::LegalCopyright:
    return info->legalCopyright;
  case VersionText::FileDescription:
    return info->fileDescription;
  }
  return result;
}

/// Unknown (2) until asked, then 0 or 1.
int gLargeFonts = 2;

} // namespace

std::string GetFileVersion(const std::string& path, unsigned long& translation) {
  return ReadVersionText(path, translation, VersionText::ProductVersion);
}

std::string GetFileVersion(const std::string& path) {
  unsigned long translation = 0;
  return GetFileVersion(path, translation);
}

bool GetLargeFontsFlag() {
  if (gLargeFonts != 2)
    return gLargeFonts == 1;
  // Without a display there is nothing to ask yet; the answer is not kept.
  QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                        ? QGuiApplication::primaryScreen()
                        : nullptr;
  if (!screen)
    return false;
  gLargeFonts = std::lround(screen->logicalDotsPerInch()) == 120 ? 1 : 0;
  return gLargeFonts == 1;
}

namespace uic {

std::string GetFileCopyright(const std::string& path, unsigned long& translation) {
  return ReadVersionText(path, translation, VersionText::LegalCopyright);
}

std::string GetFileDescription(const std::string& path, unsigned long& translation) {
  return ReadVersionText(path, translation, VersionText::FileDescription);
}

std::string GetTranslationText(unsigned long translation) {
  return plat::Format("%08lx", translation & 0xFFFFFFFFul);
}

std::string GetModulePath() {
  const plat::Module* module = plat::CurrentModule();
  if (!module)
    return plat::CanonicalPath("/proc/self/exe");
  // A language library's record stands for uicommon, whose resources it holds.
  if (module == &UicResources())
    module = &nxThisModule();
  return plat::ModulePath(module);
}

} // namespace uic
