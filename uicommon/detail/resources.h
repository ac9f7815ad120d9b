// uicommon's own texts, from the module its resources come from, and the installation's product
// manifest and other paths its dialogs read.
#pragma once
#include <QString>

#include <string>

#include "uicommon/language_loader.h"

namespace uic {

inline std::string UicString(unsigned id) {
  return UicResources().LoadString(id);
}
inline QString UicText(unsigned id) {
  return QString::fromUtf8(UicResources().LoadString(id));
}

} // namespace uic
