/*
 * Drives the edit control with simulated key presses and checks its text, caret and change signal.
 * The fixture tests share a field set up with fixed colons and a full default value, so typing can
 * only overwrite, while the last test builds its own field without a mask. Pasting goes through
 * the application clipboard and Ctrl+V, so it replaces whatever the clipboard held.
 */
#include "progbench/spid_edit_ctrl.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Indexes of the colons in a 23-character value: eight digit pairs and seven separators.
const int kColons[] = {2, 5, 8, 11, 14, 17, 20};
const char kDefault[] = "90:00:00:00:00:00:00:00";

/// The program-ID field as the calculator configures it.
class MaskedField : public ::testing::Test {
protected:
  MaskedField() {
    field_.Configure(23, true, ":", kColons, 7);
    field_.setText(kDefault);
    field_.show();
  }
  void TypeAt(int position, const QString& keys) {
    field_.setCursorPosition(position);
    QTest::keyClicks(&field_, keys);
  }
  void PasteAt(int position, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    field_.setCursorPosition(position);
    QTest::keyClick(&field_, Qt::Key_V, Qt::ControlModifier);
  }
  CSPIDEditCtrl field_;
};

TEST_F(MaskedField, ADigitReplacesTheCharacterUnderTheCaretAndStepsOverTheColon) {
  QSignalSpy changes(&field_, &CSPIDEditCtrl::Change);
  // The digit lands at index 1, and the caret skips the colon at 2 to rest at 3.
  TypeAt(1, "1");
  EXPECT_EQ(field_.text(), "91:00:00:00:00:00:00:00");
  EXPECT_EQ(field_.cursorPosition(), 3);
  EXPECT_EQ(changes.count(), 1);
  QTest::keyClicks(&field_, "aB");
  EXPECT_EQ(field_.text(), "91:aB:00:00:00:00:00:00");
}

TEST_F(MaskedField, AnythingButADigitChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(CSPIDEditCtrl&)> press;
  } cases[] = {
      {"a letter beyond F", [](CSPIDEditCtrl& f) { QTest::keyClicks(&f, "g"); }},
      {"a colon", [](CSPIDEditCtrl& f) { QTest::keyClicks(&f, ":"); }},
      {"Backspace", [](CSPIDEditCtrl& f) { QTest::keyClick(&f, Qt::Key_Backspace); }},
      {"Delete", [](CSPIDEditCtrl& f) { QTest::keyClick(&f, Qt::Key_Delete); }},
      {"Ctrl+X", [](CSPIDEditCtrl& f) { QTest::keyClick(&f, Qt::Key_X, Qt::ControlModifier); }},
      {"Ctrl+Z", [](CSPIDEditCtrl& f) { QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier); }},
  };
  for (const Case& c : cases) {
    field_.setText(kDefault);
    // Index 4 is inside the second pair, so Backspace and Delete each have a digit beside them to
    // remove. Text and caret are reset for each case.
    field_.setCursorPosition(4);
    c.press(field_);
    EXPECT_EQ(field_.text(), kDefault) << c.name;
  }
}

TEST_F(MaskedField, PastingOverwritesTheDigitsInPlaceAndStopsAtTheEnd) {
  PasteAt(0, "80:01:02:03:04:05:06:07");
  EXPECT_EQ(field_.text(), "80:01:02:03:04:05:06:07");
  field_.setText(kDefault);
  // From 18 the digits fill 18, 19, 21 and 22. The hyphen takes no position, and 5678 finds no
  // room.
  PasteAt(18, "1234-5678");
  EXPECT_EQ(field_.text(), "90:00:00:00:00:00:12:34");
}

TEST_F(MaskedField, TheLastPositionTakesOneDigitAndNoMore) {
  TypeAt(22, "5");
  EXPECT_EQ(field_.text(), "90:00:00:00:00:00:00:05");
  QTest::keyClicks(&field_, "6");
  EXPECT_EQ(field_.text(), "90:00:00:00:00:00:00:05");
  EXPECT_EQ(field_.text().size(), 23);
}

TEST(PlainField, BehavesAsAPlainEditWithItsLengthLimit) {
  CSPIDEditCtrl field;
  field.Configure(3, false, "", nullptr, 0);
  field.show();
  EXPECT_FALSE(field.IsFixedPosition(2));
  // With the mask off, the letter x is accepted, and the limit of 3 drops the 3 and the 4.
  QTest::keyClicks(&field, "1x234");
  EXPECT_EQ(field.text(), "1x2");
  QTest::keyClick(&field, Qt::Key_Backspace);
  EXPECT_EQ(field.text(), "1x");
}

} // namespace
