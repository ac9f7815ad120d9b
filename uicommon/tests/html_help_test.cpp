/*
 * Checks which page a help request opens, recording the URLs instead of starting a browser.
 * RecordedUrls takes over the opener while it lives, and the help folders are scratch folders.
 */
#include "uicommon/html_help.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/tests/scratch_folder.h"

namespace {

struct RecordedUrls {
  std::vector<QUrl> opened;
  RecordedUrls() {
    uic::SetUrlOpener([this](const QUrl& url) {
      opened.push_back(url);
      return true;
    });
  }
  ~RecordedUrls() { uic::SetUrlOpener({}); }
};

TEST(HtmlHelp, AContextIdOpensItsPageOfTheHelpFolder) {
  plat_test::ScratchFolder help;
  help.Write("contexts.ini", "; context ids\n1=calculator.html\n2=missing.html\n");
  help.Write("calculator.html", "<html></html>");
  RecordedUrls urls;
  EXPECT_TRUE(uic::HtmlHelpContext(help.Path(""), 1));
  ASSERT_EQ(urls.opened.size(), 1u);
  EXPECT_EQ(urls.opened[0],
            QUrl::fromLocalFile(QString::fromStdString(help.Path("calculator.html"))));
  EXPECT_FALSE(uic::HtmlHelpContext(help.Path(""), 2)) << "a page that is not there";
  EXPECT_FALSE(uic::HtmlHelpContext(help.Path(""), 3)) << "an id that names no page";
  // Still the one URL from the first call, so neither refused id reached the opener.
  EXPECT_EQ(urls.opened.size(), 1u);
}

TEST(HtmlHelp, ATopicNeverLeavesTheHelpFolder) {
  plat_test::ScratchFolder root;
  // The page outside the folder really exists, so the refusal below cannot come from a missing
  // file.
  root.Write("secret.html", "<html></html>");
  std::filesystem::create_directory(root.Path("help"));
  RecordedUrls urls;
  EXPECT_FALSE(uic::HtmlHelpTopic(root.Path("help"), "../secret.html"));
  EXPECT_TRUE(urls.opened.empty());
}

} // namespace
