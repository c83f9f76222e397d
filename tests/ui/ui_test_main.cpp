// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

#include "ui/application_identity.h"
#include "ui/screen_fit.h"

int main(int argc, char** argv) {
  // Headless: the windows render offscreen, so tests run without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  SetApplicationIdentity();
  QApplication::setQuitOnLastWindowClosed(false);
  KeepWindowsOnScreen();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
