/*
 * Checks how the language setting in the machine hive selects a library of translated texts. Each
 * test sets up a hive first, because the loader reads the setting from it. The effect is seen
 * through UicResources() and the texts uicommon hands out, which come from uicommon itself when
 * nothing is loaded.
 */
#include "uicommon/language_loader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/tests/scratch_folder.h"
#include "uicommon/tests/qt_test_support.h"
#include "uicommon/version_info.h"

namespace {

std::string LanguageHive(const std::string& value) {
  return "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora]\n" + value + "\n";
}

TEST(LanguageLoader, TakesUicommonsTextsFromTheLanguageLibrary) {
  uic_test::MachineHive hive(LanguageHive("\"Language\"=\"TST\""));
  CLanguageLoader loader;
  // The extension is dropped before the language is added: "Uic.dll" gives "Uic", and with "TST"
  // the library is UicTST.
  ASSERT_TRUE(loader.Load("Uic.dll", 0));
  EXPECT_EQ(loader.BaseName(), "Uic");
  EXPECT_EQ(loader.Language(), "TST");
  EXPECT_STREQ(UicResources().Name(), "UicTST");
  EXPECT_EQ(GetFileVersion("/nonexistent"), "TST Unknown");
  // Freeing the library must bring back uicommon's own texts, which the next line shows by the
  // missing "TST" prefix.
  loader.Free();
  EXPECT_EQ(GetFileVersion("/nonexistent"), "Unknown");
}

TEST(LanguageLoader, LoadsNothingForAMissingEmptyOrPathLikeLanguage) {
  struct Case {
    const char* value;
    const char* language;
  } cases[] = {
      {"\"Language\"=\"DEU\"", "DEU"}, // no UicDEU in the installation
      {"\"Language\"=\"\"", ""},       // an empty setting loads nothing
  };
  for (const Case& c : cases) {
    uic_test::MachineHive hive(LanguageHive(c.value));
    CLanguageLoader loader;
    EXPECT_FALSE(loader.Load("Uic", 0)) << c.value;
    // The language that was asked for is still reported after a failed load.
    EXPECT_EQ(loader.Language(), c.language);
    EXPECT_FALSE(loader.IsLoaded());
    EXPECT_STREQ(UicResources().Name(), "uicommon");
  }
}

TEST(LanguageLoader, ALanguageNeverMakesTheLibraryNameAPath) {
  // "Uic" + "/tst.so" would name Uic/tst.so in the current folder, which holds a language library.
  plat_test::ScratchFolder folder;
  std::filesystem::create_directory(folder.Path("Uic"));
  std::filesystem::create_symlink(NEXORA_BUILD_DIR "/lib/libUicTST.so", folder.Path("Uic/tst.so"));
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path(""));
  uic_test::MachineHive hive(LanguageHive("\"Language\"=\"/tst.so\""));
  CLanguageLoader loader;
  EXPECT_FALSE(loader.Load("Uic", 0));
  EXPECT_STREQ(UicResources().Name(), "uicommon");
  // The current folder belongs to the whole process, so it is put back before the scratch folder
  // goes and later tests run.
  std::filesystem::current_path(previous);
}

TEST(LanguageLoader, TheSettingIsEnglishWithoutAValueAndTextOfAnyType) {
  struct Case {
    std::string values;
    std::string language;
  } cases[] = {
      {"", "ENU"},
      {"\"Language\"=dword:00554544", "DEU"},
      {"\"Language\"=hex:46,52,41,00,41", "FRA"},
  };
  for (const Case& c : cases) {
    uic_test::MachineHive hive(LanguageHive(c.values));
    EXPECT_EQ(CLanguageLoader::GetLanguageSetting(), c.language) << c.values;
  }
}

} // namespace
