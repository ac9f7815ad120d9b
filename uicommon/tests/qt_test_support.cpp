// The GUI tests' shared support.
#include "uicommon/tests/qt_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <stdlib.h>
#include <unistd.h>

namespace uic_test {

int RunQtTests(int argc, char** argv) {
  // Set before QApplication, whose constructor picks the platform plugin. The last argument of 0
  // keeps a platform already chosen in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The hook holds `this` and the destructor puts back the previous one, so recorders that overlap
// must end in the reverse order of their making.
RecordedMessageBoxes::RecordedMessageBoxes() {
  previous_ = plat::SetMessageBoxHook(
      [this](const std::string& text, const std::string& caption, unsigned style) {
        boxes_.push_back(Box{text, caption, style});
        return plat::DefaultButton(style);
      });
}

RecordedMessageBoxes::~RecordedMessageBoxes() {
  plat::SetMessageBoxHook(previous_);
}

MachineHive::MachineHive(const std::string& text) {
  const char* previous = std::getenv("NEXORA_MACHINE_HIVE");
  previous_ = previous ? previous : "";
  char pattern[] = "/tmp/nxhiveXXXXXX";
  // mkstemp creates the file and replaces the X's in `pattern` with its unique name. The
  // descriptor is closed because the text is written by path below.
  int fd = mkstemp(pattern);
  if (fd >= 0)
    close(fd);
  path_ = pattern;
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // variable names the file.
  std::ofstream(path_) << "Windows Registry Editor Version 5.00\n\n" << text;
  setenv("NEXORA_MACHINE_HIVE", path_.c_str(), 1);
}

MachineHive::~MachineHive() {
  // An empty previous value counts as not set.
  if (previous_.empty())
    unsetenv("NEXORA_MACHINE_HIVE");
  else
    setenv("NEXORA_MACHINE_HIVE", previous_.c_str(), 1);
  std::remove(path_.c_str());
}

std::string HiveNaming(const std::string& root, const std::string& moreValues) {
  return "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora]\n\"Nexora Path\"=\"" + root + "\"\n" + moreValues;
}

// Returns at once; the inspection happens later from a timer that polls every 10 ms in whatever
// event loop is running, including the modal dialog's own. The caller therefore calls this first
// and opens the dialog afterwards. After 5 seconds without a dialog the poll gives up and records
// a test failure.
void WhenModalShows(std::function<void(QDialog&)> inspect) {
  auto* timer = new QTimer;
  auto* clock = new QElapsedTimer;
  clock->start();
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, clock, inspect] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog && clock->elapsed() < 5000)
      return;
    // Stopped before `inspect` runs, because that may enter an event loop in which another tick
    // would use the deleted clock. The timer is in the middle of its own signal here, so it is
    // freed with deleteLater.
    timer->stop();
    timer->deleteLater();
    delete clock;
    if (!dialog) {
      ADD_FAILURE() << "no modal dialog showed";
      return;
    }
    inspect(*dialog);
  });
  timer->start();
}

std::string SaveScreenshot(QWidget& widget, const std::string& name) {
  QString folder = QStringLiteral(NEXORA_BUILD_DIR "/artifacts/screenshots");
  QDir().mkpath(folder);
  QString path = folder + '/' + QString::fromStdString(name) + QStringLiteral(".png");
  widget.grab().toImage().save(path);
  return path.toStdString();
}

} // namespace uic_test
