// GoogleTest over one QApplication on the offscreen platform.
#include <QApplication>

#include <gtest/gtest.h>

#include "tests/gui_harness/gui_harness.h"

int main(int argc, char** argv) {
  // Without a display Qt aborts; the tests never need one.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  tavrik::test::SetFailureReport([](const char* message) { ADD_FAILURE() << message; });
  return RUN_ALL_TESTS();
}
