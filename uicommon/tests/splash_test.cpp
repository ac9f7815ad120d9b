/*
 * Checks the splash dialog's texts, pictures and progress bar by reading its controls by id. Each
 * test first makes the test program the current module, because the dialog takes its title,
 * version and logo from the calling program.
 */
#include "uicommon/splash_dlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

#include "platform/module.h"

namespace {

QString Text(CCorvaneSplashDlg& splash, int id) {
  return splash.Item<QLabel>(id)->text();
}

TEST(SplashDialog, ShowsTheCallingProgramsTitleVersionAndLogo) {
  // Must come before the dialog is made and live as long as it, so that lookups find the test
  // program's resources.
  plat::ModuleScope program(nxThisModule());
  CCorvaneSplashDlg splash(5, "", 14);
  ASSERT_TRUE(splash.Create());
  EXPECT_TRUE(splash.isVisible());
  EXPECT_EQ(Text(splash, 3208), "Splash Test Program");
  EXPECT_EQ(Text(splash, 3213), "Version 1.2.3.4");
  EXPECT_EQ(Text(splash, 3216), "Copyright (C) 2026 Test Makers");
  EXPECT_FALSE(splash.Item<QLabel>(3212)->pixmap().isNull());
  EXPECT_FALSE(splash.Item<QLabel>(3215)->pixmap().isNull()) << "the maker's bitmap is uicommon's";
}

TEST(SplashDialog, ProgressAddsUpAndAnswersThePreviousPosition) {
  plat::ModuleScope program(nxThisModule());
  CCorvaneSplashDlg splash("", 14);
  ASSERT_TRUE(splash.Create());
  EXPECT_FALSE(splash.Item<QLabel>(3212)->isVisible()) << "no logo in this template";
  // The answer is the position before the step: 0, then 10, while the bar itself ends at 20.
  EXPECT_EQ(splash.AddToProgressPosition(10), 0u);
  EXPECT_EQ(splash.AddToProgressPosition(10), 10u);
  EXPECT_EQ(splash.Item<QProgressBar>(3209)->value(), 20);
  splash.SetProgressFrameText("Loading the device data");
  EXPECT_EQ(splash.Item<QGroupBox>(3210)->title(), "Loading the device data");
}

} // namespace
