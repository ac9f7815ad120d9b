// Choosing and loading the language library, and the resources uicommon takes its texts from.
#include "uicommon/language_loader.h"

#include <atomic>

#include "platform/registry.h"
#include "platform/strings.h"

namespace {

std::atomic<const plat::Module*> gLanguageModule{nullptr};

/// A language is a short word; anything else would make the library name a path.
bool IsLanguageWord(const std::string& language) {
  if (language.empty())
    return false;
  for (char c : language)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
      return false;
  return true;
}

/// The text of a registry value of any type: its bytes up to the first NUL.
std::string ValueText(const plat::RegValue& value) {
  std::string bytes = value.data;
  if (value.type == plat::RegType::Dword)
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<char>(value.dword >> (8 * i) & 0xFF));
  return bytes.substr(0, bytes.find('\0'));
}

} // namespace

const plat::Module& UicResources() {
  const plat::Module* language = gLanguageModule.load();
  return language ? *language : nxThisModule();
}

CLanguageLoader::~CLanguageLoader() {
  Free();
}

bool CLanguageLoader::Load(const std::string& baseName, unsigned long locale) {
  m_baseName = baseName.substr(0, baseName.find('.'));
  // A locale names its language only through the system's locale tables, which this platform
  // does not have; such a locale gives no language, as a failed lookup did, and the setting
  // decides.
  (void)locale;
  m_language = GetLanguageSetting();
  return !m_language.empty() && TryLoad();
}

bool CLanguageLoader::TryLoad() {
  if (!IsLanguageWord(m_language))
    return false;
  plat::DynamicLibrary library;
  if (!library.Open(m_baseName + m_language, reinterpret_cast<const void*>(&UicResources)))
    return false;
  auto entry =
      reinterpret_cast<UicResourceModuleEntry>(library.FindOwnSymbol(UIC_RESOURCE_MODULE_ENTRY));
  const plat::Module* module = entry ? entry() : nullptr;
  if (!module)
    return false;
  Free();
  m_library = std::move(library);
  m_module = module;
  gLanguageModule.store(module);
  return true;
}

std::string CLanguageLoader::GetLanguageSetting() {
  std::optional<plat::RegValue> value =
      plat::RegQueryValue(plat::RegHive::LocalMachine, "SOFTWARE\\Nexora", "Language");
  if (!value)
    return "ENU";
  return ValueText(*value);
}

void CLanguageLoader::Free() {
  if (!m_library.IsOpen())
    return;
  const plat::Module* mine = m_module;
  gLanguageModule.compare_exchange_strong(mine, nullptr);
  m_module = nullptr;
  m_library.Close();
}
