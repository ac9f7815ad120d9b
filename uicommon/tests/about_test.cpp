/*
 * Opens the real about box and compares what its controls show. The fixture writes a products
 * manifest into a scratch folder and names that folder as the installation root through a machine
 * hive. ShowBox queues an inspector and then opens the box; the inspector copies the texts into a
 * map by control id and presses a button to end the box. The last test does without the fixture
 * and reads the installation of the build tree.
 */
#include "uicommon/about.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <map>

#include "platform/tests/scratch_folder.h"
#include "uicommon/bitmap.h"
#include "uicommon/tests/qt_test_support.h"

namespace {

const char* const kToolSuite = NEXORA_BUILD_DIR "/lib/libuictest_tool.so";

// Entries 3 to 6 of the maker's products; entry 0 is installed as well but outside mask 120.
const char* const kManifest = R"(; installed products
[{3B43704D-58A2-4EF1-BC3D-61ADAECB83C7}]
InstalledProductName=Network Tools
VersionString=9.9
[{CB80A7A7-BE09-423D-ADE1-B044230161DA}]
InstalledProductName=Nexora Device Tool Chain
VersionString=3.1
[{881440f7-5eaf-4c93-a90a-6da8ded39220}]
InstalledProductName=Brevik Framework
[{DA0237CA-2BBF-4E81-B84C-DCFBA1E660D7}]
VersionString=1.0
)";

/// What the box showed, by control id, with its caption under 0.
using Shown = std::map<int, QString>;

// The inspector has to be queued before `open` runs, because `open` blocks in the box's modal loop
// and the polling timer fires inside that loop. The map is filled by reference, so it is complete
// once the click has ended the box and `open` has returned.
Shown ShowBox(const std::function<void()>& open, const std::string& screenshot = "") {
  Shown shown;
  uic_test::WhenModalShows([&](QDialog& box) {
    shown[0] = box.windowTitle();
    for (int id : {3200, 3203, 3205, 3218})
      shown[id] = box.findChild<QLabel*>(QStringLiteral("ctl%1").arg(id))->text();
    shown[3201] = box.findChild<QPlainTextEdit*>("ctl3201")->toPlainText();
    auto* logo = box.findChild<QLabel*>("ctl3202");
    // A picture has no text to compare, so the map holds "logo" for a label with a pixmap and an
    // empty string for one without.
    shown[3202] = logo->pixmap().isNull() ? "" : "logo";
    if (!screenshot.empty())
      uic_test::SaveScreenshot(box, screenshot);
    // Pressed last, after the texts and the screenshot are taken, because it ends the box and lets
    // `open` return.
    box.findChild<QPushButton*>("ctl1")->click();
  });
  open();
  return shown;
}

class AboutBox : public ::testing::Test {
protected:
  // The hive text contains the path of root_, so root_ must be declared before hive_: members are
  // constructed in the order of their declaration. The manifest is written here, before a test
  // opens the box.
  AboutBox() : hive_(uic_test::HiveNaming(root_.Path(""))) {
    root_.Write("Products.ini", kManifest);
  }
  plat_test::ScratchFolder root_;
  uic_test::MachineHive hive_;
};

TEST_F(AboutBox, ShowsTheProgramsRecordTheInstalledProductsAndTheCallersText) {
  CBitmapHelper logo;
  ASSERT_TRUE(logo.LoadFromFile(NEXORA_TEST_DATA "/logo.bmp"));
  // Mask 120 is 8 + 16 + 32 + 64, which sets bits 3 to 6. Entry 0 would need bit 0, so Network
  // Tools stays out of the list although the manifest has it.
  Shown shown = ShowBox([&] {
    CorvaneAboutDialogEx(kToolSuite, &logo, "Targets:\nBrevik 1.0\nTarvo 2.0", "", 120, 9, nullptr);
  });
  EXPECT_EQ(shown[0], "About Tool Suite");
  EXPECT_EQ(shown[3200], "Tool(TM) Suite(R)");
  EXPECT_EQ(shown[3203], "Version 2.5.0.1");
  EXPECT_EQ(shown[3205], "Copyright (C) 2026 Tool Makers");
  EXPECT_EQ(shown[3218], "Copyright (C) 2026 Tool Makers");
  // The Brevik section has no VersionString and reads "version unknown"; the section with a
  // version but no product name adds no line. The caller's text follows the products.
  EXPECT_EQ(shown[3201], "Nexora Device Tool Chain, version 3.1\n"
                         "Brevik Framework, version unknown\n"
                         "Targets:\nBrevik 1.0\nTarvo 2.0");
  EXPECT_EQ(shown[3202], "logo");
  EXPECT_FALSE(logo.IsNull()) << "the caller's logo stays the caller's";
}

TEST_F(AboutBox, MaskZeroShowsOnlyTheCallersText) {
  Shown shown =
      ShowBox([] { CorvaneAboutDialogEx(kToolSuite, nullptr, "just me", "", 0, 9, nullptr); });
  EXPECT_EQ(shown[3201], "just me");
  EXPECT_EQ(shown[3202], "");
}

// With a null path the description and version come from uicommon's own record, and the null logo
// and texts are accepted as well.
TEST_F(AboutBox, WithoutAModulePathItIsUicommonsOwnBox) {
  Shown shown =
      ShowBox([] { CorvaneAboutDialogEx(nullptr, nullptr, nullptr, nullptr, 8, 11, nullptr); });
  EXPECT_EQ(shown[3200], "Nexora UI Helper Library");
  EXPECT_EQ(shown[3203], "Version 1.0.0.0");
}

// README.md exists but has no version record, so this covers a readable file without one rather
// than a missing file.
TEST_F(AboutBox, AFileWithoutARecordIsUnknown) {
  Shown shown = ShowBox(
      [] { CorvaneAboutDialogEx(NEXORA_SOURCE_DIR "/README.md", nullptr, "", "", 0, 9, nullptr); });
  EXPECT_EQ(shown[3200], "Unknown");
  EXPECT_EQ(shown[3203], "Version Unknown");
  EXPECT_EQ(shown[3205], "Unknown");
}

TEST_F(AboutBox, TheLogoOfAFileIsShownAndKeptForAPicture) {
  Shown shown = ShowBox(
      [] {
        CorvaneAboutDialogEx2(kToolSuite, NEXORA_TEST_DATA "/logo.bmp", "Data File Version: 7", "",
                              8, 11, nullptr);
      },
      "about_box");
  EXPECT_EQ(shown[3202], "logo");
  // This must match the folder and the .png suffix that SaveScreenshot uses, with the name passed
  // to ShowBox above.
  QImage picture(NEXORA_BUILD_DIR "/artifacts/screenshots/about_box.png");
  ASSERT_FALSE(picture.isNull());
  EXPECT_GT(picture.width(), 300);
  EXPECT_GT(picture.height(), 200);
}

TEST_F(AboutBox, TheOlderBoxReportsALogoFileThatCannotBeLoaded) {
  // Installed before the box opens, so that the load failure is recorded and answered with the
  // default button instead of waiting for a user.
  uic_test::RecordedMessageBoxes boxes;
  Shown shown = ShowBox(
      [] { CorvaneAboutDialog(kToolSuite, "/nonexistent/logo.bmp", 0, "more", "", 9, nullptr); });
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Failed to load the image file: '/nonexistent/logo.bmp'.  "
                                   "Please verify that the file exists.");
  EXPECT_EQ(boxes.Boxes()[0].caption, "About Tool Suite");
  EXPECT_EQ(shown[3202], "");
  EXPECT_EQ(shown[3201], "more") << "the older box lists no products";
}

// A plain TEST in a suite of its own, since GoogleTest does not let TEST and TEST_F share a suite
// name. Mask 8 sets bit 3 alone, so entry 3 is the one product listed, and its line break stays
// although the caller's text is empty.
TEST(AboutBoxOfTheInstallation, ListsTheToolChainThisTreeInstalls) {
  Shown shown = ShowBox([] { CorvaneAboutDialogEx(kToolSuite, nullptr, "", "", 8, 11, nullptr); });
  EXPECT_EQ(shown[3201], "Nexora Device Tool Chain, version 1.0.0\n");
}

} // namespace
