// The main of the GUI test programs: GoogleTest in a headless Qt application.
#include "uicommon/tests/qt_test_support.h"

int main(int argc, char** argv) {
  return uic_test::RunQtTests(argc, argv);
}
