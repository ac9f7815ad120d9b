/*
 * Checks version lookups by translation against built libraries and files without a record.
 */
#include "uicommon/version_info.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kGermanRecord = NEXORA_BUILD_DIR "/lib/libuictest_tool.so";

TEST(VersionTexts, AZeroTranslationAsksForTheFilesOwnAndHandsItBack) {
  unsigned long translation = 0;
  EXPECT_EQ(GetFileVersion(kGermanRecord, translation), "2.5.0.1");
  // The high half, 0x0407, is German and the low half, 0x04E4, is code page 1252.
  EXPECT_EQ(translation, 0x040704E4ul);
  EXPECT_EQ(GetFileVersion(kGermanRecord), "2.5.0.1");
}

TEST(VersionTexts, AnotherTranslationOrNoRecordIsUnknown) {
  unsigned long usEnglish = 0x040904B0;
  EXPECT_EQ(GetFileVersion(kGermanRecord, usEnglish), "Unknown");
  // A translation that is not zero is left as the caller gave it, even when nothing matches.
  EXPECT_EQ(usEnglish, 0x040904B0ul);
  unsigned long uicommonOwn = 0x040904B0;
  EXPECT_EQ(GetFileVersion(NEXORA_BUILD_DIR "/lib/libuicommon.so", uicommonOwn), "1.0.0.0");
  for (const char* path : {"/nonexistent/lib.so", NEXORA_SOURCE_DIR "/README.md"})
    EXPECT_EQ(GetFileVersion(path), "Unknown") << path;
}

} // namespace
