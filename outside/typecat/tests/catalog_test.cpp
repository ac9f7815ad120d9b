// The catalogue through the calls: the search by scope, kind, language and program ID, paths
// that do not fit, and catalogues that cannot be opened.
#include <cstring>

#include "outside/typecat/catalog.h"
#include "outside/typecat/tests/test_support.h"

namespace {

// Writes small catalogues into a scratch folder and checks what the exported calls make of them.
// The fixture opens kCatalog before each of its tests and closes it afterwards; Search turns a
// program ID written as text into bytes and gives back the path with the result code. The last
// test does without the fixture, as it starts from a folder that has no catalogue. It also hands
// malformed texts straight to the reader, where the line and reason of the error can be seen.
const char* const kCatalog = R"(typecat catalog 1;
file 0 language enu **:**:**:**:**:**:**:** std.strings;
file 0 language deu **:**:**:**:**:**:**:** "german/std strings";
file 0 types * **:**:**:**:**:**:**:** std.types;
file 3 types * 9F:FF:FF:05:**:**:**:** maker\five.types;
file 3 types * 9F:FF:FF:0*:**:**:**:** maker/zero.types;
file 6 profiles * 9F:FF:FF:05:00:0A:04:01 /opt/model.profiles;
)";

class CatalogTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_.Write("catalog.tcat", kCatalog);
    // The call gets the folder, not the file, and finds catalog.tcat in it. Without a handle no
    // test makes sense, hence the ASSERT.
    ASSERT_EQ(TcatOpenCatalog(dir_.Path("").c_str(), TCAT_ACCESS_READ, &catalog_), TCAT_OK);
  }
  void TearDown() override { EXPECT_EQ(TcatCloseFile(catalog_), TCAT_OK); }

  // The path found, or "" with the result.
  std::string Search(const char* programId, uint32_t scope, uint32_t kind,
                     uint32_t language = TCAT_LANGUAGE_ENGLISH, TcatResult* result = nullptr) {
    uint8_t id[8];
    for (int i = 0; i < 8; ++i)
      id[i] = uint8_t(std::stoul(std::string(programId + 3 * i, 2), nullptr, 16));
    char path[256];
    // Goes in as the size of the buffer and is changed by the call.
    uint16_t length = sizeof path;
    TcatResult found =
        TcatSearchCatalog(catalog_, id, scope, kind, language, path, &length, nullptr, nullptr);
    if (result)
      *result = found;
    // The buffer is not initialised, so it is read on success alone.
    return found == TCAT_OK ? std::string(path) : "";
  }

  plat_test::ScratchFolder dir_;
  TcatHandle catalog_ = 0;
};

TEST_F(CatalogTest, TheFirstEntryForTheScopeKindLanguageAndProgramIdGivesTheFile) {
  const char* const kStandardId = "80:00:01:02:03:04:05:06";
  const char* const kFiveId = "9F:FF:FF:05:00:0A:04:01";
  // Order matters in scope 3: kFiveId fits both maker patterns, and the earlier entry wins. A
  // fourth byte of 07 fits just 0*, and 15 fits neither, as its first digit is not 0.
  struct Case {
    const char* programId;
    // A language is three letters from the top byte down with a zero below: 0x64'65'75'00 is deu.
    uint32_t scope, kind, language;
    const char* file; // relative to the folder; null: none
  } cases[] = {
      {kStandardId, 0, TCAT_KIND_LANGUAGE, TCAT_LANGUAGE_ENGLISH, "std.strings"},
      {kStandardId, 0, TCAT_KIND_LANGUAGE, 0x45'4E'55'00, "std.strings"}, // letters in any case
      {kStandardId, 0, TCAT_KIND_LANGUAGE, 0x64'65'75'00, "german/std strings"},
      {kStandardId, 0, TCAT_KIND_LANGUAGE, 0x66'72'61'00, nullptr},
      {kStandardId, 0, TCAT_KIND_TYPES, TCAT_LANGUAGE_ENGLISH, "std.types"},
      {kStandardId, 0, TCAT_KIND_PROFILES, TCAT_LANGUAGE_ENGLISH, nullptr},
      {kStandardId, 3, TCAT_KIND_TYPES, TCAT_LANGUAGE_ENGLISH, nullptr},
      {kFiveId, 3, TCAT_KIND_TYPES, TCAT_LANGUAGE_ENGLISH, "maker/five.types"}, // '\' read as '/'
      {"9F:FF:FF:07:00:00:00:00", 3, TCAT_KIND_TYPES, TCAT_LANGUAGE_ENGLISH, "maker/zero.types"},
      {"9F:FF:FF:15:00:00:00:00", 3, TCAT_KIND_TYPES, TCAT_LANGUAGE_ENGLISH, nullptr},
      {kFiveId, 6, TCAT_KIND_PROFILES, TCAT_LANGUAGE_ENGLISH, "/opt/model.profiles"},
      {"9F:FF:FF:05:00:0A:04:02", 6, TCAT_KIND_PROFILES, TCAT_LANGUAGE_ENGLISH, nullptr},
  };
  for (const Case& c : cases) {
    TcatResult result = 0;
    std::string path = Search(c.programId, c.scope, c.kind, c.language, &result);
    if (!c.file) {
      EXPECT_EQ(result, TCAT_NOT_FOUND) << c.programId << " " << c.scope << " " << path;
      continue;
    }
    // A path with a leading '/' is given back as written; the others are joined to the catalogue's
    // folder.
    std::string expected = c.file[0] == '/' ? c.file : dir_.Path(c.file);
    EXPECT_EQ(result, TCAT_OK);
    EXPECT_EQ(path, expected) << c.programId << " " << c.scope;
  }
}

TEST_F(CatalogTest, APathThatDoesNotFitIsRefusedAndNothingIsWrittenPastTheBuffer) {
  uint8_t id[8] = {0x80};
  std::string expected = dir_.Path("std.types");
  // The '#' filling and the spare bytes at the end make a stray write visible.
  std::vector<char> path(expected.size() + 8, '#');
  // The size must cover the terminator: a path of 20 characters needs 21 bytes, and 20 are
  // offered.
  uint16_t length = uint16_t(expected.size()); // one short of the terminator
  EXPECT_EQ(TcatSearchCatalog(catalog_, id, 0, TCAT_KIND_TYPES, TCAT_LANGUAGE_ENGLISH, path.data(),
                              &length, nullptr, nullptr),
            TCAT_BUFFER_TOO_SMALL);
  // The refused call stores the size it needs, so the second call succeeds with the same variable.
  EXPECT_EQ(length, expected.size() + 1);
  EXPECT_EQ(std::string(path.begin(), path.end()), std::string(path.size(), '#'));
  EXPECT_EQ(TcatSearchCatalog(catalog_, id, 0, TCAT_KIND_TYPES, TCAT_LANGUAGE_ENGLISH, path.data(),
                              &length, nullptr, nullptr),
            TCAT_OK);
  EXPECT_EQ(std::string(path.data()), expected);
}

TEST_F(CatalogTest, ArgumentsOutOfTheirRangeAreRefused) {
  uint8_t id[8] = {};
  char path[256];
  uint16_t length = sizeof path;
  // Scopes run from 0 to 6, so 7 is the first one outside.
  EXPECT_EQ(TcatSearchCatalog(catalog_, id, 7, TCAT_KIND_TYPES, 0, path, &length, nullptr, nullptr),
            TCAT_INVALID_ARGUMENT);
  EXPECT_EQ(TcatSearchCatalog(catalog_, id, 0, 1, 0, path, &length, nullptr, nullptr),
            TCAT_INVALID_ARGUMENT);
  EXPECT_EQ(TcatSearchCatalog(catalog_, nullptr, 0, 3, 0, path, &length, nullptr, nullptr),
            TCAT_INVALID_ARGUMENT);
  // Far enough from the one handle the fixture holds not to name it by accident.
  EXPECT_EQ(TcatSearchCatalog(catalog_ + 1000, id, 0, 3, 0, path, &length, nullptr, nullptr),
            TCAT_INVALID_HANDLE);
  TcatHandle other = 0;
  EXPECT_EQ(TcatOpenCatalog(dir_.Path("").c_str(), 0, &other), TCAT_INVALID_ARGUMENT);
}

TEST(CatalogOpen, AMissingOrMalformedCatalogueIsRefused) {
  plat_test::ScratchFolder dir;
  // Starts at a value other than 0, so the check below shows that a failed open clears the handle.
  TcatHandle catalog = 7;
  // Nothing has been written to the folder yet, which makes this a read failure and not a
  // malformed file.
  EXPECT_EQ(TcatOpenCatalog(dir.Path("").c_str(), TCAT_ACCESS_READ, &catalog), TCAT_CANNOT_READ);
  EXPECT_EQ(catalog, 0u);
  struct Case {
    const char* text;
    int line;
    const char* reason;
  } cases[] = {
      {"typecat catalog 1;\nfile 7 types * **:**:**:**:**:**:**:** a;", 2, "outside 0..6"},
      {"typecat catalog 1;\nfile 0 fonts * **:**:**:**:**:**:**:** a;", 2, "unknown kind"},
      {"typecat catalog 1;\nfile 0 types en **:**:**:**:**:**:**:** a;", 2, "three letters"},
      {"typecat catalog 1;\nfile 0 types * **:**:**:**:**:**:** a;", 2, "program-ID pattern"},
      {"typecat catalog 1;\nfile 0 types * **:**:**:**:**:**:**:*G a;", 2, "program-ID pattern"},
      {"typecat catalog 1;\nfile 0 types * **:**:**:**:**:**:**:** \"\";", 2, "empty file path"},
      {"typecat catalog 1;\nfile 0 types * **:**:**:**:**:**:**:** a", 2, "';' expected"},
      {"catalog 1;", 1, "not a typecat file"},
  };
  for (const Case& c : cases)
    tctest::ExpectRefused<typecat::Catalog>(typecat::ReadCatalog, c.text, c.line, c.reason);
  // One of the texts goes through the exported call too, to show that a parse error becomes its
  // own result code.
  dir.Write("catalog.tcat", cases[0].text);
  EXPECT_EQ(TcatOpenCatalog(dir.Path("").c_str(), TCAT_ACCESS_READ, &catalog), TCAT_MALFORMED_FILE);
}

} // namespace
