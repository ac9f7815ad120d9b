/*
 * Drives the calculator dialog through its numbered controls and compares what they show with the
 * program ID in the published manager. The Calculator fixture sets up a machine hive, loads and
 * publishes a manager on the test data and owns the dialog. A test that needs another starting ID
 * gives it to the manager first and then calls Open. Typing and pasting go through key events
 * followed by Settle, because validation runs as posted work. Two tests at the end do without the
 * fixture, for the help page and for a dialog without data.
 */
#include "progbench/progbench_dlg.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <vector>

#include "platform/installation.h"
#include "progbench/tests/calculator_support.h"
#include "uicommon/html_help.h"

namespace {

using namespace progbench_test;

// Has to match, character for character, the text the manager's getters return for a number
// without a listed name.
const char kEnterNumber[] = "<Enter Number [Decimal]>";

class Calculator : public ::testing::Test {
protected:
  // The number goes into the hive as text; a derived fixture passes another one to start the same
  // dialog under a different registration.
  explicit Calculator(const std::string& registered = "1234") : hive_(TestHive(registered)) {}

  /// Opens the dialog modeless and active, as a user sees it.
  void Open() {
    dialog_.Create();
    dialog_.show();
    QApplication::setActiveWindow(&dialog_);
    // A failed assertion here leaves only Open, and the test body that called it still runs on.
    // The window must be active because the focus checks depend on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog_));
  }
  std::string Text(int id) { return TextOf(dialog_, id); }
  bool Enabled(int id) { return Control(dialog_, id)->isEnabled(); }
  bool Checked(int id) { return Control<QCheckBox>(dialog_, id)->isChecked(); }
  // The qualified name is needed: this member hides the free function of the same name, for the
  // tests derived from the fixture too.
  void Choose(int id, const QString& text) { progbench_test::Choose(dialog_, id, text); }
  // Replaces the whole text, since the keys fall on a full selection, and returns after the
  // validation they set off has had time to run.
  void TypeInto(int id, const QString& keys) {
    auto* field = Control<QLineEdit>(dialog_, id);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, keys);
    Settle();
  }
  // Pastes with Ctrl+V at a cursor position and without a selection. The tests paste a full ID of
  // 23 characters at 0 and expect it to take the place of the old text.
  void PasteIntoProgramId(const QString& text, int at = 0) {
    QGuiApplication::clipboard()->setText(text);
    auto* field = Control<QLineEdit>(dialog_, 1012);
    field->setFocus();
    field->setCursorPosition(at);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    Settle();
  }

  // The order of these three members matters. The hive must name the test installation before the
  // manager loads from it, and the dialog, destroyed first, goes while the manager is still
  // published.
  uic_test::MachineHive hive_;
  PublishedTestManager published_;
  CProgbenchDlg dialog_;
};

// The registered 1234 is 4D2 in hexadecimal, padded to the five digits 004D2; after the format
// digit 9 that reads 90:04:D2. As the data lists this maker, its number field is closed to typing.
TEST_F(Calculator, StartsFromTheDefaultIdWithTheRegisteredManufacturer) {
  Open();
  EXPECT_EQ(Text(1012), "90:04:D2:00:00:00:00:00");
  EXPECT_EQ(published_.Manager().GetProgramID(), "90:04:D2:00:00:00:00:00");
  EXPECT_EQ(Text(1001), "Registered Maker");
  EXPECT_EQ(Text(1002), "1234");
  EXPECT_FALSE(Enabled(1002));
  EXPECT_EQ(Text(1007), "Standard");
  EXPECT_EQ(Text(1008), "0");
  EXPECT_EQ(Text(1009), "Custom");
  EXPECT_EQ(Text(1010), "0");
  EXPECT_EQ(Text(1003), "00");
  EXPECT_TRUE(Checked(1011));
  EXPECT_TRUE(Enabled(1));
  EXPECT_EQ(dialog_.windowTitle(), "Veritag Standard Program ID Calculator");
  // The category list begins with its four modes.
  auto* categories = Control<QComboBox>(dialog_, 1016);
  // Fatal, so that the item texts below are not read from a list that is too short.
  ASSERT_GE(categories->count(), 4);
  EXPECT_EQ(categories->itemText(0), "ALL");
  EXPECT_EQ(categories->itemText(3), QString(77, '-'));
  std::string picture = uic_test::SaveScreenshot(dialog_, "calculator");
  // Loading the saved picture again shows that a readable image was really written.
  EXPECT_FALSE(QImage(QString::fromStdString(picture)).isNull());
}

class CalculatorUnlistedMaker : public Calculator {
protected:
  CalculatorUnlistedMaker() : Calculator("4321") {}
};

// 4321 is 10E1 in hexadecimal, hence 90:10:E1. Without a name for it the list falls back to the
// entry for a typed number, and the number field opens.
TEST_F(CalculatorUnlistedMaker, ARegisteredNumberTheDataDoesNotListIsKept) {
  Open();
  EXPECT_EQ(Text(1012), "90:10:E1:00:00:00:00:00");
  EXPECT_EQ(Text(1001), kEnterNumber);
  EXPECT_EQ(Text(1002), "4321");
  EXPECT_TRUE(Enabled(1002));
}

// Builds the ID pair by pair: maker 1 gives 00:01, class 1.2 gives 01:02, usage 5 gives 05,
// channel type 4 gives 04 and the model 1f gives 1F. Unchecking 1011 then turns the leading 9 into
// 8.
TEST_F(Calculator, ChoosingEachFieldComposesTheId) {
  Open();
  Choose(1001, "Corvane");
  EXPECT_EQ(Text(1012), "90:00:01:00:00:00:00:00");
  // The category decides how the class entries are worded, so it is chosen before an entry is
  // looked up by its text.
  Choose(1016, "ALL");
  Choose(1005, "Temperature sensor (1.2)");
  EXPECT_EQ(Text(1006), "1");
  EXPECT_EQ(Text(1013), "2");
  Choose(1007, "Field device");
  Choose(1009, "TP/FT-10");
  TypeInto(1003, "1f");
  Control<QCheckBox>(dialog_, 1011)->click();
  EXPECT_EQ(Text(1012), "80:00:01:01:02:05:04:1F");
  EXPECT_EQ(published_.Manager().GetProgramID(), "80:00:01:01:02:05:04:1F");
}

TEST_F(Calculator, TypingAnIdFillsTheFields) {
  Open();
  // The five digits 12345 after the 9 are 74565 in decimal. The usage byte C5 is 80 plus 40 plus
  // 5: the two flags and the usage number 5.
  PasteIntoProgramId("91:23:45:01:02:C5:04:1F");
  EXPECT_EQ(Text(1012), "91:23:45:01:02:C5:04:1F");
  EXPECT_EQ(published_.Manager().GetProgramID(), "91:23:45:01:02:C5:04:1F");
  EXPECT_EQ(Text(1001), kEnterNumber);
  EXPECT_EQ(Text(1002), "74565");
  EXPECT_TRUE(Enabled(1002));
  EXPECT_EQ(Text(1005), "Temperature sensor (1.2)");
  EXPECT_EQ(Text(1006), "01");
  EXPECT_EQ(Text(1013), "02");
  EXPECT_TRUE(Checked(1004));
  EXPECT_TRUE(Checked(1015));
  EXPECT_EQ(Text(1007), kEnterNumber);
  EXPECT_FALSE(Enabled(1007)) << "usage by profile leaves the usage to its number";
  EXPECT_EQ(Text(1008), "5");
  EXPECT_EQ(Text(1009), "TP/FT-10");
  EXPECT_EQ(Text(1010), "4");
  EXPECT_EQ(Text(1003), "1F");

  // One digit over the format: a first character other than 9 is no development ID.
  auto* field = Control<QLineEdit>(dialog_, 1012);
  field->setCursorPosition(0);
  QTest::keyClicks(field, "a");
  Settle();
  EXPECT_EQ(Text(1012), "81:23:45:01:02:C5:04:1F");
  EXPECT_FALSE(Checked(1011));
  // The typed character is rewritten as 8, yet the cursor must stand after it as in ordinary
  // overtyping.
  EXPECT_EQ(field->cursorPosition(), 1);
}

// The limits follow from the width of the fields: 20 bits for the manufacturer, six for the usage
// beside its two flags, and eight for channel type and model. Text that is no number gets the same
// message.
TEST_F(Calculator, ANumberOutOfRangeIsReportedOnceAndGetsTheFocusBack) {
  struct Case {
    // Zero means that the field has no list and can be typed into at once.
    int list; // set to "enter number" first
    int field;
    const char* text;
    const char* message;
  } cases[] = {
      {1001, 1002, "1048576", "Out of range: The value should be in between 0 and 1048575"},
      {1007, 1008, "64", "Out of range: The value should be in between 0 and 63"},
      {1009, 1010, "256", "Out of range: The value should be in between 0 and 255"},
      {0, 1003, "zz", "Out of range: The value should be in between 0 and 255"},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uic_test::RecordedMessageBoxes boxes;
    if (c.list)
      Choose(c.list, kEnterNumber);
    // Read after the list choice, so that the comparison covers the refused typing alone.
    const std::string before = published_.Manager().GetProgramID();
    TypeInto(c.field, c.text);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, c.message);
    EXPECT_TRUE(Control(dialog_, c.field)->hasFocus());
    EXPECT_EQ(published_.Manager().GetProgramID(), before) << "the model keeps the field";
    EXPECT_EQ(Text(1012), before);
    // Leaves a valid number behind, so that moving on to the next field does not report the old
    // one again and spoil that case's count.
    TypeInto(c.field, "1");
  }
}

TEST_F(Calculator, LeavingAnInvalidFieldValidatesButPressingCancelDoesNot) {
  Open();
  Choose(1001, kEnterNumber);
  auto* number = Control<QLineEdit>(dialog_, 1002);
  uic_test::RecordedMessageBoxes boxes;
  // Setting the text from code starts no validation; the click on another field below does, by
  // taking the focus away.
  number->setText("1048576"); // in the field, not yet validated
  number->setFocus();
  QTest::mouseClick(Control(dialog_, 1003), Qt::LeftButton);
  Settle();
  EXPECT_EQ(boxes.Boxes().size(), 1u) << "leaving the field for another validates it";

  boxes.Clear();
  // Puts the focus back so that the click on Cancel is what takes it from the field.
  number->setFocus();
  Settle();
  QTest::mouseClick(Control(dialog_, 2), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(dialog_.ResultCode(), 2);
  EXPECT_FALSE(dialog_.isVisible());
}

TEST_F(Calculator, ChoosingAUsageClearsBothFlags) {
  // Set before Open, so that the dialog starts with both flags on: C5 holds 80 and 40 besides the
  // usage 5.
  published_.Manager().SetProgramID("90:00:01:00:00:C5:00:00", false);
  Open();
  EXPECT_TRUE(Checked(1004));
  EXPECT_TRUE(Checked(1015));
  Choose(1007, "Standard");
  EXPECT_FALSE(Checked(1004));
  EXPECT_FALSE(Checked(1015));
  EXPECT_EQ(Text(1012), "90:00:01:00:00:00:00:00");
}

TEST_F(Calculator, UsageByProfileLeavesTheUsageToItsNumber) {
  Open();
  Choose(1007, "Field device");
  // The flag adds 40 to the usage 5, which makes the byte 45, and the number stays editable while
  // the list closes.
  Control<QCheckBox>(dialog_, 1015)->click();
  EXPECT_EQ(Text(1007), kEnterNumber);
  EXPECT_FALSE(Enabled(1007));
  EXPECT_TRUE(Enabled(1008));
  EXPECT_EQ(Text(1012), "90:04:D2:00:00:45:00:00");
}

TEST_F(Calculator, AnIdThatIsNoDevelopmentIdShowsEight) {
  // The first digit A becomes 8, while the five manufacturer digits 00001 after it are kept and
  // still find their name.
  published_.Manager().SetProgramID("A0:00:01:00:00:00:00:00", false);
  Open();
  EXPECT_EQ(Text(1012), "80:00:01:00:00:00:00:00");
  EXPECT_FALSE(Checked(1011));
  EXPECT_EQ(Text(1001), "Corvane");
}

TEST_F(Calculator, ProfilesByNumberListTheNumberFirst) {
  Open();
  Choose(1016, "Profiles by Number");
  auto* classes = Control<QComboBox>(dialog_, 1005);
  std::vector<std::string> entries;
  for (int i = 0; i < classes->count(); ++i)
    entries.push_back(classes->itemText(i).toStdString());
  EXPECT_EQ(entries, (std::vector<std::string>{"1.2 (Temperature sensor)", "1.3 (Pressure sensor)",
                                               "3.4 (Lamp actuator)", kEnterNumber}));
  Choose(1005, "1.3 (Pressure sensor)");
  EXPECT_EQ(Text(1006), "1");
  EXPECT_EQ(Text(1013), "3");
  EXPECT_EQ(Text(1012), "90:04:D2:01:03:00:00:00");
}

TEST_F(Calculator, OkStoresTheIdAndIsOfferedOnlyForACompleteId) {
  published_.Manager().SetProgramID("90:00:01:00:00:00:00: 0", false);
  Open();
  EXPECT_FALSE(Enabled(1)) << "a blank digit leaves the ID incomplete";
  PasteIntoProgramId("90:00:01:00:00:00:00:07");
  ASSERT_TRUE(Enabled(1));
  Control<QPushButton>(dialog_, 1)->click();
  EXPECT_EQ(dialog_.ResultCode(), 1);
  EXPECT_EQ(published_.Manager().GetProgramID(), "90:00:01:00:00:00:00:07");
}

TEST_F(Calculator, TheAboutCommandShowsTheAboutBoxWithTheDataFileVersion) {
  Open();
  QString info, title;
  // Registered before the command is triggered, since the handler has to read the box and accept
  // it while it is open. The texts are copied out for the checks that follow.
  uic_test::WhenModalShows([&](QDialog& box) {
    info = box.findChild<QPlainTextEdit*>("ctl3201")->toPlainText();
    title = box.findChild<QLabel*>("ctl3200")->text();
    EXPECT_FALSE(box.findChild<QLabel*>("ctl3202")->pixmap().isNull()) << "the calculator's logo";
    uic_test::SaveScreenshot(box, "calculator_about");
    box.accept();
  });
  auto* about = dialog_.findChild<QAction*>("cmd16");
  ASSERT_TRUE(about);
  EXPECT_EQ(about->text(), "&About progbench...");
  about->trigger();
  EXPECT_EQ(title, "Veritag Standard Program ID Calculator");
  EXPECT_EQ(info, "Nexora Device Tool Chain, version 1.0.0\nData File Version: 12");
}

TEST_F(Calculator, HelpOpensTheCalculatorsPage) {
  std::vector<QUrl> opened;
  uic::SetUrlOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  Open();
  QTest::keyClick(&dialog_, Qt::Key_F1);
  // Put back before the assertion: a fatal failure would otherwise leave an opener that refers to
  // a vector already gone.
  uic::SetUrlOpener({});
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toLocalFile().toStdString(), kRoot + "/Help/progbench/calculator.html");
}

TEST(CalculatorHelp, TheInstallationHasThePageOfContextOne) {
  std::vector<QUrl> opened;
  uic::SetUrlOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  EXPECT_TRUE(uic::HtmlHelpContext(plat::DefaultNexoraRoot() + "/Help/progbench", 1));
  uic::SetUrlOpener({});
  EXPECT_EQ(opened.size(), 1u);
}

// Publishes no manager and names a missing installation, so the list lacks even the entry for
// typing a number, and accepting must still end with 1.
TEST(CalculatorWithoutData, ShowsEmptyListsAndStillCloses) {
  uic_test::MachineHive hive(uic_test::HiveNaming("/nonexistent"));
  CProgbenchDlg dialog;
  dialog.Create();
  EXPECT_EQ(Control<QComboBox>(dialog, 1001)->count(), 0);
  dialog.accept();
  EXPECT_EQ(dialog.ResultCode(), 1);
}

} // namespace
