// The resource-file catalogue: which file serves a scope and kind, for a language and for the
// program IDs that match a pattern.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "outside/typecat/text_scanner.h"

namespace typecat {

/// The catalogue's file name in its folder.
constexpr const char* kCatalogFileName = "catalog.tcat";

struct CatalogEntry {
  uint8_t scope = 0;
  uint8_t kind = 0;                       ///< 2 language, 3 types, 4 profiles
  std::string language;                   ///< three letters, or "*" for any
  std::array<uint8_t, 8> value{}, mask{}; ///< program-ID pattern: nibbles with mask 0 match any
  std::string path;                       ///< as written, '\' read as '/'
};

struct Catalog {
  std::string folder;
  std::vector<CatalogEntry> entries;

  /// The first entry, in file order, that serves this scope, kind, language and program ID;
  /// null when none does.
  const CatalogEntry* Search(const uint8_t programId[8], unsigned scope, unsigned kind,
                             uint32_t language) const;
  /// The entry's file: its path joined to the catalogue's folder unless it is rooted.
  std::string FilePath(const CatalogEntry& entry) const;
};

bool ReadCatalog(std::string_view text, Catalog& catalog, ReadError& error);

} // namespace typecat
