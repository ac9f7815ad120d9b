// The program-ID calculator: a dialog program, and the automation server the wizard drives.
#include <QApplication>

#include "platform/message_box.h"
#include "platform/module.h"
#include "progbench/progbench_app.h"
#include "uicommon/qt_message_box.h"

int main(int argc, char** argv) {
  plat::ModuleScope progbench(nxThisModule());
  QApplication qt(argc, argv);
  plat::SetMessageBoxHook(uic::QtMessageBoxHook());
  CProgbenchApp app;
  QObject::connect(&app, &CProgbenchApp::serverEnded, &qt, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  if (!app.InitInstance(qt.arguments()))
    return app.ExitCode();
  return qt.exec();
}
