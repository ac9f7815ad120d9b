// The language resource library from which uicommon takes its strings, bitmaps and dialog texts:
// "Uic" followed by the installation's three-letter language, loaded when uicommon is.
#pragma once
#include <string>

#include "platform/dynamic_library.h"
#include "platform/module.h"
#include "uicommon/api.h"

/// A language library exports a C function of this name and type; it answers the library's own
/// module record, whose string table and bitmaps (under its name) stand in for uicommon's.
#define UIC_RESOURCE_MODULE_ENTRY "UicResourceModule"
using UicResourceModuleEntry = const plat::Module* (*)();

class UICOMMON_API CLanguageLoader {
public:
  CLanguageLoader() = default;
  ~CLanguageLoader();
  CLanguageLoader(const CLanguageLoader&) = delete;
  CLanguageLoader& operator=(const CLanguageLoader&) = delete;

  /// Loads base name (up to its first '.') + language: the locale's language when a locale is
  /// given and its language can be read, else the installation's language setting. False when
  /// nothing was loaded, and uicommon's own resources serve.
  bool Load(const std::string& baseName, unsigned long locale);
  /// Loads base name + language and makes it uicommon's resources; false when it cannot.
  bool TryLoad();
  /// HKLM "SOFTWARE\Nexora" "Language", or "ENU" without it.
  static std::string GetLanguageSetting();
  /// Unloads the library held, if any, and gives uicommon its own resources back.
  void Free();

  const std::string& Language() const { return m_language; }
  const std::string& BaseName() const { return m_baseName; }
  bool IsLoaded() const { return m_library.IsOpen(); }

private:
  std::string m_language;
  std::string m_baseName;
  plat::DynamicLibrary m_library;
  const plat::Module* m_module = nullptr;
};

/// The module whose strings and bitmaps uicommon shows: the loaded language library's, else
/// uicommon's own.
UICOMMON_API const plat::Module& UicResources();
