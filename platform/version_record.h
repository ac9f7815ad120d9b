// Version records: each binary carries one in its own ELF section, read from the file without
// loading it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/api.h"

#define NEXORA_VERSION_SECTION ".nxversion"

namespace plat {

/// The record as it lies in the section; texts are zero-terminated in fixed fields.
struct VersionRecord {
  char magic[8];          // "NXVERS1"
  uint32_t fileVersionMS; // major << 16 | minor
  uint32_t fileVersionLS; // release << 16 | build
  char productName[128];
  char fileVersion[32];
  char legalCopyright[128];
  char fileDescription[128];
  uint32_t translation; // language << 16 | code page of the texts above
};

/// US English in the Unicode code page: the language of every record the build writes unless it
/// names another.
constexpr uint32_t kDefaultTranslation = 0x0409u << 16 | 0x04B0u;

constexpr VersionRecord MakeVersionRecord(uint32_t major, uint32_t minor, uint32_t release,
                                          uint32_t build, const char* product, const char* version,
                                          const char* copyright, const char* description,
                                          uint32_t translation = kDefaultTranslation) {
  VersionRecord r{};
  const char magic[] = "NXVERS1";
  for (int i = 0; i < 8; ++i)
    r.magic[i] = magic[i];
  r.fileVersionMS = major << 16 | (minor & 0xFFFF);
  r.fileVersionLS = release << 16 | (build & 0xFFFF);
  auto copy = [](char* to, const char* from, int size) {
    for (int i = 0; i < size - 1 && from[i]; ++i)
      to[i] = from[i];
  };
  copy(r.productName, product, sizeof r.productName);
  copy(r.fileVersion, version, sizeof r.fileVersion);
  copy(r.legalCopyright, copyright, sizeof r.legalCopyright);
  copy(r.fileDescription, description, sizeof r.fileDescription);
  r.translation = translation;
  return r;
}

/// What a reader of a version record gets.
struct VersionInfo {
  uint32_t fileVersionMS = 0;
  uint32_t fileVersionLS = 0;
  std::string productName;
  std::string fileVersion;
  std::string legalCopyright;
  std::string fileDescription;
  uint32_t translation = 0;
};

/// Reads the version record of a binary file (an ELF object) without loading it; empty when the
/// file cannot be read or carries no record.
PLATFORM_API std::optional<VersionInfo> ReadVersionInfo(const std::string& path);

} // namespace plat
