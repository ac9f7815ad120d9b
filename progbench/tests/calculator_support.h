// The calculator's tests share a manager on the test data, published as the application would
// publish it, and ways to drive the dialog's controls as a user does.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "progbench/progbench_dlg.h"
#include "progbench/progid_mgr.h"
#include "uicommon/tests/qt_test_support.h"

namespace progbench_test {

inline const std::string kRoot = NEXORA_TEST_DATA "/root";

/// A machine hive naming the test installation with a registered manufacturer.
inline std::string TestHive(const std::string& registered = "1234") {
  return uic_test::HiveNaming(kRoot, "\"RegisteredManufacturerID\"=\"" + registered + "\"\n");
}

/// The published manager on the test data for the length of a test.
class PublishedTestManager {
public:
  PublishedTestManager() {
    EXPECT_TRUE(manager_.Load());
    PublishManager(&manager_);
  }
  ~PublishedTestManager() { PublishManager(nullptr); }
  CProgIDMgr& Manager() { return manager_; }

private:
  CProgIDMgr manager_;
};

/// A control of a dialog by its id.
template <class T = QWidget> T* Control(const QWidget& dialog, int id) {
  T* control = dialog.findChild<T*>(QStringLiteral("ctl%1").arg(id));
  EXPECT_TRUE(control) << "no control " << id;
  return control;
}

inline std::string TextOf(const QWidget& dialog, int id) {
  QWidget* control = Control(dialog, id);
  if (auto* list = qobject_cast<QComboBox*>(control))
    return list->currentText().toStdString();
  if (auto* field = qobject_cast<QLineEdit*>(control))
    return field->text().toStdString();
  return "";
}

/// Chooses an item of a list as the user does.
inline void Choose(const QWidget& dialog, int id, const QString& text) {
  auto* list = Control<QComboBox>(dialog, id);
  int at = list->findText(text);
  ASSERT_GE(at, 0) << text.toStdString();
  list->setCurrentIndex(at);
  emit list->activated(at);
}

/// Lets posted work (validations, focus requests) run.
inline void Settle() {
  QTest::qWait(20);
}

} // namespace progbench_test
