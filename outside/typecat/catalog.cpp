// The resource-file catalogue: its reader and its search.
#include "outside/typecat/catalog.h"

#include "platform/paths.h"
#include "platform/strings.h"

namespace typecat {
namespace {

// Kind words of the catalogue, by kind number.
struct KindWord {
  const char* word;
  uint8_t kind;
};
// No word may map to 0, because ReadEntry takes a kind still at 0 as unknown.
constexpr KindWord kKindWords[] = {{"language", 2}, {"types", 3}, {"profiles", 4}};

bool IsLanguage(std::string_view text) {
  if (text == "*")
    return true;
  if (text.size() != 3)
    return false;
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
      return false;
  return true;
}

/// "FM:MM:MM:CC:CC:UU:TT:NN" with '*' for any nibble.
bool ParsePattern(std::string_view text, CatalogEntry& entry) {
  // Eight pairs and seven colons make 23 characters, so the fixed offsets below stay inside the
  // text.
  if (text.size() != 23)
    return false;
  for (int i = 0; i < 8; ++i) {
    if (i > 0 && text[i * 3 - 1] != ':')
      return false;
    uint8_t value = 0, mask = 0;
    for (int j = 0; j < 2; ++j) {
      char c = text[i * 3 + j];
      int shift = j == 0 ? 4 : 0;
      // A wildcard leaves its nibble 0 in both value and mask: "8*" gives value 0x80 and mask
      // 0xF0. Search relies on value having no bit outside mask, or the entry could not match.
      if (c == '*')
        continue;
      int nibble = HexDigitValue(c);
      if (nibble < 0)
        return false;
      value |= uint8_t(nibble << shift);
      mask |= uint8_t(0xF << shift);
    }
    entry.value[i] = value;
    entry.mask[i] = mask;
  }
  return true;
}

void ReadEntry(Scanner& in, Catalog& catalog) {
  CatalogEntry entry;
  entry.scope = uint8_t(in.ReadInteger("a scope", 0, 6));
  std::string kind = in.ReadWord("a kind (language, types or profiles)");
  for (const KindWord& word : kKindWords)
    if (kind == word.word)
      entry.kind = word.kind;
  if (entry.kind == 0)
    in.Fail("unknown kind '" + kind + "' (language, types or profiles)");
  entry.language = in.ReadWord("a language (three letters or *)");
  if (!IsLanguage(entry.language))
    in.Fail("a language is three letters or *");
  if (!ParsePattern(in.ReadWord("a program-ID pattern"), entry))
    in.Fail("a program-ID pattern is eight colon-separated pairs of hexadecimal digits or *");
  entry.path = plat::ToPosixPath(in.ReadText("a file path"));
  if (entry.path.empty())
    in.Fail("an empty file path");
  in.ExpectMark(';');
  // The entry joins the list only after its closing semicolon has been read.
  catalog.entries.push_back(std::move(entry));
}

bool LanguageMatches(const std::string& language, uint32_t code) {
  if (language == "*")
    return true;
  // The code carries its letters in the upper three bytes, first letter highest, and the lowest
  // byte is ignored: 0x656E6700 gives "eng".
  char letters[3] = {char(code >> 24), char(code >> 16), char(code >> 8)};
  return plat::EqualsNoCase(language, std::string_view(letters, 3));
}

} // namespace

// The result points into entries, so adding or removing entries can leave it dangling.
const CatalogEntry* Catalog::Search(const uint8_t programId[8], unsigned scope, unsigned kind,
                                    uint32_t language) const {
  // The first match wins, so an entry with a narrow pattern must stand before a wider one that
  // also covers it.
  for (const CatalogEntry& entry : entries) {
    if (entry.scope != scope || entry.kind != kind || !LanguageMatches(entry.language, language))
      continue;
    bool matches = true;
    for (int i = 0; i < 8 && matches; ++i)
      matches = (programId[i] & entry.mask[i]) == entry.value[i];
    if (matches)
      return &entry;
  }
  return nullptr;
}

std::string Catalog::FilePath(const CatalogEntry& entry) const {
  return plat::JoinPath(folder, entry.path);
}

// Entries are appended to those the catalogue already holds. The folder is not set here, and
// FilePath needs it from the caller.
bool ReadCatalog(std::string_view text, Catalog& catalog, ReadError& error) {
  return ReadChecked(error, [&] {
    Scanner in(text);
    in.ExpectHeader("catalog");
    while (!in.AtEnd()) {
      in.ExpectWord("file");
      ReadEntry(in, catalog);
    }
  });
}

} // namespace typecat
