/*
 * Checks the folder browser's start folder, result and path buffer, with a fake picker in place of
 * the real dialog. The fake is installed while a FakePicker lives, and the browser calls it with
 * the start folder it settled on.
 */
#include "uicommon/browse_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>

namespace {

/// A picker that records the folder it was asked to start at and answers as told.
struct FakePicker {
  // Left without a value, the picker answers false, which stands for a cancelled dialog.
  std::optional<std::string> answer;
  std::string startedAt = "(not asked)";
  FakePicker() {
    // The callback holds `this`, so the object must stay where it was constructed until its
    // destructor removes the callback.
    UicSetFolderPicker([this](QWidget*, const std::string&, const std::string& initial, unsigned,
                              std::string& chosen) {
      startedAt = initial;
      if (!answer)
        return false;
      chosen = *answer;
      return true;
    });
  }
  ~FakePicker() { UicSetFolderPicker({}); }
};

TEST(BrowseFolder, StartsAtAnExistingFolderAndHandsOutThePick) {
  FakePicker picker;
  picker.answer = "/usr/share";
  char path[PATH_MAX] = "/tmp";
  EXPECT_EQ(UicBrowseFolder(nullptr, path, "Pick", 0, nullptr), 1);
  EXPECT_EQ(picker.startedAt, "/tmp");
  EXPECT_STREQ(path, "/usr/share");
}

TEST(BrowseFolder, AMissingFolderStartsAtTheDefaultAndCancelLeavesThePath) {
  FakePicker picker;
  char path[PATH_MAX] = "/nonexistent/folder";
  EXPECT_EQ(UicBrowseFolder(nullptr, path, "Pick", 0, nullptr), 0);
  EXPECT_EQ(picker.startedAt, "");
  EXPECT_STREQ(path, "/nonexistent/folder");
}

TEST(BrowseFolder, NoBufferOrAPickTooLongForItGivesNothing) {
  FakePicker picker;
  // The slash and PATH_MAX letters make PATH_MAX + 1 characters, too long for the buffer even
  // before the terminating null.
  picker.answer = "/" + std::string(PATH_MAX, 'x');
  EXPECT_EQ(UicBrowseFolder(nullptr, nullptr, "Pick", 0, nullptr), 0);
  EXPECT_EQ(picker.startedAt, "(not asked)");
  char path[PATH_MAX] = "";
  EXPECT_EQ(UicBrowseFolder(nullptr, path, "Pick", 0, nullptr), 0);
  EXPECT_STREQ(path, "");
}

} // namespace
