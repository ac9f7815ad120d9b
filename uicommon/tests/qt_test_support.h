// What the GUI tests share: a headless application, recorded message boxes, a machine hive of
// the test's own, waiting for a modal dialog, and screenshots kept in the build tree.
#pragma once
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace uic_test {

/// Runs the tests in a headless Qt application.
int RunQtTests(int argc, char** argv);

/// Records every message box shown while it lives and answers with the box's default button.
class RecordedMessageBoxes {
public:
  struct Box {
    std::string text, caption;
    unsigned style;
  };
  RecordedMessageBoxes();
  ~RecordedMessageBoxes();
  RecordedMessageBoxes(const RecordedMessageBoxes&) = delete;
  RecordedMessageBoxes& operator=(const RecordedMessageBoxes&) = delete;
  const std::vector<Box>& Boxes() const { return boxes_; }
  void Clear() { boxes_.clear(); }

private:
  std::vector<Box> boxes_;
  plat::MessageBoxHook previous_;
};

/// Names a machine hive of the given text while it lives.
class MachineHive {
public:
  explicit MachineHive(const std::string& text);
  ~MachineHive();
  MachineHive(const MachineHive&) = delete;
  MachineHive& operator=(const MachineHive&) = delete;

private:
  std::string path_, previous_;
};

/// A machine hive that names `root` as the installation root, with further value lines for
/// HKLM "SOFTWARE\Nexora".
std::string HiveNaming(const std::string& root, const std::string& moreValues = "");

/// Calls `inspect` with the next modal dialog once it shows (within a few seconds); the dialog
/// is left to `inspect` to close.
void WhenModalShows(std::function<void(QDialog&)> inspect);

/// Saves a picture of the widget as <build>/artifacts/screenshots/<name>.png and answers the
/// file's path.
std::string SaveScreenshot(QWidget& widget, const std::string& name);

} // namespace uic_test
